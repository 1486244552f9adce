#pragma once

#include <QJsonArray>
#include <QList>

namespace Corvane {

// One JSON value per record, in list order, written by the record's own writer.
template<typename Record, typename Writer>
QJsonArray jsonArrayOf(const QList<Record> &records, Writer writer)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(writer(record));
    return array;
}

} // namespace Corvane
