#include "services/export/commit/CommitLock.h"

#include "support/ConsoleProgram.h"
#include "support/LanguageWords.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

// A real part converted through the console program into a folder of a KiCad project whose
// library tables the run cannot change: the parts are converted all the same, the tables stay
// byte for byte as they were, and the console says, once per table, in the language of the run,
// which table was left as it was, why, and which library to add to it by hand: on standard
// output, or with --quiet on standard error, and never beside an English log line of it.

CORVANE_TEST_ACCOUNT_DEPENDENT("tableLeftUnchangedIsTold:unreadable, en",
                               "tableLeftUnchangedIsTold:unreadable, zh_CN");

namespace {

const QString kPart = QStringLiteral("C6186");
const QString kLibrary = QStringLiteral("M");
const QStringList kTables{QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")};

// A table KiCad wrote, with a row of another library.
QByteArray tableText(const QString &table)
{
    const QByteArray kind =
        table == QLatin1String("sym-lib-table") ? "sym_lib_table" : "fp_lib_table";
    return "(" + kind +
           "\n  (version 7)\n  (lib (name \"Other\")(type \"KiCad\")(uri \"${KIPRJMOD}/o\")"
           "(options \"\")(descr \"\"))\n)\n";
}

} // namespace

class TestUnchangedLibraryTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tableLeftUnchangedIsTold_data();
    void tableLeftUnchangedIsTold();

private:
    QTemporaryDir m_root;
    QString m_cache;
};

void TestUnchangedLibraryTables::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCacheOfFixtureParts({kPart}, m_root.filePath(QStringLiteral("answers")), m_cache));
}

void TestUnchangedLibraryTables::tableLeftUnchangedIsTold_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("said"); // the cause as the notice says it
    QTest::addColumn<bool>("quiet");   // a run with --quiet

    const QList<QStringList> causes{
        {"unbalanced", "it is not one balanced list", "它不是一个完整的列表"},
        {"link", "it is a link", "它是一个链接"},
        {"locked", "another conversion is adding to it", "另一个转换正在向其中添加"},
        {"unreadable", "it cannot be read (Permission denied)", "无法读取（权限不够）"},
    };
    for (const QStringList &cause : causes) {
        QTest::addRow("%s, en", qPrintable(cause.at(0)))
            << cause.at(0) << "en" << cause.at(1) << false;
        QTest::addRow("%s, zh_CN", qPrintable(cause.at(0)))
            << cause.at(0) << "zh_CN" << cause.at(2) << false;
    }
    // The user must act on the notice: a quiet run says it too.
    QTest::addRow("unbalanced, en, quiet") << "unbalanced"
                                           << "en" << causes.at(0).at(1) << true;
    QTest::addRow("unbalanced, zh_CN, quiet") << "unbalanced"
                                              << "zh_CN" << causes.at(0).at(2) << true;
}

void TestUnchangedLibraryTables::tableLeftUnchangedIsTold()
{
    QFETCH(QString, cause);
    QFETCH(QString, language);
    QFETCH(QString, said);
    QFETCH(bool, quiet);
    if (cause == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("root reads a file of mode 000 (the pass of another account runs this row)");

    const QString project = m_root.filePath(QStringLiteral("project-") + QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('-'))
                                .remove(QLatin1Char(','));
    const QString output = project + QStringLiteral("/libs");
    QVERIFY(QDir().mkpath(output));
    QVERIFY(writeFile(project + QStringLiteral("/proj.kicad_pro"), "{}\n"));

    // Each table, as the cause of the row has it; `kept` is what must stay there.
    QMap<QString, QByteArray> kept;
    std::vector<std::unique_ptr<CommitLock>> holders;
    for (const QString &table : kTables) {
        const QString path = project + QLatin1Char('/') + table;
        QByteArray bytes = tableText(table);
        if (cause == QLatin1String("unbalanced"))
            bytes.chop(2); // without its closing parenthesis
        if (cause == QLatin1String("link")) {
            const QString target =
                m_root.filePath(QStringLiteral("shared-") + QTest::currentDataTag() + table);
            QVERIFY(writeFile(target, bytes));
            QVERIFY(QFile::link(target, path));
            kept.insert(target, bytes);
            continue;
        }
        QVERIFY(writeFile(path, bytes));
        kept.insert(path, bytes);
        if (cause == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        if (cause == QLatin1String("locked")) {
            // A live run holds the table's lock: this process, for the whole run.
            holders.push_back(std::make_unique<CommitLock>(project + QStringLiteral("/.") + table +
                                                           QStringLiteral(".corvane-lock")));
            QVERIFY(holders.back()->tryLock());
        }
    }

    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = QStringList{"convert",
                                "component",
                                "-c",
                                kPart,
                                "-o",
                                output,
                                "--lib-name",
                                kLibrary,
                                "--symbol-description",
                                "Parts of the board",
                                "--footprint-description",
                                "Parts of the board",
                                "--cache-dir",
                                m_cache,
                                "--language",
                                language};
    if (quiet)
        run.arguments << QStringLiteral("--quiet");
    run.environment = consoleEnvironment(m_root.filePath(QStringLiteral("home")));
    // Held for the whole run: a wait of its own would only make the run longer.
    run.environment.insert(QStringLiteral("CORVANE_TEST_TABLE_LOCK_WAIT_MS"), QStringLiteral("0"));
    const ChildRun converted = runProgram(run);
    for (const QString &table : kTables)
        QFile::setPermissions(project + QLatin1Char('/') + table,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY2(converted.finished && converted.exitCode == 0,
             converted.standardOutput + converted.standardError);
    const QString shown = quiet ? QString::fromUtf8(converted.standardError)
                                : converterLines(converted.standardOutput);
    // No log line of the table beside the user's own line, in English or any other.
    const QString everything =
        QString::fromUtf8(converted.standardOutput + converted.standardError);
    QVERIFY2(!everything.contains(QStringLiteral("KiCadLibraryTableManager")),
             qPrintable(everything));
    static const QRegularExpression warnedTable(QStringLiteral("\\[WARN\\][^\\n]*lib-table"));
    QVERIFY2(!everything.contains(warnedTable), qPrintable(everything));
    if (quiet)
        QVERIFY2(converted.standardOutput.isEmpty(), converted.standardOutput.constData());

    // The part is converted, its libraries written.
    QVERIFY2(quiet ||
                 shown.contains(language == QLatin1String("en")
                                    ? QStringLiteral("Conversion completed: 1 succeeded, 0 failed")
                                    : QStringLiteral("转换完成: 成功 1, 失败 0")),
             qPrintable(shown));
    QVERIFY(
        QFileInfo(output + QLatin1Char('/') + kLibrary + QStringLiteral(".kicad_sym")).isFile());
    QVERIFY(!QDir(output + QLatin1Char('/') + kLibrary + QStringLiteral(".pretty"))
                 .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                 .isEmpty());

    // The tables are as they were (a link still the same link).
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        QCOMPARE(readFile(it.key()), it.value());
    if (cause == QLatin1String("link")) {
        for (const QString &table : kTables)
            QVERIFY(QFileInfo(project + QLatin1Char('/') + table).isSymLink());
    }

    // One line per table, naming it, why, and the library to add by hand; nothing of the other
    // language.
    for (const QString &table : kTables) {
        const QString path = QDir::toNativeSeparators(project + QLatin1Char('/') + table);
        const QString line =
            language == QLatin1String("en")
                ? QStringLiteral("The library table %1 was left unchanged: %2. Add the library "
                                 "\"%3\" to it by hand.")
                      .arg(path, said, kLibrary)
                : QStringLiteral("未修改库表 %1：%2。请手动将库“%3”添加到该表中。")
                      .arg(path, said, kLibrary);
        QVERIFY2(shown.count(line) == 1, qPrintable(line + QStringLiteral("\nin:\n") + shown));
        QVERIFY2(otherLanguageWordsOf(line, language).isEmpty(),
                 qPrintable(otherLanguageWordsOf(line, language).join(QLatin1Char(' '))));
    }
    QCOMPARE(shown.count(project), 2);
}

CORVANE_TEST_GUILESS_MAIN(TestUnchangedLibraryTables)

#include "tst_UnchangedLibraryTables.moc"
