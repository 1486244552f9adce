#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

class ComponentCacheService;

// Writes a part's datasheet as "datasheet.pdf" or "datasheet.html"; a part keeps at most one
// of the two, so a new one sends the other (when the cache owns it) to the trash.
class DatasheetCacheFileStore
{
public:
    explicit DatasheetCacheFileStore(ComponentCacheService &service);

    // `format` is "pdf" or "html" (any letter case); bytes announced as PDF that are not a PDF
    // are stored as HTML when they are an HTML page. Anything else is not stored.
    void save(const QString &lcscId, const QByteArray &data, const QString &format,
              quint64 generation);

private:
    ComponentCacheService &m_service;
};

} // namespace Corvane
