// Everything of a run that waits (for a lock another run or program holds, a child process, the
// clock) waits through RunWait: it hears the run's stop within a step and says what it waits
// for. This check reads the code of src/ for the calls a wait of its own would be made of (a
// sleep, a condition's or a thread's wait, a process's or pool's waitFor..., a lock taken with
// a time-out, a deadline) and finds each one that is not the door itself nor a place listed
// below with the reason it may wait so.

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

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
// spaces simplified, without comments), and why it may.
struct Allowed
{
    const char *file;
    const char *code;
    const char *reason;
};

const Allowed kAllowed[] = {
    {"services/export/commit/CommitLock.cpp", "QThread::usleep(500)",
     "a prober holds a new lock file's advisory lock for a moment; at most half a second"},
    {"services/export/commit/CommitLockRefresher.cpp", "m_wake.wait_for(locker, interval",
     "the refresher thread's own timer, woken at once when it is told to stop"},
    {"services/export/PartOutcomes.cpp", "m_finished.wait(&m_mutex, QDeadlineTimer(kStopCheckMs))",
     "waits for the run's own stages, which end at its stop; asks the stop every step"},
    {"services/export/LibraryCommitGroup.cpp", "m_settled.wait(&m_mutex)",
     "the members of one run's commit meet; each arrives or is cancelled with the run"},
    {"services/export/PartReadAhead.h", "part.waitForFinished()",
     "a part made ahead on the pool from what the run holds; nothing another run holds"},
    {"services/export/ExportTypeStage.cpp",
     "m_threadPool.waitForDone(timeoutMs < 0 ? -1 : timeoutMs)",
     "joins the stage's own workers, which end at the run's stop"},
    {"services/export/ExportTypeStage.cpp", "thread->wait(QDeadlineTimer(timeoutMs))",
     "joins the stage's own thread, which ends at the run's stop"},
    {"services/export/LibraryExportStage.cpp", "thread->wait()",
     "the stage's own thread is joined as the stage goes; it ends at the run's stop"},
    {"services/export/ParallelExportService.cpp", "m_commitWait->wait()",
     "joins the window's commit-wait thread, whose waits end at the run's stop"},
    {"viewmodels/WindowWork.cpp", "m_thread->wait()",
     "joins the window's own step, which has returned or ends at the window's stop"},
    {"services/cache/ComponentCacheService.cpp", "m_pendingSavesDone.wait(&m_pendingSavesMutex)",
     "the cache's queued saves of this process, written without waiting on anything else"},
    {"services/component/LcscImageService.cpp", "m_threadPool.waitForDone()",
     "the service joins its own workers as it goes"},
    {"services/component/ComponentCadFetchCoordinator.cpp",
     "fetchPool()->waitForDone(milliseconds)",
     "the program joins its fetches at its end, after they were aborted"},
    {"export/horizon/HorizonPoolTooling.cpp", "process.waitForFinished(waitMs)",
     "reaps a child whose process group was just killed"},
    {"main/BackgroundWorkEnd.cpp", "pool->waitForDone()",
     "the program's end joins its threads, after every run was stopped"},
    {"main/StartupSetup.cpp", "QThread::sleep(10)",
     "the test hook that holds a run at a point of its commit until it is killed"},
    {"core/ProcessThreads.cpp", "QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever",
     "the program's end waits for its ended threads to leave the process"},
    {"core/ProcessThreads.cpp", "std::this_thread::sleep_for(std::chrono::milliseconds(1))",
     "the program's end waits for its ended threads to leave the process"},
    {"core/network/NetworkClient.cpp", "m_networkThread.wait()",
     "the network thread is joined at the program's end, after its requests were aborted"},
    {"core/logging/AppenderWorker.cpp", "wake.wait(&mutex, 100)",
     "the log writer's own thread waits for lines"},
    {"core/logging/AppenderWorker.cpp", "QDeadlineTimer deadline(m_flushTimeoutMs)",
     "a flush of the log waits a bounded time for its writer"},
    {"core/logging/AppenderWorker.cpp", "m_state->drained.wait(&m_state->mutex, deadline)",
     "a flush of the log waits a bounded time for its writer"},
    {"core/logging/AppenderWorker.cpp", "m_thread->wait(QDeadlineTimer(m_stopTimeoutMs))",
     "the log writer's thread is joined a bounded time at the program's end"},
};

// The calls a wait of its own is made of. A lock's tryLock with one argument that is no 0 (a
// QLockFile's or a mutex's time-out; CommitLock's timed form takes the wait as its second).
const QRegularExpression &waitCall()
{
    static const QRegularExpression call(QStringLiteral(
        "\\b(?:msleep|usleep|nanosleep|sleep|sleep_for|sleep_until|wait_for|wait_until)\\s*\\(|"
        "(?:\\.|->)wait\\s*\\(|"
        "\\bwaitFor(?:Started|Finished|ReadyRead|BytesWritten|Done|Connected|NewConnection|"
        "Encrypted|Disconnected)\\s*\\(|"
        "\\bQDeadlineTimer\\b|"
        "\\b(?:tryLock|tryAcquire)\\s*\\(\\s*(?!0\\s*\\)|int\\b|\\))[^,()]*(?:\\([^()]*\\))?"
        "[^,()]*\\)"));
    return call;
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
// whose statement names RunWait::kStepMs is a step of the door (what its until() asks may block
// for a step). Marks in `used` (when given) the places of kAllowed that a call matched.
QStringList unallowedWaits(const QString &file, const QString &text, QSet<int> *used = nullptr)
{
    QStringList found;
    if (kDoor.contains(file))
        return found;
    QStringList lines = codeOnly(text).split(u'\n');
    for (QString &line : lines) {
        if (line.trimmed().startsWith(u'#'))
            line.clear();
    }
    const QString code = lines.join(u'\n');
    qsizetype lastStatement = -1;
    for (auto it = waitCall().globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::pair<qsizetype, QString> place = statementAt(code, match.capturedStart());
        const qsizetype start = place.first;
        const QString statement = place.second;
        if (start == lastStatement)
            continue;
        lastStatement = start;
        if (statement.contains(QLatin1String("RunWait::kStepMs")))
            continue;
        bool allowed = false;
        for (int i = 0; i < int(std::size(kAllowed)); ++i) {
            if (file == QLatin1String(kAllowed[i].file) &&
                statement.contains(QLatin1String(kAllowed[i].code))) {
                allowed = true;
                if (used)
                    used->insert(i);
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
    QSet<int> used;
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
    // A place that no longer waits so leaves no exemption behind for a wait written there later.
    for (int i = 0; i < int(std::size(kAllowed)); ++i) {
        if (!used.contains(i))
            found << QStringLiteral("%1: no longer holds the allowed wait \"%2\"")
                         .arg(QLatin1String(kAllowed[i].file), QLatin1String(kAllowed[i].code));
    }
    QVERIFY2(files > 100, qPrintable(QString::number(files)));
    found.sort();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

CORVANE_TEST_GUILESS_MAIN(TestWaitLoops)

#include "tst_WaitLoops.moc"
