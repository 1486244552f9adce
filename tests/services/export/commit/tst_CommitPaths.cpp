/*
 * Checks that an entry refused by CommitPaths::isSafeEntry yields a reason naming the offending
 * path, and that the refusal built from it reads correctly in English and Chinese. Each data row
 * picks one way to spoil an entry that was accepted just before. The reason is first compared in
 * English, then wrapped in the commit's refusal. That one string is passed through
 * exportMessageText once under each language's catalogue.
 */
#include "services/export/commit/CommitPaths.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/ExportMessageText.h"

#include "support/InstalledCatalogue.h"
#include "support/LanguageWords.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

// The checks of the paths a commit may touch, and how their refusals read.
class TestCommitPaths : public QObject
{
    Q_OBJECT

private slots:
    void refusalNamesThePathInTheLanguage_data();
    void refusalNamesThePathInTheLanguage();
};

// Qt Test pairs this with the test by the _data suffix. The "change" strings are compared
// literally there, so a renamed one must be renamed in both places.
void TestCommitPaths::refusalNamesThePathInTheLanguage_data()
{
    QTest::addColumn<QString>("change"); // what is wrong with an entry that passes
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    QTest::addRow("not canonical") << "final path not canonical"
                                   << "path not absolute and clean: <path>"
                                   << "路径不是规范的绝对路径：<path>";
    QTest::addRow("backup elsewhere") << "backup elsewhere"
                                      << "unexpected backup path: <path>"
                                      << "意外的备份路径：<path>";
    QTest::addRow("staged outside") << "staged outside"
                                    << "temp path outside the staging folder: <path>"
                                    << "临时路径在暂存文件夹之外：<path>";
    QTest::addRow("library a link") << "library a link"
                                    << "symbolic link on the way to the final path: <path>"
                                    << "通往最终路径的途中有符号链接：<path>";
    // Same text as the row above, but here a parent folder is the link rather than the final file
    // itself.
    QTest::addRow("folder on the way a link")
        << "folder a link"
        << "symbolic link on the way to the final path: <path>"
        << "通往最终路径的途中有符号链接：<path>";
    QTest::addRow("outside the output") << "outside the output"
                                        << "final path outside the output root: <path>"
                                        << "最终路径在输出文件夹之外：<path>";
}

// Each refusal of an entry names the path it refuses, and the commit's text of it ("Refusing to
// write: ...") reads whole in the language of the moment, the path as it is.
void TestCommitPaths::refusalNamesThePathInTheLanguage()
{
    QFETCH(QString, change);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString output = root.filePath(QStringLiteral("out"));
    const QString set = root.filePath(QStringLiteral("backups/set"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(output + QStringLiteral("/.tmp/corvane-run-1")));
    QVERIFY(QDir().mkpath(elsewhere));
    TransactionEntry entry;
    entry.finalPath = output + QStringLiteral("/Lib.3dmodels/model.wrl");
    entry.tempPath = output + QStringLiteral("/.tmp/corvane-run-1/model.wrl");
    // The index must match the one given to isSafeEntry: 0 with model.wrl gives "0000_model.wrl"
    // inside the set's folder.
    entry.backupPath = set + QLatin1Char('/') + CommitPaths::backupName(0, entry.finalPath);
    QString reason;
    // The untouched entry has to pass first, so that the later refusal can only come from the one
    // change made below. Neither model.wrl exists yet.
    QVERIFY2(CommitPaths::isSafeEntry(entry, 0, set, output, &reason), qPrintable(reason));

    QString named;
    if (change == QLatin1String("final path not canonical")) {
        // Resolves to out/model.wrl, still inside the output, so only the form of the path is
        // wrong. The backup path is derived again to keep it matching the final path.
        entry.finalPath = output + QStringLiteral("/Lib.3dmodels/../model.wrl");
        entry.backupPath = set + QLatin1Char('/') + CommitPaths::backupName(0, entry.finalPath);
        named = entry.finalPath;
    } else if (change == QLatin1String("backup elsewhere")) {
        // The file name stays the expected one; only the folder differs from the set's.
        entry.backupPath =
            elsewhere + QLatin1Char('/') + CommitPaths::backupName(0, entry.finalPath);
        named = entry.backupPath;
    } else if (change == QLatin1String("staged outside")) {
        entry.tempPath = elsewhere + QStringLiteral("/model.wrl");
        named = entry.tempPath;
    } else if (change == QLatin1String("library a link")) {
        // The link's parent folder must exist before the link can be made.
        QVERIFY(QDir().mkpath(output + QStringLiteral("/Lib.3dmodels")));
        QVERIFY(Test::writeFile(elsewhere + QStringLiteral("/model.wrl"), "#VRML V2.0 utf8\n"));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/model.wrl"), entry.finalPath));
        named = entry.finalPath;
    } else if (change == QLatin1String("folder a link")) {
        // Works because the setup never creates Lib.3dmodels, leaving its name free for the link.
        QVERIFY(QFile::link(elsewhere, output + QStringLiteral("/Lib.3dmodels")));
        named = entry.finalPath;
    } else {
        // Takes any change not matched above, so a misspelt row would land here. The path is
        // absolute and clean, leaving its place as the only fault.
        entry.finalPath = elsewhere + QStringLiteral("/model.wrl");
        entry.backupPath = set + QLatin1Char('/') + CommitPaths::backupName(0, entry.finalPath);
        named = entry.finalPath;
    }
    QVERIFY(!CommitPaths::isSafeEntry(entry, 0, set, output, &reason));
    // In the log's words, the path given.
    QCOMPARE(reason, QString(english).replace(QStringLiteral("<path>"), named));

    // As the commit refuses the entry, and as a user reads that.
    const QString refusal =
        CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "拒绝写入：%1")).arg(reason);
    const struct
    {
        const char *language;
        QString said;
    } shown[] = {
        {"en", QStringLiteral("Refusing to write: ") + english},
        {"zh_CN", QStringLiteral("拒绝写入：") + chinese},
    };
    // The refusal was built before either catalogue was installed, so both its opening and the
    // reason inside it must be translated by exportMessageText.
    for (const auto &[language, said] : shown) {
        const Test::InstalledCatalogue catalogue(QString::fromLatin1(language));
        QVERIFY(catalogue.installed());
        const QString text = exportMessageText(refusal);
        QCOMPARE(text, QString(said).replace(QStringLiteral("<path>"), named));
        // The path is taken out first, since its Latin letters would otherwise count as foreign
        // words in the Chinese text.
        QCOMPARE(
            Test::otherLanguageWordsOf(QString(text).remove(named), QString::fromLatin1(language)),
            QStringList());
    }
}

CORVANE_TEST_GUILESS_MAIN(TestCommitPaths)

#include "tst_CommitPaths.moc"
