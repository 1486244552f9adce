/*
 * Checks how libraries are entered into KiCad's symbol and footprint library tables, by running
 * KiCadLibraryTableManager on real files in a temporary directory and comparing the result, often
 * byte for byte. The tests go from the small parts, such as finding the project and building a URI
 * or a row, through updates of one table and refusals of tables that are damaged, linked or
 * locked, to a full registration that KiCad itself reads. The English translator and the lock wait
 * are shared by the tests, so one that changes either puts it back for those after it.
 */
#include "export/core/ExportMessageText.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/commit/CommitLock.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <thread>
#include <vector>

using namespace Corvane;

namespace {

using Tables = KiCadLibraryTableManager;

// Written as a/b/Lib.kicad_sym in the KiCad test. The symbol's name must stay R1, because the
// schematic there places Lib:R1.
const QByteArray kSymbolLibrary =
    "(kicad_symbol_lib (version 20211014) (generator corvane)\n"
    "  (symbol \"R1\" (in_bom yes) (on_board yes)\n"
    "    (property \"Reference\" \"R\" (id 0) (at 0 0 0) (effects (font (size 1.27 1.27))))\n"
    "    (property \"Value\" \"R1\" (id 1) (at 0 0 0) (effects (font (size 1.27 1.27))))\n"
    "    (symbol \"R1_0_1\" (rectangle (start -1 1) (end 1 -1) (stroke (width 0) (type "
    "default)) (fill (type none))))\n"
    "  )\n"
    ")\n";

const QByteArray kFootprint =
    "(footprint \"FP\" (version 20240108) (generator \"corvane\") (layer \"F.Cu\")\n"
    "  (attr smd)\n"
    "  (pad \"1\" smd rect (at 0 0) (size 1 1) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
    ")\n";

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, then init
// before each test. A slot ending in _data fills the table of rows for the test of the same name,
// which then runs once per row with a fresh init.
class TestKiCadLibraryTableManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void findsTheNearestProject();
    void urisAreProjectRelative_data();
    void urisAreProjectRelative();
    void newTableHasHeadRowAndClose();
    void replacesRowsOfTheNameOnly();
    void rowGoesInsideAClosingParenthesisOnItsRow();
    void unbalancedTableStaysByteIdentical_data();
    void unbalancedTableStaysByteIdentical();
    void tableHeldByAnotherRunIsToldAfterTheWait();
    void recordedRowsWaitEndsAtTheStop();
    void recordedRowGoesIntoTheTableAsItIsNow_data();
    void recordedRowGoesIntoTheTableAsItIsNow();
    void byHandNoticesAreKnownInEachLanguage();
    void byHandNoticeIsSaidAgainInTheOtherLanguage();
    void descriptionIsEscaped();
    void concurrentUpdatesKeepEveryRow();
    void importGuideWithoutProject();
    void kicadReadsTheTables();

private:
    // Valid once init has made the directory of the running test. The file need not exist, so the
    // tests also use this for paths they expect to be absent.
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    std::unique_ptr<QTemporaryDir> m_dir;
    QTranslator m_english; // the notices are checked in English
};

// The expected notices are written out in English, so without this translator their comparisons
// would fail.
void TestKiCadLibraryTableManager::initTestCase()
{
    QVERIFY(m_english.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&m_english));
}

// Gives the running test an empty directory. Replacing the pointer deletes the directory of the
// test before, so no table, lock or project file is carried over, not even between the rows of a
// _data slot.
void TestKiCadLibraryTableManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestKiCadLibraryTableManager::findsTheNearestProject()
{
    // Two projects, one inside the other, show which one wins. The entry .hidden.kicad_pro/
    // carries the project suffix too but must not make proj/a a project.
    QVERIFY(Test::writeTree(m_dir->path(), {{"proj/p.kicad_pro", "{}"},
                                            {"proj/a/b/", {}},
                                            {"proj/a/inner.kicad_pro", "{}"},
                                            {"proj/a/.hidden.kicad_pro/", {}}}));
    // The search goes upwards from b and stops at the first project, proj/a, though proj above it
    // has one as well. The next check shows that the starting directory itself counts.
    QCOMPARE(Tables::findProjectDirectory(path("proj/a/b")), path("proj/a"));
    QCOMPARE(Tables::findProjectDirectory(path("proj/a")), path("proj/a"));
    // With the inner project file gone, .hidden.kicad_pro/ is what is left in proj/a with that
    // suffix, and the search has to go past it up to proj.
    QVERIFY(QFile::remove(path("proj/a/inner.kicad_pro")));
    QCOMPARE(Tables::findProjectDirectory(path("proj/a/b")), path("proj"));
    // No project is told by an empty string, here for a directory that does not exist.
    QVERIFY(Tables::findProjectDirectory(path("missing")).isEmpty());
}

void TestKiCadLibraryTableManager::urisAreProjectRelative_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("uri");
    QTest::addRow("two levels down") << "a/b/Lib.kicad_sym"
                                     << "${KIPRJMOD}/a/b/Lib.kicad_sym";
    // The path proj/. is cleaned to proj itself, and the URI must then be the bare variable, with
    // no slash or dot after it.
    QTest::addRow("the project itself") << "."
                                        << "${KIPRJMOD}";
    QTest::addRow("beside") << "Lib.pretty"
                            << "${KIPRJMOD}/Lib.pretty";
    // Cleaning turns proj/../Lib.pretty into a path next to proj, so the manager gets no dots and
    // has to work out the step upwards itself.
    QTest::addRow("above") << "../Lib.pretty"
                           << "${KIPRJMOD}/../Lib.pretty";
}

void TestKiCadLibraryTableManager::urisAreProjectRelative()
{
    QFETCH(QString, library);
    QFETCH(QString, uri);
    // The library is handed over as a cleaned absolute path, so the URI comes from comparing two
    // directories and not from copying the relative text of the row.
    QCOMPARE(Tables::makeProjectRelativeUri(path("proj"), QDir::cleanPath(path("proj/" + library))),
             uri);
}

void TestKiCadLibraryTableManager::newTableHasHeadRowAndClose()
{
    // There is no table file yet, so the update has to create it: the head with its version, the
    // one row and the closing parenthesis on a line of its own.
    QVERIFY(Tables::updateLibraryTable(m_dir->path(), "fp-lib-table", "fp_lib_table", "Lib",
                                       "${KIPRJMOD}/Lib.pretty", "Parts", RunStop::make()));
    QCOMPARE(Test::readFile(path("fp-lib-table")),
             QByteArray("(fp_lib_table\n"
                        "  (version 7)\n"
                        "  (lib (name \"Lib\")(type \"KiCad\")(uri \"${KIPRJMOD}/Lib.pretty\")"
                        "(options \"\")(descr \"Parts\"))\n"
                        ")\n"));
}

// A name is matched whole and as plain text. For A.b+c both the quoted and the unquoted row go,
// while AXb+c, which a pattern with a free dot would take, and A.b+cd, which merely starts the
// same way, stay. The new row goes in last, not where the old one stood, and the blank line after
// the table is kept.
void TestKiCadLibraryTableManager::replacesRowsOfTheNameOnly()
{
    QVERIFY(Test::writeFile(
        path("sym-lib-table"),
        "(sym_lib_table\n"
        "  (version 7)\n"
        "  (lib (name \"A.b+c\")(type \"KiCad\")(uri \"old\")(options \"\")(descr \"\"))\n"
        "  (lib (name \"Other\")(type \"KiCad\")(uri \"o\")(options \"\")(descr \"\"))\n"
        "  (lib (name A.b+c)(type KiCad)(uri old2)(options \"\")(descr \"\"))\n"
        "  (lib (name \"A.b+cd\")(type \"KiCad\")(uri \"x\")(options \"\")(descr \"\"))\n"
        "  (lib (name \"AXb+c\")(type \"KiCad\")(uri \"y\")(options \"\")(descr \"\"))\n"
        ")\n\n"));
    QVERIFY(Tables::updateLibraryTable(m_dir->path(), "sym-lib-table", "sym_lib_table", "A.b+c",
                                       "new", "d", RunStop::make()));
    QCOMPARE(
        Test::readFile(path("sym-lib-table")),
        QByteArray(
            "(sym_lib_table\n"
            "  (version 7)\n"
            "  (lib (name \"Other\")(type \"KiCad\")(uri \"o\")(options \"\")(descr \"\"))\n"
            "  (lib (name \"A.b+cd\")(type \"KiCad\")(uri \"x\")(options \"\")(descr \"\"))\n"
            "  (lib (name \"AXb+c\")(type \"KiCad\")(uri \"y\")(options \"\")(descr \"\"))\n"
            "  (lib (name \"A.b+c\")(type \"KiCad\")(uri \"new\")(options \"\")(descr \"d\"))\n"
            ")\n\n"));
}

// The table ends in three parentheses on one line, which close descr, lib and the table, after a
// fourth that is text inside the description. The row has to go before the last one only: counting
// the one in the string would put it in the wrong place. The closing parenthesis then gets its own
// line, with a line break at the end of the file.
void TestKiCadLibraryTableManager::rowGoesInsideAClosingParenthesisOnItsRow()
{
    QVERIFY(Test::writeFile(
        path("fp-lib-table"),
        "(fp_lib_table (version 7)\n"
        "  (lib (name \"Other\")(type \"KiCad\")(uri \"o\")(options \"\")(descr \")\")))"));
    QVERIFY(Tables::updateLibraryTable(m_dir->path(), "fp-lib-table", "fp_lib_table", "Lib", "u",
                                       "", RunStop::make()));
    QCOMPARE(Test::readFile(path("fp-lib-table")),
             QByteArray(
                 "(fp_lib_table (version 7)\n"
                 "  (lib (name \"Other\")(type \"KiCad\")(uri \"o\")(options \"\")(descr \")\"))\n"
                 "  (lib (name \"Lib\")(type \"KiCad\")(uri \"u\")(options \"\")(descr \"\"))\n"
                 ")\n"));
}

// Each row breaks the rule of one balanced list in another way. The first ends one level deep, the
// second closes once too often, and the third is balanced but holds two lists. In the open string
// all three closing parentheses are inside the quotes, so a plain count of three against three
// would wrongly accept it. The last has text after the list.
void TestKiCadLibraryTableManager::unbalancedTableStaysByteIdentical_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addRow("missing close") << QByteArray("(fp_lib_table\n  (version 7)\n");
    QTest::addRow("extra close") << QByteArray("(fp_lib_table\n  (version 7))\n)\n");
    QTest::addRow("two lists") << QByteArray("(fp_lib_table)\n(fp_lib_table)\n");
    QTest::addRow("open string") << QByteArray("(fp_lib_table (lib (name \"x)))\n");
    QTest::addRow("text after") << QByteArray("(fp_lib_table)\ngarbage\n");
}

void TestKiCadLibraryTableManager::unbalancedTableStaysByteIdentical()
{
    QFETCH(QByteArray, table);
    QVERIFY(Test::writeFile(path("fp-lib-table"), table));
    // Besides keeping the expected warning out of the log, this fails the test if the warning does
    // not come. It must be set before the call that gives the warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not one balanced list"));
    QString notice;
    // A refused update returns false and puts a sentence for the user into the notice, which names
    // the table, the reason and the library to add.
    QVERIFY(!Tables::updateLibraryTable(m_dir->path(), "fp-lib-table", "fp_lib_table", "Lib", "u",
                                        "d", RunStop::make(), &notice));
    QCOMPARE(Test::readFile(path("fp-lib-table")), table);
    QCOMPARE(notice, "The library table " + path("fp-lib-table") +
                         " was left unchanged: it is not one balanced list. Add the library "
                         "\"Lib\" to it by hand.");
}

// A start or a run that finishes a dead run's commit waits for a live run's table lock through
// its stop: it says what it waits for, gives the wait up at the stop (not after the table's
// half minute), says what it left, and the table stays as it was, its row to be added by hand.
void TestKiCadLibraryTableManager::recordedRowsWaitEndsAtTheStop()
{
    const QString tablePath = path("fp-lib-table");
    const QByteArray before("(fp_lib_table\n)\n");
    QVERIFY(Test::writeFile(tablePath, before));
    // The lock is a hidden file beside the table, named after it. The name has to match the one
    // the manager uses, or the two would not meet and the row would go in at once.
    CommitLock holder(path(".fp-lib-table.corvane-lock"));
    QVERIFY(holder.tryLock());
    const RunStop stop = RunStop::make();
    QStringList said;
    // Stopped once the wait is said.
    stop.setReporter([&said, &stop](const QString &line) {
        // Asking for the stop from inside the reporter makes the order certain: the wait has begun
        // and has been said before it is ended, with no timer or second thread. The line about
        // giving up comes through the same reporter afterwards.
        said << line;
        stop.requestStop();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("another conversion is adding to it"));
    bool changed = true;
    QString key;
    QString reason;
    const bool added =
        Tables::addRecordedRow(tablePath, "A", Tables::buildLibraryRow("A", "${KIPRJMOD}/A", "A"),
                               &changed, &key, &reason, stop);
    QVERIFY(!added);
    QCOMPARE(Test::readFile(tablePath), before);
    // The call gives back a key and a reason and not a finished sentence. The notice is built from
    // them here, as a caller would do it.
    QCOMPARE(Tables::unchangedTableNotice(tablePath, key, reason, "A"),
             "The library table " + tablePath +
                 " was left unchanged: another conversion is adding to it. Add the library \"A\" "
                 "to it by hand.");
    // The lock is held by this same process, so the holder named in the messages is the test's own
    // process number.
    const QString holderName = "process " + QString::number(QCoreApplication::applicationPid());
    // Exactly two lines, in this order: one when the wait begins and one when it is given up. A
    // line repeated while waiting would fail here.
    QCOMPARE(said,
             QStringList({"Waiting for the conversion that holds the KiCad library table " +
                              tablePath + " (" + holderName + ") to let it go",
                          "Stopped waiting for the KiCad library table " + tablePath +
                              " (held by " + holderName + "): the table was left as it was"}));
}

void TestKiCadLibraryTableManager::tableHeldByAnotherRunIsToldAfterTheWait()
{
    const QByteArray table("(fp_lib_table\n  (version 7)\n)\n");
    QVERIFY(Test::writeFile(path("fp-lib-table"), table));
    // Another live run holds the table; the wait is given up at once.
    CommitLock holder(path(".fp-lib-table.corvane-lock"));
    QVERIFY(holder.tryLock());
    // The wait is set for the whole class and not for this call, so it would still be zero in
    // later tests if it were not put back.
    Tables::setTableLockWaitMs(0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("another conversion is adding to it"));
    QString notice;
    const bool updated = Tables::updateLibraryTable(m_dir->path(), "fp-lib-table", "fp_lib_table",
                                                    "Lib", "u", "d", RunStop::make(), &notice);
    // Put back before the first check on the result, because a failed QVERIFY leaves the function
    // at once and would skip this line.
    Tables::setTableLockWaitMs(-1);
    QVERIFY(!updated);
    QCOMPARE(Test::readFile(path("fp-lib-table")), table);
    QCOMPARE(notice, "The library table " + path("fp-lib-table") +
                         " was left unchanged: another conversion is adding to it. Add the "
                         "library \"Lib\" to it by hand.");

    // Once it has let go, the row goes in.
    holder.unlock();
    // The same update as before, now with the lock free, goes through: the refusal left nothing
    // behind that blocks the table.
    QVERIFY(Tables::updateLibraryTable(m_dir->path(), "fp-lib-table", "fp_lib_table", "Lib", "u",
                                       "d", RunStop::make()));
    QVERIFY(Test::readFile(path("fp-lib-table")).contains("(name \"Lib\")"));
}

void TestKiCadLibraryTableManager::recordedRowGoesIntoTheTableAsItIsNow_data()
{
    QTest::addColumn<QByteArray>("table"); // the table as it is now; "link": a link to one
    QTest::addColumn<QString>("cause");    // empty: the row goes in
    QTest::addColumn<bool>("changed");
    // A table that already holds library B. It shows that adding A keeps the rows of others, and
    // it is cut short below for the unbalanced case.
    const QByteArray other = "(fp_lib_table\n  (version 7)\n  (lib (name \"B\")(type \"KiCad\")"
                             "(uri \"${KIPRJMOD}/b/B.pretty\")(options \"\")(descr \"\"))\n)\n";
    QTest::addRow("another run's row") << other << QString() << true;
    // Empty bytes mean that the test writes no file, so the recorded row has to bring a new table
    // with it.
    QTest::addRow("no table any more") << QByteArray() << QString() << true;
    // The row is there letter for letter, so the call succeeds but reports no change. Success and
    // change are two separate answers.
    QTest::addRow("the row there already")
        << QByteArray("(fp_lib_table\n  (version 7)\n" +
                      Tables::buildLibraryRow("A", "${KIPRJMOD}/a/A.pretty", "A").toUtf8() +
                      "\n)\n")
        << QString() << false;
    // Same name but another URI: the old row must give way to the recorded one, which counts as a
    // change.
    QTest::addRow("an older row of the library")
        << QByteArray("(fp_lib_table\n  (lib (name \"A\")(type \"KiCad\")(uri \"old\"))\n)\n")
        << QString() << true;
    // Dropping the last two characters takes away the closing parenthesis and its line break,
    // which leaves the list open.
    QTest::addRow("unbalanced") << other.chopped(2) << "it is not one balanced list" << false;
    QTest::addRow("a link") << QByteArray("link") << "it is a link" << false;
    QTest::addRow("held by another run")
        << QByteArray("held") << "another conversion is adding to it" << false;
}

// The start that finishes a killed run's commit adds the row the run recorded to the table as
// it is then; a table it cannot change stays byte for byte, and the user is told why and which
// library to add by hand.
void TestKiCadLibraryTableManager::recordedRowGoesIntoTheTableAsItIsNow()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, cause);
    QFETCH(bool, changed);
    const QString tablePath = path("fp-lib-table");
    const QString row = Tables::buildLibraryRow("A", "${KIPRJMOD}/a/A.pretty", "A");
    // A recorded row is accepted for its own library and as one complete row. Another library's
    // name, a second row after it and a row cut by one character are all refused, so a damaged
    // record cannot pass as a row.
    QVERIFY(Tables::isTableRow("A", row));
    QVERIFY(!Tables::isTableRow("B", row));
    QVERIFY(!Tables::isTableRow("A", row + "\n(lib (name \"X\"))"));
    QVERIFY(!Tables::isTableRow("A", row.chopped(1)));

    // Declared outside the branches so that the lock lives until the end of the test. Inside the
    // branch it would be let go before the row is added.
    std::unique_ptr<CommitLock> holder;
    QByteArray before = table;
    if (table == "link") {
        before = "(fp_lib_table\n)\n";
        QVERIFY(Test::writeFile(path("shared"), before));
        // The table path is a link to the real table. Reading through it later gives the contents
        // of the shared file, so the comparison with the bytes before also shows that the target
        // was not touched.
        QVERIFY(QFile::link(path("shared"), tablePath));
    } else if (table == "held") {
        before = "(fp_lib_table\n)\n";
        QVERIFY(Test::writeFile(tablePath, before));
        holder = std::make_unique<CommitLock>(path(".fp-lib-table.corvane-lock"));
        QVERIFY(holder->tryLock());
        Tables::setTableLockWaitMs(0);
    } else if (!table.isEmpty()) {
        QVERIFY(Test::writeFile(tablePath, table));
    }
    // The cause is escaped because it is looked for as plain text within a longer warning.
    if (!cause.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(cause)));
    // Starts as true so that the rows expecting false prove that the call sets it, also when it
    // refuses the table.
    bool wasChanged = true;
    QString key;
    QString reason;
    const bool added =
        Tables::addRecordedRow(tablePath, "A", row, &wasChanged, &key, &reason, RunStop::make());
    // Done for all rows, whether or not they changed the wait, and ahead of the checks that may
    // leave the test early.
    Tables::setTableLockWaitMs(-1);
    QCOMPARE(wasChanged, changed);
    if (!cause.isEmpty()) {
        QVERIFY(!added);
        QCOMPARE(Test::readFile(tablePath), before);
        QCOMPARE(Tables::unchangedTableNotice(tablePath, key, reason, "A"),
                 "The library table " + tablePath + " was left unchanged: " + cause +
                     ". Add the library \"A\" to it by hand.");
        return;
    }
    QVERIFY(added);
    const QString now = QString::fromUtf8(Test::readFile(tablePath));
    // Exactly one row for A covers three cases at once: the row was added, it was not doubled
    // where it stood already, and the older row is gone.
    QCOMPARE(now.count("(name \"A\")"), 1);
    QVERIFY2(now.contains(row + "\n"), qPrintable(now));
    if (table.contains("(name \"B\")"))
        QVERIFY2(now.contains("(name \"B\")"), qPrintable(now));
    // Hidden files are listed too, since the lock's name starts with a dot. The table must be the
    // one file left, without a lock or a temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"fp-lib-table"});
}

void TestKiCadLibraryTableManager::byHandNoticesAreKnownInEachLanguage()
{
    const QString english =
        Tables::unchangedTableNotice(path("sym-lib-table"), "read", "Permission denied", "Lib");
    QVERIFY(Tables::isByHandNotice(english));
    QVERIFY(!Tables::isByHandNotice("The previous library is kept for three days"));
    // The whole text has to be a notice: one that merely begins with it, followed by another line,
    // is not taken.
    QVERIFY(!Tables::isByHandNotice(english + "\nmore"));
    QCoreApplication::removeTranslator(&m_english);
    const QString chinese = Tables::unchangedTableNotice(path("sym-lib-table"), "link", "", "Lib");
    // Both answers are taken while the translator is out and checked after it is back. A failed
    // check in between would leave the tests that follow without English.
    const bool known = Tables::isByHandNotice(chinese);
    const bool englishKnown = Tables::isByHandNotice(english);
    QVERIFY(QCoreApplication::installTranslator(&m_english));
    QCOMPARE(chinese, "未修改库表 " + path("sym-lib-table") +
                          "：它是一个链接。请手动将库“Lib”添加到该表中。");
    QVERIFY(known);
    QVERIFY(!englishKnown); // the lines of the run's language only
}

// A by-hand notice made in one language (by a live run, or by the start that finished a killed
// one) reads in the other one where the window shows it after a switch, its system reason too.
void TestKiCadLibraryTableManager::byHandNoticeIsSaidAgainInTheOtherLanguage()
{
    const QString table = path("sym-lib-table");
    const QString inEnglish = "The library table " + table +
                              " was left unchanged: it cannot be read (Permission denied). Add the "
                              "library \"Lib\" to it by hand.";
    const QString chinese =
        "未修改库表 " + table + "：无法读取（权限不够）。请手动将库“Lib”添加到该表中。";
    const QString madeInEnglish =
        Tables::unchangedTableNotice(table, "read", "Permission denied", "Lib");
    QCOMPARE(madeInEnglish, inEnglish);
    // Becomes false when the translator was removed. The guard below reads it on leaving, so
    // English comes back also when a check in the middle fails.
    bool english = !QCoreApplication::removeTranslator(&m_english);
    const auto restore = qScopeGuard([this, &english] {
        if (!english)
            QCoreApplication::installTranslator(&m_english);
    });
    // The notice is recognised from its text and said again in the language now in use. The
    // system's reason inside it changes too, from Permission denied to its Chinese words.
    QCOMPARE(exportNoticeText(madeInEnglish), chinese);
    // Built from the same arguments as the English one: the reason is given in English but is
    // translated while the notice is made.
    const QString madeInChinese =
        Tables::unchangedTableNotice(table, "read", "Permission denied", "Lib");
    QCOMPARE(madeInChinese, chinese);
    // Setting the flag again keeps the guard from installing the same translator a second time.
    english = QCoreApplication::installTranslator(&m_english);
    QVERIFY(english);
    QCOMPARE(exportNoticeText(madeInChinese), inEnglish);
    // A notice already in the current language comes back as it was.
    QCOMPARE(exportNoticeText(madeInEnglish), inEnglish);
}

// Quotes and backslashes get a backslash before them, and a line break or a tab becomes a
// backslash with n or t. So N"a\me turns into N\"a\\me, and the row stays on one line whatever the
// description holds.
void TestKiCadLibraryTableManager::descriptionIsEscaped()
{
    QCOMPARE(Tables::buildLibraryRow("N\"a\\me", "${KIPRJMOD}/x", "say \"hi\"\nnext\tline"),
             QString("  (lib (name \"N\\\"a\\\\me\")(type \"KiCad\")(uri \"${KIPRJMOD}/x\")"
                     "(options \"\")(descr \"say \\\"hi\\\"\\nnext\\tline\"))"));
}

// Two threads add 40 rows each to one table. An update has to keep the rows already there, so if
// the two could overlap, one would write back a table that lacks the other's newest row, and fewer
// than 80 would be left.
void TestKiCadLibraryTableManager::concurrentUpdatesKeepEveryRow()
{
    // Runs of two libraries into one project register them at the same time.
    constexpr int kRows = 40;
    std::vector<std::thread> runs;
    for (const char *prefix : {"A", "B"}) {
        // The prefix is captured by value because the loop moves on to the next one while the
        // thread is still running.
        runs.emplace_back([this, prefix] {
            for (int i = 0; i < kRows; ++i) {
                const QString name = QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
                Tables::updateLibraryTable(m_dir->path(), "fp-lib-table", "fp_lib_table", name,
                                           "${KIPRJMOD}/" + name + ".pretty", QString(),
                                           RunStop::make());
            }
        });
    }
    // Both threads have to be finished before the table is read and counted.
    for (std::thread &run : runs)
        run.join();
    const QByteArray table = Test::readFile(path("fp-lib-table"));
    // Names run from A0 to A39 and from B0 to B39, all different, so no row replaces another and
    // the count must be 2 * 40 = 80.
    QCOMPARE(table.count("(lib (name "), 2 * kRows);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"fp-lib-table"});
}

// With no project at or above the output directory there is no table to register in, so an import
// guide is written beside the libraries. The output directory is not made here first, so
// registering has to create it.
void TestKiCadLibraryTableManager::importGuideWithoutProject()
{
    const QString output = path("out");
    QCOMPARE(Tables::registerSymbolLibrary(output, "Lib", output + "/Lib.kicad_sym", "d",
                                           RunStop::make()),
             Tables::ImportGuideWritten);
    const QString guide = QString::fromUtf8(Test::readFile(output + "/KiCad_IMPORT.md"));
    QVERIFY(guide.startsWith("# KiCad Library Import\n\n"));
    // There is no symbol table in the output directory, so the guide must not point to one, and
    // the registration must not create one either.
    QVERIFY(!guide.contains("## Symbol Library Entry"));
    QVERIFY(guide.endsWith("live next to the project's `.kicad_pro` file.\n"));
    QVERIFY(!QFileInfo::exists(output + "/sym-lib-table"));

    // Now a footprint table does lie in the output directory. The guide names it by its full path
    // as the place to take the entry from, and the table itself stays unchanged.
    QVERIFY(Test::writeFile(output + "/fp-lib-table", "(fp_lib_table)\n"));
    QCOMPARE(Tables::registerFootprintLibrary(output, "Lib", output + "/Lib.pretty", "d",
                                              RunStop::make()),
             Tables::ImportGuideWritten);
    const QString second = QString::fromUtf8(Test::readFile(output + "/KiCad_IMPORT.md"));
    QVERIFY(!second.contains("## Symbol Library Entry"));
    QVERIFY(second.contains("## Footprint Library Entry\n\nUse the entry from:\n\n```text\n" +
                            QFileInfo(output + "/fp-lib-table").absoluteFilePath() + "\n```\n\n"));
    QCOMPARE(Test::readFile(output + "/fp-lib-table"), QByteArray("(fp_lib_table)\n"));
}

// Runs KiCad's own checks on a small project, first without the tables and then with them. The
// first half proves that the violations do appear when a library is unknown, without which their
// absence later would mean nothing.
void TestKiCadLibraryTableManager::kicadReadsTheTables()
{
    CORVANE_REQUIRE_KICAD();

    // A project two levels above the libraries, with a board and a schematic placing them.
    const QString project = path("proj");
    const QString output = project + "/a/b";
    QVERIFY(Test::writeTree(project, {{"proj.kicad_pro", Test::kicadProjectFile("proj")},
                                      {"proj.kicad_sch", Test::kicadSchematicPlacing("Lib:R1")},
                                      {"proj.kicad_pcb", Test::kicadBoardPlacing("Lib:FP")},
                                      {"a/b/Lib.kicad_sym", kSymbolLibrary},
                                      {"a/b/Lib.pretty/FP.kicad_mod", kFootprint}}));
    QString error;
    // Without the rows KiCad reports the library as not configured.
    QVERIFY(Test::kicadViolationTypes(project + "/proj.kicad_sch", &error)
                .contains("lib_symbol_issues"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(Test::kicadViolationTypes(project + "/proj.kicad_pcb", &error)
                .contains("lib_footprint_issues"));

    // A raw line break in a row breaks the table for KiCad: this is why it is escaped.
    QVERIFY(Test::writeFile(
        project + "/sym-lib-table",
        "(sym_lib_table\n  (version 7)\n  (lib (name \"Lib\")(type \"KiCad\")"
        "(uri \"${KIPRJMOD}/a/b/Lib.kicad_sym\")(options \"\")(descr \"a\nb\"))\n)\n"));
    QVERIFY(Test::kicadViolationTypes(project + "/proj.kicad_sch").contains("lib_symbol_issues"));
    // Removed so that the registration below starts without a table and not from the broken one.
    QVERIFY(QFile::remove(project + "/sym-lib-table"));

    // Quotes and a line break on purpose: the same kind of text that broke the table above must do
    // no harm when it goes through the registration.
    const QString description = "Parts \"quoted\"\nsecond line";
    QCOMPARE(Tables::registerSymbolLibrary(output, "Lib", output + "/Lib.kicad_sym", description,
                                           RunStop::make()),
             Tables::Registered);
    QCOMPARE(Tables::registerFootprintLibrary(output, "Lib", output + "/Lib.pretty", description,
                                              RunStop::make()),
             Tables::Registered);
    QVERIFY(QString::fromUtf8(Test::readFile(project + "/sym-lib-table"))
                .contains("(uri \"${KIPRJMOD}/a/b/Lib.kicad_sym\")"));
    // The guide is for output without a project. Here one is found two levels up, so none may
    // appear.
    QVERIFY(!QFileInfo::exists(output + "/KiCad_IMPORT.md"));

    const QStringList erc = Test::kicadViolationTypes(project + "/proj.kicad_sch", &error);
    // Checked before the list of violations, since a KiCad run that failed could also give a list
    // without the library issue in it.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!erc.contains("lib_symbol_issues"), qPrintable(erc.join(", ")));
    const QStringList drc = Test::kicadViolationTypes(project + "/proj.kicad_pcb", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!drc.contains("lib_footprint_issues"), qPrintable(drc.join(", ")));

    // A second registration replaces the row and keeps the others.
    QVERIFY(Tables::updateLibraryTable(project, "fp-lib-table", "fp_lib_table", "Other",
                                       "${KIPRJMOD}/Other.pretty", "", RunStop::make()));
    // Lib was registered first and Other after it. Registering Lib again removes its row and puts
    // the new one last, which is why Other comes before Lib below.
    QCOMPARE(Tables::registerFootprintLibrary(output, "Lib", output + "/Lib.pretty", "again",
                                              RunStop::make()),
             Tables::Registered);
    const QString table = QString::fromUtf8(Test::readFile(project + "/fp-lib-table"));
    QCOMPARE(table.count("(name \"Lib\")"), 1);
    QVERIFY(table.contains("(descr \"again\")"));
    QVERIFY(table.indexOf("(name \"Other\")") < table.indexOf("(name \"Lib\")"));
    // The order of the rows has changed and Other names a library that was never written, yet
    // KiCad still has to find Lib.
    QVERIFY(
        !Test::kicadViolationTypes(project + "/proj.kicad_pcb").contains("lib_footprint_issues"));
}

CORVANE_TEST_GUILESS_MAIN(TestKiCadLibraryTableManager)

#include "tst_KiCadLibraryTableManager.moc"
