/*
 * Checks that KicadSymbolLibraryReader records the blocks of a KiCad symbol library at their exact
 * byte offsets and lines, and that it refuses damaged text with a reason. The tests read fixed
 * library texts and then cut or copy the original bytes by the recorded spans, so the bytes handed
 * to span, spanText or copySpans must be the ones that were read. TrickleDevice feeds a text in
 * small pieces, and describe turns an index into text, so that a reading in pieces can be compared
 * with a reading of the whole. Each test builds its own readers, so no test depends on another
 * having run.
 */
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Corvane;

namespace {

// A library as a user's KiCad might hold it: units nested in their symbol, a whole symbol on
// one line, parentheses and escaped quotes inside strings.
const QByteArray kLibrary =
    "(kicad_symbol_lib (version 20231120) (generator \"kicad_symbol_editor\")\n"
    "  (symbol \"Alpha\" (in_bom yes)\n"
    "    (property \"Value\" \"Alpha (rev \\\"B\\\") :)\" (at 0 0 0))\n"
    "    (property \"ki_description\" \"unbalanced ((( and a \\\\\" (at 0 0 0))\n"
    "    (symbol \"Alpha_0_1\"\n"
    "      (rectangle (start 0 0) (end 1 1))\n"
    "    )\n"
    "    (symbol \"Alpha_1_1\" (pin input line (at 0 0 0) (length 2.54)))\n"
    "  )\n"
    "  (symbol \"One\" (property \"Value\" \")\" (at 0 0 0)) (symbol \"One_1_1\"))"
    " (symbol \"Two\")\n"
    ")\n";

// A library in the layout this program writes, with the properties that tell whose a symbol is.
const QByteArray kOwnLibrary = "(kicad_symbol_lib\n"
                               "  (version 20211014)\n"
                               "  (generator Corvane)\n"
                               "  (symbol \"R_C1\"\n"
                               "    (property \"Footprint\" \"Lib:R0603_C1\" (at 0 0 0))\n"
                               "    (property \"LCSC Part\" \"C1\" (at 0 0 0))\n"
                               "    (symbol \"R_C1_0_1\"\n"
                               "      (rectangle (start 0 0) (end 1 1))\n"
                               "    )\n"
                               "  )\n"
                               "  (symbol \"U \\\"2\\\"\"\n"
                               "    (property \"LCSC Part\" \"C2\" (at 0 0 0))\n"
                               "    (symbol \"Nested\" (property \"LCSC Part\" \"C9\"))\n"
                               "  )\n"
                               "  (symbol \"Plain\")\n"
                               ")\n";

// Pins and drawings whose strings hold parentheses, quotes, backslashes and line breaks, in
// CRLF lines, before the units and the symbol that follow them.
const QByteArray kPinLibrary = "(kicad_symbol_lib\r\n"
                               "  (symbol \"P\"\r\n"
                               "    (symbol \"P_0_1\" (text \"a\\t\\\"(\" (at 0 0 0)))\r\n"
                               "    (symbol \"P_1_1\"\r\n"
                               "      (pin input line (name \"x\\\\\" (effects))\r\n"
                               "        (number \"1)\\\r\n2\"))\r\n"
                               "    )\r\n"
                               "    (symbol \"P_2_1\")\r\n"
                               "  )\r\n"
                               "  (symbol \"Q\" (property \"LCSC Part\" \"C3\" (at \"(\")))\r\n"
                               ")\r\n";

// A device that hands out at most a few bytes at a time, as a pipe or a slow disk may.
class TrickleDevice : public QIODevice
{
public:
    // The step must be above zero: with a step of 0 readData would hand out nothing and the
    // position would never move.
    explicit TrickleDevice(const QByteArray &content, qint64 step)
        : m_content(content)
        , m_step(step)
    {
        // Opened here because QIODevice refuses reads on a closed device; a test can pass the
        // object straight to the reader.
        open(QIODevice::ReadOnly);
    }
    // Being sequential, the device offers Qt no size and no seeking, so a reader has to take the
    // bytes in the order they come.
    bool isSequential() const override { return true; }

protected:
    // Gives the smallest of what is asked for, the step and what is left. For 10 bytes of content,
    // a step of 7 and requests larger than that, the calls return 7, 3 and then 0.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 size = std::min({maxSize, m_step, qint64(m_content.size()) - m_position});
        std::copy_n(m_content.constData() + m_position, size, data);
        m_position += size;
        return size;
    }
    // QIODevice declares this pure virtual, so it has to exist; the device is opened for reading
    // only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The device's own copy of the text, so it does not depend on the caller's array staying
    // alive.
    QByteArray m_content;
    qint64 m_step;
    // Counts the bytes already handed out, from 0 up to the size of the content. It is kept here
    // because a sequential device has no position of its own to go by.
    qint64 m_position = 0;
};

// Cuts a block out of the text by its offsets: begin is the opening parenthesis and end is one
// past the closing one. A block (symbol "A") that begins at 21 ends at 33, which gives its 12
// bytes. Offsets taken from another text would cut at the wrong place.
QByteArray span(const QByteArray &content, const KicadSymbolLibraryReader::Block &block)
{
    return content.mid(block.begin, block.end - block.begin);
}

// The whole index as text, to compare two readings.
QString describe(const KicadSymbolLibraryReader &reader)
{
    QString text = reader.version() + QLatin1Char('\n');
    const auto block = [&text](const KicadSymbolLibraryReader::Block &b) {
        // Each arg call fills the lowest marker still in the text, so a block name in a test
        // library must not itself hold a marker such as %2.
        text += QStringLiteral("%1 %2-%3 l%4 s%5 e%6\n")
                    .arg(b.name)
                    .arg(b.begin)
                    .arg(b.end)
                    .arg(b.line)
                    .arg(b.lineStart)
                    .arg(b.lineEnd);
    };
    // The order is fixed: a symbol's own block, its nested blocks, then its properties. A unit
    // filed under the wrong symbol therefore changes the text even if its offsets are right.
    for (const auto &symbol : reader.symbols()) {
        block(symbol.block);
        for (const auto &nested : symbol.subSymbols)
            block(nested);
        // The bars stay when a field is empty, so a value read into the wrong field shows up. R_C1
        // of the own library, which has no parent, gives "|C1|Lib:R0603_C1".
        text += symbol.extends + QLatin1Char('|') + symbol.partNumber + QLatin1Char('|') +
                symbol.footprint + QLatin1Char('\n');
    }
    for (const auto &other : reader.otherEntries())
        block(other);
    return text;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name. A new test only needs a slot here and its body.
class TestKicadSymbolLibraryReader : public QObject
{
    Q_OBJECT

private slots:
    void readsBlocksByTheirRealNesting();
    void passesOverPinsAndDrawingsByTheirStrings();
    void blockSpansCutOutNamedUnits();
    void readsParentsAndOtherEntries();
    void readsWhoseEachSymbolIs();
    void readsTheSameInPiecesOfAnySize_data();
    void readsTheSameInPiecesOfAnySize();
    void copiesBlocksThatStandTogetherInOnePiece();
    void carriesOverItsOwnLayoutByteForByte();
    void passesOverAByteOrderMarkAndCarriageReturns();
    void tellsWhetherTheFileChangedSinceItWasRead();
    void refusesEveryPrefixOfALibrary();
    void refusesDamagedText_data();
    void refusesDamagedText();
    void acceptsEmptyText();
};

// Reads a library whose strings hold parentheses that do not pair up, so the blocks come out right
// only if strings are skipped while nesting is counted.
void TestKicadSymbolLibraryReader::readsBlocksByTheirRealNesting()
{
    KicadSymbolLibraryReader reader;
    QVERIFY2(reader.read(kLibrary), qPrintable(reader.error()));
    QCOMPARE(reader.version(), QStringLiteral("20231120"));
    const auto &symbols = reader.symbols();
    QCOMPARE(symbols.size(), 3);
    QCOMPARE(symbols.at(0).block.name, QStringLiteral("Alpha"));
    QCOMPARE(symbols.at(1).block.name, QStringLiteral("One"));
    QCOMPARE(symbols.at(2).block.name, QStringLiteral("Two"));
    // The names of the units of all symbols come as one list in file order, not grouped by symbol.
    QCOMPARE(reader.subSymbolNames(), (QStringList{"Alpha_0_1", "Alpha_1_1", "One_1_1"}));

    // The spans run from the opening to the matching closing parenthesis.
    QVERIFY(span(kLibrary, symbols.at(0).block).startsWith("(symbol \"Alpha\" (in_bom yes)\n"));
    // The strings of Alpha hold four opening and two closing parentheses. Were they counted, the
    // nesting would be two levels too deep at the parenthesis that closes the symbol, and the
    // block would not end here. The second string also ends in an escaped backslash, which must
    // not be taken as escaping the quote after it.
    QVERIFY(span(kLibrary, symbols.at(0).block).endsWith("(length 2.54)))\n  )"));
    QCOMPARE(span(kLibrary, symbols.at(1).block),
             QByteArray("(symbol \"One\" (property \"Value\" \")\" (at 0 0 0)) (symbol "
                        "\"One_1_1\"))"));
    QCOMPARE(span(kLibrary, symbols.at(2).block), QByteArray("(symbol \"Two\")"));
    QCOMPARE(span(kLibrary, symbols.at(0).subSymbols.at(1)),
             QByteArray("(symbol \"Alpha_1_1\" (pin input line (at 0 0 0) (length 2.54)))"));
    QCOMPARE(symbols.at(0).block.line, 2);
    QCOMPARE(symbols.at(2).block.line, 10);

    // Carried over with the indentation of its line, or two blanks when it shares a line.
    const auto text = [&reader](const KicadSymbolLibraryReader::Symbol &symbol) {
        return KicadSymbolLibraryReader::spanText(kLibrary, reader.blockSpans(symbol));
    };
    QCOMPARE(text(symbols.at(0)), "  " + span(kLibrary, symbols.at(0).block) + "\n");
    // In the file a single blank and the whole of One stand before Two on its line. Neither is
    // carried over: the block gets an indentation and a line break of its own.
    QCOMPARE(text(symbols.at(2)), "  " + span(kLibrary, symbols.at(2).block) + "\n");
}

// What stands in pins and drawings is passed over by its strings: the units after them and the
// next symbol are found where they are.
void TestKicadSymbolLibraryReader::passesOverPinsAndDrawingsByTheirStrings()
{
    KicadSymbolLibraryReader reader;
    QVERIFY2(reader.read(kPinLibrary), qPrintable(reader.error()));
    QVERIFY(reader.hasCarriageReturns());
    const auto &symbols = reader.symbols();
    QCOMPARE(symbols.size(), 2);
    QCOMPARE(symbols.at(0).block.name, QStringLiteral("P"));
    QCOMPARE(reader.subSymbolNames(), (QStringList{"P_0_1", "P_1_1", "P_2_1"}));
    // The number string of this pin holds a closing parenthesis, a backslash and a line break. The
    // unit ends at the right place only if the string is followed across the break to its real
    // closing quote.
    QVERIFY(span(kPinLibrary, symbols.at(0).subSymbols.at(1)).endsWith("2\"))\r\n    )"));
    QCOMPARE(symbols.at(0).subSymbols.at(2).line, 9);
    QCOMPARE(span(kPinLibrary, symbols.at(1).block),
             QByteArray("(symbol \"Q\" (property \"LCSC Part\" \"C3\" (at \"(\")))"));
    QCOMPARE(symbols.at(1).partNumber, QStringLiteral("C3"));
    QCOMPARE(symbols.at(1).block.line, 11);
}

// Leaves units out of a symbol by name. The result must still be a well-formed block, with the
// symbol's own closing parenthesis in place.
void TestKicadSymbolLibraryReader::blockSpansCutOutNamedUnits()
{
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(kLibrary));
    const QByteArray alpha = KicadSymbolLibraryReader::spanText(
        kLibrary, reader.blockSpans(reader.symbols().at(0), {"Alpha_0_1", "Alpha_1_1"}));
    // Both units stand on lines of their own, so those lines go completely, with indentation and
    // line break, and no blank line is left behind.
    QCOMPARE(alpha, QByteArray("  (symbol \"Alpha\" (in_bom yes)\n"
                               "    (property \"Value\" \"Alpha (rev \\\"B\\\") :)\" (at 0 0 0))\n"
                               "    (property \"ki_description\" \"unbalanced ((( and a "
                               "\\\\\" (at 0 0 0))\n"
                               "  )\n"));
    const QByteArray one = KicadSymbolLibraryReader::spanText(
        kLibrary, reader.blockSpans(reader.symbols().at(1), {"One_1_1"}));
    // This unit shares its line with the symbol, so only its own bytes are cut. The blank that
    // stood before it stays, which is why one is seen before the last parenthesis.
    QCOMPARE(one, QByteArray("  (symbol \"One\" (property \"Value\" \")\" (at 0 0 0)) )\n"));
}

// The parent a derived symbol names, only where it stands directly in a top-level symbol, and
// the top-level lists that are neither the header nor symbols, in file order.
void TestKicadSymbolLibraryReader::readsParentsAndOtherEntries()
{
    // Holds look-alikes: an extends inside a string, another inside a unit, and a symbol inside a
    // list of another kind. None of them may count as a parent or as a top-level symbol.
    const QByteArray library =
        "(kicad_symbol_lib (version 20241209) (generator \"kicad_symbol_editor\")\n"
        "  (generator_version \"9.0\")\n"
        "  (symbol \"Base\" (property \"Value\" \"(extends \\\"No\\\")\" (at 0 0 0))\n"
        "    (symbol \"Base_1_1\" (extends \"NotAParent\")))\n"
        "  (future (symbol \"Inside\") (x 1))\n"
        "  (symbol \"Child\" (extends \"Base\") (property \"Value\" \"Child\" (at 0 0 0)))\n"
        ")\n";
    KicadSymbolLibraryReader reader;
    QVERIFY2(reader.read(library), qPrintable(reader.error()));
    const auto &symbols = reader.symbols();
    QCOMPARE(symbols.size(), 2);
    QCOMPARE(symbols.at(0).extends, QString());
    QCOMPARE(symbols.at(1).block.name, QStringLiteral("Child"));
    QCOMPARE(symbols.at(1).extends, QStringLiteral("Base"));
    const auto &others = reader.otherEntries();
    // The version and the generator belong to the header and are not listed; generator_version is,
    // as a list of its own.
    QCOMPARE(others.size(), 2);
    QCOMPARE(others.at(0).name, QStringLiteral("generator_version"));
    QCOMPARE(others.at(1).name, QStringLiteral("future"));
    QCOMPARE(KicadSymbolLibraryReader::spanText(library, reader.blockSpans(others.at(1))),
             QByteArray("  (future (symbol \"Inside\") (x 1))\n"));
}

// The part number and footprint link of a symbol are its own properties, not those of a block
// nested in it; names are unescaped.
void TestKicadSymbolLibraryReader::readsWhoseEachSymbolIs()
{
    KicadSymbolLibraryReader reader;
    QVERIFY2(reader.read(kOwnLibrary), qPrintable(reader.error()));
    const auto &symbols = reader.symbols();
    QCOMPARE(symbols.size(), 3);
    QCOMPARE(symbols.at(0).partNumber, QStringLiteral("C1"));
    QCOMPARE(symbols.at(0).footprint, QStringLiteral("Lib:R0603_C1"));
    // The file holds a backslash before each of the two inner quotes; the name is given without
    // them.
    QCOMPARE(symbols.at(1).block.name, QStringLiteral("U \"2\""));
    // The nested block's C9 comes later in the file than C2, so a reader that let the last
    // property win would report C9 here.
    QCOMPARE(symbols.at(1).partNumber, QStringLiteral("C2"));
    QCOMPARE(symbols.at(1).footprint, QString());
    QCOMPARE(symbols.at(2).partNumber, QString());
}

void TestKicadSymbolLibraryReader::readsTheSameInPiecesOfAnySize_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("step");
    // The list holds plain ints; the loop variable makes them qint64, because the value put in a
    // row must have the type its column was declared with.
    for (const qint64 step : {1, 2, 3, 7}) {
        QTest::addRow("user library, %lld bytes a time", static_cast<long long>(step))
            << kLibrary << step;
        QTest::addRow("own library, %lld bytes a time", static_cast<long long>(step))
            << kOwnLibrary << step;
        QTest::addRow("strings in pins, %lld bytes a time", static_cast<long long>(step))
            << kPinLibrary << step;
    }
    QTest::addRow("own library, 16 bytes a time") << kOwnLibrary << qint64(16);
    QTest::addRow("strings in pins, 17 bytes a time") << kPinLibrary << qint64(17);
    // The whole text is passed over sixteen bytes at a time: each escape, quote and parenthesis
    // of the pin falls once at each place of such a block, and once across two of them.
    for (int shift = 0; shift < 16; ++shift) {
        QByteArray shifted = kPinLibrary;
        // 15 is the length of "(pin input line", so the blanks go between two tokens: they move
        // all that follows but change no token. A shift of 0 adds nothing and keeps the text as it
        // is.
        shifted.insert(shifted.indexOf("(pin input line") + 15, QByteArray(shift, ' '));
        QTest::addRow("strings in pins moved by %d, a byte a time", shift) << shifted << qint64(1);
    }
}

// A token, a string or an escape cut between two pieces reads as in one piece.
void TestKicadSymbolLibraryReader::readsTheSameInPiecesOfAnySize()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, step);
    KicadSymbolLibraryReader whole;
    QVERIFY(whole.read(content));
    KicadSymbolLibraryReader pieces;
    // Both readers get the same bytes; only the size of the pieces differs, so a difference in the
    // index can come only from where the text was cut.
    TrickleDevice device(content, step);
    QVERIFY2(pieces.read(device), qPrintable(pieces.error()));
    QCOMPARE(describe(pieces), describe(whole));
}

// Blocks that follow each other in the file are read in one range, not one read per block.
void TestKicadSymbolLibraryReader::copiesBlocksThatStandTogetherInOnePiece()
{
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(kOwnLibrary));
    QList<KicadSymbolLibraryReader::Span> spans;
    for (const auto &symbol : reader.symbols())
        spans += reader.blockSpans(symbol);
    // QBuffer works on an array it can change, and does not copy it, so the constant is copied
    // into a local that outlives the buffer.
    QByteArray content = kOwnLibrary;
    QBuffer source(&content);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QList<QByteArray> pieces;
    QVERIFY(KicadSymbolLibraryReader::copySpans(source, spans, false,
                                                [&pieces](const QByteArray &piece) {
                                                    pieces.append(piece);
                                                    return true;
                                                }));
    // The three symbols stand on consecutive lines: the span of one ends after its line break,
    // where the indentation of the next begins. The sink is therefore called once, not three
    // times.
    QCOMPARE(pieces.size(), 1);
    QCOMPARE(pieces.first(), KicadSymbolLibraryReader::spanText(kOwnLibrary, spans));
    // A sink that refuses stops the copy.
    QVERIFY(!KicadSymbolLibraryReader::copySpans(source, spans, false,
                                                 [](const QByteArray &) { return false; }));
}

// Write, read, write: the blocks of a library in this program's own layout come out as the
// bytes they were, so carrying a library over changes nothing of it.
void TestKicadSymbolLibraryReader::carriesOverItsOwnLayoutByteForByte()
{
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(kOwnLibrary));
    // The header and the closing parenthesis are written out by hand; only what lies between them
    // comes from the index. A lost blank or line break in a span would show up in the comparison
    // with the original.
    QByteArray text = "(kicad_symbol_lib\n  (version 20211014)\n  (generator Corvane)\n";
    for (const auto &symbol : reader.symbols())
        text += KicadSymbolLibraryReader::spanText(kOwnLibrary, reader.blockSpans(symbol));
    text += ")\n";
    QCOMPARE(text, kOwnLibrary);
}

void TestKicadSymbolLibraryReader::passesOverAByteOrderMarkAndCarriageReturns()
{
    QByteArray windows = kOwnLibrary;
    windows.replace("\n", "\r\n");
    // The mark is three bytes placed before the opening parenthesis. It must not be taken for text
    // outside the library, which is refused.
    const QByteArray content = "\xEF\xBB\xBF" + windows;
    KicadSymbolLibraryReader reader;
    QVERIFY2(reader.read(content), qPrintable(reader.error()));
    QVERIFY(reader.hasCarriageReturns());
    QCOMPARE(reader.symbols().size(), 3);
    QCOMPARE(reader.symbols().at(0).block.name, QStringLiteral("R_C1"));
    QCOMPARE(reader.symbols().at(0).block.line, 4);
    // Offsets are those of the file, mark included.
    KicadSymbolLibraryReader first;
    QVERIFY(first.read(QByteArray("\xEF\xBB\xBF(kicad_symbol_lib (symbol \"A\"))")));
    // 3 bytes of the mark and 18 of "(kicad_symbol_lib " come before the symbol, hence 21. An
    // offset counted without the mark would be 18 and would cut the file three bytes too early.
    QCOMPARE(first.symbols().at(0).block.begin, qint64(21));

    // No carriage return is copied.

    QByteArray bytes = content;
    QBuffer source(&bytes);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray copied;
    // The argument true drops carriage returns on the way, where the other copies in these tests
    // pass false. The sink appends, so the result does not depend on how many pieces the text
    // comes in.
    QVERIFY(KicadSymbolLibraryReader::copySpans(
        source, reader.blockSpans(reader.symbols().at(0), {"R_C1_0_1"}), true,
        [&copied](const QByteArray &piece) {
            copied += piece;
            return true;
        }));
    QCOMPARE(copied, QByteArray("  (symbol \"R_C1\"\n"
                                "    (property \"Footprint\" \"Lib:R0603_C1\" (at 0 0 0))\n"
                                "    (property \"LCSC Part\" \"C1\" (at 0 0 0))\n"
                                "  )\n"));
}

// Offsets are only good for the file they were taken from, so the reader has to recognise that
// file and reject one put in its place under the same path.
void TestKicadSymbolLibraryReader::tellsWhetherTheFileChangedSinceItWasRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lib.kicad_sym"));
    QVERIFY(Test::writeFile(path, kOwnLibrary));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(file));
    QVERIFY(reader.describes(file));

    // Saved again by the user's tool: another file at the path.
    QVERIFY(Test::writeFile(path + QStringLiteral(".new"), kOwnLibrary + "\n"));
    // QFile::rename does not overwrite, so the old file has to go before the new one can take its
    // name. The new one is also a byte longer, by the added line break.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
    // A second QFile is opened because the first still stands for the file it opened before the
    // exchange.
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(!reader.describes(saved));

    // Bytes in memory describe no file.
    KicadSymbolLibraryReader memory;
    QVERIFY(memory.read(kOwnLibrary));
    // These are the same bytes the first file was written with, but equal content is not enough:
    // the reader was never given a file.
    QVERIFY(!memory.describes(file));
}

// A library cut short anywhere is refused with a reason, never read as a shorter library.
void TestKicadSymbolLibraryReader::refusesEveryPrefixOfALibrary()
{
    for (const QByteArray &library : {kLibrary, kOwnLibrary}) {
        // Stops one byte short of the whole text. A fresh reader is used for each length, so
        // nothing can be left over from the prefix before.
        for (qsizetype length = 0; length < library.size(); ++length) {
            const QByteArray prefix = library.left(length);
            KicadSymbolLibraryReader reader;
            const bool accepted = reader.read(prefix);
            // True only for length 0, since both libraries start with a parenthesis. An empty text
            // is accepted as an empty library, not refused as a cut one.
            if (prefix.trimmed().isEmpty()) {
                QVERIFY(accepted);
                QVERIFY(reader.isEmpty());
                QVERIFY(reader.symbols().isEmpty());
                continue;
            }
            // The text up to the library's closing parenthesis is the whole library.
            if (prefix.trimmed() == library.trimmed()) {
                QVERIFY(accepted);
                continue;
            }
            QVERIFY2(!accepted, qPrintable(QStringLiteral("prefix of %1 bytes").arg(length)));
            QVERIFY(!reader.error().isEmpty());
            // A refused read must leave no symbols or lists behind, even if whole blocks were read
            // before the end of the text, so that a caller cannot carry over half a library.
            QVERIFY(reader.symbols().isEmpty());
            QVERIFY(reader.otherEntries().isEmpty());
        }
    }
}

// Each row pairs a damaged text with the exact message expected. The line in it is where the
// trouble starts, not where the text ends.
void TestKicadSymbolLibraryReader::refusesDamagedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::addRow("closing too many")
        << QByteArray("(kicad_symbol_lib (symbol \"A\")))") << "unexpected ')' at line 1";
    QTest::addRow("never closed") << QByteArray("(kicad_symbol_lib\n  (symbol \"A\"\n")
                                  << "'(' at line 2 is never closed";
    // The string runs on to the end of the text and swallows the parentheses after it. The open
    // string is reported, at the line of its opening quote, and not the lists that are open around
    // it.
    QTest::addRow("unterminated string")
        << QByteArray("(kicad_symbol_lib\n (symbol \"A)\n)\n") << "unterminated string at line 2";
    QTest::addRow("never closed in a pin")
        << QByteArray("(kicad_symbol_lib\n (symbol \"A\"\n  (symbol \"A_1_1\"\n   (pin input\n"
                      "    (at 0 0 0)\n")
        << "'(' at line 4 is never closed";
    QTest::addRow("unterminated string in a pin")
        << QByteArray("(kicad_symbol_lib\n (symbol \"A\"\n  (symbol \"A_1_1\" (pin (name \"x)))\n"
                      ")\n")
        << "unterminated string at line 3";
    // The backslash makes the quote after x part of the string, so the string never ends, although
    // the quotes look paired.
    QTest::addRow("escaped quote ends no string in a pin")
        << QByteArray("(kicad_symbol_lib\n (symbol \"A\" (pin (name \"x\\\")))\n)\n")
        << "unterminated string at line 2";
    QTest::addRow("another file") << QByteArray("(footprint \"X\" (version 1))")
                                  << "not a KiCad symbol library";
    // A second list after the library gets a message of its own; a loose word or string, as in the
    // next two rows, is text outside the library.
    QTest::addRow("two libraries") << QByteArray("(kicad_symbol_lib)\n(kicad_symbol_lib)")
                                   << "text after the end of the library at line 2";
    QTest::addRow("text before") << QByteArray("junk (kicad_symbol_lib)")
                                 << "text outside the library at line 1";
    QTest::addRow("text after") << QByteArray("(kicad_symbol_lib)\n\"x\"")
                                << "text outside the library at line 2";
}

void TestKicadSymbolLibraryReader::refusesDamagedText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    KicadSymbolLibraryReader reader;
    QVERIFY(!reader.read(text));
    QCOMPARE(reader.error(), reason);
}

// Tells a blank text from a library without symbols: both are accepted and hold no symbols, but
// only the blank one is empty.
void TestKicadSymbolLibraryReader::acceptsEmptyText()
{
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(QByteArray(" \n\t")));
    QVERIFY(reader.isEmpty());
    QVERIFY(reader.symbols().isEmpty());
    QVERIFY(reader.version().isEmpty());
    // The same reader is used again on purpose to show that a new read replaces the old state:
    // isEmpty turns from true to false.
    QVERIFY(reader.read(QByteArray("(kicad_symbol_lib)")));
    QVERIFY(!reader.isEmpty());
    QVERIFY(reader.symbols().isEmpty());
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included here,
// after the class it refers to.
CORVANE_TEST_GUILESS_MAIN(TestKicadSymbolLibraryReader)
#include "tst_KicadSymbolLibraryReader.moc"
