#include "bom/XlsxEntryStream.h"

#include "bom/XlsxEntryFile.h"

#include <QXmlStreamReader>

#include <cstring>

namespace Corvane {

XlsxEntryStream::XlsxEntryStream(XlsxEntryFile *file, qint64 bound, qint64 *inflated)
    : m_file(file)
    , m_bound(bound)
    , m_inflated(inflated)
    , m_pieces(XlsxDocument::MaxTextBytes)
    , m_block(BlockSize, Qt::Uninitialized)
{
    open(QIODevice::ReadOnly);
}

qint64 XlsxEntryStream::readData(char *data, qint64 maxSize)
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

qint64 XlsxEntryStream::readBlock()
{
    // One byte past a bound at most, to know that the data goes on.
    const qint64 room = qMin(m_bound - m_read, XlsxDocument::MaxInflatedWorkbookSize - *m_inflated);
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

void XlsxEntryStream::noteHowItEnded(XlsxDocument::Problem &problem, int fileZipError,
                                     const QXmlStreamReader &xml) const
{
    using Problem = XlsxDocument::Problem;
    const int zipError = failed() ? m_zipError : fileZipError;
    if (passedBound()) {
        problem.kind = Problem::Kind::TooLarge;
        problem.bound = m_bound;
    } else if (passedWorkbookBound()) {
        problem.kind = Problem::Kind::WorkbookTooLarge;
        problem.bound = XlsxDocument::MaxInflatedWorkbookSize;
    } else if (failed() || zipError != UNZ_OK) {
        problem.kind = Problem::Kind::Damaged;
        XlsxEntryFile::noteZipFailure(problem, zipError);
    } else if (pieceTooLong()) {
        problem.kind = Problem::Kind::Damaged;
        problem.pieceTooLong = true;
        problem.reason = XlsxDocument::reasonText(problem);
    } else if (xml.hasError()) {
        problem.kind = Problem::Kind::Damaged;
        problem.reason = xml.errorString();
        problem.endedEarly = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    }
}

} // namespace Corvane
