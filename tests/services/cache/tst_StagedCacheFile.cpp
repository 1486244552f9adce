#include "services/cache/StagedCacheFile.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Every entry of the folder, hidden ones (temporary files) included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestStagedCacheFile : public QObject
{
    Q_OBJECT

private slots:
    void writesInTwoSteps_data();
    void writesInTwoSteps();
};

void TestStagedCacheFile::writesInTwoSteps_data()
{
    QTest::addColumn<QString>("before"); // what is at the target: none, file, folder
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("staged");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<QByteArray>("after"); // the target's bytes at the end; empty: no file
    QTest::addColumn<QString>("failure");  // the system's words for the step that failed

    QTest::addRow("new file") << "none" << true << true << true << true << QByteArray("new") << "";
    QTest::addRow("replaces a file")
        << "file" << true << true << true << true << QByteArray("new") << "";
    QTest::addRow("staged only keeps the old file")
        << "file" << true << false << true << false << QByteArray("old") << "";
    QTest::addRow("staged only creates nothing")
        << "none" << true << false << true << false << QByteArray() << "";
    QTest::addRow("folder missing")
        << "none" << false << true << false << false << QByteArray() << "No such file or directory";
    QTest::addRow("never over a folder")
        << "folder" << true << true << true << false << QByteArray() << "Is a directory";
}

// The target shows the old content or the whole new one, and no temporary file outlives the
// object, whichever step fails or is left out.
void TestStagedCacheFile::writesInTwoSteps()
{
    QFETCH(QString, before);
    QFETCH(bool, folderExists);
    QFETCH(bool, commit);
    QFETCH(bool, staged);
    QFETCH(bool, committed);
    QFETCH(QByteArray, after);
    QFETCH(QString, failure);

    const QString folder = makeSandbox("staged") + "/part";
    const QString target = folder + "/cad_data.json";
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    if (before == "file")
        QVERIFY(writeBytes(target, "old"));
    if (before == "folder")
        QVERIFY(QDir().mkpath(target + "/inside"));

    {
        StagedCacheFile file(target);
        QCOMPARE(file.stage("new"), staged);
        if (staged) {
            // Staged: the target is untouched until the commit.
            QCOMPARE(readBytes(target), before == "file" ? QByteArray("old") : QByteArray());
            QCOMPARE(entriesOf(folder).size(), (before == "none" ? 0 : 1) + 1);
        }
        if (commit) {
            QCOMPARE(file.commit(), committed);
            if (committed)
                file.syncFolder();
        }
        QCOMPARE(file.failure(), failure);
    }

    if (!folderExists) {
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    if (before == "folder") {
        QVERIFY(QFileInfo(target + "/inside").isDir());
    } else if (after.isEmpty()) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QCOMPARE(readBytes(target), after);
    }
    QCOMPARE(entriesOf(folder), after.isEmpty() && before != "folder"
                                    ? QStringList()
                                    : QStringList{QStringLiteral("cad_data.json")});
}

CORVANE_TEST_GUILESS_MAIN(TestStagedCacheFile)
#include "tst_StagedCacheFile.moc"
