/*
 * Checks that a designator prefix such as "R?" loses its question mark, first in the rule itself
 * and then in the files the exporters write. The second test writes each saved part alone through
 * the exporter of the row's target, collects the files that appeared and reads the prefixes back
 * with the row's pattern. Parts that an exporter refuses are passed over, so two checks at the end
 * make sure that there was a mark to remove and a prefix to read. The outputs share one temporary
 * folder and are told apart by name.
 */
#include "export/core/DesignatorPrefix.h"
#include "export/core/ExporterFactory.h"
#include "support/FixtureComponents.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

class TestDesignatorPrefix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rule_data();
    void rule();
    void noTargetKeepsTheQuestionMark_data();
    void noTargetKeepsTheQuestionMark();

private:
    QTemporaryDir m_dir;
};

void TestDesignatorPrefix::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Silences the log; why a part was refused is read from diagnostics() instead.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
}

void TestDesignatorPrefix::rule_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("prefix");
    QTest::addRow("R?") << "R?"
                        << "R";
    QTest::addRow("U?") << "U?"
                        << "U";
    QTest::addRow("CN?") << "CN?"
                         << "CN";
    QTest::addRow("no mark") << "Q"
                             << "Q";
    // Cutting the mark may leave nothing: the result is then empty, not a default letter.
    QTest::addRow("only the mark") << "?"
                                   << "";
    QTest::addRow("empty") << ""
                           << "";
}

void TestDesignatorPrefix::rule()
{
    QFETCH(QString, source);
    QFETCH(QString, prefix);
    QCOMPARE(designatorPrefix(source), prefix);
}

void TestDesignatorPrefix::noTargetKeepsTheQuestionMark_data()
{
    // Where each target writes the prefix, and whether it is a whole-component writer (the
    // prefix lives in its component, device set or entity) or a symbol writer. Altium's
    // designator is not a prefix: "R?" is its own way of writing a designator not yet numbered.
    // PADS writes no prefix.
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("pattern");
    // In each pattern the first group is the prefix as written; the test reads no other group.
    QTest::addRow("kicad") << int(TargetFormat::KiCad) << false
                           << R"re(\(property\s+"Reference"\s+"([^"]*)")re";
    QTest::addRow("xpedition") << int(TargetFormat::Xpedition) << false << R"re(REFDES=([^\n]*))re";
    QTest::addRow("allegro") << int(TargetFormat::Allegro) << true
                             << R"re("designator_prefix": "([^"]*)")re";
    QTest::addRow("eagle") << int(TargetFormat::Eagle) << true << R"re(prefix="([^"]*)")re";
    QTest::addRow("pcad") << int(TargetFormat::Pcad) << false << R"re(\(refDesPrefix "([^"]*)")re";
    QTest::addRow("cadstar") << int(TargetFormat::Cadstar) << false << R"re(REFDES "([^"]*)")re";
    // This target writes the prefix in two places, so it has two rows: one pattern finds only one
    // of them.
    QTest::addRow("orcad refdesPrefix")
        << int(TargetFormat::Orcad) << false << R"re(refdesPrefix="([^"]*)")re";
    QTest::addRow("orcad reference")
        << int(TargetFormat::Orcad) << false << R"re(<Reference>\s*<Defn name="([^"]*)")re";
    QTest::addRow("librepcb") << int(TargetFormat::LibrePcb) << true << R"re(\(prefix "([^"]*)")re";
    // The same pattern serves both rows of this target; the flag decides which exporter writes the
    // files.
    QTest::addRow("horizon component")
        << int(TargetFormat::Horizon) << true << R"re("prefix": "([^"]*)")re";
    QTest::addRow("horizon symbol")
        << int(TargetFormat::Horizon) << false << R"re("prefix": "([^"]*)")re";
}

// Every answer, one part at a time (a part a writer cannot express is refused alone), written
// by the target; every prefix in what it wrote is read back.
void TestDesignatorPrefix::noTargetKeepsTheQuestionMark()
{
    QFETCH(int, target);
    QFETCH(bool, full);
    QFETCH(QString, pattern);
    const QRegularExpression field(pattern);
    // An invalid pattern would match nothing and look like a writer without prefixes.
    QVERIFY(field.isValid());
    int sourceMarks = 0;
    QStringList prefixes;
    QStringList refused;
    for (const QString &answer : Test::componentAnswers()) {
        const LibraryExportItem item = Test::componentItem(answer);
        if (item.symbol.designatorPrefix.endsWith('?'))
            ++sourceMarks;
        // Row name, part id and flag keep the outputs apart in the shared folder. The flag also
        // closes the id, so a search for C1 does not find the files of C10.
        const QString output = m_dir.filePath(
            QStringLiteral("%1-%2-%3").arg(QTest::currentDataTag(), item.lcscId).arg(full));
        bool written = false;
        QStringList diagnostics;
        if (full) {
            const auto exporter = createFootprintExporter(target);
            QVERIFY(exporter);
            written = exporter->exportFullLibrary({item}, "Lib", output + exporter->fileExtension(),
                                                  false, QString());
            diagnostics = exporter->diagnostics();
        } else {
            const auto exporter = createSymbolExporter(target);
            QVERIFY(exporter);
            written = exporter->exportSymbolLibrary(
                {item.symbol}, "Lib", output + exporter->fileExtension(), false, false, QString());
            diagnostics = exporter->diagnostics();
        }
        // A refusal is no failure here. Its reason is kept for the message shown when no part gave
        // a prefix.
        if (!written) {
            refused << item.lcscId + ": " + diagnostics.join(' ');
            continue;
        }
        QStringList files;
        // The wildcard finds the library whether it is one file, several files that start with its
        // name, or a folder.
        QDirIterator it(m_dir.path(), {QFileInfo(output).fileName() + '*'},
                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).isFile()) {
                files << path;
                continue;
            }
            // A library that is a folder is searched to its full depth, as the prefix may stand in
            // a file further down.
            QDirIterator below(path, QDir::Files, QDirIterator::Subdirectories);
            while (below.hasNext())
                files << below.next();
        }
        for (const QString &path : std::as_const(files)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (QRegularExpressionMatchIterator m = field.globalMatch(text); m.hasNext();)
                prefixes << m.next().captured(1);
        }
    }
    // Without a source prefix that ends in the mark, the last check would pass whatever the
    // writers do.
    QVERIFY2(sourceMarks > 0, "no answer has a prefix such as \"R?\"");
    // Not vacuous: the target wrote prefixes.
    QVERIFY2(!prefixes.isEmpty(),
             qPrintable("no prefix was written; refused:\n" + refused.join('\n')));
    for (const QString &prefix : std::as_const(prefixes))
        QVERIFY2(!prefix.endsWith('?'), qPrintable(prefix));
}

CORVANE_TEST_GUILESS_MAIN(TestDesignatorPrefix)
#include "tst_DesignatorPrefix.moc"
