#include "bom/XlsxDocument.h"

#include "bom/SheetFormulaCells.h"
#include "bom/SpreadsheetFormula.h"
#include "bom/XmlPieceBound.h"
#include "utils/RegularFileRead.h"

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace Corvane {

namespace {

const QString WorkbookEntry = QStringLiteral("xl/workbook.xml");
const QString WorkbookRelsEntry = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString DefaultSharedStringsEntry = QStringLiteral("xl/sharedStrings.xml");
// A cell's stored value is kept for the report up to this many characters.
constexpr qsizetype MaxShownValueLength = 40;

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// The value of the relationship-id attribute ("r:id"), whatever prefix or namespace it has.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return {};
}

// A relationship target of the workbook as an entry path inside the package.
QString resolveTarget(const QString &target)
{
    QString path =
        target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    path = QDir::cleanPath(path);
    if (path.startsWith(QLatin1String("../")) || path == QLatin1String(".."))
        return {};
    return path;
}

// Whether `text` may take `more` characters within XlsxDocument::MaxTextBytes; `cut` is set
// where it may not.
bool textFits(const QString &text, QStringView more, bool *cut)
{
    if (*cut || text.size() + more.size() > XlsxDocument::MaxTextBytes)
        *cut = true;
    return !*cut;
}

// Whether the reader stands on the mark of a text cut on its way in (XmlPieceBound).
bool atCutMark(const QXmlStreamReader &xml)
{
    return xml.tokenType() == QXmlStreamReader::ProcessingInstruction &&
           xml.processingInstructionTarget() == QLatin1String(XmlPieceBound::kCutMark);
}

// The text of an element that holds text only (a cell's value <v>, a string's <t>). An element
// inside it is skipped and its name put in `element` (the first one's), so that the text around
// it is not taken for the value. A text longer than XlsxDocument::MaxTextBytes, cut on its way
// in or made of pieces, sets `cut` and is kept no further. The reader stands on the start
// element and ends on its end.
QString readTextOnly(QXmlStreamReader &xml, QString *element, bool *cut)
{
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
            if (textFits(text, xml.text(), cut))
                text += xml.text();
        } else if (atCutMark(xml)) {
            *cut = true;
        } else if (token == QXmlStreamReader::StartElement) {
            if (element->isEmpty())
                *element = xml.name().toString();
            xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    return text;
}

// The text of a string item (<si> or <is>): its <t> and the <t> of its rich-text runs <r>,
// without phonetic hints (<rPh>). The reader stands on the item's start element. An element
// inside a <t> is named in `element`, and one too long sets `cut`, as readTextOnly() does.
QString readStringItem(QXmlStreamReader &xml, QString *element, bool *cut)
{
    QString text;
    int phoneticDepth = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phoneticDepth;
            else if (xml.name() == QLatin1String("t") && phoneticDepth == 0) {
                const QString piece = readTextOnly(xml, element, cut);
                if (textFits(text, piece, cut))
                    text += piece;
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phoneticDepth;
        }
    }
    return text;
}

// The entry the archive's handle stands on, opened for reading its inflated bytes.
class XlsxEntryFile
{
public:
    explicit XlsxEntryFile(unzFile zip)
        : m_zip(zip)
    {}
    ~XlsxEntryFile() { close(); }
    XlsxEntryFile(const XlsxEntryFile &) = delete;
    XlsxEntryFile &operator=(const XlsxEntryFile &) = delete;

    bool open()
    {
        m_zipError = unzOpenCurrentFile(m_zip);
        m_open = m_zipError == UNZ_OK;
        return m_open;
    }
    // Bytes read, 0 at the end, -1 on a read error (zipError() says which).
    qint64 read(char *data, qint64 maxSize)
    {
        const int count = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 30)));
        if (count < 0) {
            m_zipError = count;
            return -1;
        }
        return count;
    }
    // Closes the entry; the data read whole is checked against its checksum then.
    void close()
    {
        if (!m_open)
            return;
        m_open = false;
        const int error = unzCloseCurrentFile(m_zip);
        if (m_zipError == UNZ_OK)
            m_zipError = error;
    }
    int zipError() const { return m_zipError; }

private:
    unzFile m_zip;
    bool m_open = false;
    int m_zipError = UNZ_OK;
};

// One entry of the package as a stream of its inflated bytes, never read past `bound` bytes nor
// past the bytes left of the whole workbook's bound (`inflated` counts what all the parts read
// have inflated): the XML reader sees the end of its data there, and passedBound() or
// passedWorkbookBound() says why. A read error of the archive ends the data as well (failed()).
// Each piece of the XML is bounded on the way (XmlPieceBound): a text past
// XlsxDocument::MaxTextBytes is cut where the reader sees it, any other piece past it ends the
// data (pieceTooLong()).
class XlsxEntryStream : public QIODevice
{
public:
    XlsxEntryStream(XlsxEntryFile *file, qint64 bound, qint64 *inflated)
        : m_file(file)
        , m_bound(bound)
        , m_inflated(inflated)
        , m_pieces(XlsxDocument::MaxTextBytes)
        , m_block(BlockSize, Qt::Uninitialized)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool passedBound() const { return m_passedBound; }
    bool passedWorkbookBound() const { return m_passedWorkbookBound; }
    bool failed() const { return m_failed; }
    bool pieceTooLong() const { return m_pieces.pieceTooLong(); }
    // The archive's error code when the read failed.
    int zipError() const { return m_zipError; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // What the bound passed of the last block goes first.
        while (m_passedAt == m_passed.size()) {
            if (m_passedBound || m_passedWorkbookBound || m_failed || m_pieces.pieceTooLong())
                return -1;
            m_passed.clear();
            m_passedAt = 0;
            const qint64 count = readBlock();
            if (count <= 0)
                return count;
            if (!m_pieces.pass(m_block.constData(), count, &m_passed) && m_passed.isEmpty())
                return -1;
        }
        const qint64 given = qMin(maxSize, qint64(m_passed.size()) - m_passedAt);
        std::memcpy(data, m_passed.constData() + m_passedAt, size_t(given));
        m_passedAt += given;
        return given;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 BlockSize = 64 * 1024;

    // A block of the entry's inflated bytes into m_block: their count, 0 at the end, -1 past a
    // bound or on a read error.
    qint64 readBlock()
    {
        // One byte past a bound at most, to know that the data goes on.
        const qint64 room =
            qMin(m_bound - m_read, XlsxDocument::MaxInflatedWorkbookSize - *m_inflated);
        const qint64 count = m_file->read(m_block.data(), qMin(BlockSize, room + 1));
        if (count < 0) {
            m_failed = true;
            m_zipError = m_file->zipError();
            return -1;
        }
        m_read += count;
        *m_inflated += count;
        if (m_read > m_bound) {
            m_passedBound = true;
            return -1;
        }
        if (*m_inflated > XlsxDocument::MaxInflatedWorkbookSize) {
            m_passedWorkbookBound = true;
            return -1;
        }
        return count;
    }

    XlsxEntryFile *m_file;
    qint64 m_bound;
    qint64 *m_inflated;
    XmlPieceBound m_pieces;
    QByteArray m_block;
    // What the bound passed of the last block, and how much of it was given.
    QByteArray m_passed;
    qint64 m_passedAt = 0;
    qint64 m_read = 0;
    bool m_passedBound = false;
    bool m_passedWorkbookBound = false;
    bool m_failed = false;
    int m_zipError = 0;
};

// Why the inflated data of an entry is not what the archive holds.
QString zipErrorReason(int zipError)
{
    return XlsxDocument::zipErrorText(zipError);
}

void noteZipFailure(XlsxDocument::Problem &problem, int zipError)
{
    problem.zipFailed = true;
    problem.zipError = zipError;
    problem.reason = XlsxDocument::zipErrorText(zipError);
}

// Why an entry read through `stream` by `xml` ended early, if it did: past the size bound, a
// broken archive, or malformed XML. `problem` is left as it is when the entry was read whole.
void noteHowXlsxEntryEnded(XlsxDocument::Problem &problem, const XlsxEntryStream &stream,
                           int fileZipError, const QXmlStreamReader &xml)
{
    const int zipError = stream.failed() ? stream.zipError() : fileZipError;
    if (stream.passedBound()) {
        problem.kind = XlsxDocument::Problem::Kind::TooLarge;
        problem.bound = XlsxDocument::MaxStreamedEntrySize;
    } else if (stream.passedWorkbookBound()) {
        problem.kind = XlsxDocument::Problem::Kind::WorkbookTooLarge;
        problem.bound = XlsxDocument::MaxInflatedWorkbookSize;
    } else if (stream.failed() || zipError != UNZ_OK) {
        problem.kind = XlsxDocument::Problem::Kind::Damaged;
        noteZipFailure(problem, zipError);
    } else if (stream.pieceTooLong()) {
        problem.kind = XlsxDocument::Problem::Kind::Damaged;
        problem.pieceTooLong = true;
        problem.reason = XlsxDocument::reasonText(problem);
    } else if (xml.hasError()) {
        problem.kind = XlsxDocument::Problem::Kind::Damaged;
        problem.reason = xml.errorString();
        problem.endedEarly = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    }
}

// How a cell stores its value, as the kinds of value a formula may give.
enum class StoredKind { Number, Truth, Error, Text };

StoredKind storedKind(const QString &type)
{
    if (type == QLatin1String("b"))
        return StoredKind::Truth;
    if (type == QLatin1String("e"))
        return StoredKind::Error;
    if (type == QLatin1String("s") || type == QLatin1String("str") ||
        type == QLatin1String("inlineStr"))
        return StoredKind::Text;
    return StoredKind::Number;
}

// A cell of the row being read, held back (from the row's first formula on) until the row's end
// decides what its formulas give.
struct HeldCell
{
    int row = 0;
    int column = 0;
    // What the cell gives as it is stored, unless its formula decides otherwise.
    QVariant value;
    XlsxDocument::Problem::CellFault fault = XlsxDocument::Problem::CellFault::None;
    // The stored value, or the element inside it, for the report.
    QString shownValue;
    // A formula cell: the index of its formula among the row's, and how its result is stored.
    qsizetype formula = -1;
    bool resultMissing = false;
    bool resultUntrusted = false;
    StoredKind stored = StoredKind::Number;
    // A formula that gives one text whatever the workbook holds ("C131337"), whose result is
    // stored as a text: whether that text is not the formula's.
    bool otherText = false;
};

// What a formula cell holds, from what its formula may give. One that cannot give a part number
// holds none: without a result to be trusted it holds no value, and a stored result is read as
// any value is. One that may give a part number needs its own result: a result not stored, not
// to be trusted (the workbook asks to be calculated anew when opened), of a kind the formula
// cannot give (a number stored for ="C131337", as a spreadsheet program that keeps the results
// it was given leaves it), or a text other than the one text it gives, stops the reading.
void decideFormula(HeldCell &cell, const SpreadsheetFormula::Yield &yield)
{
    using CellFault = XlsxDocument::Problem::CellFault;
    if (cell.fault == CellFault::ValueHasElement || cell.fault == CellFault::TextTooLong)
        return;
    if (!yield.partNumber) {
        if (cell.resultMissing || cell.resultUntrusted) {
            cell.value = QVariant();
            cell.fault = CellFault::None;
        }
        return;
    }
    bool itsOwn = true;
    switch (cell.stored) {
    case StoredKind::Number:
        itsOwn = yield.number;
        break;
    case StoredKind::Truth:
        itsOwn = yield.truth;
        break;
    case StoredKind::Error:
        itsOwn = yield.error;
        break;
    case StoredKind::Text:
        itsOwn = yield.text;
        break;
    }
    if (cell.resultMissing)
        cell.fault = CellFault::FormulaWithoutResult;
    else if (cell.resultUntrusted)
        cell.fault = CellFault::FormulaResultUntrusted;
    else if (!itsOwn || cell.otherText)
        cell.fault = CellFault::FormulaResultNotItsOwn;
}

} // namespace

QString XlsxDocument::zipErrorText(int zipError)
{
    return QCoreApplication::translate("XlsxDocument", "压缩数据损坏 (zip 错误 %1)").arg(zipError);
}

QString XlsxDocument::reasonText(const Problem &problem)
{
    if (problem.zipFailed)
        return zipErrorText(problem.zipError);
    // Qt's reader gives this text (in English); this program's catalogue translates it.
    static const char endedEarly[] = QT_TRANSLATE_NOOP("QXmlStream", "Premature end of document.");
    if (problem.endedEarly)
        return QCoreApplication::translate("QXmlStream", endedEarly);
    if (problem.elementInText)
        return QCoreApplication::translate("XlsxDocument", "文本中含有元素 <%1>")
            .arg(problem.value);
    if (problem.pieceTooLong)
        return QCoreApplication::translate("XlsxDocument",
                                           "其中一段 XML (标记、注释或 CDATA 段) 长于 %1 MiB")
            .arg(MaxTextBytes / (1024 * 1024));
    return problem.reason;
}

XlsxDocument::XlsxDocument(const QString &filePath)
    : m_filePath(filePath)
    , m_file(std::make_unique<QFile>())
{
    // Opened without a wait: a FIFO or a device named as a workbook is never read.
    const RegularFileRead opened = RegularFileRead::open(
        filePath, std::numeric_limits<qint64>::max(), m_file.get(), RegularFileRead::Links::Follow);
    if (!opened.ok())
        m_openFailure = opened.outcome == RegularFileRead::Outcome::Missing
                            ? qt_error_string(ENOENT)
                            : opened.reason;
    m_zip = std::make_unique<QuaZip>(m_file.get());
    // The file stays open when the archive cannot be read, for the look at its first bytes.
    m_zip->setAutoClose(false);
    m_loaded = readWorkbook();
}

XlsxDocument::~XlsxDocument() = default;

bool XlsxDocument::isLoadPackage() const
{
    return m_loaded;
}

QStringList XlsxDocument::sheetNames() const
{
    QStringList names;
    for (const Sheet &sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

const XlsxDocument::Problem &XlsxDocument::problem() const
{
    if (m_loadProblem.kind != Problem::Kind::None)
        return m_loadProblem;
    if (m_workbookProblem.kind != Problem::Kind::None)
        return m_workbookProblem;
    return m_sharedStringsProblem.kind != Problem::Kind::None ? m_sharedStringsProblem
                                                              : m_sheetProblem;
}

bool XlsxDocument::selectSheet(const QString &name)
{
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        if (sheet.name == name) {
            m_cells.clear();
            m_range = {};
            scanSheet(sheet, [this](int row, int column, const QVariant &value) {
                storeCell(row, column, value);
            });
            return true;
        }
    }
    return false;
}

bool XlsxDocument::readSheet(const QString &name, const CellHandler &cell)
{
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        if (sheet.name == name)
            return scanSheet(sheet, cell);
    }
    return false;
}

bool XlsxDocument::readSheet(qsizetype index, const CellHandler &cell)
{
    if (index < 0 || index >= m_sheets.size())
        return false;
    return scanSheet(m_sheets.at(index), cell);
}

XlsxDocument::CellRange XlsxDocument::dimension() const
{
    return m_range;
}

QVariant XlsxDocument::cellAt(int row, int column) const
{
    return m_cells.value(cellKey(row, column));
}

QString XlsxDocument::cellReference(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
    return letters + QString::number(row);
}

bool XlsxDocument::parseCellReference(const QString &reference, int *row, int *column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < reference.size() && i < 3) {
        const QChar c = reference.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            col = col * 26 + (c.unicode() - 'A' + 1);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            col = col * 26 + (c.unicode() - 'a' + 1);
        else
            break;
        ++i;
    }
    if (col == 0 || i == reference.size())
        return false;
    const QString digits = reference.mid(i);
    if (digits.size() > 7)
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int r = digits.toInt();
    if (r <= 0)
        return false;
    *row = r;
    *column = col;
    return true;
}

void XlsxDocument::indexEntries(const QSet<QString> &names)
{
    QSet<QString> wanted;
    for (const QString &name : names) {
        if (!m_entries.contains(name))
            wanted.insert(name);
    }
    if (wanted.isEmpty() || !m_zip->isOpen())
        return;
    // A damaged record ends the walk: the entries after it are not found, as the archive's
    // own lookup by name would not find them.
    for (bool more = m_zip->goToFirstFile(); more && !wanted.isEmpty();
         more = m_zip->goToNextFile()) {
        const QString name = m_zip->getCurrentFileName().toLower();
        if (!wanted.contains(name))
            continue;
        QuaZipFileInfo64 info;
        unz64_file_pos position;
        if (!m_zip->getCurrentFileInfo(&info) ||
            unzGetFilePos64(m_zip->getUnzFile(), &position) != UNZ_OK)
            break;
        // Only the first entry of a name is read, in whatever case it is written.
        wanted.remove(name);
        m_entries.insert(
            name, {position.pos_in_zip_directory, position.num_of_file, info.uncompressedSize});
    }
}

XlsxDocument::EntryLookup XlsxDocument::goToEntry(const QString &entryPath, quint64 bound,
                                                  int *zipError)
{
    *zipError = UNZ_OK;
    const auto place = m_entries.constFind(entryPath.toLower());
    if (entryPath.isEmpty() || place == m_entries.constEnd())
        return EntryLookup::Missing;
    // The size in the directory may lie either way: what is inflated is counted as well.
    if (place->size > bound)
        return EntryLookup::TooLarge;
    unz64_file_pos position;
    position.pos_in_zip_directory = place->directoryOffset;
    position.num_of_file = place->fileNumber;
    *zipError = unzGoToFilePos64(m_zip->getUnzFile(), &position);
    return *zipError == UNZ_OK ? EntryLookup::Found : EntryLookup::Damaged;
}

bool XlsxDocument::readEntry(const QString &entryPath, QByteArray *data, Problem *problem)
{
    using LoadFault = Problem::LoadFault;
    const auto fail = [problem, &entryPath](LoadFault fault, const QString &reason = QString()) {
        problem->kind = Problem::Kind::NotAWorkbook;
        problem->loadFault = fault;
        problem->entry = entryPath;
        problem->reason = reason;
        return false;
    };
    const QString tooLarge = QCoreApplication::translate("XlsxDocument", "大于 %1 MiB")
                                 .arg(MaxEntrySize / (1024 * 1024));
    int zipError = UNZ_OK;
    switch (goToEntry(entryPath, MaxEntrySize, &zipError)) {
    case EntryLookup::Found:
        break;
    case EntryLookup::Missing:
        return fail(LoadFault::NoWorkbookPart);
    case EntryLookup::TooLarge:
        qWarning() << "XlsxDocument: Entry too large:" << entryPath;
        return fail(LoadFault::PartUnreadable, tooLarge);
    case EntryLookup::Damaged:
        return fail(LoadFault::PartUnreadable, zipErrorReason(zipError));
    }
    XlsxEntryFile file(m_zip->getUnzFile());
    if (!file.open())
        return fail(LoadFault::PartUnreadable, zipErrorReason(file.zipError()));
    // The size in the header may lie: never read more than the limit.
    data->clear();
    char block[64 * 1024];
    qint64 count = 0;
    while (data->size() <= MaxEntrySize &&
           (count = file.read(block, qMin<qint64>(sizeof block, MaxEntrySize + 1 - data->size()))) >
               0)
        data->append(block, count);
    // The two parts read whole come first and stay far inside the bound of the whole workbook,
    // which counts them.
    m_inflatedBytes += data->size();
    const bool tooMuch = data->size() > MaxEntrySize;
    file.close();
    zipError = file.zipError();
    if (tooMuch || zipError != UNZ_OK) {
        qWarning() << "XlsxDocument: Failed to read entry:" << entryPath;
        data->clear();
        return fail(LoadFault::PartUnreadable, tooMuch ? tooLarge : zipErrorReason(zipError));
    }
    return true;
}

void XlsxDocument::noteWhyNotAZip()
{
    using LoadFault = Problem::LoadFault;
    Problem &problem = m_loadProblem;
    problem.entry.clear();
    if (!m_openFailure.isEmpty() || !m_file->isOpen() || !m_file->seek(0)) {
        problem.loadFault = LoadFault::CannotOpen;
        problem.reason = m_openFailure.isEmpty() ? m_file->errorString() : m_openFailure;
        return;
    }
    const QByteArray head = m_file->read(8);
    if (head.isEmpty())
        problem.loadFault = LoadFault::Empty;
    else if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        problem.loadFault = LoadFault::LegacyBinary;
    else if (head.startsWith("PK\x03\x04"))
        // An archive begins with its first entry and ends with its directory, which is gone.
        problem.loadFault = LoadFault::ZipCutOff;
    else
        problem.loadFault = LoadFault::NotZip;
}

bool XlsxDocument::readWorkbook()
{
    // Why a file that is no ZIP archive is none is told from its first bytes.
    if (!m_zip->open(QuaZip::mdUnzip)) {
        m_loadProblem.kind = Problem::Kind::NotAWorkbook;
        m_loadProblem.loadFault = Problem::LoadFault::NotZip;
        noteWhyNotAZip();
        return false;
    }
    indexEntries({WorkbookEntry, WorkbookRelsEntry});
    QByteArray workbookXml;
    if (!readEntry(WorkbookEntry, &workbookXml, &m_loadProblem))
        return false;
    const auto unreadable = [this](const QString &entry, const QString &reason) {
        m_loadProblem.kind = Problem::Kind::NotAWorkbook;
        m_loadProblem.loadFault = Problem::LoadFault::PartUnreadable;
        m_loadProblem.entry = entry;
        m_loadProblem.reason = reason;
        return false;
    };

    // Relationship id -> entry path, and the shared strings part when named there. Without
    // relationships no sheet can be found: each is then reported missing.
    QHash<QString, QString> targets;
    QString sharedStringsEntry = DefaultSharedStringsEntry;
    bool sharedStringsNamed = false;
    QByteArray relsXml;
    Problem relsProblem;
    if (readEntry(WorkbookRelsEntry, &relsXml, &relsProblem)) {
        QXmlStreamReader xml(relsXml);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target = resolveTarget(attributes.value("Target").toString());
            if (target.isEmpty())
                continue;
            targets.insert(attributes.value("Id").toString(), target);
            if (attributes.value("Type").endsWith(QLatin1String("/sharedStrings"))) {
                sharedStringsEntry = target;
                sharedStringsNamed = true;
            }
        }
        if (xml.hasError())
            return unreadable(WorkbookRelsEntry, xml.errorString());
    } else if (relsProblem.loadFault != Problem::LoadFault::NoWorkbookPart) {
        m_loadProblem = relsProblem;
        return false;
    }

    QXmlStreamReader xml(workbookXml);
    bool sawWorkbook = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbook"))
            sawWorkbook = true;
        else if (xml.name() == QLatin1String("sheet")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            Sheet sheet;
            sheet.name = attributes.value("name").toString();
            sheet.relationshipId = relationshipId(attributes);
            sheet.entryPath = targets.value(sheet.relationshipId);
            m_sheets.append(sheet);
        } else if (xml.name() == QLatin1String("calcPr")) {
            const QStringView fullCalculation = xml.attributes().value("fullCalcOnLoad");
            m_recalculatedOnLoad =
                fullCalculation == QLatin1String("1") || fullCalculation == QLatin1String("true");
        }
    }
    if (xml.hasError())
        return unreadable(WorkbookEntry, xml.errorString());
    if (!sawWorkbook)
        return unreadable(WorkbookEntry,
                          QCoreApplication::translate("XlsxDocument", "其中没有 <workbook> 元素"));

    if (partsFitTheBound(sharedStringsEntry))
        readSharedStrings(sharedStringsEntry, sharedStringsNamed);
    return true;
}

bool XlsxDocument::partsFitTheBound(const QString &sharedStringsEntry)
{
    // The parts still to be read, each as often as it will be: sheets that all name one part
    // read it once for each.
    QHash<QString, qint64> reads; // lower-case entry path -> times read
    reads[sharedStringsEntry.toLower()] += 1;
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        if (!sheet.entryPath.isEmpty())
            reads[sheet.entryPath.toLower()] += 1;
    }
    // Their places and sizes as the archive's directory gives them, which costs no inflating.
    // A part found by a name that differs only in case is the first of that name, as when it
    // is read. One past its own bound counts as the bound: it is refused without being read.
    // A size that lies is caught all the same, by the streams counting what they inflate.
    QSet<QString> names;
    for (auto read = reads.cbegin(); read != reads.cend(); ++read)
        names.insert(read.key());
    indexEntries(names);
    qint64 total = m_inflatedBytes;
    for (auto read = reads.cbegin(); read != reads.cend(); ++read) {
        const auto place = m_entries.constFind(read.key());
        if (place == m_entries.constEnd())
            continue;
        total += qint64(qMin(place->size, quint64(MaxStreamedEntrySize))) * read.value();
        if (total > MaxInflatedWorkbookSize) {
            qWarning() << "XlsxDocument: The parts of" << m_filePath << "would inflate past"
                       << MaxInflatedWorkbookSize << "bytes together; none is read";
            m_workbookProblem.kind = Problem::Kind::WorkbookTooLarge;
            m_workbookProblem.bound = MaxInflatedWorkbookSize;
            return false;
        }
    }
    return true;
}

void XlsxDocument::notePassedWorkbookBound(Problem &problem)
{
    if (problem.kind != Problem::Kind::WorkbookTooLarge)
        return;
    qWarning().nospace() << "XlsxDocument: Reading stopped in " << problem.entry
                         << ": the parts read inflated past " << MaxInflatedWorkbookSize
                         << " bytes together";
    m_workbookProblem = problem;
}

void XlsxDocument::readSharedStrings(const QString &entryPath, bool named)
{
    Problem &problem = m_sharedStringsProblem;
    problem.entry = entryPath;
    int zipError = UNZ_OK;
    EntryLookup found = goToEntry(entryPath, MaxStreamedEntrySize, &zipError);
    m_hasSharedStrings = found != EntryLookup::Missing;
    XlsxEntryFile file(m_zip->getUnzFile());
    if (found == EntryLookup::Found && !file.open()) {
        found = EntryLookup::Damaged;
        zipError = file.zipError();
    }
    switch (found) {
    case EntryLookup::Found:
        break;
    case EntryLookup::Missing:
        // A workbook without text cells has none; one its relationships name must be there.
        if (named) {
            qWarning() << "XlsxDocument: Shared strings missing:" << entryPath;
            problem.kind = Problem::Kind::Missing;
        }
        return;
    case EntryLookup::TooLarge:
        qWarning() << "XlsxDocument: Shared strings larger than" << MaxStreamedEntrySize
                   << "bytes:" << entryPath;
        problem.kind = Problem::Kind::TooLarge;
        problem.bound = MaxStreamedEntrySize;
        return;
    case EntryLookup::Damaged:
        qWarning() << "XlsxDocument: Shared strings unreadable:" << entryPath;
        problem.kind = Problem::Kind::Damaged;
        problem.place = 1;
        noteZipFailure(problem, zipError);
        return;
    }

    static_assert(MaxStreamedEntrySize < std::numeric_limits<quint32>::max(),
                  "the shared strings are indexed by 32-bit offsets");
    XlsxEntryStream stream(&file, MaxStreamedEntrySize, &m_inflatedBytes);
    QXmlStreamReader xml(&stream);
    QString element;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("si"))
            continue;
        bool cut = false;
        const QString text = readStringItem(xml, &element, &cut);
        if (xml.hasError() || !element.isEmpty())
            break;
        // A text too long to be a part number is kept as none: a cell that names it says so.
        if (cut)
            m_cutSharedStrings.insert(m_sharedStringStarts.size());
        m_sharedStringStarts.append(quint32(m_sharedStringText.size()));
        if (!cut)
            m_sharedStringText += text.toUtf8();
    }
    file.close();
    noteHowXlsxEntryEnded(problem, stream, file.zipError(), xml);
    if (problem.kind == Problem::Kind::None && !element.isEmpty()) {
        problem.kind = Problem::Kind::Damaged;
        problem.elementInText = true;
        problem.value = element.left(MaxShownValueLength);
        problem.reason = reasonText(problem);
    }
    if (problem.kind == Problem::Kind::None)
        return;
    notePassedWorkbookBound(problem);
    if (problem.kind == Problem::Kind::Damaged)
        problem.place = m_sharedStringStarts.size() + 1;
    qWarning() << "XlsxDocument: Shared strings" << entryPath << "not read whole at string item"
               << problem.place << ":"
               << (problem.kind == Problem::Kind::TooLarge ||
                           problem.kind == Problem::Kind::WorkbookTooLarge
                       ? QStringLiteral("larger than %1 bytes").arg(problem.bound)
                       : problem.reason);
    m_sharedStringText.clear();
    m_sharedStringStarts.clear();
    m_cutSharedStrings.clear();
}

QString XlsxDocument::sharedString(qsizetype index) const
{
    const qsizetype start = m_sharedStringStarts.at(index);
    const qsizetype end = index + 1 < m_sharedStringStarts.size()
                              ? qsizetype(m_sharedStringStarts.at(index + 1))
                              : m_sharedStringText.size();
    return QString::fromUtf8(m_sharedStringText.constData() + start, end - start);
}

void XlsxDocument::storeCell(int row, int column, const QVariant &value)
{
    m_cells.insert(cellKey(row, column), value);
    if (!m_range.isValid()) {
        m_range = {row, row, column, column};
        return;
    }
    m_range.firstRow = qMin(m_range.firstRow, row);
    m_range.lastRow = qMax(m_range.lastRow, row);
    m_range.firstColumn = qMin(m_range.firstColumn, column);
    m_range.lastColumn = qMax(m_range.lastColumn, column);
}

QVariant XlsxDocument::storedValue(const QString &type, const QString &rawValue, bool hasValue,
                                   const QString &inlineText, bool hasInline,
                                   Problem::CellFault *fault) const
{
    if (type == QLatin1String("inlineStr")) {
        // An inline string whose text stands in <v> rather than in <is> is read as well.
        if (hasInline)
            return inlineText;
        return hasValue ? QVariant(rawValue) : QVariant();
    }
    if (!hasValue)
        return {};
    if (type == QLatin1String("s")) {
        // The index is digits only: "1 5", "+1" or "0x1" name no string for certain.
        const QString digits = rawValue.trimmed();
        const bool whole =
            !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        bool fits = false;
        const qlonglong index = whole ? digits.toLongLong(&fits) : -1;
        if (!m_hasSharedStrings)
            *fault = Problem::CellFault::NoSharedStrings;
        else if (!whole)
            *fault = Problem::CellFault::IndexInvalid;
        else if (!fits || index >= m_sharedStringStarts.size())
            *fault = Problem::CellFault::IndexPastTable;
        else if (m_cutSharedStrings.contains(qsizetype(index)))
            *fault = Problem::CellFault::TextTooLong;
        else
            return sharedString(qsizetype(index));
        return {};
    }
    if (type == QLatin1String("b"))
        return rawValue.trimmed() == QLatin1String("1");
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return rawValue;
    bool ok = false;
    const double number = rawValue.trimmed().toDouble(&ok);
    return ok ? QVariant(number) : QVariant(rawValue);
}

bool XlsxDocument::scanSheet(const Sheet &sheet, const CellHandler &cell)
{
    Problem &problem = m_sheetProblem;
    problem = Problem();
    // Past the bound of the whole workbook nothing more is read. The text cells of every sheet
    // are in the shared strings: without them none is read whole.
    if (m_workbookProblem.kind != Problem::Kind::None ||
        m_sharedStringsProblem.kind != Problem::Kind::None)
        return false;
    problem.sheet = sheet.name;
    problem.entry = sheet.entryPath.isEmpty() ? sheet.relationshipId : sheet.entryPath;
    int zipError = UNZ_OK;
    EntryLookup found = goToEntry(sheet.entryPath, MaxStreamedEntrySize, &zipError);
    XlsxEntryFile file(m_zip->getUnzFile());
    if (found == EntryLookup::Found && !file.open()) {
        found = EntryLookup::Damaged;
        zipError = file.zipError();
    }
    switch (found) {
    case EntryLookup::Found:
        break;
    case EntryLookup::Missing:
        qWarning() << "XlsxDocument: Sheet" << sheet.name << "missing:" << problem.entry;
        problem.kind = Problem::Kind::Missing;
        return false;
    case EntryLookup::TooLarge:
        qWarning() << "XlsxDocument: Sheet" << sheet.name << "larger than" << MaxStreamedEntrySize
                   << "bytes:" << problem.entry;
        problem.kind = Problem::Kind::TooLarge;
        problem.bound = MaxStreamedEntrySize;
        return false;
    case EntryLookup::Damaged:
        qWarning() << "XlsxDocument: Sheet" << sheet.name << "unreadable:" << problem.entry;
        problem.kind = Problem::Kind::Damaged;
        noteZipFailure(problem, zipError);
        return false;
    }

    XlsxEntryStream stream(&file, MaxStreamedEntrySize, &m_inflatedBytes);
    QXmlStreamReader xml(&stream);
    int row = 0;
    int column = 0;
    int cells = 0;
    bool inSheetData = false;
    // What the cells read so far may give to the formulas that name them.
    SheetFormulaCells formulas(sheet.name);
    // The cells of the current row from its first formula on, held back until the row's end
    // decides what its formulas give: a formula may name a cell to its right.
    QList<HeldCell> held;
    int pastBoundsRow = 0;
    // The cell a piece of XML too long broke off, if one did.
    QString cutCell;

    // Hands a cell's value over; false, with the problem, past the bounds.
    const auto handOver = [&](int cellRow, int cellColumn, const QVariant &value) {
        if (cellRow > MaxRows || cellColumn > MaxColumns || cells >= MaxCellsPerSheet) {
            problem.kind = Problem::Kind::CellsPastBounds;
            pastBoundsRow = cellRow;
            return false;
        }
        ++cells;
        cell(cellRow, cellColumn, value);
        return true;
    };
    // Decides the held cells' formulas and hands the cells over, in order, up to the first that
    // cannot be read (false, with the problem). `rowWhole`: the row was read to its end.
    const auto releaseHeld = [&](bool rowWhole) {
        bool whole = true;
        for (HeldCell &heldCell : held) {
            if (heldCell.formula >= 0)
                decideFormula(heldCell, formulas.rowFormulaYield(heldCell.formula, rowWhole));
            if (heldCell.fault != Problem::CellFault::None) {
                problem.kind = Problem::Kind::UnresolvedCell;
                problem.cellFault = heldCell.fault;
                problem.cell = cellReference(heldCell.row, heldCell.column);
                problem.place = heldCell.row;
                problem.value = heldCell.shownValue.left(MaxShownValueLength);
                problem.count = m_sharedStringStarts.size();
                whole = false;
                break;
            }
            if (heldCell.value.isValid() &&
                !handOver(heldCell.row, heldCell.column, heldCell.value)) {
                whole = false;
                break;
            }
        }
        held.clear();
        formulas.endRowFormulas();
        return whole;
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData")) {
            inSheetData = false;
            if (!held.isEmpty() && !releaseHeld(true))
                break;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            if (!held.isEmpty() && !releaseHeld(true))
                break;
            bool ok = false;
            const int r = xml.attributes().value("r").toInt(&ok);
            row = ok && r > 0 ? r : row + 1;
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const QXmlStreamAttributes attributes = xml.attributes();
        int cellRow = 0;
        int cellColumn = 0;
        if (attributes.hasAttribute("r") &&
            parseCellReference(attributes.value("r").toString(), &cellRow, &cellColumn)) {
            row = cellRow;
            column = cellColumn;
        } else {
            row = qMax(row, 1);
            ++column;
        }
        // A cell of another row than the held ones ends theirs.
        if (!held.isEmpty() && held.constFirst().row != row && !releaseHeld(true))
            break;
        formulas.noteCell(row, column);
        const QString type = attributes.value("t").toString();

        // Read the cell's children: <v> value, <is> inline string, <f> formula (its text tells
        // what a result that is not stored, not to be trusted or of another kind could be).
        QString rawValue;
        bool hasValue = false;
        bool valueCut = false;
        QString valueElement;
        QString inlineText;
        bool hasInline = false;
        bool hasFormula = false;
        SheetFormulaCells::Formula formula;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                rawValue = readTextOnly(xml, &valueElement, &valueCut);
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = readStringItem(xml, &valueElement, &valueCut);
                hasInline = true;
            } else if (xml.name() == QLatin1String("f")) {
                hasFormula = true;
                const QXmlStreamAttributes formulaAttributes = xml.attributes();
                const QStringView formulaType = formulaAttributes.value("t");
                const QString sharedIndex = formulaAttributes.value("si").toString();
                QString formulaElement;
                bool formulaCut = false;
                const QString text = readTextOnly(xml, &formulaElement, &formulaCut);
                const bool shared = formulaType == QLatin1String("shared");
                formula = {};
                if (!formulaElement.isEmpty() || formulaCut ||
                    formulaType == QLatin1String("dataTable")) {
                    formula.readable = false;
                } else if (shared && text.trimmed().isEmpty()) {
                    // A cell of a shared formula whose first cell was not seen may give anything.
                    formula = formulas.sharedFormula(sharedIndex, row, column);
                } else {
                    formula.text = text;
                    if (shared)
                        formulas.noteSharedFormula(sharedIndex, text, row, column);
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        // A cell the XML breaks off in is no cell: the damage is reported below, or the cell
        // where a piece of it too long broke it off.
        if (xml.hasError()) {
            if (stream.pieceTooLong())
                cutCell = cellReference(row, column);
            break;
        }

        // A cell whose value cannot be found stops the reading: a value left out in silence,
        // or read as another, could be the part number the user converts the BOM for.
        HeldCell read;
        read.row = row;
        read.column = column;
        read.shownValue = rawValue;
        if (valueCut) {
            read.fault = Problem::CellFault::TextTooLong;
            read.shownValue.clear();
        } else if (!valueElement.isEmpty()) {
            read.fault = Problem::CellFault::ValueHasElement;
            read.shownValue = valueElement;
        } else {
            read.value = storedValue(type, rawValue, hasValue, inlineText, hasInline, &read.fault);
        }
        if (hasFormula) {
            // A program that writes formulas without calculating them leaves <v> out or empty;
            // an empty <v> of a text result (t="str") is a stored empty text. A workbook that
            // asks to be calculated anew when opened may store any result, as xlsxwriter stores
            // 0 for each. The other cells an array formula or a data table spans store values
            // only: when its formula may give a part number, the reading stops at its first
            // cell, before them.
            const bool textResult =
                type == QLatin1String("str") || type == QLatin1String("inlineStr");
            read.resultMissing =
                !hasInline && (!hasValue || (!textResult && rawValue.trimmed().isEmpty()));
            read.resultUntrusted = m_recalculatedOnLoad;
            read.stored = storedKind(type);
            QString constant;
            read.otherText = read.stored == StoredKind::Text && !read.resultMissing &&
                             formula.readable &&
                             SpreadsheetFormula::isConstantText(formula.text, &constant) &&
                             read.value.toString() != constant;
            read.formula = formulas.addRowFormula(column, formula);
        } else if (read.fault == Problem::CellFault::None &&
                   read.value.typeId() == QMetaType::QString) {
            formulas.noteText(row, column, read.value.toString());
        }
        if (held.isEmpty() && read.formula < 0 && read.fault == Problem::CellFault::None) {
            if (read.value.isValid() && !handOver(row, column, read.value))
                break;
            continue;
        }
        held.append(read);
        // A cell that cannot be read ends the reading: the held cells before it are decided
        // without the cells after it. So does a row longer than any sheet's, held whole. (A
        // formula's stored value that cannot be read counts only if its formula needs it.)
        const bool unreadable = read.fault != Problem::CellFault::None && read.formula < 0;
        if (unreadable || held.size() > MaxColumns) {
            if (!releaseHeld(false) || unreadable)
                break;
        }
    }
    // Cells held when the XML broke off are decided without the rest of their row.
    if (problem.kind == Problem::Kind::None && !held.isEmpty())
        releaseHeld(false);
    if (problem.kind == Problem::Kind::None && !cutCell.isEmpty()) {
        problem.kind = Problem::Kind::UnresolvedCell;
        problem.cellFault = Problem::CellFault::TextTooLong;
        problem.cell = cutCell;
        problem.place = row;
    }
    file.close();
    if (problem.kind == Problem::Kind::CellsPastBounds) {
        qWarning() << "XlsxDocument: Sheet" << sheet.name << "has cells past the bounds from row"
                   << pastBoundsRow;
    } else if (problem.kind == Problem::Kind::UnresolvedCell) {
        const auto cellLog = [&sheet, &problem]() {
            return qWarning() << "XlsxDocument: Sheet" << sheet.name << problem.entry << "cell"
                              << problem.cell;
        };
        switch (problem.cellFault) {
        case Problem::CellFault::None:
            break;
        case Problem::CellFault::IndexInvalid:
        case Problem::CellFault::IndexPastTable:
            cellLog() << "refers to shared string" << problem.value << "of" << problem.count;
            break;
        case Problem::CellFault::NoSharedStrings:
            cellLog() << "refers to shared strings the workbook does not have";
            break;
        case Problem::CellFault::FormulaWithoutResult:
            cellLog() << "holds a formula that may give a part number, without a stored result";
            break;
        case Problem::CellFault::FormulaResultUntrusted:
            cellLog() << "holds a formula that may give a part number, whose stored result is not "
                         "to be trusted: the workbook asks to be calculated anew when opened";
            break;
        case Problem::CellFault::FormulaResultNotItsOwn:
            cellLog() << "holds a formula that may give a part number, with a stored result"
                      << problem.value << "that the formula cannot give";
            break;
        case Problem::CellFault::ValueHasElement:
            cellLog() << "has the element" << problem.value << "inside its value";
            break;
        case Problem::CellFault::TextTooLong:
            cellLog() << "holds a text longer than" << MaxTextBytes << "bytes";
            break;
        }
    } else {
        noteHowXlsxEntryEnded(problem, stream, file.zipError(), xml);
        if (problem.kind == Problem::Kind::TooLarge)
            qWarning() << "XlsxDocument: Sheet" << sheet.name << "larger than"
                       << MaxStreamedEntrySize << "bytes:" << problem.entry;
        notePassedWorkbookBound(problem);
    }
    if (problem.kind == Problem::Kind::Damaged) {
        problem.place = row;
        qWarning() << "XlsxDocument: Sheet" << sheet.name << problem.entry
                   << "not read whole at row" << row << ":" << problem.reason;
    }
    return problem.kind == Problem::Kind::None;
}

void XlsxDocument::forEachCell(const std::function<void(const QVariant &value)> &cell) const
{
    QList<quint64> keys = m_cells.keys();
    std::sort(keys.begin(), keys.end());
    for (const quint64 key : std::as_const(keys))
        cell(m_cells.value(key));
}

} // namespace Corvane
