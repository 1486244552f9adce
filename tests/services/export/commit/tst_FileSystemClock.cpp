#include "services/export/commit/FileSystemClock.h"

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <time.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

qint64 kernelClockNs()
{
    timespec time;
    ::clock_gettime(CLOCK_REALTIME, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

// The exFAT file systems of the program's own (as root): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

// Which file systems keep change times that no one can set, and the clock they take them from.
class TestFileSystemClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void changeTimesAreTrustedOnlyWhereNoOneSetsThem_data();
    void changeTimesAreTrustedOnlyWhereNoOneSetsThem();
    void fileSystemsAreAskedWhatTheyAre();
    void theClockIsReadWithoutLeavingAnything();

private:
    bool m_privateMounts = false;
};

void TestFileSystemClock::initTestCase()
{
    // An exFAT image is mounted only by root, through a loop device.
    m_privateMounts = ::geteuid() == 0 && SmallFileSystem::available();
}

void TestFileSystemClock::changeTimesAreTrustedOnlyWhereNoOneSetsThem_data()
{
    QTest::addColumn<quint64>("type"); // statfs's f_type
    QTest::addColumn<bool>("kept");
    // Local file systems of the kernel's: the kernel sets every change time from its clock.
    QTest::addRow("ext2, ext3, ext4") << quint64(0xEF53) << true;
    QTest::addRow("xfs") << quint64(0x58465342) << true;
    QTest::addRow("btrfs") << quint64(0x9123683E) << true;
    QTest::addRow("tmpfs") << quint64(0x01021994) << true;
    QTest::addRow("ramfs") << quint64(0x858458F6) << true;
    QTest::addRow("f2fs") << quint64(0xF2F52010) << true;
    QTest::addRow("jfs") << quint64(0x3153464A) << true;
    QTest::addRow("reiserfs") << quint64(0x52654973) << true;
    QTest::addRow("nilfs2") << quint64(0x3434) << true;
    QTest::addRow("bcachefs") << quint64(0xCA451A4E) << true;
    QTest::addRow("zfs") << quint64(0x2FC12FC2) << true;
    // Every change of a merged tree lands in its upper layer, a local file system.
    QTest::addRow("overlay") << quint64(0x794C7630) << true;
    // The modification time stands in for the change time, and any tool sets it.
    QTest::addRow("FAT, vfat") << quint64(0x4D44) << false;
    QTest::addRow("exFAT") << quint64(0x2011BAB0) << false;
    // Any program may set a change time through Windows' calls.
    QTest::addRow("NTFS") << quint64(0x5346544E) << false;
    QTest::addRow("CIFS") << quint64(0xFF534D42) << false;
    QTest::addRow("SMB2") << quint64(0xFE534D42) << false;
    // Whatever the program behind it says (exfat-fuse, ntfs-3g, sshfs, ...).
    QTest::addRow("FUSE") << quint64(0x65735546) << false;
    // The server's file system (of any kind), seen through an attribute cache.
    QTest::addRow("NFS") << quint64(0x6969) << false;
    QTest::addRow("HFS+") << quint64(0x482B) << false;
    QTest::addRow("ecryptfs") << quint64(0xF15F) << false;
    QTest::addRow("unknown") << quint64(0x12345678) << false;
    QTest::addRow("none") << quint64(0) << false;
}

void TestFileSystemClock::changeTimesAreTrustedOnlyWhereNoOneSetsThem()
{
    QFETCH(quint64, type);
    QFETCH(bool, kept);
    QCOMPARE(FileSystemClock::keepsChangeTimes(type), kept);
}

// The type is the file system's own, asked where the path lies.
void TestFileSystemClock::fileSystemsAreAskedWhatTheyAre()
{
    QTemporaryDir folder;
    // The test's own files lie on a local disk or a tmpfs.
    QVERIFY(FileSystemClock::keepsChangeTimesAt(folder.path()));
    QVERIFY(!FileSystemClock::keepsChangeTimesAt(QStringLiteral("/proc/self")));
    QVERIFY(!FileSystemClock::keepsChangeTimesAt(folder.filePath(QStringLiteral("missing"))));
    QVERIFY(!FileSystemClock::keepsChangeTimesAt(QString()));
    if (!m_privateMounts)
        QSKIP("an exFAT file system is mounted only by root, in the test's own mount namespace");
    SmallFileSystem exfat(8192, SmallFileSystem::Kind::Exfat);
    if (!exfat.isMounted())
        CORVANE_SKIP_OUTSIDE_CI(QStringLiteral("no exFAT file system here: ") + exfat.error());
    QVERIFY(!FileSystemClock::keepsChangeTimesAt(exfat.path()));
    QVERIFY(QDir().mkpath(exfat.filePath(QStringLiteral("lib"))));
    QVERIFY(!FileSystemClock::keepsChangeTimesAt(exfat.filePath(QStringLiteral("lib"))));
}

// The clock is the one a change made now would be stamped with; reading it leaves no entry.
void TestFileSystemClock::theClockIsReadWithoutLeavingAnything()
{
    QTemporaryDir folder;
    // The file system's clock is the kernel's, read coarsely (to a tick of a few milliseconds).
    constexpr qint64 kCoarseTickNs = 20 * 1000 * 1000;
    const qint64 before = kernelClockNs();
    qint64 now = 0;
    QVERIFY(FileSystemClock::now(folder.path(), &now));
    const qint64 after = kernelClockNs();
    QVERIFY2(now >= before - kCoarseTickNs && now <= after,
             qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(now).arg(before).arg(after)));
    QVERIFY(QDir(folder.path())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // A folder that takes no file of its own (procfs): the kernel's clock still.
    QVERIFY(FileSystemClock::now(QStringLiteral("/proc/self"), &now));
    QVERIFY(now >= after - kCoarseTickNs && now <= kernelClockNs());
}

CORVANE_TEST_GUILESS_MAIN(TestFileSystemClock)

#include "tst_FileSystemClock.moc"
