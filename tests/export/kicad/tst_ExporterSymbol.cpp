/*
 * Tests ExporterSymbol by running it on small hand-written libraries and one-pin symbols, then
 * reading the resulting .kicad_sym files back as raw bytes or as a parsed S-expression tree. A
 * file already at the output path turns a run into a merge, in which appendMode and updateMode
 * decide whether a symbol of the same name is kept or replaced. Other tests merge from a separate
 * source file, supply the symbols through a callback, or provoke refusals that must leave existing
 * files unchanged. The tests share one temporary directory, so distinct file names keep them from
 * merging into each other's output. The parent-order test also runs kicad-cli on the merged
 * result.
 */
#include "export/kicad/ExporterSymbol.h"
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "support/ExportTestSupport.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using Corvane::Test::SexprNode;

namespace {

// A user's library: R1 with its units, a stray top-level unit block of R1, an unrelated
// R1_X, a symbol whose quoted values hold parentheses, and a whole symbol on one line.
const QByteArray kUserLibrary =
    "(kicad_symbol_lib\n"
    "  (version 20231120)\n"
    "  (generator \"kicad_symbol_editor\")\n"
    "  (symbol \"Zeta\" (in_bom yes) (on_board yes) (property \"Value\" \"Zeta\" (at 0 0 0)))\n"
    "  (symbol \"R1\"\n"
    "    (property \"Value\" \"old R1\" (at 0 0 0))\n"
    "    (symbol \"R1_1_1\"\n"
    "      (rectangle (start 0 0) (end 1 1))\n"
    "    )\n"
    "  )\n"
    "  (symbol \"R1_2_1\"\n"
    "    (polyline (pts (xy 0 0) (xy 1 1)))\n"
    "  )\n"
    "  (symbol \"R1_X\"\n"
    "    (property \"Value\" \"keep me\" (at 0 0 0))\n"
    "  )\n"
    "  (symbol \"Alpha\"\n"
    "    (property \"ki_description\" \"3.3V ((LDO) \\\"x\\\"\" (at 0 0 0))\n"
    "    (symbol \"Alpha_1_1\" (pin input line (at 0 0 0) (length 2.54)))\n"
    "  )\n"
    ")\n";

// Returns the names in file order with duplicates, because callers compare order as well as
// content. Only direct children of the root count: the unit R1_1_1 inside R1 is not listed, while
// the stray R1_2_1 at the top level is.
QStringList topLevelNames(const QByteArray &bytes, QString *error)
{
    const SexprNode library = Test::parseSexprDocument(QString::fromUtf8(bytes), error);
    QStringList names;
    for (const SexprNode *symbol : library.lists("symbol"))
        names << symbol->text(1);
    return names;
}

// A symbol block as KiCad saves it: a parent with one pin, or a symbol derived from `parent`.
QByteArray userSymbol(const QByteArray &name, const QByteArray &parent = {})
{
    // A derived symbol gets the extends reference and properties but no unit block. The other form
    // puts its pin in a unit named after the symbol, so RP2040 holds RP2040_1_1.
    if (!parent.isEmpty())
        return "  (symbol \"" + name + "\" (extends \"" + parent +
               "\")\n"
               "    (property \"Reference\" \"U\" (at 0 0 0))\n"
               "    (property \"Value\" \"" +
               name + "\" (at 0 0 0))\n  )\n";
    return "  (symbol \"" + name +
           "\" (in_bom yes) (on_board yes)\n"
           "    (property \"Reference\" \"U\" (at 0 0 0))\n"
           "    (property \"Value\" \"" +
           name + "\" (at 0 0 0))\n    (symbol \"" + name +
           "_1_1\" (pin input line (at 0 0 0) (length 2.54) (name \"A\") (number \"1\")))\n  )\n";
}

// The blocks must bring their own two-space indent and final newline, as userSymbol makes them.
// The header has a generator_version entry, which kUserLibrary lacks, so a test can see whether a
// merge carries it over.
QByteArray userLibrary(const QByteArray &symbols)
{
    return "(kicad_symbol_lib\n  (version 20231120)\n  (generator \"kicad_symbol_editor\")\n"
           "  (generator_version \"9.0\")\n" +
           symbols + ")\n";
}

// The block of the user's library that starts with the line, up to its closing line.
QByteArray userBlock(const QByteArray &firstLine, const QByteArray &lastLine = "  )\n")
{
    // The first line must occur in kUserLibrary, and the block ends at the first match of lastLine
    // after it. The default also matches the tail of a deeper closing line, so it fits Alpha and
    // R1_X but would cut R1 short at the end of its unit R1_1_1. Zeta sits on one line and needs
    // its own ending, the three parentheses that close at, property and symbol.
    const qsizetype start = kUserLibrary.indexOf(firstLine);
    const qsizetype end =
        kUserLibrary.indexOf(lastLine, start + firstLine.size()) + lastLine.size();
    return kUserLibrary.mid(start, end - start);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared,
// with initTestCase first. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row. Because Q_OBJECT stands in a .cpp file, the generated .moc has to
// be included after the class.
class TestExporterSymbol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void describesItself();
    void createsANewLibrary();
    void writesAnEmptyLibrary();
    void mergesByTheModeFlags_data();
    void mergesByTheModeFlags();
    void mergesALibraryWithAByteOrderMark();
    void writesEveryParentBeforeItsChildren_data();
    void writesEveryParentBeforeItsChildren();
    void keepsTopLevelEntriesItDoesNotKnow();
    void allSkippedLeavesTheFileAlone();
    void writingTheSameSymbolsAgainChangesNothing();
    void mergesFromALibraryThatStaysWhereItIs_data();
    void mergesFromALibraryThatStaysWhereItIs();
    void refusesADamagedLibraryAndKeepsIt();
    void refusesSymbolsWithoutAName();
    void makesEachSymbolWhenItIsWritten();
    void anUnnamedSymbolLateInTheStreamLeavesTheLibrary();
    void reportsAFileThatCannotBeWritten();
    void exportsOneSymbolBlock();

private:
    // Lives as long as the test object and is deleted with it. Files of earlier tests are still
    // there when later ones run, so a test that expects a new library needs a path nobody has
    // written yet.
    QTemporaryDir m_dir;
};

void TestExporterSymbol::initTestCase()
{
    // German uses a comma as decimal separator. A number formatted through the default locale
    // would come out as 2,54 instead of 2.54 and break the byte comparisons and the parsing by
    // KiCad.
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
}

void TestExporterSymbol::describesItself()
{
    // Nothing has been exported yet, so both the diagnostics and the auxiliary files have to start
    // out empty.
    ExporterSymbol exporter;
    QCOMPARE(exporter.fileExtension(), QStringLiteral(".kicad_sym"));
    QVERIFY(!exporter.isDirectoryOutput());
    QVERIFY(exporter.diagnostics().isEmpty());
    QVERIFY(exporter.takeAuxiliaryFiles().isEmpty());
}

void TestExporterSymbol::createsANewLibrary()
{
    const QString path = m_dir.filePath("new.kicad_sym");
    ExporterSymbol exporter;
    // Shares its name with the first symbol of the list. Matching by name applies to symbols
    // already in a file, not to two symbols of the same run.
    SymbolIr twin = Test::onePinSymbol("B");
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("B"), Test::onePinSymbol("A"), twin},
                                         "lib", path, false, false, "description"));
    QVERIFY(exporter.diagnostics().isEmpty());
    const QByteArray bytes = Test::readFile(path);
    // The first symbol follows the generator line directly, so the description passed in adds no
    // entry to the header.
    QVERIFY(bytes.startsWith("(kicad_symbol_lib\n  (version 20211014)\n  (generator Corvane)\n"
                             "  (symbol \"B\"\n"));
    QVERIFY(bytes.endsWith("  )\n)\n"));
    QString error;
    // Input order, equal names all written.
    QCOMPARE(topLevelNames(bytes, &error), (QStringList{"B", "A", "B"}));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestExporterSymbol::writesAnEmptyLibrary()
{
    const QString path = m_dir.filePath("empty.kicad_sym");
    ExporterSymbol exporter;
    // An empty list is a success, not an error, and still gives a complete library with its
    // closing parenthesis.
    QVERIFY(exporter.exportSymbolLibrary({}, "lib", path, false, false, QString()));
    QCOMPARE(Test::readFile(path),
             QByteArray("(kicad_symbol_lib\n  (version 20211014)\n  (generator Corvane)\n)\n"));
}

void TestExporterSymbol::mergesByTheModeFlags_data()
{
    // Only appendMode without updateMode keeps an existing symbol; the other three combinations
    // replace it. In r1Value, "old R1" is the Value property from the user's file and "R1" the one
    // the exporter writes.
    QTest::addColumn<bool>("appendMode");
    QTest::addColumn<bool>("updateMode");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("r1Value");
    // Carried-over symbols keep the file's order, a replaced one its place, new ones follow in
    // input order. Replacing R1 takes its stray unit block R1_2_1 along, never the unrelated
    // R1_X.
    QTest::addRow("append keeps the user's R1")
        << true << false << QStringList{"Zeta", "R1", "R1_2_1", "R1_X", "Alpha", "New"} << "old R1";
    QTest::addRow("replace") << false << false << QStringList{"Zeta", "R1", "R1_X", "Alpha", "New"}
                             << "R1";
    QTest::addRow("update") << true << true << QStringList{"Zeta", "R1", "R1_X", "Alpha", "New"}
                            << "R1";
    QTest::addRow("update without append")
        << false << true << QStringList{"Zeta", "R1", "R1_X", "Alpha", "New"} << "R1";
}

void TestExporterSymbol::mergesByTheModeFlags()
{
    QFETCH(bool, appendMode);
    QFETCH(bool, updateMode);
    QFETCH(QStringList, names);
    QFETCH(QString, r1Value);
    // The row's tag becomes the file name, so each row merges into its own untouched copy of the
    // user's library.
    const QString path = m_dir.filePath(QTest::currentDataTag() + QStringLiteral(".kicad_sym"));
    QVERIFY(Test::writeFile(path, kUserLibrary));

    ExporterSymbol exporter;
    // R1 collides with a symbol of the file and New does not, so one run covers both cases. New is
    // added whatever the flags are.
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("R1"), Test::onePinSymbol("New")},
                                         "lib", path, appendMode, updateMode, QString()));
    const QByteArray merged = Test::readFile(path);
    QString error;
    QCOMPARE(topLevelNames(merged, &error), names);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The merged file keeps the version of the library it merged into.
    QVERIFY(merged.startsWith("(kicad_symbol_lib\n  (version 20231120)\n  (generator Corvane)\n"));

    // The user's other symbols survive byte for byte, the one-line one included.
    QVERIFY(merged.contains(userBlock("  (symbol \"Alpha\"\n")));
    QVERIFY(merged.contains(userBlock("  (symbol \"R1_X\"\n")));
    QVERIFY(merged.contains(userBlock("  (symbol \"Zeta\"", ")))\n")));

    const SexprNode library = Test::parseSexprDocument(QString::fromUtf8(merged));
    // The name lists were compared above, so an R1 is certain to be found here and the checks
    // inside do run.
    for (const SexprNode *symbol : library.lists("symbol")) {
        if (symbol->text(1) == QLatin1String("R1")) {
            QString value;
            for (const SexprNode *property : symbol->lists("property")) {
                if (property->text(1) == QLatin1String("Value"))
                    value = property->text(2);
            }
            // The check after this one covers both outcomes: a kept R1 still holds R1_1_1, so
            // isEmpty() is false and so is the comparison with "R1"; for a replaced R1 both are
            // true.
            QCOMPARE(value, r1Value);
            // The new R1 brings no unit of the old one.
            QCOMPARE(symbol->lists("symbol").isEmpty(), r1Value == QLatin1String("R1"));
        }
    }
}

void TestExporterSymbol::mergesALibraryWithAByteOrderMark()
{
    const QString path = m_dir.filePath("bom.kicad_sym");
    // EF BB BF is the UTF-8 byte order mark. It stands before the opening parenthesis, so a reader
    // that expects the parenthesis at offset 0 would refuse the file. The merged library starts
    // with the parenthesis, without the mark.
    QVERIFY(Test::writeFile(path, "\xEF\xBB\xBF" + kUserLibrary));
    ExporterSymbol exporter;
    QVERIFY2(exporter.exportSymbolLibrary({Test::onePinSymbol("New")}, "lib", path, false, false,
                                          QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QByteArray merged = Test::readFile(path);
    QVERIFY(merged.startsWith("(kicad_symbol_lib\n"));
    QString error;
    // R1 is not among the symbols written, so its stray unit block R1_2_1 stays although both
    // flags are false.
    QCOMPARE(topLevelNames(merged, &error),
             (QStringList{"Zeta", "R1", "R1_2_1", "R1_X", "Alpha", "New"}));
}

void TestExporterSymbol::writesEveryParentBeforeItsChildren_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QStringList>("written"); // the run's symbols
    QTest::addColumn<QStringList>("names");   // the merged library's symbols
    QTest::addRow("a user's symbol derived from a converted one")
        << userLibrary(userSymbol("RP2040") + userSymbol("RP2040_MINE", "RP2040"))
        << QStringList{"RP2040"} << QStringList{"RP2040", "RP2040_MINE"};
    // Sorting the merged symbols by name would put ACHILD first and break the rule.
    QTest::addRow("a child whose name sorts before its parent's")
        << userLibrary(userSymbol("ZPARENT") + userSymbol("ACHILD", "ZPARENT"))
        << QStringList{"ZPARENT", "New"} << QStringList{"ZPARENT", "ACHILD", "New"};
    // The run brings M before Z, yet the result is Z, M, A: replaced symbols take their places in
    // the file, not the order of the run. A is the user's own and has to stay behind the new M.
    QTest::addRow("a chain of three, the middle one replaced")
        << userLibrary(userSymbol("Z") + userSymbol("M", "Z") + userSymbol("A", "M"))
        << QStringList{"M", "Z"} << QStringList{"Z", "M", "A"};
    // Keep holds its place, while ACHILD has to wait until ZPARENT is written and follows right
    // after it.
    QTest::addRow("a file with the child before its parent")
        << userLibrary(userSymbol("Keep") + userSymbol("ACHILD", "ZPARENT") + userSymbol("ZPARENT"))
        << QStringList{"ZPARENT"} << QStringList{"Keep", "ZPARENT", "ACHILD"};
    // New symbols come after those of the file, so ZNEW is written after Keep. ACHILD moves back
    // to follow its parent, ahead of the next new symbol A; moving the parent forward instead
    // would give ZNEW, ACHILD, Keep, A.
    QTest::addRow("a parent the run brings anew")
        << userLibrary(userSymbol("ACHILD", "ZNEW") + userSymbol("Keep"))
        << QStringList{"ZNEW", "A"} << QStringList{"Keep", "ZNEW", "ACHILD", "A"};
}

// KiCad reads a derived symbol only after its parent: whatever the names or the order of the
// user's file, the merged library is one kicad-cli loads.
void TestExporterSymbol::writesEveryParentBeforeItsChildren()
{
    QFETCH(QByteArray, library);
    QFETCH(QStringList, written);
    QFETCH(QStringList, names);
    const QString path = m_dir.filePath(QTest::currentDataTag() + QStringLiteral(".kicad_sym"));
    QVERIFY(Test::writeFile(path, library));
    QList<SymbolIr> symbols;
    for (const QString &name : std::as_const(written))
        symbols << Test::onePinSymbol(name);
    ExporterSymbol exporter;
    QVERIFY2(exporter.exportSymbolLibrary(symbols, "lib", path, false, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QByteArray merged = Test::readFile(path);
    QString error;
    QCOMPARE(topLevelNames(merged, &error), names);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QTemporaryDir svg;
    QVERIFY(svg.isValid());
    QString log;
    // An exit code of 0 alone does not show that each symbol was read, so the loop below also
    // looks for the drawing of each expected name, for instance RP2040_MINE_unit1.svg.
    QCOMPARE(Test::runKicadCli({"sym", "export", "svg", path, "-o", svg.path()}, &log), 0);
    for (const QString &name : std::as_const(names))
        QVERIFY2(QFile::exists(svg.filePath(name + "_unit1.svg")), qPrintable(name + '\n' + log));
    QVERIFY2(Test::runKicadCli({"sym", "upgrade", path, "-o", svg.filePath("upgraded.kicad_sym")},
                               &log) == 0,
             qPrintable(log));
}

// A newer file may hold top-level lists this writer does not know: they stay, in their place.
void TestExporterSymbol::keepsTopLevelEntriesItDoesNotKnow()
{
    // The quoted parenthesis is deliberate: counting parentheses without regard to strings would
    // end this entry too early.
    const QByteArray future = "  (future_settings (mode 2) \"a ) b\")\n";
    const QString path = m_dir.filePath("newer.kicad_sym");
    QVERIFY(Test::writeFile(path, userLibrary(userSymbol("A") + future + userSymbol("B"))));
    ExporterSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("A"), Test::onePinSymbol("C")}, "lib",
                                         path, false, false, QString()));
    const QByteArray merged = Test::readFile(path);
    QVERIFY(merged.contains("\n  (generator_version \"9.0\")\n"));
    // If the entry were lost or altered, indexOf would give -1 and the first comparison would
    // fail. The two comparisons together pin it between A, which is replaced, and B, which is
    // kept.
    const qsizetype kept = merged.indexOf(future);
    QVERIFY(kept > merged.indexOf("(symbol \"A\""));
    QVERIFY(kept < merged.indexOf("(symbol \"B\""));
    QString error;
    QCOMPARE(topLevelNames(merged, &error), (QStringList{"A", "B", "C"}));
}

void TestExporterSymbol::allSkippedLeavesTheFileAlone()
{
    const QString path = m_dir.filePath("skipped.kicad_sym");
    QVERIFY(Test::writeFile(path, kUserLibrary));
    ExporterSymbol exporter;
    // Both names exist in the file, and appendMode without updateMode keeps existing symbols, so
    // nothing is left to write. The run still reports success.
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("R1"), Test::onePinSymbol("Zeta")},
                                         "lib", path, true, false, QString()));
    // Even the header stays: a merge that does write something would change the generator from
    // kicad_symbol_editor to Corvane.
    QCOMPARE(Test::readFile(path), kUserLibrary);
}

// Two runs give the same bytes, and writing the same symbols into the library just written
// reproduces it exactly.
void TestExporterSymbol::writingTheSameSymbolsAgainChangesNothing()
{
    // Quotes and parentheses in the name have to survive writing and reading back. Otherwise the
    // second run would not recognise the symbol in the file and would append it instead of
    // replacing it.
    SymbolIr rich = Test::onePinSymbol("Rich (\"x\")");
    // A final backslash left unescaped would escape the closing quote of the string and swallow
    // what follows.
    rich.description = "desc with ) and \\";
    rich.footprintName = "SOT-23";
    rich.properties.insert("lcscId", "C1");
    rich.partCount = 2;
    rich.pins.first().partIndex = 1;
    const QList<SymbolIr> symbols{Test::onePinSymbol("A"), rich};

    const QString first = m_dir.filePath("first.kicad_sym");
    const QString second = m_dir.filePath("second.kicad_sym");
    ExporterSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary(symbols, "lib", first, false, false, QString()));
    QVERIFY(exporter.exportSymbolLibrary(symbols, "lib", second, false, false, QString()));
    const QByteArray bytes = Test::readFile(first);
    QCOMPARE(Test::readFile(second), bytes);

    // Unlike the two runs above, this one finds a file at its path, so it reads its own output and
    // replaces both symbols in place.
    QVERIFY(exporter.exportSymbolLibrary(symbols, "lib", first, false, true, QString()));
    QCOMPARE(Test::readFile(first), bytes);
}

void TestExporterSymbol::mergesFromALibraryThatStaysWhereItIs_data()
{
    QTest::addColumn<bool>("indexGiven");
    QTest::addColumn<bool>("changedAfterIndex");
    QTest::addColumn<bool>("appendMode");
    QTest::addColumn<bool>("updateMode");
    QTest::addRow("read here") << false << false << false << false;
    QTest::addRow("index given") << true << false << false << false;
    QTest::addRow("index given, update") << true << false << true << true;
    // The index is made first and the file replaced afterwards, so the exporter has to notice that
    // the two no longer belong together.
    QTest::addRow("index of a file saved since") << true << true << false << false;
    // Nothing is replaced or added here, but the output is a different path and must still be
    // created, as a full copy of the source.
    QTest::addRow("every symbol kept") << true << false << true << false;
}

// Merging from the library where it stands into another path gives the bytes a merge in place
// gives, and leaves the library as it is. An index of the file as it was before the user's tool
// saved it again is not used.
void TestExporterSymbol::mergesFromALibraryThatStaysWhereItIs()
{
    QFETCH(bool, indexGiven);
    QFETCH(bool, changedAfterIndex);
    QFETCH(bool, appendMode);
    QFETCH(bool, updateMode);
    // Keeping every symbol requires that both names exist in the library, hence Zeta for that row.
    // The others use New, so they replace one symbol and add one.
    const QList<SymbolIr> symbols{Test::onePinSymbol("R1"),
                                  Test::onePinSymbol(appendMode && !updateMode ? "Zeta" : "New")};
    QByteArray library = kUserLibrary;
    const QString source = m_dir.filePath("source.kicad_sym");
    QVERIFY(Test::writeFile(source, library));
    std::shared_ptr<KicadSymbolLibraryReader> index;
    if (indexGiven) {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The index outlives the QFile it was read from, which closes at the end of this block. In
        // the row without an index the pointer stays null and the exporter has to read the source
        // itself.
        index = std::make_shared<KicadSymbolLibraryReader>();
        QVERIFY(index->read(file));
    }
    if (changedAfterIndex) {
        // Saved again with one more symbol at the start: every offset of the index is off.
        library.insert(library.indexOf("  (symbol \"Zeta\""), userSymbol("Added"));
        // The new content arrives as another file under the old name, not as a rewrite of the same
        // one. The old file is removed first because QFile::rename does not overwrite an existing
        // target.
        QVERIFY(Test::writeFile(source + ".new", library));
        QVERIFY(QFile::remove(source));
        QVERIFY(QFile::rename(source + ".new", source));
    }

    const QString inPlace = m_dir.filePath("in-place.kicad_sym");
    // Holds the library as it is now, including any symbol added since the index was made, so a
    // merge that trusted the outdated index would differ from this result.
    QVERIFY(Test::writeFile(inPlace, library));
    ExporterSymbol expected;
    QVERIFY(expected.exportSymbolLibrary(symbols, "lib", inPlace, appendMode, updateMode, {}));

    const QString output = m_dir.filePath("merged.kicad_sym");
    // An earlier row may have left its result here. The return value is ignored because in the
    // first row there is nothing to remove.
    QFile::remove(output);
    ExporterSymbol exporter;
    exporter.setMergeSource(source, index);
    QVERIFY2(exporter.exportSymbolLibrary(symbols, "lib", output, appendMode, updateMode, {}),
             qPrintable(exporter.diagnostics().join('\n')));
    QCOMPARE(Test::readFile(output), Test::readFile(inPlace));
    QCOMPARE(Test::readFile(source), library);
    QString error;
    QVERIFY(topLevelNames(Test::readFile(output), &error).contains("R1"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestExporterSymbol::refusesADamagedLibraryAndKeepsIt()
{
    const QString path = m_dir.filePath("damaged.kicad_sym");
    // Cut off in the middle: written back as it was read, R1 and all after it would be lost.
    const QByteArray damaged = kUserLibrary.left(kUserLibrary.indexOf("  (symbol \"R1_X\""));
    // The cut falls between two symbols: Zeta, R1 and R1_2_1 are complete and only the outer list
    // is never closed. The reader therefore has to insist on the final parenthesis and not accept
    // the symbols it found.
    QVERIFY(Test::writeFile(path, damaged));
    ExporterSymbol exporter;
    QVERIFY(!exporter.exportSymbolLibrary({Test::onePinSymbol("New")}, "lib", path, false, false,
                                          QString()));
    QCOMPARE(exporter.diagnostics().size(), 1);
    QVERIFY(exporter.diagnostics().first().contains("cannot be read"));
    QCOMPARE(Test::readFile(path), damaged);
}

void TestExporterSymbol::refusesSymbolsWithoutAName()
{
    const QString path = m_dir.filePath("unnamed.kicad_sym");
    ExporterSymbol exporter;
    // A name of blanks counts as missing, and the message quotes it as given. One such symbol
    // refuses the whole run, so the valid A is not written either.
    QVERIFY(!exporter.exportSymbolLibrary({Test::onePinSymbol("A"), Test::onePinSymbol("  ")},
                                          "lib", path, false, false, QString()));
    QCOMPARE(exporter.diagnostics(), QStringList{"Invalid symbol name: \"  \""});
    QVERIFY(!QFile::exists(path));
}

void TestExporterSymbol::makesEachSymbolWhenItIsWritten()
{
    // A new library asks for each symbol once, in order, and holds none of them afterwards:
    // the file is the one the list form writes.
    const QList<SymbolIr> symbols{Test::onePinSymbol("B"), Test::onePinSymbol("A"),
                                  Test::onePinSymbol("C")};
    const QString listed = m_dir.filePath("listed.kicad_sym");
    const QString streamed = m_dir.filePath("streamed.kicad_sym");
    ExporterSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary(symbols, "lib", listed, false, false, QString()));
    QList<qsizetype> asked;
    // Records each index asked for, so the order and number of the calls can be checked as well as
    // the output.
    const auto symbolAt = [&](qsizetype i) {
        asked.append(i);
        return symbols.at(i);
    };
    QVERIFY(exporter.exportSymbolLibraryFrom(symbols.size(), symbolAt, "lib", streamed, false,
                                             false, QString()));
    QCOMPARE(asked, (QList<qsizetype>{0, 1, 2}));
    QCOMPARE(Test::readFile(streamed), Test::readFile(listed));

    // A merge asks twice: once for the names that decide what the library keeps.
    asked.clear();
    // The file from the run above is now the library to merge into. The callback must give the
    // same symbol for the same index both times, since the first pass decides what is replaced and
    // the second supplies the content.
    QVERIFY(exporter.exportSymbolLibraryFrom(symbols.size(), symbolAt, "lib", streamed, false, true,
                                             QString()));
    QCOMPARE(asked, (QList<qsizetype>{0, 1, 2, 0, 1, 2}));
    QCOMPARE(Test::readFile(streamed), Test::readFile(listed));
}

void TestExporterSymbol::anUnnamedSymbolLateInTheStreamLeavesTheLibrary()
{
    const QString path = m_dir.filePath("late-unnamed.kicad_sym");
    ExporterSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("A")}, "lib", path, false, false,
                                         QString()));
    const QByteArray before = Test::readFile(path);
    // With no file at the path the next run creates a new library, which asks for each symbol only
    // once and so meets the empty name while already writing.
    QVERIFY(QFile::remove(path));

    // The first symbols are already written to the new file when the unnamed one comes.
    const QList<SymbolIr> symbols{Test::onePinSymbol("A"), Test::onePinSymbol("B"),
                                  Test::onePinSymbol("")};
    const auto symbolAt = [&symbols](qsizetype i) { return symbols.at(i); };
    QVERIFY(!exporter.exportSymbolLibraryFrom(symbols.size(), symbolAt, "lib", path, false, false,
                                              QString()));
    QCOMPARE(exporter.diagnostics(), QStringList{"Invalid symbol name: \"\""});
    QVERIFY(!QFile::exists(path));
    // Looks beyond the target itself for partial files whose names begin the same way, which an
    // aborted write could leave behind.
    QVERIFY(QDir(m_dir.path()).entryList({"late-unnamed*"}, QDir::Files | QDir::Hidden).isEmpty());

    // Merging into an existing library: refused before the file is touched.
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("A")}, "lib", path, false, false,
                                         QString()));
    // A merge collects all names before it writes, so it meets the empty one in that first pass.
    QVERIFY(!exporter.exportSymbolLibraryFrom(symbols.size(), symbolAt, "lib", path, false, true,
                                              QString()));
    QCOMPARE(Test::readFile(path), before);
}

void TestExporterSymbol::reportsAFileThatCannotBeWritten()
{
    ExporterSymbol exporter;
    const QString missingFolder = m_dir.filePath("no/such/folder/lib.kicad_sym");
    // The exporter does not create missing folders; it fails and names the problem in its
    // diagnostics.
    QVERIFY(!exporter.exportSymbolLibrary({Test::onePinSymbol("A")}, "lib", missingFolder, false,
                                          false, QString()));
    QVERIFY(exporter.diagnostics().first().startsWith("Failed to open file for writing:"));

    // A folder where the library should be cannot be read as one.
    const QString folder = m_dir.filePath("folder.kicad_sym");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!exporter.exportSymbolLibrary({Test::onePinSymbol("A")}, "lib", folder, false, false,
                                          QString()));
    QVERIFY(!exporter.diagnostics().isEmpty());
}

void TestExporterSymbol::exportsOneSymbolBlock()
{
    const QString path = m_dir.filePath("one.kicad_sym");
    ExporterSymbol exporter;
    // This call writes the bare block, with the indent it would have inside a library but without
    // the enclosing list. The result is a fragment, not a library that can be opened on its own.
    QVERIFY(exporter.exportSymbol(Test::onePinSymbol("Solo"), path));
    const QByteArray bytes = Test::readFile(path);
    QVERIFY(bytes.startsWith("  (symbol \"Solo\"\n"));
    QVERIFY(bytes.endsWith("  )\n"));
    QVERIFY(!bytes.contains("kicad_symbol_lib"));
    // The Footprint property would start with the empty library name.
    SymbolIr withFootprint = Test::onePinSymbol("Solo");
    withFootprint.footprintName = "R0402";
    QVERIFY(exporter.exportSymbol(withFootprint, path));
    // The value joins library and footprint with a colon. The quote directly before the colon in
    // the searched text shows that nothing stands in place of the library name.
    QVERIFY(Test::readFile(path).contains("\":R0402\""));
}

CORVANE_TEST_GUILESS_MAIN(TestExporterSymbol)
#include "tst_ExporterSymbol.moc"
