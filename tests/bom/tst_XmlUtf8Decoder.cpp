/*
 * Feeds small XML documents to the streaming UTF-8 decoder and checks the bytes it puts out and
 * the fault it ends with. Each data row holds an input, the full output expected on success, and
 * the expected fault. The test body runs the row through a new decoder for each of three block
 * sizes, calling pass() until it refuses or the input ends, then finish().
 */
#include "bom/XmlUtf8Decoder.h"

#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

// QTest keeps column values in QVariants, so the enum must be a known metatype before it can be a
// column or be fetched.
Q_DECLARE_METATYPE(Corvane::XmlUtf8Decoder::Fault)

namespace {

// `text` (ASCII) in UTF-16 of the given byte order.
QByteArray utf16(const QByteArray &text, bool bigEndian)
{
    QByteArray wide;
    // For 'a' (0x61) this gives 00 61 in big-endian order and 61 00 in little-endian. A character
    // above ASCII would come out wrong, so rows append those by hand.
    for (const char c : text)
        wide += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
    return wide;
}

} // namespace

// An XML document's bytes turned into UTF-8 as they stream, from the encoding its byte order
// mark or its declaration names, with the declaration passed without its encoding; the same
// however the bytes come. What cannot be decoded ends the document, saying why.
class TestXmlUtf8Decoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesToUtf8_data();
    void decodesToUtf8();
};

void TestXmlUtf8Decoder::decodesToUtf8_data()
{
    using Fault = XmlUtf8Decoder::Fault;
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output"); // all of it, when there is no fault
    QTest::addColumn<Fault>("fault");
    const QByteArray plain = "<?xml version=\"1.0\"?><a>\xC3\xA9</a>";
    QTest::addRow("UTF-8 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                  "<a>\xC3\xA9</a>")
                                    << plain << Fault::None;
    QTest::addRow("no declaration")
        << QByteArray("<a>\xC3\xA9</a>") << QByteArray("<a>\xC3\xA9</a>") << Fault::None;
    QTest::addRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF<a/>") << QByteArray("<a/>")
                                << Fault::None;
    // A byte from 0x80 up becomes two bytes of UTF-8: E9 turns into C3 A9, A0 into C2 A0.
    QTest::addRow("ISO-8859-1, bytes 0x80 to 0xBF as characters")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\xA0\x80</a>")
        << QByteArray("<?xml version=\"1.0\"?><a>\xC3\xA9\xC2\xA0\xC2\x80</a>") << Fault::None;
    QTest::addRow("windows-1252, single quotes, standalone")
        << QByteArray("<?xml version='1.0' encoding='windows-1252' standalone='yes'?><a>\x80</a>")
        << QByteArray("<?xml version='1.0' standalone='yes'?><a>\xE2\x82\xAC</a>") << Fault::None;
    // The explicit length 2 keeps the zero byte of the é, which would otherwise end the literal.
    QTest::addRow("UTF-16LE with its mark")
        << "\xFF\xFE" + utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>", false) +
               QByteArray("\xE9\x00", 2) + utf16("</a>", false)
        << plain << Fault::None;
    QTest::addRow("UTF-16BE without a mark")
        << utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>", true) +
               QByteArray("\x00\xE9", 2) + utf16("</a>", true)
        << plain << Fault::None;
    QTest::addRow("an encoding no decoder reads")
        << QByteArray("<?xml version=\"1.0\" encoding=\"X-NONE\"?><a/>") << QByteArray()
        << Fault::UnsupportedEncoding;
    QTest::addRow("bytes that are no UTF-8")
        << QByteArray("<a>\xFF\xFE\xFD</a>") << QByteArray() << Fault::BadlyEncoded;
    // The "?>" does come, but after 5000 blanks, by when the decoder must have given up.
    QTest::addRow("a declaration without its end")
        << "<?xml version=\"1.0\"" + QByteArray(5000, ' ') + "?><a/>" << QByteArray()
        << Fault::BadDeclaration;
}

void TestXmlUtf8Decoder::decodesToUtf8()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(XmlUtf8Decoder::Fault, fault);
    // Blocks of one byte split each mark, UTF-16 unit and multi-byte character across calls.
    for (const qsizetype block : {qsizetype(1), qsizetype(3), input.size()}) {
        XmlUtf8Decoder decoder;
        QByteArray out;
        bool ok = true;
        for (qsizetype at = 0; ok && at < input.size(); at += block)
            ok = decoder.pass(input.constData() + at, qMin(block, input.size() - at), &out);
        // finish() is reached only when no pass() has failed.
        ok = ok && decoder.finish(&out);
        QCOMPARE(decoder.fault(), fault);
        QCOMPARE(ok, fault == XmlUtf8Decoder::Fault::None);
        // After a fault the output may hold what was decoded before it, so it is not compared.
        if (ok)
            QCOMPARE(out, output);
    }
}

CORVANE_TEST_GUILESS_MAIN(TestXmlUtf8Decoder)

#include "tst_XmlUtf8Decoder.moc"
