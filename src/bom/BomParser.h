#pragma once

#include "bom/LineFileReader.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace Corvane {

// Reads the LCSC part numbers out of a bill of materials (CSV or text file, Excel workbook) or
// out of free text. Every cell is a candidate, whatever its column, so any BOM layout works as
// long as the part numbers stand alone in their cells. Results hold upper-case part numbers,
// each once, in order of first appearance. Stateless: create one per parse() call.
class BomParser : public QObject
{
    Q_OBJECT

public:
    explicit BomParser(QObject *parent = nullptr);

    // The part numbers of a ".csv", ".txt", ".xlsx" or ".xls" file (suffix in any case).
    // A missing, unreadable or unsupported file gives an empty list and a log line. A path that
    // is not a regular file, and a CSV or text file past the bounds of LineFileReader, are
    // refused before anything is read: an empty list, with refusal() saying why.
    QStringList parse(const QString &filePath);

    // Why the last parse() refused its file; Status::Ok when it did not (an unsupported suffix
    // or an unreadable workbook is no refusal: it reads as a BOM without part numbers).
    const LineFileReader::Result &refusal() const { return m_refusal; }

    // The part numbers found anywhere in a free text, also inside longer words.
    static QStringList extractComponentIds(const QString &text);

    // The fields of one CSV record: only the comma separates, double quotes group and "" is
    // an escaped quote. An empty record gives one empty field.
    static QStringList splitCsvLine(const QString &line);

private:
    QStringList parseCsvFile(const QString &filePath);
    QStringList parseExcelFile(const QString &filePath);
    void addIdFromCell(const QString &cellText, QStringList &ids);

    LineFileReader::Result m_refusal;
};

} // namespace Corvane
