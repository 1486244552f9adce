/*
 * Checks that writing through AtomicFileWriter either replaces a target whole or leaves its old
 * content as it was, with no temporary or lock file left behind. The disk tests build a throwaway
 * folder, call the writer with ready bytes or with a callback that fills a temporary path, then
 * compare the target's content and the folder's listing. The lock timeout is a static setting that
 * outlives a single test, so tests that shorten it rely on it being reset afterwards. One case
 * needs an unprivileged user's rights: it starts a child process that runs the scenario function
 * at the end and reports back through its exit code and standard error.
 */
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "utils/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Every entry of the folder, hidden ones (temporary and lock files) included.
QStringList entriesOf(const QString &folder)
{
    // Sorting by name gives a fixed order, so callers can compare the result with a literal list.
    // A folder that does not exist yields an empty list, the same as an empty folder.
    QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return entries;
}

// Returns a marker text when the file cannot be opened, so that a missing file never compares
// equal to an existing empty one. The "empty data" rows depend on this difference.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<unreadable>");
    }
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short or failed write makes this false, because write() returns the number of bytes taken
    // or -1. The QFile destructor closes and flushes the file on return, so callers can read it
    // back at once.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The lock file beside the target, as other writers of the target look for it.
QString lockPathOf(const QString &finalPath)
{
    // Builds a dot-file name from the hash of the full path in hexadecimal, so "/d/a.json" gets
    // "/d/.<hash>.lock". Seed 0 is passed explicitly to keep the hash independent of any
    // per-process seed. The hash covers the text of the path, so this needs the plain spelling:
    // "/d//a.json" would hash differently here.
    return QFileInfo(finalPath).absolutePath() + "/." +
           QString::number(static_cast<quint64>(qHash(finalPath, 0)), 16) + ".lock";
}

const QRegularExpression anyWarning(QStringLiteral("^AtomicFileWriter: "));

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A failed QVERIFY or QCOMPARE returns from the slot at once, so any state
// that must be restored has to be restored before the checks or in cleanup().
class TestAtomicFileWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // the timeout of 20 set by the lock tests cannot leak into later tests.
    void cleanup() { AtomicFileWriter::setLockTimeout(30000); }

    // One flush of a whole staged folder: done for a folder or a file in it, refused for a
    // path that does not exist (a staging folder that vanished is no library to commit).
    void syncsTheFileSystemOfAPath_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("synced");
        QTest::addRow("folder") << QStringLiteral("lib") << true;
        QTest::addRow("file in it") << QStringLiteral("lib/part.json") << true;
        QTest::addRow("missing") << QStringLiteral("gone/part.json") << false;
    }

    void syncsTheFileSystemOfAPath()
    {
        QFETCH(QString, relative);
        QFETCH(bool, synced);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("lib")));
        QFile file(root.filePath(QStringLiteral("lib/part.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("{}\n"), qint64(3));
        // Closing hands QFile's buffered bytes to the system first; a sync cannot flush what still
        // sits in the buffer of this object.
        file.close();
        QCOMPARE(AtomicFileWriter::syncFileSystem(root.filePath(relative)), synced);
        QCOMPARE(QFile(root.filePath(QStringLiteral("lib/part.json"))).size(), qint64(3));
    }

    void writesTheWholeFileAndNothingElse_data()
    {
        // Null and empty differ here: QByteArray() means that no old file is made, while
        // QByteArray("") is a real value with no bytes.
        QTest::addColumn<QByteArray>("oldContent"); // null: no old file
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("relativeTarget");

        const QByteArray json = QByteArrayLiteral("{\n  \"lcsc\": \"C2040\"\n}\n");
        // The size is 3,145,745 bytes, deliberately not a round block size. The array starts
        // uninitialized, so the loop below must set every byte.
        QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (int i = 0; i < large.size(); ++i) {
            // The pattern repeats every 251 bytes, since 31 and 251 share no factor, and it
            // includes zero bytes and values above 127. Because 251 does not divide a power-of-two
            // block size, a block that is dropped, repeated or shifted changes the content. The
            // largest product is about 97.5 million, well inside an int.
            large[i] = static_cast<char>(i * 31 % 251);
        }
        QTest::addRow("new file") << QByteArray() << json << "C2040.json";
        QTest::addRow("replaces an old file")
            << QByteArrayLiteral("old content that is longer than the new one ...........") << json
            << "C2040.json";
        QTest::addRow("empty data") << QByteArray() << QByteArray("") << "empty.json";
        QTest::addRow("empty data over an old file")
            << QByteArray("old") << QByteArray("") << "empty.json";
        QTest::addRow("large binary data") << QByteArray("old") << large << "model.step";
        QTest::addRow("missing folders are created") << QByteArray() << json << "debug/C2/d.json";
        QTest::addRow("blank and non-ASCII name")
            << QByteArray("old") << json << QStringLiteral("调试 dump/电阻 C25804.json");
    }

    void writesTheWholeFileAndNothingElse()
    {
        QFETCH(QByteArray, oldContent);
        QFETCH(QByteArray, data);
        QFETCH(QString, relativeTarget);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath(relativeTarget);
        const QString folder = QFileInfo(target).absolutePath();
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()) || oldContent.isNull());
        if (!oldContent.isNull()) {
            QVERIFY(writeFile(target, oldContent));
        }

        QVERIFY(AtomicFileWriter::writeAtomically(folder, target, ".tmp", data, RunStop::make()));

        QCOMPARE(readAll(target), data);
        // The listing includes hidden entries, so a leftover temporary or lock file fails this
        // even when the content is right.
        QCOMPARE(entriesOf(folder), QStringList{QFileInfo(target).fileName()});
    }

    void keepsPermissionsOfTheOldFile()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("config.json");
        QVERIFY(writeFile(target, "old"));
        // A mode unlikely to be the default for a new file: group may read, others may not. A
        // replacement that merely took the default mode would normally show up as different.
        const QFile::Permissions permissions =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target, permissions));

        QVERIFY(
            AtomicFileWriter::writeAtomically(root.path(), target, ".tmp", "new", RunStop::make()));
        QCOMPARE(readAll(target), QByteArray("new"));
        // The mask 0x7077 keeps the owner, group and other bits and drops 0x0700. Those are Qt's
        // "user" bits, which describe the current user's access and are reported by permissions()
        // although they were not set above.
        QCOMPARE(QFile::permissions(target) & 0x7077, permissions & 0x7077);
    }

    // The temporary file is made beside the target, whatever folder the caller names, and
    // the old file stays readable and whole until the new one replaces it.
    void writesTheTemporaryFileBesideTheTarget()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("out/C2040.json");
        QVERIFY(QDir(root.path()).mkpath("out"));
        QVERIFY(writeFile(target, "old"));
        // This folder is never created here, and its absence is checked at the end: the writer
        // must neither use nor create the folder it is given when the target lies elsewhere.
        const QString otherTempDir = root.filePath("elsewhere");

        QString givenPath;
        QByteArray seenDuringWrite;
        const bool ok = AtomicFileWriter::writeAtomically(
            otherTempDir, target, ".part",
            [&](const QString &tempPath) {
                givenPath = tempPath;
                // Reading the target inside the callback catches a writer that removes or
                // truncates the old file before the new content is ready. The result is compared
                // after the call, because a QVERIFY or QCOMPARE cannot return from the test out of
                // this lambda.
                seenDuringWrite = readAll(target);
                return writeFile(tempPath, "new");
            },
            RunStop::make());

        QVERIFY(ok);
        QCOMPARE(QFileInfo(givenPath).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY2(givenPath.endsWith(".part"), qPrintable(givenPath));
        QVERIFY2(QFileInfo(givenPath).fileName().startsWith('.'), qPrintable(givenPath));
        QCOMPARE(seenDuringWrite, QByteArray("old"));
        QCOMPARE(readAll(target), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(givenPath));
        QVERIFY(!QFileInfo::exists(otherTempDir));
        QCOMPARE(entriesOf(root.filePath("out")), QStringList{"C2040.json"});
    }

    void keepsTheOldFileWhenTheWriteFails_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("warning");
        QTest::addRow("write function fails")
            << "fails"
            << "^AtomicFileWriter: writeFunc failed for: \".*\\.tmp\"$";
        QTest::addRow("write function fails half-way")
            << "half"
            << "^AtomicFileWriter: writeFunc failed for: \".*\\.tmp\"$";
        QTest::addRow("write function creates nothing")
            << "nothing"
            << "^AtomicFileWriter: Temp file not found after write: \".*\\.tmp\"$";
        QTest::addRow("no write function")
            << "none"
            << "^AtomicFileWriter: writeFunc failed for: \".*\\.tmp\"$";
    }

    void keepsTheOldFileWhenTheWriteFails()
    {
        QFETCH(QString, failure);
        QFETCH(QString, warning);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("C2040.json");
        QVERIFY(writeFile(target, "old content"));

        // Stays default-constructed for the "none" row, which matches no branch below. The writer
        // has to treat that as a failed write and log the same warning, not call it.
        AtomicFileWriter::WriteFunction writeFunc;
        if (failure == QLatin1String("fails")) {
            writeFunc = [](const QString &) { return false; };
        } else if (failure == QLatin1String("half")) {
            writeFunc = [](const QString &path) {
                // Leaves seven bytes in the temporary file before reporting failure. The listing
                // at the end then proves that the writer removes a partial file itself.
                writeFile(path, "new con");
                return false;
            };
        } else if (failure == QLatin1String("nothing")) {
            writeFunc = [](const QString &) { return true; };
        }

        // An expected message must also appear: Qt Test fails the test if the warning is never
        // logged. The pattern therefore checks which failure path was taken, for instance that
        // "nothing" gets past the callback and fails only at the check for the temporary file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(!AtomicFileWriter::writeAtomically(root.path(), target, ".tmp", writeFunc,
                                                   RunStop::make()));
        QCOMPARE(readAll(target), QByteArray("old content"));
        QCOMPARE(entriesOf(root.path()), QStringList{"C2040.json"});
    }

    // Nothing can be renamed over a folder: the folder and what it holds stay as they were.
    void refusesToReplaceAFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("lib.pretty");
        QVERIFY(QDir(root.path()).mkpath("lib.pretty"));
        QVERIFY(writeFile(target + "/R_0603.kicad_mod", "(footprint)"));

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^AtomicFileWriter: Failed to rename: .* to \".*/"
                                                "lib\\.pretty\" .*$"));
        QVERIFY(!AtomicFileWriter::writeAtomically(root.path(), target, ".tmp", "data",
                                                   RunStop::make()));
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(readAll(target + "/R_0603.kicad_mod"), QByteArray("(footprint)"));
        // The data was already written by the time the rename failed, so this checks that the
        // temporary file is removed on that late path too.
        QCOMPARE(entriesOf(root.path()), QStringList{"lib.pretty"});
    }

    // Runs in a child as an unprivileged user, so that the folder's permissions bind it even
    // when the tests run as root.
    void keepsTheOldFileInAFolderItCannotWrite()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("C2040.json");
        QVERIFY(writeFile(target, "old content"));
        QVERIFY(giveToUnprivilegedUser(root.path()));
        // Read and execute without write lets the owner list and enter the folder but not create,
        // rename or delete entries in it. That rules out a new temporary file as well as a new
        // lock file.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));

        ChildOptions options;
        options.unprivileged = true;
        options.environment.insert("CORVANE_TEST_TARGET", target);
        const ChildRun run = runChildScenario("writeIntoReadOnlyFolder", options);
        // Write permission comes back before any result is checked. A failing check returns at
        // once, and QTemporaryDir could then not delete the folder's content.
        QVERIFY(QFile::setPermissions(root.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(run.finished);
        // Exit code 0 means that the write was refused, 1 that it went through and 2 that the
        // scenario name was unknown. The child's standard error is shown on failure, as its
        // messages do not reach this process's test log.
        QVERIFY2(run.exitCode == 0, run.standardError.constData());
        QVERIFY2(run.standardError.contains("AtomicFileWriter: "), run.standardError.constData());
        QCOMPARE(readAll(target), QByteArray("old content"));
        QCOMPARE(entriesOf(root.path()), QStringList{"C2040.json"});
    }

    // Names near the file system's limit of 255 bytes: the temporary name beside them must not
    // grow past it.
    void writesTargetsWithLongNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("250 ASCII characters") << QString(245, QLatin1Char('a')) + ".json";
        // 82 characters of three bytes make 246, and ".json" brings it to 251 bytes, although the
        // name has only 87 characters. A limit counted in characters would miss this case.
        QTest::addRow("251 bytes of CJK text")
            << QString(82, QChar(0x540D)) + ".json"; // three bytes each in UTF-8
        // 250 plus 5 bytes is exactly the limit, so even one added character would make the name
        // too long. The temporary name must be shortened to have room for its suffix.
        QTest::addRow("255 bytes") << QString(250, QLatin1Char('b')) + ".json";
    }

    void writesTargetsWithLongNames()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath(name);
        QVERIFY(writeFile(target, "old"));
        QString tempPath;
        QVERIFY(AtomicFileWriter::writeAtomically(
            root.path(), target, ".tmp",
            [&tempPath](const QString &path) {
                tempPath = path;
                return writeFile(path, "new");
            },
            RunStop::make()));
        QCOMPARE(readAll(target), QByteArray("new"));
        // encodeName() gives the bytes the file system sees, which is what the limit applies to;
        // the QString's own length counts UTF-16 units.
        QVERIFY(QFile::encodeName(QFileInfo(tempPath).fileName()).size() <= 255);
        QVERIFY2(tempPath.endsWith(".tmp"), qPrintable(tempPath));
        QCOMPARE(entriesOf(root.path()), QStringList{name});
    }

    // Every spelling of one target shares its lock with the plain one.
    void everySpellingOfAPathTakesTheSameLock_data()
    {
        QTest::addColumn<QString>("spelling"); // below the temporary folder
        QTest::addRow("plain") << "out/C2040.json";
        QTest::addRow("doubled slash") << "out//C2040.json";
        QTest::addRow("dot folder") << "out/./C2040.json";
        QTest::addRow("detour") << "out/sub/../C2040.json";
    }

    void everySpellingOfAPathTakesTheSameLock()
    {
        QFETCH(QString, spelling);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The "sub" folder has to exist for the detour row, because the system resolves
        // "out/sub/.." only through a real folder.
        QVERIFY(QDir(root.path()).mkpath("out/sub"));
        const QString target = root.filePath("out/C2040.json");
        QVERIFY(writeFile(target, "old"));
        QCOMPARE(AtomicFileWriter::lockPath(root.path() + "/" + spelling), lockPathOf(target));

        // Holds the lock under the plain spelling until the test returns. If the writer derived
        // another lock file from the odd spelling, it would find that one free and replace "old",
        // so the refusal below shows that the lock is really shared.
        QLockFile otherWriter(lockPathOf(target));
        QVERIFY(otherWriter.tryLock(0));
        AtomicFileWriter::setLockTimeout(20);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^AtomicFileWriter: Failed to acquire lock for: "));
        QVERIFY(!AtomicFileWriter::writeAtomically(root.path(), root.path() + "/" + spelling,
                                                   ".tmp", "new", RunStop::make()));
        QCOMPARE(readAll(target), QByteArray("old"));
    }

    void refusesEmptyPathsWithoutTouchingTheDisk_data()
    {
        QTest::addColumn<bool>("emptyTempDir");
        QTest::addRow("empty final path") << false;
        QTest::addRow("empty temporary folder") << true;
    }

    void refusesEmptyPathsWithoutTouchingTheDisk()
    {
        QFETCH(bool, emptyTempDir);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Exactly one of the two paths is empty in each row. The other one names a folder that
        // does not exist yet, so creating it too early would show in the final listing.
        const QString tempDir = emptyTempDir ? QString() : root.filePath("tmp");
        const QString target = emptyTempDir ? root.filePath("sub/out.json") : QString();

        bool called = false;
        QTest::ignoreMessage(QtWarningMsg, "AtomicFileWriter: tempDir or finalPath is empty");
        QVERIFY(!AtomicFileWriter::writeAtomically(
            tempDir, target, ".tmp",
            [&called](const QString &) {
                called = true;
                return true;
            },
            RunStop::make()));
        QVERIFY(!called);
        QVERIFY(entriesOf(root.path()).isEmpty());
    }

    void givesUpWhenTheLockStaysTaken()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("C2040.json");
        QVERIFY(writeFile(target, "old content"));
        QLockFile otherWriter(lockPathOf(target));
        QVERIFY(otherWriter.tryLock(0));

        AtomicFileWriter::setLockTimeout(20);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^AtomicFileWriter: Failed to acquire lock for: "
                                                "\".*/C2040\\.json\"$"));
        QVERIFY(!AtomicFileWriter::writeAtomically(root.path(), target, ".tmp", "new",
                                                   RunStop::make()));
        QCOMPARE(readAll(target), QByteArray("old content"));

        // Only the other writer's lock remains; once it lets go, writing works again.
        QCOMPARE(entriesOf(root.path()).size(), 2);
        // unlock() also deletes the lock file, which is why the last listing holds the target
        // alone. The short timeout still applies to the next write, which is enough when nobody
        // holds the lock.
        otherWriter.unlock();
        QVERIFY(
            AtomicFileWriter::writeAtomically(root.path(), target, ".tmp", "new", RunStop::make()));
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(entriesOf(root.path()), QStringList{"C2040.json"});
    }

    // Many writers of one target and a reader: the reader always finds the file, always
    // whole, and in the end one complete version stands with nothing left beside it.
    void concurrentWritersNeverExposeAPartialFile()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString target = root.filePath("C2040.json");
        constexpr int kWriters = 6;
        constexpr int kWritesEach = 15;
        constexpr int kSize = 256 * 1024;
        // The target exists before the reader starts, so a read that finds no file is always an
        // error. The letter 'a' is used by no writer, which lets the end of the test tell the
        // initial content from a written version.
        QVERIFY(writeFile(target, QByteArray(kSize, 'a')));

        // The threads only count, and the main thread checks the counts after joining them. A
        // failed check returns from the test, and doing that while threads still run would destroy
        // joinable threads and the locals they refer to.
        std::atomic<int> failedWrites{0};
        std::atomic<bool> writing{true};
        std::atomic<int> badReads{0};
        std::atomic<int> reads{0};

        std::thread reader([&] {
            while (writing.load()) {
                const QByteArray content = readAll(target);
                reads.fetch_add(1);
                // The size is compared first, so at(0) is not reached for an empty read. A file is
                // whole when its first byte fills all 262,144 places; a mix of two writers' data
                // gives a lower count, and the 12-byte marker for an unreadable file fails on
                // size.
                const bool whole = content.size() == kSize && content.count(content.at(0)) == kSize;
                if (!whole) {
                    badReads.fetch_add(1);
                }
            }
        });
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            // The writer number is captured by value, since the loop variable changes while the
            // thread runs. Each writer has its own letter, 'b' to 'g', and together they replace
            // the file 90 times.
            writers.emplace_back([&, w] {
                for (int i = 0; i < kWritesEach; ++i) {
                    const QByteArray data(kSize, static_cast<char>('b' + w));
                    if (!AtomicFileWriter::writeAtomically(root.path(), target, ".tmp", data,
                                                           RunStop::make())) {
                        failedWrites.fetch_add(1);
                    }
                }
            });
        }
        for (std::thread &writer : writers) {
            writer.join();
        }
        // Cleared only after all writers are done, so the reader keeps reading through the whole
        // run. Joining the reader before this would never return.
        writing.store(false);
        reader.join();

        QCOMPARE(failedWrites.load(), 0);
        QCOMPARE(badReads.load(), 0);
        QVERIFY(reads.load() > 0);
        const QByteArray final = readAll(target);
        QCOMPARE(final.size(), kSize);
        QCOMPARE(final.count(final.at(0)), kSize);
        // With six writers the upper bound is 'h', exclusive. An 'a' here would mean that no write
        // ever reached the target.
        QVERIFY(final.at(0) >= 'b' && final.at(0) < 'b' + kWriters);
        QCOMPARE(entriesOf(root.path()), QStringList{"C2040.json"});
    }

    void ensureDirectory_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("isDirAfterwards");
        QTest::addRow("existing folder") << "existing" << true << true;
        QTest::addRow("missing nested folders") << "a/b/c" << true << true;
        // An existing regular file counts as success and stays a file, so a true result alone does
        // not prove that the path is a folder.
        QTest::addRow("existing regular file") << "file.txt" << true << false;
        // Creation has to fail here, as a regular file cannot hold a subfolder; the file in the
        // way must keep its content.
        QTest::addRow("below a regular file") << "file.txt/sub" << false << false;
    }

    void ensureDirectory()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, expected);
        QFETCH(bool, isDirAfterwards);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("existing"));
        QVERIFY(writeFile(root.filePath("file.txt"), "x"));

        const QString path = root.filePath(relativePath);
        QCOMPARE(AtomicFileWriter::ensureDirectory(path), expected);
        QCOMPARE(QFileInfo(path).isDir(), isDirAfterwards);
        QCOMPARE(readAll(root.filePath("file.txt")), QByteArray("x"));
    }

    void makeTempPathNamesThreadAndTime()
    {
        // The first group is the decimal thread part, the second the time in hexadecimal
        // milliseconds since the epoch.
        const QRegularExpression form(
            QStringLiteral("^/some dir/file_([0-9]+)_([0-9a-f]+)\\.tmp$"));
        const QString here = AtomicFileWriter::makeTempPath("/some dir", "file", ".tmp");
        const QRegularExpressionMatch match = form.match(here);
        QVERIFY2(match.hasMatch(), qPrintable(here));
        const qint64 millis = match.captured(2).toLongLong(nullptr, 16);
        // A day's tolerance is wide enough for any slow run, yet a wrong unit or number base would
        // miss it by far. For example, seconds in place of milliseconds would be a thousand times
        // too small.
        QVERIFY(qAbs(millis - QDateTime::currentMSecsSinceEpoch()) < 24 * 3600 * 1000);

        QString there;
        std::thread other(
            [&there] { there = AtomicFileWriter::makeTempPath("/some dir", "file", ".tmp"); });
        // Joining first makes it safe to read the string the thread wrote. The calling thread is
        // alive throughout, so the other one cannot have been given the same thread id.
        other.join();
        const QRegularExpressionMatch otherMatch = form.match(there);
        QVERIFY2(otherMatch.hasMatch(), qPrintable(there));
        QVERIFY(otherMatch.captured(1) != match.captured(1));
    }
};

namespace {

// Tries to replace the target named by CORVANE_TEST_TARGET; exit code 0 when the write was
// refused, as it must be in a folder this user cannot write.
int runScenario(const QString &scenario)
{
    // An unknown name gets its own code, so a mistyped scenario cannot pass for a refused write.
    if (scenario != QLatin1String("writeIntoReadOnlyFolder"))
        return 2;
    const QString target = qEnvironmentVariable("CORVANE_TEST_TARGET");
    const bool ok = AtomicFileWriter::writeAtomically(QFileInfo(target).absolutePath(), target,
                                                      ".tmp", QByteArray("new"), RunStop::make());
    return ok ? 1 : 0;
}

} // namespace

// The scenario function is passed by name and has to be defined above this point. The moc output
// follows at the very end because the Q_OBJECT class is defined in this source and must be
// complete before that code compiles.
CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestAtomicFileWriter)
#include "tst_AtomicFileWriter.moc"
