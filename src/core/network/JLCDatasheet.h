#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace Corvane {

class AsyncNetworkRequest;

// A datasheet download object: it holds at most one request (not owned) and cancels it when it
// is destroyed before the request delivered.
class JLCDatasheet : public QObject
{
    Q_OBJECT

public:
    explicit JLCDatasheet(QObject *parent = nullptr);
    ~JLCDatasheet() override;

    // Takes `request` as the download in progress (null forgets it).
    void setRequest(AsyncNetworkRequest *request);
    bool isBusy() const { return m_busy; }

signals:
    void downloadSuccess(const QString &filePath);
    void downloadError(const QString &errorMessage);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    // Guarded: the request belongs to someone else and may be gone by the time this object is.
    QPointer<AsyncNetworkRequest> m_request;
    bool m_busy = false;
};

} // namespace Corvane
