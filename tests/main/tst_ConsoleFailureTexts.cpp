#include "support/ConsoleProgram.h"
#include "support/LanguageWords.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

// A real part converted through the console program into a folder where an entry of another
// kind stands where a library goes (a file where the KiCad footprint folder goes, a folder
// where the symbol library file goes, ...): the part fails, or its library replaces the entry,
// and the console says so in the language of the run, with no word of the other language, in
// the default language (Chinese) as with --language.

namespace {

const QString kPart = QStringLiteral("C2040");
const QString kLibrary = QStringLiteral("Lib");

} // namespace

class TestConsoleFailureTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryInTheWayIsToldInTheLanguage_data();
    void entryInTheWayIsToldInTheLanguage();

private:
    QTemporaryDir m_root;
    QString m_cache;
};

void TestConsoleFailureTexts::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/") + kPart + QStringLiteral(".json")),
                        answers + QLatin1Char('/') + kPart + QStringLiteral(".json")));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));
}

void TestConsoleFailureTexts::entryInTheWayIsToldInTheLanguage_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("entry");    // below the output folder
    QTest::addColumn<bool>("entryIsFile"); // else a folder with a file in it
    QTest::addColumn<QString>("language"); // empty: the default language
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("said"); // what the line says, %1 the entry's path

    struct Case
    {
        const char *name;
        const char *target;
        const char *entry;
        bool entryIsFile;
        bool fails;
        const char *english;
        const char *chinese;
    };
    const Case cases[] = {
        {"KiCad footprint folder", "kicad", "Lib.pretty", true, true,
         "%1 is taken by an entry of another kind", "%1 已被另一种类型的条目占用"},
        {"KiCad symbol library", "kicad", "Lib.kicad_sym", false, true,
         "Cannot open the existing symbol library for reading: %1 (file to open is a directory)",
         "无法打开现有的符号库以读取：%1（要打开的文件是一个目录）"},
        {"LibrePCB library", "librepcb", "Lib.lplib", true, true,
         "%1 is taken by an entry of another kind", "%1 已被另一种类型的条目占用"},
        {"Horizon pool", "horizon", "Lib.pool", true, true,
         "%1 is taken by an entry of another kind", "%1 已被另一种类型的条目占用"},
        // A library of a format that cannot be merged replaces what stands there, kept aside.
        {"Altium footprint library", "altium", "Lib.PcbLib", false, false,
         "Replaced the existing library %1 (this format cannot be merged)",
         "已替换现有的库 %1（此格式无法合并）"},
    };
    for (const Case &c : cases) {
        QTest::addRow("%s, en", c.name)
            << c.target << c.entry << c.entryIsFile << "en" << c.fails << c.english;
        QTest::addRow("%s, zh_CN", c.name)
            << c.target << c.entry << c.entryIsFile << "zh_CN" << c.fails << c.chinese;
    }
    QTest::addRow("KiCad footprint folder, default language")
        << "kicad"
        << "Lib.pretty" << true << QString() << true << cases[0].chinese;
}

void TestConsoleFailureTexts::entryInTheWayIsToldInTheLanguage()
{
    QFETCH(QString, target);
    QFETCH(QString, entry);
    QFETCH(bool, entryIsFile);
    QFETCH(QString, language);
    QFETCH(bool, fails);
    QFETCH(QString, said);

    const QString output = m_root.filePath(QStringLiteral("out-%1").arg(QTest::currentDataTag()))
                               .replace(QLatin1Char(' '), QLatin1Char('-'))
                               .remove(QLatin1Char(','));
    QVERIFY(QDir().mkpath(output));
    const QString inTheWay = output + QLatin1Char('/') + entry;
    if (entryIsFile) {
        QVERIFY(writeFile(inTheWay, "not a library\n"));
    } else {
        QVERIFY(QDir().mkpath(inTheWay));
        QVERIFY(writeFile(inTheWay + QStringLiteral("/kept.txt"), "kept\n"));
    }

    QStringList arguments{"convert",
                          "component",
                          "-c",
                          kPart,
                          "-o",
                          output,
                          "--lib-name",
                          kLibrary,
                          "--cache-dir",
                          m_cache,
                          "--target-format",
                          target};
    if (!language.isEmpty())
        arguments << QStringLiteral("--language") << language;
    const ChildRun converted =
        runCorvane(arguments, m_root.filePath(QStringLiteral("home-%1").arg(target)));
    QVERIFY2(converted.finished && converted.exitStatus == QProcess::NormalExit,
             converted.standardError);
    // The failed parts are named on the error output.
    const QString shown = converterLines(converted.standardOutput) + QLatin1Char('\n') +
                          converterLines(converted.standardError);
    const QString spoken = language.isEmpty() ? QStringLiteral("zh_CN") : language;

    // The line that tells it, naming the entry.
    const QString told = said.arg(QDir::toNativeSeparators(inTheWay));
    const QMap<QString, QString> failed = failedLines(shown);
    if (fails) {
        QVERIFY2(failed.contains(kPart), qPrintable(shown));
        QVERIFY2(failed.value(kPart).contains(told), qPrintable(failed.value(kPart)));
    } else {
        QVERIFY2(failed.isEmpty(), qPrintable(shown));
        QVERIFY2(shown.contains(told), qPrintable(shown));
    }
    // Nothing of it, nor of the other lines the run gives about the part and its libraries, in
    // the other language.
    QStringList lines = failed.values();
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        if (line.contains(output))
            lines << line;
    }
    QVERIFY(!lines.isEmpty());
    for (const QString &line : std::as_const(lines)) {
        const QStringList other = otherLanguageWordsOf(line, spoken);
        QVERIFY2(other.isEmpty(), qPrintable(line + QStringLiteral(" | ") + other.join(u' ')));
    }
    // What stood in the way is still there: a failed part changed nothing; a replaced library
    // keeps it aside.
    if (fails)
        QCOMPARE(QFileInfo(inTheWay).isFile(), entryIsFile);
}

CORVANE_TEST_GUILESS_MAIN(TestConsoleFailureTexts)

#include "tst_ConsoleFailureTexts.moc"
