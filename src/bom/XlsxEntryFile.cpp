/*
 * Reads the current entry of a zip handle it does not own: open() or openEntry() comes first, then
 * read() until it gives 0, then close(), which the destructor calls as well. One error code is
 * shared by these steps; open() sets it afresh, and it stays readable after close().
 */
#include "bom/XlsxEntryFile.h"

namespace Corvane {

XlsxEntryFile::XlsxEntryFile(unzFile zip)
    : m_zip(zip)
{}

XlsxEntryFile::~XlsxEntryFile()
{
    close();
}

bool XlsxEntryFile::open()
{
    m_zipError = unzOpenCurrentFile(m_zip);
    m_open = m_zipError == UNZ_OK;
    return m_open;
}

XlsxPackage::EntryLookup XlsxEntryFile::openEntry(XlsxPackage &package, const QString &entryPath,
                                                  quint64 bound, int *zipError)
{
    XlsxPackage::EntryLookup found = package.goToEntry(entryPath, bound, zipError);
    if (found == XlsxPackage::EntryLookup::Found && !open()) {
        found = XlsxPackage::EntryLookup::Damaged;
        *zipError = m_zipError;
    }
    return found;
}

qint64 XlsxEntryFile::read(char *data, qint64 maxSize)
{
    // The cap keeps the size within unsigned and the count within int; a larger request just gets
    // a shorter read.
    const int count = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 30)));
    if (count < 0) {
        m_zipError = count;
        return -1;
    }
    return count;
}

void XlsxEntryFile::close()
{
    if (!m_open)
        return;
    m_open = false;
    const int error = unzCloseCurrentFile(m_zip);
    // A read error noted earlier is kept; a checksum mismatch shows up only here.
    if (m_zipError == UNZ_OK)
        m_zipError = error;
}

void XlsxEntryFile::noteZipFailure(XlsxDocument::Problem &problem, int zipError)
{
    problem.zipFailed = true;
    problem.zipError = zipError;
    problem.reason = XlsxDocument::zipErrorText(zipError);
}

void XlsxEntryFile::noteUnpacked(XlsxDocument::Problem &problem, int method)
{
    problem.zipMethod = method;
    problem.reason = XlsxDocument::reasonText(problem);
}

} // namespace Corvane
