// Everything of a run that waits (for a lock another run or program holds, a child process, the
// clock) waits through RunWait: it hears the run's stop within a step and says what it waits
// for. This check reads the code of src/ for the calls a wait of its own would be made of (a
// sleep, a condition's or a thread's wait, a process's or pool's waitFor..., a lock taken with
// a time-out or a blocking advisory lock, a poll or select with a time-out, a deadline, a
// nested event loop, a future's result, a RunWait without a real stop, a macro that hides one
// of these) and finds each one that is not the door itself nor a place listed below, as many
// times as it is listed, with the reason it may wait so.

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Corvane;

namespace {

QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(CORVANE_SOURCE_DIR "/src"));
}

// The door itself.
const QStringList kDoor{QStringLiteral("utils/RunWait.cpp"), QStringLiteral("utils/RunWait.h")};

// A place that waits on its own: the file, the code of the call (some of its statement, its
// spaces simplified, without comments), how many statements of the file hold it, and why it
// may. A further statement of that code in the file is a wait of its own like any other.
struct Allowed
{
    const char *file;
    const char *code;
    int count;
    const char *reason;
};

const Allowed kAllowed[] = {
    {"services/export/commit/CommitLock.cpp", "QThread::usleep(500)", 1,
     "a prober holds a new lock file's advisory lock for a moment; at most half a second"},
    {"services/export/commit/CommitLockRefresher.cpp", "m_wake.wait_for(locker, interval", 1,
     "the refresher thread's own timer, woken at once when it is told to stop"},
    {"services/export/PartOutcomes.cpp", "m_finished.wait(&m_mutex, QDeadlineTimer(kStopCheckMs))",
     1, "waits for the run's own stages, which end at its stop; asks the stop every step"},
    {"services/export/LibraryCommitGroup.cpp", "m_settled.wait(&m_mutex)", 1,
     "the members of one run's commit meet; each arrives or is cancelled with the run"},
    {"services/export/PartReadAhead.h", "part.waitForFinished()", 1,
     "a part made ahead on the pool from what the run holds; nothing another run holds"},
    {"services/export/ExportTypeStage.cpp",
     "m_threadPool.waitForDone(timeoutMs < 0 ? -1 : timeoutMs)", 1,
     "joins the stage's own workers, which end at the run's stop"},
    {"services/export/ExportTypeStage.cpp", "thread->wait(QDeadlineTimer(timeoutMs))", 1,
     "joins the stage's own thread, which ends at the run's stop"},
    {"services/export/LibraryExportStage.cpp", "thread->wait()", 1,
     "the stage's own thread is joined as the stage goes; it ends at the run's stop"},
    {"services/export/ParallelExportService.cpp", "m_commitWait->wait()", 1,
     "joins the window's commit-wait thread, whose waits end at the run's stop"},
    {"viewmodels/WindowWork.cpp", "m_thread->wait()", 1,
     "joins the window's own step, which has returned or ends at the window's stop"},
    {"services/cache/ComponentCacheService.cpp", "m_pendingSavesDone.wait(&m_pendingSavesMutex)", 1,
     "joins the cache's queued saves; their waits (for another change of the cache, for another "
     "program's hold of it) end at the cache's stop"},
    {"services/component/LcscImageService.cpp", "m_threadPool.waitForDone()", 1,
     "the service joins its own workers as it goes"},
    {"services/component/ComponentCadFetchCoordinator.cpp",
     "fetchPool()->waitForDone(milliseconds)", 1,
     "the program joins its fetches at its end, after they were aborted"},
    {"export/horizon/HorizonPoolTooling.cpp", "process.waitForFinished(waitMs)", 1,
     "reaps a child whose process group was just killed"},
    {"main/BackgroundWorkEnd.cpp", "pool->waitForDone()", 1,
     "the program's end joins its threads, after every run was stopped"},
    {"main/StartupSetup.cpp", "QThread::sleep(10)", 1,
     "the test hook that holds a run at a point of its commit until it is killed"},
    {"core/ProcessThreads.cpp", "QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever",
     1, "the program's end waits for its ended threads to leave the process"},
    {"core/ProcessThreads.cpp", "std::this_thread::sleep_for(std::chrono::milliseconds(1))", 1,
     "the program's end waits for its ended threads to leave the process"},
    {"core/network/NetworkClient.cpp", "m_networkThread.wait()", 1,
     "the network thread is joined at the program's end, after its requests were aborted"},
    {"core/logging/AppenderWorker.cpp", "wake.wait(&mutex, 100)", 1,
     "the log writer's own thread waits for lines"},
    {"core/logging/AppenderWorker.cpp", "QDeadlineTimer deadline(m_flushTimeoutMs)", 1,
     "a flush of the log waits a bounded time for its writer"},
    {"core/logging/AppenderWorker.cpp", "m_state->drained.wait(&m_state->mutex, deadline)", 1,
     "a flush of the log waits a bounded time for its writer"},
    {"core/logging/AppenderWorker.cpp", "m_thread->wait(QDeadlineTimer(m_stopTimeoutMs))", 1,
     "the log writer's thread is joined a bounded time at the program's end"},
    {"services/export/PartReadAhead.h", "return part.result()", 1,
     "a part made ahead on the pool from what the run holds; nothing another run holds"},
    {"cli/BaseConverter.cpp", "QEventLoop loop", 1,
     "the console's run is its event loop; SIGINT and SIGTERM stop the run, which ends it"},
};

// The calls a wait of its own is made of: a sleep; a condition's, a thread's or a timed lock's
// wait; a process's, a socket's or a pool's waitFor...; a deadline; a nested event loop; a lock
// tried with a time-out (a QLockFile's or a mutex's tryLock with one argument that is no 0, a
// semaphore's tryAcquire with a time-out that is no 0; CommitLock's timed form takes the wait as
// its second); an advisory lock taken so that it blocks; a poll or select; a stop that never
// comes (RunStop() or a RunWait with a stop of its own).
const QRegularExpression &waitCall()
{
    static const QRegularExpression call(QStringLiteral(
        "\\b(?:msleep|usleep|nanosleep|sleep|sleep_for|sleep_until|wait_for|wait_until|"
        "try_lock_for|try_lock_until)\\s*\\(|"
        "(?:\\.|->)wait\\s*\\(|"
        "\\bwaitFor(?:Started|Finished|ReadyRead|BytesWritten|Done|Connected|NewConnection|"
        "Encrypted|Disconnected)\\s*\\(|"
        "\\bQDeadlineTimer\\b|"
        "\\bQEventLoop\\b|"
        "\\btryLock\\s*\\((?!\\s*(?:0\\s*\\)|int\\b|\\)))[^,()]*(?:\\([^()]*\\))?[^,()]*\\)|"
        "\\btryAcquire\\s*\\([^,()]*(?:\\([^()]*\\))?[^,()]*,(?!\\s*0\\s*\\))|"
        "\\bflock\\s*\\(|\\bF_(?:OFD_)?SETLKW\\b|\\blockf\\s*\\(|"
        "(?<![\\w.>])(?:poll|ppoll|select|pselect|epoll_wait|epoll_pwait)\\s*\\(|"
        "\\bRunStop\\s*(?:\\(\\s*\\)|\\{\\s*\\})|"
        "\\bRunWait\\b[^;]*?[({]\\s*RunStop::make\\s*\\("));
    return call;
}

// The calls that take a future's result, which waits for the future: in a file that names
// QFuture, unless the statement takes it once the future has finished.
const QRegularExpression &futureResult()
{
    static const QRegularExpression call(
        QStringLiteral("(?:\\.|->)(?:result|results|takeResult|resultAt)\\s*\\("));
    return call;
}

// Whether the match of `call` at `at` of `statement` waits for nothing: an advisory lock taken
// without waiting (or let go), a poll or select whose time-out is 0, a future's result once it
// has finished.
bool waitsForNothing(const QString &statement, const QString &call)
{
    if (call.contains(QLatin1String("flock")))
        return statement.contains(QLatin1String("LOCK_NB")) ||
               statement.contains(QLatin1String("LOCK_UN"));
    if (call.contains(QLatin1String("poll")) || call.contains(QLatin1String("select")))
        return statement.contains(QRegularExpression(QStringLiteral(",\\s*0\\s*\\)\\s*$")));
    if (futureResult().match(call).hasMatch())
        return statement.contains(QLatin1String("isFinished()"));
    return false;
}

// Whether the place `at` of `code` lies inside the arguments of a call of until( (RunWait's:
// what it asks may block for a step).
bool insideUntil(const QString &code, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = code.at(i);
        if (c == u')') {
            ++depth;
        } else if (c == u'(') {
            if (depth > 0) {
                --depth;
                continue;
            }
            qsizetype end = i;
            while (end > 0 && code.at(end - 1).isSpace())
                --end;
            qsizetype begin = end;
            while (begin > 0 &&
                   (code.at(begin - 1).isLetterOrNumber() || code.at(begin - 1) == u'_'))
                --begin;
            if (QStringView(code).sliced(begin, end - begin) == u"until")
                return true;
        }
    }
    return false;
}

// `text` without its comments and the contents of its string and character literals, its
// lines kept where they were.
QString codeOnly(const QString &text)
{
    QString code;
    code.reserve(text.size());
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = Block;
                ++i;
            } else {
                if (c == u'"')
                    state = String;
                else if (c == u'\'')
                    state = Char;
                code += c;
            }
            break;
        case Line:
            if (c == u'\n') {
                state = Code;
                code += c;
            }
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                state = Code;
                ++i;
            } else if (c == u'\n') {
                code += c;
            }
            break;
        case String:
        case Char:
            if (c == u'\\') {
                ++i;
            } else if (c == (state == String ? u'"' : u'\'')) {
                state = Code;
                code += c;
            } else if (c == u'\n') {
                code += c;
            }
            break;
        }
    }
    return code;
}

// The statement of `code` that holds the place `at`, its spaces simplified, and where it
// starts.
std::pair<qsizetype, QString> statementAt(const QString &code, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && !QStringView(u";{}").contains(code.at(start - 1)))
        --start;
    qsizetype end = at;
    while (end < code.size() && code.at(end) != u';' && code.at(end) != u'{')
        ++end;
    return {start, code.mid(start, end - start).simplified()};
}

// The waits of one file's text that are not allowed: "<file>:<line>: <statement>". A call
// whose statement names RunWait::kStepMs inside the arguments of until( is a step of the door
// (what its until() asks may block for a step); a sleep of a step is a wait of its own all the
// same (a loop of it is one). Counts in `used` (when given) the statements of each place of
// kAllowed that a call matched; one beyond the count the place allows is found.
QStringList unallowedWaits(const QString &file, const QString &text,
                           QHash<int, int> *used = nullptr)
{
    QStringList found;
    if (kDoor.contains(file))
        return found;
    // A macro's body is code (a wait hidden in it is found where it is defined); the other
    // lines of the preprocessor are not.
    QStringList lines = codeOnly(text).split(u'\n');
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'#') &&
            !trimmed.mid(1).trimmed().startsWith(QLatin1String("define")))
            line.clear();
    }
    const QString code = lines.join(u'\n');
    const bool namesFuture = code.contains(QRegularExpression(QStringLiteral("\\bQFuture\\b")));
    QList<QRegularExpressionMatch> matches;
    for (auto it = waitCall().globalMatch(code); it.hasNext();)
        matches << it.next();
    if (namesFuture) {
        for (auto it = futureResult().globalMatch(code); it.hasNext();)
            matches << it.next();
        std::sort(matches.begin(), matches.end(), [](const auto &a, const auto &b) {
            return a.capturedStart() < b.capturedStart();
        });
    }
    QHash<int, int> counted;
    qsizetype lastStatement = -1;
    for (const QRegularExpressionMatch &match : std::as_const(matches)) {
        const std::pair<qsizetype, QString> place = statementAt(code, match.capturedStart());
        const qsizetype start = place.first;
        const QString statement = place.second;
        if (start == lastStatement)
            continue;
        if (waitsForNothing(statement, match.captured()))
            continue;
        lastStatement = start;
        const bool sleep = match.captured().contains(QLatin1String("sleep"));
        if (!sleep && statement.contains(QLatin1String("RunWait::kStepMs")) &&
            insideUntil(code, match.capturedStart()))
            continue;
        bool allowed = false;
        for (int i = 0; i < int(std::size(kAllowed)); ++i) {
            if (file == QLatin1String(kAllowed[i].file) &&
                statement.contains(QLatin1String(kAllowed[i].code)) &&
                ++counted[i] <= kAllowed[i].count) {
                allowed = true;
                if (used)
                    ++(*used)[i];
                break;
            }
        }
        if (!allowed)
            found << QStringLiteral("%1:%2: %3")
                         .arg(file)
                         .arg(code.first(match.capturedStart()).count(u'\n') + 1)
                         .arg(statement);
    }
    return found;
}

} // namespace

class TestWaitLoops : public QObject
{
    Q_OBJECT

private slots:
    void findsAWaitOfItsOwn_data();
    void findsAWaitOfItsOwn();
    void everyWaitGoesThroughTheDoor();
};

void TestWaitLoops::findsAWaitOfItsOwn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("found");

    const QString file = QStringLiteral("services/export/Sample.cpp");
    QTest::addRow("a sleep in a loop") << file << "while (!ready())\n    QThread::msleep(20);\n"
                                       << 1;
    QTest::addRow("the C library's sleep") << file << "for (;;) { ::usleep(1000); }\n" << 1;
    QTest::addRow("a condition's wait") << file << "cond.wait(&mutex, 100);\n" << 1;
    QTest::addRow("a child's start") << file << "if (!process.waitForStarted(60000))\n" << 1;
    QTest::addRow("a lock file with a time-out") << file << "lock.tryLock(lockTimeout());\n" << 1;
    QTest::addRow("a deadline") << file << "QDeadlineTimer deadline(10000);\n" << 1;
    QTest::addRow("a thread's sleep") << file << "std::this_thread::sleep_for(milliseconds(5));\n"
                                      << 1;
    QTest::addRow("an allowed place in another file") << file << "m_settled.wait(&m_mutex);\n" << 1;
    QTest::addRow("a lock tried once") << file << "if (lock.tryLock(0) || lock.tryLock())\n" << 0;
    QTest::addRow("a commit lock's wait through the door")
        << file << "lock->tryLock(kWaitMs, wait);\n"
        << 0;
    QTest::addRow("in a comment and a string")
        << file << "// QThread::msleep(5) was here\nlog(\"usleep(3)\"); /* wait( */\n"
        << 0;
    QTest::addRow("through the door") << file << "RunWait(stop).until(ready, 1000);\n" << 0;
    QTest::addRow("the door itself")
        << QStringLiteral("utils/RunWait.cpp") << "QThread::msleep(10);\n"
        << 0;
    QTest::addRow("an allowed place") << QStringLiteral("services/export/LibraryCommitGroup.cpp")
                                      << "        m_settled.wait(&m_mutex);\n"
                                      << 0;
    QTest::addRow("a second wait spelled like an allowed one")
        << QStringLiteral("services/export/LibraryCommitGroup.cpp")
        << "m_settled.wait(&m_mutex);\nif (late)\n    m_settled.wait(&m_mutex);\n"
        << 1;
    QTest::addRow("a loop on a step's sleep")
        << file << "while (!ready())\n    QThread::msleep(RunWait::kStepMs);\n"
        << 1;
    QTest::addRow("a step's sleep asked by the door")
        << file << "wait.until([] { QThread::msleep(RunWait::kStepMs); return false; }, 100);\n"
        << 1;
    QTest::addRow("a step of the door")
        << file << "wait.until([&] { return p.waitForFinished(RunWait::kStepMs); }, 1000);\n"
        << 0;
    QTest::addRow("a step outside the door")
        << file << "while (!p.waitForFinished(RunWait::kStepMs))\n    ;\n"
        << 1;
    QTest::addRow("a semaphore with a time-out") << file << "if (!free.tryAcquire(1, 30000))\n"
                                                 << 1;
    QTest::addRow("a semaphore tried once")
        << file << "if (free.tryAcquire(1) || free.tryAcquire(2, 0))\n"
        << 0;
    QTest::addRow("a timed mutex for a while")
        << file << "if (mutex.try_lock_for(std::chrono::seconds(30)))\n"
        << 1;
    QTest::addRow("a timed mutex until a time") << file << "mutex.try_lock_until(deadline);\n" << 1;
    QTest::addRow("a blocking advisory lock") << file << "::flock(fd, LOCK_EX);\n" << 1;
    QTest::addRow("a blocking record lock") << file << "::fcntl(fd, F_SETLKW, &region);\n" << 1;
    QTest::addRow("an advisory lock tried and let go")
        << file << "if (::flock(fd, LOCK_EX | LOCK_NB) == 0)\n    ::flock(fd, LOCK_UN);\n"
        << 0;
    QTest::addRow("a poll with a time-out") << file << "const int ready = ::poll(&pfd, 1, 30000);\n"
                                            << 1;
    QTest::addRow("a poll without a time-out") << file << "ppoll(&pfd, 1, nullptr, &mask);\n" << 1;
    QTest::addRow("a select") << file << "select(fd + 1, &read, nullptr, nullptr, &timeout);\n"
                              << 1;
    QTest::addRow("a poll that waits for nothing") << file << "::poll(&pfd, 1, 0);\n" << 0;
    QTest::addRow("a nested event loop") << file << "QEventLoop loop;\nloop.exec();\n" << 1;
    QTest::addRow("a future's result")
        << file << "QFuture<QString> dump = run();\nconst QString text = dump.result();\n"
        << 1;
    QTest::addRow("a future waited for")
        << file << "QFuture<void> done = run();\ndone.waitForFinished();\n"
        << 1;
    QTest::addRow("a finished future's result")
        << file << "QFuture<int> f = run();\nconst int n = f.isFinished() ? f.result() : 0;\n"
        << 0;
    QTest::addRow("a hash's result") << file << "const QByteArray digest = hash.result();\n" << 0;
    QTest::addRow("the door with a stop that never comes")
        << file << "RunWait(RunStop()).until(ready, 30000);\n"
        << 1;
    QTest::addRow("the door with a stop no one holds")
        << file << "RunWait wait{RunStop::make(), said};\nwait.until(ready, 30000);\n"
        << 1;
    QTest::addRow("a macro that hides a wait")
        << file << "#define NAP(ms) QThread::msleep(ms)\nwhile (!ready())\n    NAP(5);\n"
        << 1;
    QTest::addRow("an include") << file << "#include <QThread>\n#include \"utils/sleep(.h\"\n" << 0;
}

// The check on made-up code: it finds what it must, and nothing else.
void TestWaitLoops::findsAWaitOfItsOwn()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(int, found);
    const QStringList waits = unallowedWaits(file, text);
    QVERIFY2(waits.size() == found, qPrintable(waits.join(u'\n')));
}

void TestWaitLoops::everyWaitGoesThroughTheDoor()
{
    const QDir root(sourceRoot());
    QStringList found;
    QHash<int, int> used;
    int files = 0;
    QDirIterator it(sourceRoot(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile source(path);
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        found << unallowedWaits(root.relativeFilePath(path), QString::fromUtf8(source.readAll()),
                                &used);
    }
    // A place that no longer waits so (or fewer times) leaves no exemption behind for a wait
    // written there later.
    for (int i = 0; i < int(std::size(kAllowed)); ++i) {
        if (used.value(i) != kAllowed[i].count)
            found << QStringLiteral("%1: holds the allowed wait \"%2\" %3 times, not %4")
                         .arg(QLatin1String(kAllowed[i].file), QLatin1String(kAllowed[i].code))
                         .arg(used.value(i))
                         .arg(kAllowed[i].count);
    }
    QVERIFY2(files > 100, qPrintable(QString::number(files)));
    found.sort();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

CORVANE_TEST_GUILESS_MAIN(TestWaitLoops)

#include "tst_WaitLoops.moc"
