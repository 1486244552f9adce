/*
 * Writes lines of known length through FileAppender into a fresh temporary folder, then reads the
 * folder back and compares names, contents and sizes. The tests cover which paths are admitted,
 * what is reported when a file cannot be opened, when files roll over and which backups stay, and
 * how the worker thread behaves on flush, close and a blocked destination. writeLines and
 * numberedLines build their text with the same helper, so an expected file is given as a range of
 * numbers. Lines mostly go straight to the appender; only the test with many threads takes the way
 * through Logger. QtTest calls init and cleanup around each test and each data row, so no files
 * carry over.
 */
#include "core/logging/FileAppender.h"
#include "core/logging/Logger.h"
#include "core/logging/PatternFormatter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Corvane;

namespace {

// Every line of these tests is 29 characters and a line feed.
QString numberedLine(int number)
{
    // Pads the number to at least three digits, so 7 becomes 007, while a number from 1000 on
    // makes the line longer. The tests that calculate roll-over points stay below that.
    return QStringLiteral("line %1 ......................").arg(number, 3, 10, QLatin1Char('0'));
}

constexpr qint64 lineBytes = 30;

// Both ends are included. An empty record is enough, because the tests expect just the given text
// back from the file.
void writeLines(FileAppender &appender, int from, int to)
{
    for (int i = from; i <= to; ++i)
        appender.append(LogRecord(), numberedLine(i));
}

// Returns an empty list for a file that cannot be opened as well as for an empty one, so a missing
// file shows up as a failed comparison with the expected lines.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The line feed at the end leaves an empty last element, which is dropped. A file without that
    // line feed gives the same list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList numberedLines(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(numberedLine(i));
    return lines;
}

// Names of `dir`'s files other than `except`, backup number order within a second.
QStringList otherFiles(const QString &dir, const QString &except)
{
    QStringList names = QDir(dir).entryList(QDir::Files);
    names.removeAll(except);
    // Names differ only in time stamp and number: compare those as numbers.
    static const QRegularExpression tail(QStringLiteral("_(\\d{8})_(\\d{6})_(\\d+)\\."));
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QRegularExpressionMatch ma = tail.match(a);
        const QRegularExpressionMatch mb = tail.match(b);
        // Date and time have a fixed width and sort correctly as text. The counter does not, so it
        // is compared as a number: 10 must come after 9.
        const auto key = [](const QRegularExpressionMatch &m) {
            return std::make_tuple(m.captured(1), m.captured(2), m.captured(3).toInt());
        };
        return key(ma) < key(mb);
    });
    return names;
}

// Drops the Qt messages that match `pattern` while it lives (complaints of Qt's file
// code that a test provokes on purpose); all others pass on.
class ExpectedMessages
{
public:
    // The pattern is set before the handler is installed, because a message may arrive right
    // after. Only one object may exist at a time: a second would replace the pattern and record
    // handle itself as the previous handler, which would then call itself.
    explicit ExpectedMessages(const QString &pattern)
    {
        s_pattern = QRegularExpression(pattern);
        s_previous = qInstallMessageHandler(&ExpectedMessages::handle);
    }
    ~ExpectedMessages() { qInstallMessageHandler(s_previous); }
    ExpectedMessages(const ExpectedMessages &) = delete;
    ExpectedMessages &operator=(const ExpectedMessages &) = delete;

private:
    // The pattern may match anywhere in the text, so a fragment of the expected message is enough.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (!s_pattern.match(text).hasMatch())
            s_previous(type, context, text);
    }

    // Static because Qt takes a plain function pointer as its handler, which has no object to read
    // from.
    static inline QRegularExpression s_pattern;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestFileAppender : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object, created in init and deleted in cleanup. It is null outside a
    // running test, including while the data functions run.
    QTemporaryDir *m_dir = nullptr;

    QString dirPath() const { return m_dir->path(); }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }

    // Deleting the object also removes the folder with everything the test left in it.
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void unsafePathsAreRefused_data()
    {
        QTest::addColumn<QString>("relativePath"); // below the temporary folder
        QTest::addColumn<QString>("absolutePath"); // used when no relative path
        // The path is joined as plain text, so the ".." reaches the appender instead of being
        // resolved beforehand.
        QTest::addRow("parent folder") << "logs/../escape/app.log" << QString();
        QTest::addRow("dots in the name") << "logs/app..log" << QString();
        QTest::addRow("tilde in the name") << "logs/app~1.log" << QString();
        QTest::addRow("home shorthand") << QString() << "~/corvane-escape/app.log";
        QTest::addRow("empty") << QString() << "";
        QTest::addRow("outside every root") << QString() << "/corvane-outside-roots/app.log";
    }

    void unsafePathsAreRefused()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, absolutePath);
        const QString path =
            relativePath.isNull() ? absolutePath : dirPath() + QLatin1Char('/') + relativePath;

        // Both modes must refuse alike. The calls on the disabled appender must do nothing harmful
        // and must not create the file after all.
        for (bool async : {false, true}) {
            FileAppender appender(path, 1000, 5, async);
            QVERIFY(!appender.isEnabled());
            QCOMPARE(appender.lastError(), QStringLiteral("Invalid or unsafe file path: ") + path);
            QVERIFY(appender.filePath().isEmpty());
            writeLines(appender, 1, 3);
            appender.flush();
            appender.close();
        }
        // Nothing was created anywhere.
        QVERIFY(QDir(dirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/corvane-outside-roots")));
        // Catches an appender that expands "~" to the home folder before or instead of refusing
        // it.
        QVERIFY(!QFileInfo::exists(QDir::homePath() + QStringLiteral("/corvane-escape")));
    }

    void pathChecks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::addRow("home") << QDir::homePath() + "/logs/a.log" << true;
        QTest::addRow("temporary") << QDir::tempPath() + "/a.log" << true;
        // A relative path is resolved against the current folder, which counts as a root of its
        // own here.
        QTest::addRow("current folder, relative") << "a.log" << true;
        QTest::addRow("application folder")
            << QCoreApplication::applicationDirPath() + "/a.log" << true;
        QTest::addRow("system folder") << "/etc/corvane.log" << false;
        // Refused for its dots alone, although it would resolve to a file below the home folder.
        QTest::addRow("dots") << QDir::homePath() + "/a/../a.log" << false;
    }

    // A root admits what lies below it, not a sibling whose name merely begins like it.
    void rootsCompareWholePathComponents()
    {
        // The folder lies in /var/tmp because everything below the temporary folder is admitted
        // already, and there the sibling would pass whatever the comparison did.
        QTemporaryDir working(QStringLiteral("/var/tmp/corvane-working-XXXXXX"));
        QVERIFY(working.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        // The results are stored and checked only after the old folder is restored. A failed
        // QVERIFY returns at once and would leave the following tests in the wrong working folder.
        const bool inside = FileAppender::isSafePath(working.path() + "/a.log");
        // The sibling's path begins with the full text of the working folder's path, so a
        // comparison of bare text would admit it.
        const bool sibling = FileAppender::isSafePath(working.path() + "-other/a.log");
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(inside);
        QVERIFY(!sibling);
    }

    // A program started from a desktop launcher works in "/": that must not admit every path.
    void rootWorkingFolderAdmitsNothingMore()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        const bool system = FileAppender::isSafePath(QStringLiteral("/etc/corvane.log"));
        // Resolves to a file directly in the root folder, which lies below none of the other
        // roots.
        const bool relative = FileAppender::isSafePath(QStringLiteral("corvane.log"));
        // The remaining roots must keep working while the working folder contributes nothing.
        const bool home = FileAppender::isSafePath(QDir::homePath() + "/logs/a.log");
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(!system);
        QVERIFY(!relative);
        QVERIFY(home);
        QVERIFY(!FileAppender::allowedRoots().contains(QDir::rootPath()));
    }

    void pathChecks()
    {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QString absolute;
        // The second argument receives the resolved path. It is checked only for admitted paths,
        // so nothing is required of it after a refusal.
        QCOMPARE(FileAppender::isSafePath(path, &absolute), safe);
        if (safe)
            QCOMPARE(absolute, QFileInfo(path).absoluteFilePath());
    }

    void missingFolderIsCreated()
    {
        const QString path = dirPath() + QStringLiteral("/deep/er/app.log");
        {
            // The inner block destroys the appender before the file is read. There is no flush or
            // close, so the destructor has to leave all lines in the file.
            FileAppender appender(path, 1 << 20, 5, false);
            QVERIFY2(appender.isEnabled(), qPrintable(appender.lastError()));
            QCOMPARE(appender.filePath(), path);
            writeLines(appender, 1, 3);
        }
        QCOMPARE(linesOf(path), numberedLines(1, 3));
    }

    void unusableFolderDisablesTheAppender()
    {
        // A plain file stands where a folder is needed. Unlike missing permissions, this stops
        // root as well.
        QFile blocker(dirPath() + QStringLiteral("/plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = blocker.fileName() + QStringLiteral("/sub/app.log");

        FileAppender appender(path, 1000, 5, false);
        QVERIFY(!appender.isEnabled());
        QCOMPARE(appender.lastError(),
                 QStringLiteral("Failed to create directory: ") + blocker.fileName() + "/sub");
    }

    // Why the file could not be opened is kept as a value for whoever tells the user: its kind,
    // the path it is about, the system's error; and the English the log writes of it. "<dir>"
    // stands for the temporary folder, which holds a folder "folder", a file "plain-file", a
    // file "read-only" that only its owner may read and a FIFO "unread" that nothing reads.
    void openFailureSaysWhatKeptTheFile_data()
    {
        QTest::addColumn<QString>("path");
        // The kind travels as a plain int, so the test data needs no registered type for the
        // enumeration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("failurePath");
        QTest::addColumn<QString>("logText");

        // The system's wording can differ between platforms and languages, so the expected text is
        // taken from strerror at run time.
        const QString isDirectory = QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::addRow("a folder") << "<dir>/folder" << int(LogFileFailure::Kind::SystemError)
                                  << EISDIR << "<dir>/folder" << isDirectory;
        QTest::addRow("ends in a separator")
            << "<dir>/new/" << int(LogFileFailure::Kind::SystemError) << EISDIR << "<dir>/new/"
            << isDirectory;
        // The failure names the folder that could not be made, not the log file, and carries the
        // error code 0.
        QTest::addRow("below a file")
            << "<dir>/plain-file/sub/app.log" << int(LogFileFailure::Kind::CannotCreateFolder) << 0
            << "<dir>/plain-file/sub"
            << "cannot create the folder <dir>/plain-file/sub";
        QTest::addRow("outside every root")
            << "/corvane-outside-roots/app.log" << int(LogFileFailure::Kind::NotBelowAllowedFolders)
            << 0 << "/corvane-outside-roots/app.log"
            << "not below the folders a log file may be written to (" +
                   FileAppender::allowedRoots().join(QStringLiteral(", ")) + ")";
        QTest::addRow("no permission")
            << "<dir>/read-only" << int(LogFileFailure::Kind::SystemError) << EACCES
            << "<dir>/read-only" << QString::fromLocal8Bit(std::strerror(EACCES));
        // Refused at once, where the open would wait for a reader that never comes.
        QTest::addRow("a FIFO nothing reads")
            << "<dir>/unread" << int(LogFileFailure::Kind::UnreadPipe) << 0 << "<dir>/unread"
            << "a FIFO that no program reads";
    }

    void openFailureSaysWhatKeptTheFile()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(int, errorCode);
        QFETCH(QString, failurePath);
        QFETCH(QString, logText);
        // Permissions do not stop root, so the file would open and the row would fail for a reason
        // unrelated to the appender.
        if (errorCode == EACCES && geteuid() == 0)
            QSKIP("root opens a file whatever its permissions");

        QVERIFY(QDir(dirPath()).mkdir(QStringLiteral("folder")));
        for (const QString &name : {QStringLiteral("plain-file"), QStringLiteral("read-only")}) {
            QFile file(dirPath() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Taken away only after the file was created, since creating it needs write access.
        QVERIFY(QFile::setPermissions(dirPath() + QStringLiteral("/read-only"),
                                      QFileDevice::ReadOwner));
        QVERIFY(::mkfifo(QFile::encodeName(dirPath() + QStringLiteral("/unread")).constData(),
                         0600) == 0);
        // The data rows are built before init creates the temporary folder, so they hold a
        // placeholder that is filled in here. The text is taken by value because replace changes
        // it in place.
        const auto inDir = [this](QString text) {
            return text.replace(QStringLiteral("<dir>"), dirPath());
        };

        FileAppender appender(inDir(path), 1000, 5, false);
        QVERIFY(!appender.isEnabled());
        const LogFileFailure failure = appender.openFailure();
        QVERIFY(failure.isFailure());
        QCOMPARE(int(failure.kind()), kind);
        QCOMPARE(failure.errorCode(), errorCode);
        QCOMPARE(failure.path(), inDir(failurePath));
        QCOMPARE(failure.logText(), inDir(logText));
        // A system reason must be present exactly when the kind is SystemError. A folder that
        // cannot be created or an unread FIFO has none.
        QCOMPARE(failure.systemReason().isEmpty(), kind != int(LogFileFailure::Kind::SystemError));
        if (kind == int(LogFileFailure::Kind::NotBelowAllowedFolders))
            QCOMPARE(failure.allowedFolders(), FileAppender::allowedRoots());
        else
            QVERIFY(failure.allowedFolders().isEmpty());
        if (errorCode != 0)
            QCOMPARE(failure.fileError(), QFileDevice::OpenError);
    }

    // The counterpart of the failure rows: after a successful open the kind is None and there is
    // no text for the log.
    void openedFileHasNoFailure()
    {
        FileAppender appender(dirPath() + QStringLiteral("/app.log"), 1000, 5, false);
        QVERIFY(appender.isEnabled());
        QCOMPARE(appender.openFailure().kind(), LogFileFailure::Kind::None);
        QVERIFY(appender.openFailure().logText().isEmpty());
    }

    // The size is checked after each line: the line that reaches the limit stays in
    // the full file, backups are named after the roll-over time and numbered, and the
    // oldest backups go so that at most maxFiles files remain.
    void rollsOverAtItsLimit_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("backupsKept");
        // The limit counts the active file too, so 3 files leave 2 backups. One backup is kept
        // even for a limit of 1 or less, beside the active file.
        QTest::addRow("synchronous, 3 files") << false << 3 << 2;
        QTest::addRow("worker thread, 3 files") << true << 3 << 2;
        QTest::addRow("5 files") << false << 5 << 4;
        QTest::addRow("2 files") << false << 2 << 1;
        QTest::addRow("1 file") << false << 1 << 1;
        QTest::addRow("0 files acts as 1") << false << 0 << 1;
        QTest::addRow("negative acts as 1") << true << -4 << 1;
    }

    void rollsOverAtItsLimit()
    {
        QFETCH(bool, async);
        QFETCH(int, maxFiles);
        QFETCH(int, backupsKept);

        // 100 bytes: the fourth line (120 bytes) reaches the limit, the third does not.
        const qint64 limit = 100;
        const int linesPerFile = 4;
        const int rollOvers = 6;
        const QString path = dirPath() + QStringLiteral("/app.log");
        // Start and end are each widened by a second, so that a roll-over close to either edge
        // still falls between them.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        {
            FileAppender appender(path, limit, maxFiles, async);
            QVERIFY2(appender.isEnabled(), qPrintable(appender.lastError()));
            // Values below 1 are raised to 1, and the getter reports the value in use, not the one
            // passed in.
            QCOMPARE(appender.maxFiles(), std::max(1, maxFiles));
            writeLines(appender, 1, rollOvers * linesPerFile + 2);
            appender.flush();
            appender.close();
        }
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);

        // The active file holds what came after the last roll-over.
        QCOMPARE(linesOf(path),
                 numberedLines(rollOvers * linesPerFile + 1, rollOvers * linesPerFile + 2));

        const QStringList backups = otherFiles(dirPath(), QStringLiteral("app.log"));
        QCOMPARE(backups.size(), backupsKept);
        // The number has no leading zeros and starts at 1, so a name with 0 or 01 would be
        // rejected.
        static const QRegularExpression name(
            QStringLiteral("^app_(\\d{8}_\\d{6})_([1-9]\\d*)\\.log$"));
        int group = rollOvers - backupsKept + 1;
        for (const QString &backup : backups) {
            const QRegularExpressionMatch match = name.match(backup);
            QVERIFY2(match.hasMatch(), qPrintable(backup));
            const QDateTime time =
                QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
            // Backup names carry whole seconds, so the milliseconds are taken off the start.
            // Otherwise a backup made within the starting second could seem older than the start.
            QVERIFY2(time >= start.addMSecs(-start.time().msec()) && time <= end,
                     qPrintable(backup));
            // The newest backups are kept, each a full file in order.
            const QString backupPath = dirPath() + QLatin1Char('/') + backup;
            QCOMPARE(linesOf(backupPath),
                     numberedLines((group - 1) * linesPerFile + 1, group * linesPerFile));
            QVERIFY(QFileInfo(backupPath).size() >= limit);
            // The size is checked after each line, so a full file passes the limit by less than
            // one line.
            QVERIFY(QFileInfo(backupPath).size() < limit + lineBytes);
            ++group;
        }
    }

    void rollOverWithinOneSecondKeepsEveryBackup()
    {
        const QString path = dirPath() + QStringLiteral("/app.log");
        // Backups of this and the next seconds already exist: none may be replaced.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList existing;
        // The roll-overs may happen a little later than now is read, so number 1 is taken for this
        // second and the next three.
        for (int second = 0; second < 4; ++second) {
            const QString name = FileAppender::backupFileName(path, now.addSecs(second), 1);
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier backup\n");
            existing.append(name);
        }

        // The limit of 50 files is far above what this test creates, so no backup is missing
        // because of clean-up.
        FileAppender appender(path, 100, 50, false);
        writeLines(appender, 1, 8); // two roll-overs
        appender.close();

        for (const QString &name : existing)
            QCOMPARE(linesOf(name), QStringList{"earlier backup"});
        // Sorted by time and number, so after the prepared names are removed, the first element is
        // the first roll-over.
        QStringList made = otherFiles(dirPath(), QStringLiteral("app.log"));
        for (const QString &name : existing)
            made.removeAll(QFileInfo(name).fileName());
        QCOMPARE(made.size(), 2);
        QCOMPARE(linesOf(dirPath() + QLatin1Char('/') + made.at(0)), numberedLines(1, 4));
        QCOMPARE(linesOf(dirPath() + QLatin1Char('/') + made.at(1)), numberedLines(5, 8));
        // Number 1 was taken in every second covered, so a new backup must have moved on to a
        // higher number.
        for (const QString &name : made)
            QVERIFY2(!name.endsWith(QLatin1String("_1.log")), qPrintable(name));
    }

    void failedRenameKeepsTheLog()
    {
        // The backup name is 18 characters longer than the log file's name: with a
        // 240-character name it exceeds what the file system allows, so every
        // roll-over fails to rename.
        const QString path =
            dirPath() + QLatin1Char('/') + QString(236, QLatin1Char('a')) + QStringLiteral(".log");
        // Declared before the appender and therefore destroyed after it, so complaints raised
        // while the appender is destroyed are caught as well.
        const ExpectedMessages nameTooLong(QStringLiteral("File name too long"));
        FileAppender appender(path, 100, 3, false);
        QVERIFY2(appender.isEnabled(), qPrintable(appender.lastError()));
        // The lines go far past the limit. Every failed rename must leave the log in place and
        // writable, so that no line is lost or written twice.
        writeLines(appender, 1, 20);
        appender.close();
        writeLines(appender, 21, 22); // a synchronous appender reopens after close
        appender.close();

        QVERIFY(appender.isEnabled());
        QCOMPARE(linesOf(path), numberedLines(1, 22));
        // Only the log itself may exist, with no partial backup beside it.
        QCOMPARE(QDir(dirPath()).entryList(QDir::Files).size(), 1);
    }

    void backupFileName_data()
    {
        QTest::addColumn<QString>("logPath");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("backup");
        QTest::addRow("debug log") << "/logs/debug_20250304_090702.log" << 1
                                   << "/logs/debug_20250304_090702_20250304_101530_1.log";
        QTest::addRow("second in the same second")
            << "/logs/app.log" << 2 << "/logs/app_20250304_101530_2.log";
        QTest::addRow("no suffix") << "/logs/app" << 1 << "/logs/app_20250304_101530_1";
        // The time and number go in before the first dot of the file name, so ".log.txt" stays
        // together as the suffix.
        QTest::addRow("two dots") << "/logs/app.log.txt" << 1
                                  << "/logs/app_20250304_101530_1.log.txt";
    }

    void backupFileName()
    {
        QFETCH(QString, logPath);
        QFETCH(int, number);
        QFETCH(QString, backup);
        // A fixed time makes the expected names independent of the clock.
        const QDateTime time(QDate(2025, 3, 4), QTime(10, 15, 30));
        QCOMPARE(FileAppender::backupFileName(logPath, time, number), backup);
        // isBackupName takes the bare file name as its second argument, so the folder is cut off.
        QVERIFY(FileAppender::isBackupName(logPath, QFileInfo(backup).fileName()));
        // The log must not count as a backup of itself, not even in the first row, where its own
        // name already ends in something shaped like a date and time.
        QVERIFY(!FileAppender::isBackupName(logPath, QFileInfo(logPath).fileName()));
    }

    void workerModeTakesLinesFromManyThreads()
    {
        const QString path = dirPath() + QStringLiteral("/threads.log");
        // Shared because the logger holds the appender as well. The size limit is far above what
        // 2000 short lines need, so all of them stay in one file.
        auto appender = QSharedPointer<FileAppender>::create(path, 1 << 24, 5, true);
        QVERIFY2(appender->isEnabled(), qPrintable(appender->lastError()));
        // Leaves out the time stamp, so that each line can be checked against one exact shape.
        appender->setFormatter(
            QSharedPointer<PatternFormatter>::create(QStringLiteral("%{level} %{message}")));
        Logger *logger = Logger::instance();
        logger->addAppender(appender);

        const int threads = 4;
        const int linesPerThread = 500;
        QList<QThread *> writers;
        for (int t = 0; t < threads; ++t) {
            // The loop variable is captured by value, since it changes while the threads are
            // running.
            writers.append(QThread::create([logger, t] {
                for (int i = 0; i < linesPerThread; ++i)
                    logger->log(LogLevel::Warn, LogModule::Core,
                                QStringLiteral("thread %1 line %2").arg(t).arg(i), nullptr, nullptr,
                                0);
            }));
            writers.last()->start();
        }
        for (QThread *writer : std::as_const(writers)) {
            // Bounded, so a writer stuck in the logger fails the test instead of hanging it.
            QVERIFY(writer->wait(60000));
            delete writer;
        }
        // All writers have ended by now, so everything they logged was handed over before the
        // flush begins.
        logger->flushAll();

        // After a flush everything is in the file, whole lines, each thread in order.
        const QStringList lines = linesOf(path);
        // Removed before the checks, because a failed one returns at once and would leave the
        // appender in the logger that the whole process shares.
        logger->removeAppender(appender);
        appender->close();
        QCOMPARE(lines.size(), threads * linesPerThread);
        // Holds the next line number expected of each thread. Lines of different threads may mix
        // freely, but each thread's own must count up without gaps or repeats.
        QList<int> next(threads, 0);
        static const QRegularExpression shape(QStringLiteral("^WARN thread (\\d) line (\\d+)$"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = shape.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const int thread = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[thread]++);
        }
    }

    // In worker mode close must first write out what is still queued: the file is read right after
    // it, with no flush in between.
    void closeStopsTheWriterAfterWritingEverything()
    {
        const QString path = dirPath() + QStringLiteral("/worker.log");
        FileAppender appender(path, 1 << 20, 5, true);
        writeLines(appender, 1, 300);
        appender.close();
        QCOMPARE(linesOf(path), numberedLines(1, 300));

        // Closed: later lines are not written, and closing again is harmless.
        writeLines(appender, 301, 302);
        appender.close();
        appender.flush();
        QCOMPARE(linesOf(path).size(), 300);
    }

    // A destination that blocks (a full pipe, a hung network drive) must not hold up
    // close: the writer is left to finish on its own, and loses nothing once the
    // destination moves again.
    void closeDoesNotWaitForAStuckWriter()
    {
        const QString fifoPath = dirPath() + QStringLiteral("/stuck.log");
        QVERIFY(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600) == 0);
        // The reading end is opened first, because the appender refuses a FIFO that nobody reads.
        // With O_NONBLOCK this open succeeds without waiting for a writer.
        const int reader = ::open(QFile::encodeName(fifoPath).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);

        const ExpectedMessages notSeekable(QStringLiteral("Cannot set file position"));
        // Held by pointer so that it can be destroyed in the middle of the test. The huge size
        // limit rules out a roll-over, which would make no sense on a pipe.
        auto appender = std::make_unique<FileAppender>(fifoPath, 1LL << 40, 5, true);
        QVERIFY2(appender->isEnabled(), qPrintable(appender->lastError()));
        // Short limits let flush and close give up soon while the pipe is blocked.
        appender->setWorkerTimeouts(50, 50);
        // Far more than the pipe holds, so the writer blocks, but fewer than the queue
        // holds, so nothing is dropped.
        const int lineCount = 8000;
        QVERIFY(lineCount < FileAppender::maxQueueLength);
        writeLines(*appender, 1, lineCount);
        // Nobody reads from the pipe during these three calls, so one that waited for the writer
        // without a limit would hang here. Afterwards the appender is gone while lines are still
        // pending, so the writer must not depend on it.
        appender->flush();
        appender->close();
        appender.reset();

        // Read until the writer has finished and let go of the file (end of file).
        QByteArray received;
        QDeadlineTimer deadline(60000);
        bool endOfFile = false;
        while (!endOfFile && !deadline.hasExpired()) {
            pollfd descriptor{reader, POLLIN, 0};
            // poll also returns once the last writing end is closed, and the read below then gives
            // 0. The timeout keeps the overall deadline in effect.
            if (::poll(&descriptor, 1, 100) <= 0)
                continue;
            char buffer[65536];
            // Zero means that the writer has closed the file. A negative count is neither data nor
            // the end, so the loop simply tries again.
            const ssize_t count = ::read(reader, buffer, sizeof(buffer));
            if (count > 0)
                received.append(buffer, count);
            else if (count == 0)
                endOfFile = true;
        }
        ::close(reader);
        QVERIFY(endOfFile);
        // The text ends in a line feed, so the last element after the split is empty and is
        // removed before counting.
        QStringList lines = QString::fromUtf8(received).split(QLatin1Char('\n'));
        lines.removeLast();
        // The count together with the first and last line shows that nothing was dropped at either
        // end while the pipe was blocked.
        QCOMPARE(lines.size(), lineCount);
        QCOMPARE(lines.first(), numberedLine(1));
        QCOMPARE(lines.last(), numberedLine(lineCount));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestFileAppender)
#include "tst_FileAppender.moc"
