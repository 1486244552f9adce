/*
 * Feeds an XML reader from a zip entry block by block: readBlock() inflates and counts, the
 * decoder turns the block into m_decoded, and the piece bound passes on into m_passed what the
 * reader may see. Each stage keeps its own fault, and stopped() gathers them so that no block is
 * read after one. Once the reader is done, noteHowItEnded() turns the first cause that applies
 * into a problem. The inflated count belongs to the caller and goes on from stream to stream.
 */
#include "bom/XlsxEntryStream.h"

#include "bom/XlsxEntryFile.h"

#include <QRegularExpression>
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

bool XlsxEntryStream::stopped() const
{
    return m_passedBound || m_passedWorkbookBound || m_failed || m_pieces.pieceTooLong() ||
           m_pieces.documentType() || m_decoder.fault() != XmlUtf8Decoder::Fault::None;
}

qint64 XlsxEntryStream::readData(char *data, qint64 maxSize)
{
    // What the bound passed of the last block goes first.
    while (m_passedAt == m_passed.size()) {
        // Loops because a block may yield nothing to hand out, as when it ends inside a character;
        // returning 0 then would look like the end of the data.
        if (stopped())
            return -1;
        if (m_ended)
            return 0;
        m_passed.clear();
        m_passedAt = 0;
        m_decoded.clear();
        const qint64 count = readBlock();
        if (count < 0)
            return -1;
        // An empty block is the end: finish() then gets its one call, and m_ended keeps later
        // calls from reading again.
        m_ended = count == 0;
        const bool decoded = m_ended ? m_decoder.finish(&m_decoded)
                                     : m_decoder.pass(m_block.constData(), count, &m_decoded);
        const bool passed = m_pieces.pass(m_decoded.constData(), m_decoded.size(), &m_passed);
        // Bytes passed before a fault are still handed out; the fault stays set, so stopped() ends
        // the data on the call after them.
        if ((!decoded || !passed) && m_passed.isEmpty())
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
    // With 100 bytes of room 101 are asked for: 100 back is still within the bound, 101 is past
    // it. Once the shared count stands one past the workbook's bound, room is -1, 0 bytes are
    // asked for, and the check below still refuses the entry.
    const qint64 count = m_file->read(m_block.data(), qMin(BlockSize, room + 1));
    if (count < 0) {
        m_failed = true;
        m_zipError = m_file->zipError();
        return -1;
    }
    m_read += count;
    *m_inflated += count;
    // The block that crosses a bound is dropped whole, so none of its bytes reach the decoder.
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
    // The stream's own read error goes before the one the caller passes in.
    const int zipError = failed() ? m_zipError : fileZipError;
    // The order matters: data cut off by a bound or a fault also leaves the reader with an error
    // of its own, so the reader is asked last.
    if (passedBound()) {
        problem.kind = Problem::Kind::TooLarge;
        problem.bound = m_bound;
    } else if (passedWorkbookBound()) {
        problem.kind = Problem::Kind::WorkbookTooLarge;
        problem.bound = XlsxDocument::MaxInflatedWorkbookSize;
    } else if (failed() || zipError != UNZ_OK) {
        problem.kind = Problem::Kind::Damaged;
        XlsxEntryFile::noteZipFailure(problem, zipError);
    } else if (m_decoder.fault() != XmlUtf8Decoder::Fault::None) {
        problem.kind = Problem::Kind::Damaged;
        problem.value = m_decoder.encoding();
        switch (m_decoder.fault()) {
        // None cannot get here, as the branch above excludes it; it is listed to cover the enum.
        case XmlUtf8Decoder::Fault::None:
        case XmlUtf8Decoder::Fault::BadlyEncoded:
            problem.xmlFault = Problem::XmlFault::BadlyEncoded;
            break;
        case XmlUtf8Decoder::Fault::UnsupportedEncoding:
            problem.xmlFault = Problem::XmlFault::UnsupportedEncoding;
            break;
        case XmlUtf8Decoder::Fault::BadDeclaration:
            problem.xmlFault = Problem::XmlFault::BadDeclaration;
            break;
        }
        problem.reason = XlsxDocument::reasonText(problem);
    } else if (documentType()) {
        problem.kind = Problem::Kind::Damaged;
        problem.xmlFault = Problem::XmlFault::DocumentType;
        problem.reason = XlsxDocument::reasonText(problem);
    } else if (pieceTooLong()) {
        problem.kind = Problem::Kind::Damaged;
        problem.pieceTooLong = true;
        problem.reason = XlsxDocument::reasonText(problem);
    } else if (xml.hasError()) {
        problem.kind = Problem::Kind::Damaged;
        // The reader's own words, in English and short (they may quote a name of the file), are
        // kept for the log; the reason a user reads
        // is said by its kind, in the language of the moment (reasonText()).
        problem.reason = XlsxDocument::shownName(xml.errorString());
        problem.endedEarly = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        const QString entity = undeclaredEntity(xml);
        if (!entity.isNull()) {
            problem.xmlFault = Problem::XmlFault::UndeclaredEntity;
            problem.value = XlsxDocument::shownName(entity);
        } else if (!problem.endedEarly) {
            problem.xmlFault = Problem::XmlFault::NotWellFormed;
            // A position is given only for malformed XML, not for data that ended early or an
            // undeclared entity.
            problem.line = xml.lineNumber();
            problem.column = xml.columnNumber();
        }
    }
}

QString XlsxEntryStream::undeclaredEntity(const QXmlStreamReader &xml)
{
    // Qt's reader says so in these words (untranslated: this program loads no catalogue of
    // Qt's), and XlsxXmlText in the same words of an entity it cannot resolve.
    static const QRegularExpression undeclared(QStringLiteral("^Entity '(.*)' not declared\\.$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    if (xml.error() != QXmlStreamReader::NotWellFormedError &&
        xml.error() != QXmlStreamReader::CustomError)
        return {};
    // The name is matched greedily up to the last quote, so one holding quotes or line breaks
    // comes out whole: "Entity 'foo' not declared." gives foo.
    const QRegularExpressionMatch match = undeclared.match(xml.errorString());
    return match.hasMatch() ? match.captured(1) : QString();
}
} // namespace Corvane
