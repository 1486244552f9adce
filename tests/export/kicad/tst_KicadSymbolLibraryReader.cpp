#include "export/kicad/KicadSymbolLibraryReader.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

namespace {

// A library as a user's KiCad might hold it: units nested in their symbol, a whole symbol on
// one line, parentheses and escaped quotes inside strings.
const QString kLibrary =
    QStringLiteral("(kicad_symbol_lib (version 20231120) (generator \"kicad_symbol_editor\")\n"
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
                   ")\n");

} // namespace

class TestKicadSymbolLibraryReader : public QObject
{
    Q_OBJECT

private slots:
    void readsBlocksByTheirRealNesting();
    void blockTextCutsOutNamedUnits();
    void readsParentsAndOtherEntries();
    void refusesEveryPrefixOfALibrary();
    void refusesDamagedText_data();
    void refusesDamagedText();
    void acceptsEmptyText();
};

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
    QCOMPARE(reader.subSymbolNames(), (QStringList{"Alpha_0_1", "Alpha_1_1", "One_1_1"}));

    // The spans run from the opening to the matching closing parenthesis.
    const auto span = [](const KicadSymbolLibraryReader::Block &block) {
        return kLibrary.mid(block.begin, block.end - block.begin);
    };
    QVERIFY(span(symbols.at(0).block).startsWith("(symbol \"Alpha\" (in_bom yes)\n"));
    QVERIFY(span(symbols.at(0).block).endsWith("(length 2.54)))\n  )"));
    QCOMPARE(span(symbols.at(1).block),
             QStringLiteral("(symbol \"One\" (property \"Value\" \")\" (at 0 0 0)) (symbol "
                            "\"One_1_1\"))"));
    QCOMPARE(span(symbols.at(2).block), QStringLiteral("(symbol \"Two\")"));
    QCOMPARE(span(symbols.at(0).subSymbols.at(1)),
             QStringLiteral("(symbol \"Alpha_1_1\" (pin input line (at 0 0 0) (length 2.54)))"));
    QCOMPARE(symbols.at(0).block.line, 2);
    QCOMPARE(symbols.at(2).block.line, 10);

    // Carried over with the indentation of its line, or two blanks when it shares a line.
    QCOMPARE(reader.blockText(symbols.at(0)), "  " + span(symbols.at(0).block) + "\n");
    QCOMPARE(reader.blockText(symbols.at(2)), "  " + span(symbols.at(2).block) + "\n");
}

void TestKicadSymbolLibraryReader::blockTextCutsOutNamedUnits()
{
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(kLibrary));
    const QString alpha = reader.blockText(reader.symbols().at(0), {"Alpha_0_1", "Alpha_1_1"});
    QCOMPARE(alpha,
             QStringLiteral("  (symbol \"Alpha\" (in_bom yes)\n"
                            "    (property \"Value\" \"Alpha (rev \\\"B\\\") :)\" (at 0 0 0))\n"
                            "    (property \"ki_description\" \"unbalanced ((( and a "
                            "\\\\\" (at 0 0 0))\n"
                            "  )\n"));
    const QString one = reader.blockText(reader.symbols().at(1), {"One_1_1"});
    QCOMPARE(one, QStringLiteral("  (symbol \"One\" (property \"Value\" \")\" (at 0 0 0)) )\n"));
}

// The parent a derived symbol names, only where it stands directly in a top-level symbol, and
// the top-level lists that are neither the header nor symbols, in file order.
void TestKicadSymbolLibraryReader::readsParentsAndOtherEntries()
{
    const QString library = QStringLiteral(
        "(kicad_symbol_lib (version 20241209) (generator \"kicad_symbol_editor\")\n"
        "  (generator_version \"9.0\")\n"
        "  (symbol \"Base\" (property \"Value\" \"(extends \\\"No\\\")\" (at 0 0 0))\n"
        "    (symbol \"Base_1_1\" (extends \"NotAParent\")))\n"
        "  (future (symbol \"Inside\") (x 1))\n"
        "  (symbol \"Child\" (extends \"Base\") (property \"Value\" \"Child\" (at 0 0 0)))\n"
        ")\n");
    KicadSymbolLibraryReader reader;
    QVERIFY2(reader.read(library), qPrintable(reader.error()));
    const auto &symbols = reader.symbols();
    QCOMPARE(symbols.size(), 2);
    QCOMPARE(symbols.at(0).extends, QString());
    QCOMPARE(symbols.at(1).block.name, QStringLiteral("Child"));
    QCOMPARE(symbols.at(1).extends, QStringLiteral("Base"));
    const auto &others = reader.otherEntries();
    QCOMPARE(others.size(), 2);
    QCOMPARE(others.at(0).name, QStringLiteral("generator_version"));
    QCOMPARE(others.at(1).name, QStringLiteral("future"));
    QCOMPARE(reader.blockText(others.at(1)),
             QStringLiteral("  (future (symbol \"Inside\") (x 1))\n"));
}

// A library cut short anywhere is refused with a reason, never read as a shorter library.
void TestKicadSymbolLibraryReader::refusesEveryPrefixOfALibrary()
{
    for (qsizetype length = 0; length < kLibrary.size(); ++length) {
        const QString prefix = kLibrary.left(length);
        KicadSymbolLibraryReader reader;
        const bool accepted = reader.read(prefix);
        if (prefix.trimmed().isEmpty()) {
            QVERIFY(accepted);
            QVERIFY(reader.symbols().isEmpty());
            continue;
        }
        // The text up to the library's closing parenthesis is the whole library.
        if (prefix.trimmed() == kLibrary.trimmed()) {
            QVERIFY(accepted);
            continue;
        }
        QVERIFY2(!accepted, qPrintable(QStringLiteral("prefix of %1 characters").arg(length)));
        QVERIFY(!reader.error().isEmpty());
        QVERIFY(reader.symbols().isEmpty());
    }
}

void TestKicadSymbolLibraryReader::refusesDamagedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::addRow("closing too many") << "(kicad_symbol_lib (symbol \"A\")))"
                                      << "unexpected ')' at line 1";
    QTest::addRow("never closed") << "(kicad_symbol_lib\n  (symbol \"A\"\n"
                                  << "'(' at line 2 is never closed";
    QTest::addRow("unterminated string") << "(kicad_symbol_lib\n (symbol \"A)\n)\n"
                                         << "unterminated string at line 2";
    QTest::addRow("another file") << "(footprint \"X\" (version 1))"
                                  << "not a KiCad symbol library";
    QTest::addRow("two libraries") << "(kicad_symbol_lib)\n(kicad_symbol_lib)"
                                   << "text after the end of the library at line 2";
    QTest::addRow("text before") << "junk (kicad_symbol_lib)"
                                 << "text outside the library at line 1";
    QTest::addRow("text after") << "(kicad_symbol_lib)\n\"x\""
                                << "text outside the library at line 2";
}

void TestKicadSymbolLibraryReader::refusesDamagedText()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    KicadSymbolLibraryReader reader;
    QVERIFY(!reader.read(text));
    QCOMPARE(reader.error(), reason);
}

void TestKicadSymbolLibraryReader::acceptsEmptyText()
{
    KicadSymbolLibraryReader reader;
    QVERIFY(reader.read(" \n\t"));
    QVERIFY(reader.symbols().isEmpty());
    QVERIFY(reader.version().isEmpty());
    QVERIFY(reader.read("(kicad_symbol_lib)"));
    QVERIFY(reader.symbols().isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestKicadSymbolLibraryReader)
#include "tst_KicadSymbolLibraryReader.moc"
