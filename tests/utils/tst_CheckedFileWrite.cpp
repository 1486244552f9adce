#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "utils/CheckedFileWrite.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

// Writes on a real file system that is full or read-only (a small tmpfs of the test's own): the
// write fails with the system's reason and the file that was there stays whole.
class TestCheckedFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void failedWriteKeepsTheTargetAndSaysWhy_data();
    void failedWriteKeepsTheTargetAndSaysWhy();
    void bufferedWriteOnAFullDiskIsNoSuccess();
    void writeThatFitsSucceeds();
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void TestCheckedFileWrite::failedWriteKeepsTheTargetAndSaysWhy_data()
{
    QTest::addColumn<int>("leftKibibytes");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("synced"); // replaceWith, else replaceWithoutSync
    for (const bool synced : {true, false}) {
        const char *way = synced ? "synced" : "unsynced";
        // A write larger than Qt's buffer goes to the disk at once; a smaller one only at the
        // flush before the commit. Both are cut short by a disk that fills up on the way.
        QTest::addRow("full disk, large write, %s", way)
            << 0 << false << 200000 << "No space left on device" << synced;
        QTest::addRow("full disk, small write, %s", way)
            << 0 << false << 3000 << "No space left on device" << synced;
        QTest::addRow("disk filling up, large write, %s", way)
            << 8 << false << 200000 << "No space left on device" << synced;
        QTest::addRow("disk filling up, small write, %s", way)
            << 4 << false << 9000 << "No space left on device" << synced;
        QTest::addRow("read-only file system, %s", way)
            << 64 << true << 3000 << "Read-only file system" << synced;
    }
}

void TestCheckedFileWrite::failedWriteKeepsTheTargetAndSaysWhy()
{
    QFETCH(int, leftKibibytes);
    QFETCH(bool, readOnly);
    QFETCH(int, bytes);
    QFETCH(QString, reason);
    QFETCH(bool, synced);
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString target = disk.filePath(QStringLiteral("library.kicad_sym"));
    const QByteArray old("(kicad_symbol_lib (version 20211014))\n");
    QVERIFY(writeFile(target, old));
    QVERIFY(disk.fill(leftKibibytes));
    if (readOnly)
        QVERIFY(disk.setReadOnly(true));

    QString why;
    const QByteArray bytesToWrite(bytes, 'x');
    QVERIFY(synced ? !CheckedFileWrite::replaceWith(target, bytesToWrite, &why)
                   : !CheckedFileWrite::replaceWithoutSync(target, bytesToWrite, &why));
    QCOMPARE(why, reason);
    QCOMPARE(readAll(target), old);
    // Nothing of the failed write is left beside the target.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"filler", "library.kicad_sym"}));
}

// Qt's own commit takes a failed flush for success and puts an empty file in place.
void TestCheckedFileWrite::bufferedWriteOnAFullDiskIsNoSuccess()
{
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString target = disk.filePath(QStringLiteral("footprint.kicad_mod"));
    QVERIFY(writeFile(target, "(footprint \"R_0603\")\n"));
    QVERIFY(disk.fill(0));
    QSaveFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Taken into the buffer: the disk is not asked yet.
    QVERIFY(CheckedFileWrite::writeAll(file, QByteArray(3000, 'y')));
    QString why;
    QVERIFY(!CheckedFileWrite::commit(file, &why));
    QCOMPARE(why, QStringLiteral("No space left on device"));
    QCOMPARE(readAll(target), QByteArray("(footprint \"R_0603\")\n"));
}

void TestCheckedFileWrite::writeThatFitsSucceeds()
{
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    QVERIFY(disk.fill(64));
    const QString target = disk.filePath(QStringLiteral("model.wrl"));
    const QByteArray bytes(40000, 'w');
    QString why = QStringLiteral("unchanged");
    QVERIFY(CheckedFileWrite::replaceWith(target, bytes, &why));
    QCOMPARE(why, QStringLiteral("unchanged"));
    QCOMPARE(readAll(target), bytes);
    // Again without the sync, over the file now there: nothing is left beside it.
    const QByteArray again(10000, 'v');
    QVERIFY(CheckedFileWrite::replaceWithoutSync(target, again, &why));
    QCOMPARE(why, QStringLiteral("unchanged"));
    QCOMPARE(readAll(target), again);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"filler", "model.wrl"}));
}

CORVANE_TEST_GUILESS_MAIN(TestCheckedFileWrite)
#include "tst_CheckedFileWrite.moc"
