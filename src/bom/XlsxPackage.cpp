#include "bom/XlsxPackage.h"

#include "utils/RegularFileRead.h"

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <limits>

namespace Corvane {

XlsxPackage::XlsxPackage(const QString &filePath)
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
}

XlsxPackage::~XlsxPackage() = default;

bool XlsxPackage::open(Problem *problem)
{
    // Why a file that is no ZIP archive is none is told from its first bytes.
    if (m_zip->open(QuaZip::mdUnzip))
        return true;
    problem->kind = Problem::Kind::NotAWorkbook;
    problem->loadFault = Problem::LoadFault::NotZip;
    noteWhyNotAZip(problem);
    return false;
}

void *XlsxPackage::unzipHandle() const
{
    return m_zip->getUnzFile();
}

void XlsxPackage::indexEntries(const QSet<QString> &names)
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
        m_entries.insert(name, {position.pos_in_zip_directory, position.num_of_file,
                                info.uncompressedSize, int(info.method)});
    }
}

XlsxPackage::EntryLookup XlsxPackage::goToEntry(const QString &entryPath, quint64 bound,
                                                int *zipError)
{
    *zipError = UNZ_OK;
    const auto place = m_entries.constFind(entryPath.toLower());
    if (entryPath.isEmpty() || place == m_entries.constEnd())
        return EntryLookup::Missing;
    // The size in the directory may lie either way: what is inflated is counted as well.
    if (place->size > bound)
        return EntryLookup::TooLarge;
    // The archive's reader unpacks what is stored or deflated; anything else (Deflate64, LZMA,
    // bzip2 ...) it would take for damaged data.
    if (place->method != 0 && place->method != 8)
        return EntryLookup::Unpacked;
    unz64_file_pos position;
    position.pos_in_zip_directory = place->directoryOffset;
    position.num_of_file = place->fileNumber;
    *zipError = unzGoToFilePos64(m_zip->getUnzFile(), &position);
    return *zipError == UNZ_OK ? EntryLookup::Found : EntryLookup::Damaged;
}

int XlsxPackage::method(const QString &entryPath) const
{
    return m_entries.value(entryPath.toLower()).method;
}

void XlsxPackage::noteWhyNotAZip(Problem *problem)
{
    using LoadFault = Problem::LoadFault;
    problem->entry.clear();
    if (!m_openFailure.isEmpty() || !m_file->isOpen() || !m_file->seek(0)) {
        problem->loadFault = LoadFault::CannotOpen;
        problem->reason = m_openFailure.isEmpty() ? m_file->errorString() : m_openFailure;
        return;
    }
    const QByteArray head = m_file->read(8);
    if (head.isEmpty())
        problem->loadFault = LoadFault::Empty;
    else if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        problem->loadFault = LoadFault::LegacyBinary;
    else if (head.startsWith("PK\x03\x04"))
        // An archive begins with its first entry and ends with its directory, which is gone.
        problem->loadFault = LoadFault::ZipCutOff;
    else
        problem->loadFault = LoadFault::NotZip;
}

bool XlsxPackage::partsFitTheBound(const QHash<QString, qint64> &reads)
{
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
        total +=
            qint64(qMin(place->size, quint64(XlsxDocument::MaxStreamedEntrySize))) * read.value();
        if (total > XlsxDocument::MaxInflatedWorkbookSize) {
            qWarning() << "XlsxDocument: The parts of" << m_filePath << "would inflate past"
                       << XlsxDocument::MaxInflatedWorkbookSize << "bytes together; none is read";
            m_workbookProblem.kind = Problem::Kind::WorkbookTooLarge;
            m_workbookProblem.bound = XlsxDocument::MaxInflatedWorkbookSize;
            return false;
        }
    }
    return true;
}

void XlsxPackage::notePassedWorkbookBound(Problem &problem)
{
    if (problem.kind != Problem::Kind::WorkbookTooLarge)
        return;
    qWarning().nospace() << "XlsxDocument: Reading stopped in " << problem.entry
                         << ": the parts read inflated past "
                         << XlsxDocument::MaxInflatedWorkbookSize << " bytes together";
    m_workbookProblem = problem;
}

} // namespace Corvane
