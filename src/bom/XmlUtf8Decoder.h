#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace Corvane {

// Turns the bytes of an XML document into UTF-8 as they stream, whatever encoding it is in: the
// one its byte order mark says (UTF-8, UTF-16 or UTF-32, also told by the first characters
// without a mark), or the one its XML declaration names (ISO-8859-1, windows-1252, GB2312 ...),
// UTF-8 otherwise. The declaration is passed without its encoding, so that a reader of the
// output takes it for the UTF-8 it is. What comes after is bounded and read as characters, as
// what it decodes to, never as the bytes it was packed in. Costs a fixed amount a byte.
class XmlUtf8Decoder
{
public:
    enum class Fault {
        None,
        UnsupportedEncoding, // the declaration names an encoding no decoder reads (encoding())
        BadlyEncoded,        // bytes that are no character of the encoding (encoding())
        BadDeclaration,      // an XML declaration without its end in its first bytes
    };

    // Passes `size` bytes of the document from `data` into `out` (appended, as UTF-8); false,
    // with fault(), where the bytes cannot be decoded: the document ends there.
    bool pass(const char *data, qint64 size, QByteArray *out);
    // The end of the document: passes what was held back to tell the encoding.
    bool finish(QByteArray *out);

    Fault fault() const { return m_fault; }
    // The encoding the document is read in, as it is named (cut to a readable length).
    const QString &encoding() const { return m_encoding; }

private:
    // Tells the encoding from the bytes held (m_head) and passes them; false while more bytes
    // are needed to tell it, before `atEnd`.
    bool decide(bool atEnd, QByteArray *out);
    bool decode(const char *data, qint64 size, QByteArray *out);

    QByteArray m_head;
    bool m_decided = false;
    QStringDecoder m_decoder;
    QString m_encoding;
    Fault m_fault = Fault::None;
};

} // namespace Corvane
