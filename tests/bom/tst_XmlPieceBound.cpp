#include "bom/XmlPieceBound.h"

#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

namespace {

constexpr qint64 kBound = 16;
const QByteArray kCut = QByteArray("<?") + XmlPieceBound::kCutMark + "?>";

// What the bound passes of `input`, given `blockSize` bytes at a time; `tooLong` and
// `documentType` tell whether a piece too long or a document type declaration ended the stream.
QByteArray passed(const QByteArray &input, qsizetype blockSize, bool *tooLong, bool *documentType)
{
    XmlPieceBound bound(kBound);
    QByteArray out;
    for (qsizetype at = 0; at < input.size(); at += blockSize) {
        if (!bound.pass(input.constData() + at, qMin(blockSize, input.size() - at), &out))
            break;
    }
    *tooLong = bound.pieceTooLong();
    *documentType = bound.documentType();
    return out;
}

} // namespace

// Each piece of an XML text bounded as it streams: a text cut where the reader sees it, between
// two characters and outside a reference, any other piece ending the stream; the same however
// the bytes come.
class TestXmlPieceBound : public QObject
{
    Q_OBJECT

private slots:
    void piecesAreBounded_data();
    void piecesAreBounded();
};

void TestXmlPieceBound::piecesAreBounded_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("tooLong");
    QTest::addColumn<bool>("documentType");
    const QByteArray sixteen = "abcdefghijklmnop";
    QTest::addRow("texts and tags within the bound")
        << QByteArray("<a x=\"1\">") + sixteen + "</a><b/>"
        << QByteArray("<a x=\"1\">") + sixteen + "</a><b/>" << false << false;
    QTest::addRow("a text past it, cut")
        << "<a>" + sixteen + "qrstuvwxyz</a><b>x</b>"
        << "<a>" + sixteen + kCut + "</a><b>x</b>" << false << false;
    QTest::addRow("a reference across it, passed whole")
        << "<a>" + sixteen.left(14) + "&amp;tail</a>"
        << "<a>" + sixteen.left(14) + "&amp;" + kCut + "</a>" << false << false;
    QTest::addRow("a character of three bytes across it, passed whole")
        << "<a>" + sixteen.left(15) + "\xE4\xB8\x80tail</a>"
        << "<a>" + sixteen.left(15) + "\xE4\xB8\x80" + kCut + "</a>" << false << false;
    QTest::addRow("bytes that are no UTF-8 across it, cut after three")
        << "<a>" + sixteen + "\x80\x80\x80\x80\x80\x80</a>"
        << "<a>" + sixteen + "\x80\x80\x80" + kCut + "</a>" << false << false;
    QTest::addRow("a '>' in an attribute value")
        << QByteArray("<a x='>>'>text</a>") << QByteArray("<a x='>>'>text</a>") << false << false;
    QTest::addRow("a comment with '<' and '>' inside, past the bound")
        << QByteArray("<a><!-- <b> <c> <d> --></a>") << QByteArray("<a><!-- <b> <c> <d>") << true
        << false;
    QTest::addRow("a CDATA section past the bound")
        << QByteArray("<a><![CDATA[<<<<<<<<<<<<<<<<]]></a>") << QByteArray("<a><![CDATA[<<<<<<<")
        << true << false;
    QTest::addRow("a tag past the bound") << QByteArray("<a><b name=\"0123456789\"/></a>")
                                          << QByteArray("<a><b name=\"0123456") << true << false;
    // Only a cut reads as one: an instruction of the input that begins as the mark does is
    // passed with its first letter in capitals.
    QTest::addRow("an instruction that begins as the mark")
        << QByteArray("<a><?cx y?></a>") << QByteArray("<a><?Cx y?></a>") << false << false;
    // A document type declaration ends the stream before any of it is passed: its entities
    // would expand a few bytes to any length, beyond the reach of the bound.
    QTest::addRow("a document type declaration")
        << QByteArray("<?x?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>") << QByteArray("<?x?><!")
        << false << true;
    QTest::addRow("an entity declaration alone")
        << QByteArray("<a/><!ENTITY e \"x\">") << QByteArray("<a/><!") << false << true;
}

void TestXmlPieceBound::piecesAreBounded()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(bool, tooLong);
    QFETCH(bool, documentType);
    for (const qsizetype block : {qsizetype(1), qsizetype(3), input.size()}) {
        bool endedLong = false;
        bool endedAtDocumentType = false;
        QCOMPARE(passed(input, block, &endedLong, &endedAtDocumentType), output);
        QCOMPARE(endedLong, tooLong);
        QCOMPARE(endedAtDocumentType, documentType);
    }
}

CORVANE_TEST_GUILESS_MAIN(TestXmlPieceBound)

#include "tst_XmlPieceBound.moc"
