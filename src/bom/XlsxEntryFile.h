#pragma once

#include "bom/XlsxDocument.h"
#include "bom/XlsxPackage.h"

#include <quazip/unzip.h>

#include <QtGlobal>

namespace Corvane {

// The entry the archive's handle stands on, opened for reading its inflated bytes.
class XlsxEntryFile
{
public:
    explicit XlsxEntryFile(unzFile zip);
    ~XlsxEntryFile();
    XlsxEntryFile(const XlsxEntryFile &) = delete;
    XlsxEntryFile &operator=(const XlsxEntryFile &) = delete;

    bool open();
    // Goes to the entry of entryPath in `package` (whose handle this file reads) when its size is
    // within `bound`, and opens it: Found once it is open, Damaged with the zip library's error in
    // `zipError` when it is there but cannot be opened.
    XlsxPackage::EntryLookup openEntry(XlsxPackage &package, const QString &entryPath,
                                       quint64 bound, int *zipError);
    // Bytes read, 0 at the end, -1 on a read error (zipError() says which).
    qint64 read(char *data, qint64 maxSize);
    // Closes the entry; the data read whole is checked against its checksum then.
    void close();
    int zipError() const { return m_zipError; }

    // Notes in `problem` that compressed data did not inflate, with the zip library's error.
    static void noteZipFailure(XlsxDocument::Problem &problem, int zipError);
    // Notes in `problem` that a part is packed with a compression method that is not read.
    static void noteUnpacked(XlsxDocument::Problem &problem, int method);

private:
    unzFile m_zip;
    bool m_open = false;
    int m_zipError = UNZ_OK;
};

} // namespace Corvane
