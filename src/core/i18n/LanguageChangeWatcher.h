#pragma once

#include <QObject>

namespace Corvane {

// Tells its owner once the interface language has changed, whoever changed it.
//
// Installing or removing a translator sends QEvent::LanguageChange to the application object;
// a switch of language removes one catalogue and installs the next, so the events come in
// pairs. The watcher filters them and emits languageChanged once, on the next turn of the event
// loop, when the new catalogue is already in place: texts worked out then read the new language.
//
// GUI thread only: it watches the application object, which lives there.
class LanguageChangeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit LanguageChangeWatcher(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void languageChanged();

private:
    bool m_announcementQueued = false;
};

} // namespace Corvane
