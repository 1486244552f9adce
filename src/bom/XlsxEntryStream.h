#pragma once

#include "bom/XlsxDocument.h"
#include "bom/XmlPieceBound.h"
#include "bom/XmlUtf8Decoder.h"

#include <QByteArray>
#include <QIODevice>

class QXmlStreamReader;

namespace Corvane {

class XlsxEntryFile;

// One entry of the package as a stream of its inflated bytes, never read past `bound` bytes nor
// past the bytes left of the whole workbook's bound (`inflated` counts what all the parts read
// have inflated): the XML reader sees the end of its data there, and passedBound() or
// passedWorkbookBound() says why. A read error of the archive ends the data as well (failed()).
// The bytes are decoded on the way from the encoding the part is in (XmlUtf8Decoder), and each
// piece of the XML, as decoded, is bounded (XmlPieceBound): a text past XlsxDocument::MaxTextBytes
// is cut where the reader sees it, any other piece past it ends the data (pieceTooLong()), and so
// does a document type declaration (documentType()) or bytes that do not decode. Every part of
// a workbook is read through it.
class XlsxEntryStream : public QIODevice
{
public:
    XlsxEntryStream(XlsxEntryFile *file, qint64 bound, qint64 *inflated);

    bool isSequential() const override { return true; }
    bool passedBound() const { return m_passedBound; }
    bool passedWorkbookBound() const { return m_passedWorkbookBound; }
    bool failed() const { return m_failed; }
    bool pieceTooLong() const { return m_pieces.pieceTooLong(); }
    bool documentType() const { return m_pieces.documentType(); }
    // The archive's error code when the read failed.
    int zipError() const { return m_zipError; }

    // Why the entry read through this stream by `xml` ended early, if it did: past the size
    // bound, a broken archive, XML that does not decode or is malformed. `problem` is left as it
    // is when the entry was read whole.
    void noteHowItEnded(XlsxDocument::Problem &problem, int fileZipError,
                        const QXmlStreamReader &xml) const;

    // The entity `xml` stopped at because it is declared nowhere; a null string when it stopped
    // for another reason.
    static QString undeclaredEntity(const QXmlStreamReader &xml);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 BlockSize = 64 * 1024;

    // Whether the stream was ended by what it passed, before the reader saw the end.
    bool stopped() const;
    // A block of the entry's inflated bytes into m_block: their count, 0 at the end, -1 past a
    // bound or on a read error.
    qint64 readBlock();

    XlsxEntryFile *m_file;
    qint64 m_bound;
    qint64 *m_inflated;
    XmlUtf8Decoder m_decoder;
    XmlPieceBound m_pieces;
    QByteArray m_block;
    // The last block decoded.
    QByteArray m_decoded;
    bool m_ended = false;
    // What the bound passed of the last block, and how much of it was given.
    QByteArray m_passed;
    qint64 m_passedAt = 0;
    qint64 m_read = 0;
    bool m_passedBound = false;
    bool m_passedWorkbookBound = false;
    bool m_failed = false;
    int m_zipError = 0;
};

} // namespace Corvane
