#pragma once

#include "bom/XlsxDocument.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class QFile;
class QuaZip;

namespace Corvane {

// The package of a workbook: the ZIP archive of its parts, open while the workbook is read. It
// finds a part by its name (the first entry of that name, whatever its case), goes to it for
// reading, and counts what all the parts read inflate to, against the bound of the whole
// workbook (XlsxDocument::MaxInflatedWorkbookSize).
class XlsxPackage
{
public:
    using Problem = XlsxDocument::Problem;

    // Where an entry's record stands in the archive's directory, and its size unpacked as the
    // directory gives it.
    struct EntryPlace
    {
        quint64 directoryOffset = 0;
        quint64 fileNumber = 0;
        quint64 size = 0;
        int method = 0; // how it is packed: 0 stored, 8 deflated
    };
    // Unpacked: packed with a method other than storing or deflating (method()).
    enum class EntryLookup { Found, Missing, TooLarge, Damaged, Unpacked };

    // Opens the file at filePath without a wait (a FIFO or a device in its place is left
    // closed).
    explicit XlsxPackage(const QString &filePath);
    ~XlsxPackage();

    // Opens the archive; false, with the reason in `problem` (Kind::NotAWorkbook), when the
    // file is no ZIP archive.
    bool open(Problem *problem);

    // Finds the entries of `names` (lower-case) not found yet, going through the directory
    // once.
    void indexEntries(const QSet<QString> &names);
    // Makes the entry of entryPath the archive's current one, when it is there and its size is
    // within `bound`.
    EntryLookup goToEntry(const QString &entryPath, quint64 bound, int *zipError);
    // The compression method of the entry of entryPath, as the directory gives it.
    int method(const QString &entryPath) const;
    // The archive's handle, standing on the entry gone to.
    void *unzipHandle() const;

    // Whether the parts still to be read, each as often as it will be (`reads`: lower-case
    // entry path -> times read), fit the bound of the whole workbook by the sizes the directory
    // gives; the problem of the whole workbook is noted when they do not.
    bool partsFitTheBound(const QHash<QString, qint64> &reads);
    // Keeps `problem` as the problem of the whole workbook when it is one
    // (Kind::WorkbookTooLarge).
    void notePassedWorkbookBound(Problem &problem);
    const Problem &workbookProblem() const { return m_workbookProblem; }

    // Bytes inflated from the package so far, against MaxInflatedWorkbookSize.
    qint64 *inflatedBytes() { return &m_inflatedBytes; }

private:
    void noteWhyNotAZip(Problem *problem);

    QString m_filePath;
    // The file, opened without a wait, and why it could not be opened.
    std::unique_ptr<QFile> m_file;
    QString m_openFailure;
    // The package, open while the document lives, and the entries it was asked for so far by
    // lower-case name: the first entry of each name. The directory is gone through once for the
    // workbook part and its relationships and once for the parts they name, however many
    // sheets there are; what it holds besides costs no memory.
    std::unique_ptr<QuaZip> m_zip;
    QHash<QString, EntryPlace> m_entries;
    qint64 m_inflatedBytes = 0;
    Problem m_workbookProblem;
};

} // namespace Corvane
