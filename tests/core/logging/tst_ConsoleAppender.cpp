/*
 * Checks where ConsoleAppender sends each log level, in which form and in which colour, by letting
 * a child process log and inspecting what arrives on its two output streams. runScenario is the
 * child's side: the tests start it by name through runChildScenario and get back the captured
 * streams and the exit state. parseLines turns a stream into level and text pairs, which are
 * compared with the two expected tables. Colour depends on the kind of output, so PseudoTerminal
 * gives the child a real terminal where a pipe would switch colour off. The messages in
 * runScenario, the expected tables and the marker given to readThrough must change together.
 */
#include "core/logging/ConsoleAppender.h"
#include "core/logging/Logger.h"
#include "core/logging/PatternFormatter.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

using namespace Corvane;

Q_LOGGING_CATEGORY(lcConsoleTest, "corvane.consoletest")

namespace {

// parseLines matches exactly this layout, so a change here needs the same change in its regular
// expression.
const QString systemPattern = QStringLiteral("[%{timestamp}] [%{level}] [%{module}] %{message}");

// Scenarios run by the child: "sync" and "worker" log at every level through a console
// appender that asks for colour; "-nocolor" asks for none after another appender
// enabled colour for the process; "-fatal" ends with a fatal Qt message. The lines of
// toldToUserLog are left out.
int runScenario(const QString &scenario)
{
    const Corvane::Test::DebugMessages debug; // the scenario writes a line of every level
    // Prefix and suffix are tested separately, so names combine: "worker-fatal" gives the worker
    // mode and the fatal ending, "sync-nocolor" the synchronous mode without colour.
    const bool async = scenario.startsWith(QLatin1String("worker"));
    const bool askForColor = !scenario.contains(QLatin1String("nocolor"));
    // Stays alive until the function returns but is not added to the logger, so it can affect the
    // output only through what its construction does to the process.
    QSharedPointer<ConsoleAppender> colourful;
    if (!askForColor)
        colourful = QSharedPointer<ConsoleAppender>::create(true, false);

    // Created after the colourful appender, so that the wish for no colour has to hold against a
    // process where colour was already requested.
    auto console = QSharedPointer<ConsoleAppender>::create(askForColor, async);
    console->setFormatter(QSharedPointer<PatternFormatter>::create(systemPattern));
    Logger *logger = Logger::instance();
    // Without the lowest threshold the trace and debug lines could be filtered out before they
    // reach the appender.
    logger->setLevel(LogLevel::Trace);
    logger->addAppender(console);
    // From here on Qt's own messages reach the logger too. Sent earlier, they would go to Qt's
    // handler and lack the system pattern.
    Logger::installQtMessageHandler();

    CORVANE_LOG_TRACE(Core, "trace {}", 1);
    CORVANE_LOG_DEBUG(Core, "debug {}", 2);
    CORVANE_LOG_INFO(Core, "info {}", 3);
    CORVANE_LOG_WARN(Core, "warn {}", 4);
    CORVANE_LOG_ERROR(Core, "error {}", 5);
    CORVANE_LOG_FATAL(Core, "fatal {}", 6);
    qDebug("qt debug");
    qInfo("qt info");
    qWarning("qt warning");
    qCritical("qt critical");
    // The category's name is expected in front of the text, as "[corvane.consoletest] category
    // warning", while messages of Qt's default category have no such prefix.
    qCWarning(lcConsoleTest) << "category warning";
    // The English line of a notice the user is shown: not on the console.
    qCWarning(toldToUserLog) << "told warning";
    qCCritical(toldToUserLog) << "told critical";
    // qFatal ends the process, so neither the "done" line nor the flush below is reached. The
    // fatal line must have been written by the time the message handler returns.
    if (scenario.endsWith(QLatin1String("fatal")))
        qFatal("qt fatal");
    CORVANE_LOG_INFO(Core, "done");

    // Qt messages are detached first, so that none arrives at an appender that is being closed.
    // The flush comes before the close, and the appender leaves the logger last.
    Logger::restoreQtMessageHandler();
    logger->flushAll();
    logger->closeAll();
    logger->removeAppender(console);
    return 0;
}

// One log line reduced to what is the same in every run. The comparison operator lets QCOMPARE
// check whole lists, including their order.
struct Line
{
    QString level;
    QString text;
    bool operator==(const Line &other) const { return level == other.level && text == other.text; }
};

using Lines = QList<Line>;

// Found by QCOMPARE to print a line that differs.
char *toString(const Line &line)
{
    return QTest::toString(line.level + QLatin1Char(' ') + line.text);
}

// Trace to warning, in the order runScenario logs them. The two lines of toldToUserLog are missing
// on purpose, and "done" comes last, which colourFollowsTheTerminal uses as its end marker.
const Lines expectedStandardOutput{
    {"TRACE", "trace 1"},   {"DEBUG", "debug 2"},
    {"INFO", "info 3"},     {"WARN", "warn 4"},
    {"DEBUG", "qt debug"},  {"INFO", "qt info"},
    {"WARN", "qt warning"}, {"WARN", "[corvane.consoletest] category warning"},
    {"INFO", "done"},
};

// Errors and fatal messages, with qCritical counted as an error. Each stream is compared alone, so
// the order between the two streams is not checked.
const Lines expectedStandardError{
    {"ERROR", "error 5"},
    {"FATAL", "fatal 6"},
    {"ERROR", "qt critical"},
};

// FATAL consists of two sequences, background and then foreground. parseLines joins all sequences
// at the start of a line before it compares, so their order matters.
const QHash<QString, QByteArray> colourOfLevel{
    {"TRACE", "\033[90m"}, {"DEBUG", "\033[36m"}, {"INFO", "\033[37m"},
    {"WARN", "\033[33m"},  {"ERROR", "\033[31m"}, {"FATAL", "\033[41m\033[37m"},
};

const QByteArray reset = "\033[0m";

// Reads the lines of one stream in the system pattern. Every line must match it and
// end with a line feed; with `coloured`, each must be wrapped in its level's colour.
// The time stamps must lie between `from` and `to` (milliseconds since the epoch).
bool parseLines(const QByteArray &stream, bool coloured, qint64 from, qint64 to, Lines &lines)
{
    static const QRegularExpression linePattern(
        QStringLiteral("^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\] \\[([A-Z]+)\\] "
                       "\\[Core\\] (.*)$"));
    // An empty stream passes and adds no lines, so it is the caller's comparison with the expected
    // lines that notices missing output.
    if (!stream.isEmpty() && !stream.endsWith('\n')) {
        qWarning("stream does not end with a line feed");
        return false;
    }
    // The final line feed leaves one empty element behind: "a\nb\n" splits into "a", "b" and "".
    // An empty stream also gives one element, so removing the last is valid there too.
    QList<QByteArray> rawLines = stream.split('\n');
    rawLines.removeLast();
    for (QByteArray raw : rawLines) {
        QByteArray colour;
        if (coloured) {
            // The reset is taken off the end first, since the pattern below has to match the bare
            // line.
            if (!raw.endsWith(reset)) {
                qWarning("line without reset: %s", raw.constData());
                return false;
            }
            raw.chop(reset.size());
            // Collects consecutive sequences into one value, so a FATAL line yields
            // "\033[41m\033[37m" and leaves the text starting at its time stamp.
            while (raw.startsWith("\033[")) {
                const qsizetype end = raw.indexOf('m') + 1;
                colour += raw.left(end);
                raw = raw.mid(end);
            }
        } else if (raw.contains('\033')) {
            qWarning("unexpected escape sequence: %s", raw.constData());
            return false;
        }
        const QRegularExpressionMatch match = linePattern.match(QString::fromUtf8(raw));
        if (!match.hasMatch()) {
            qWarning("line not in the pattern: %s", raw.constData());
            return false;
        }
        const QString level = match.captured(2);
        if (coloured && colour != colourOfLevel.value(level)) {
            qWarning("wrong colour for %s", qPrintable(level));
            return false;
        }
        // The stamp names no time zone and is therefore read as local time, then converted so that
        // it compares with the epoch bounds.
        const qint64 time =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                .toMSecsSinceEpoch();
        if (time < from || time > to) {
            qWarning("time stamp out of range: %s", raw.constData());
            return false;
        }
        lines.append({level, match.captured(3)});
    }
    return true;
}

QByteArray withoutTimestamps(const QByteArray &stream)
{
    // With the multiline option "^" matches at every line start, and the class stops at the first
    // closing bracket, so the level and module that follow stay in the comparison.
    static const QRegularExpression timestamp(QStringLiteral("^\\[[^\\]]*\\]"),
                                              QRegularExpression::MultilineOption);
    return QString::fromUtf8(stream).replace(timestamp, QStringLiteral("[T]")).toUtf8();
}

// A pseudo terminal in raw mode, so a child's standard output can be a terminal.
class PseudoTerminal
{
public:
    // Any step that fails returns with m_ready still false, and the destructor closes what was
    // opened until then. O_NOCTTY keeps the terminal from becoming the controlling terminal of the
    // test process.
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char *name = ::ptsname(m_master);
        if (!name)
            return;
        // ptsname may reuse its buffer on a later call, so the name is copied.
        m_slaveName = QString::fromLocal8Bit(name);
        // Held open so that the terminal stays up after the child has closed it.
        m_slave = ::open(name, O_RDWR | O_NOCTTY);
        // Raw mode switches off output processing. Otherwise the terminal would turn each line
        // feed into a carriage return and a line feed, and the lines would no longer match. The
        // master is made non-blocking so that a read cannot outlast the deadline in readThrough.
        termios settings{};
        if (m_slave < 0 || ::tcgetattr(m_slave, &settings) != 0)
            return;
        ::cfmakeraw(&settings);
        ::tcsetattr(m_slave, TCSANOW, &settings);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_ready = true;
    }

    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }

    bool isReady() const { return m_ready; }
    QString slaveName() const { return m_slaveName; }

    // Reads what was written until it holds `marker` followed by a line end.
    QByteArray readThrough(const QByteArray &marker, int boundMs)
    {
        QByteArray data;
        // When the time is up, whatever has arrived is returned, so the caller fails on incomplete
        // output instead of hanging.
        QDeadlineTimer deadline(boundMs);
        while (!deadline.hasExpired()) {
            // The search covers all data again in each round because the marker may be split
            // between two reads. The line feed is looked for separately, since a colour reset can
            // stand between the marker and the line end.
            const qsizetype at = data.indexOf(marker);
            if (at >= 0 && data.indexOf('\n', at) >= 0)
                break;
            pollfd descriptor{m_master, POLLIN, 0};
            // The short wait brings the loop back to its deadline check even when nothing arrives.
            if (::poll(&descriptor, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t count = ::read(m_master, buffer, sizeof(buffer));
            if (count > 0)
                data.append(buffer, count);
        }
        return data;
    }

private:
    // Both descriptors belong to this object; -1 means not opened.
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    bool m_ready = false;
};

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

class TestConsoleAppender : public QObject
{
    Q_OBJECT

private slots:
    void linesGoToTheirStreamInThePattern_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addRow("synchronous") << "sync";
        QTest::addRow("worker thread") << "worker";
    }

    void linesGoToTheirStreamInThePattern()
    {
        QFETCH(QString, scenario);
        // Whole seconds: the time stamps carry milliseconds, the clock may not.
        const qint64 from = QDateTime::currentMSecsSinceEpoch() - 1000;
        const Test::ChildRun run = Test::runChildScenario(scenario);
        const qint64 to = QDateTime::currentMSecsSinceEpoch() + 1000;
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);

        // Standard output is a pipe here, so no colour even though it was asked for.
        Lines out;
        Lines err;
        QVERIFY2(parseLines(run.standardOutput, false, from, to, out), run.standardOutput);
        QVERIFY2(parseLines(run.standardError, false, from, to, err), run.standardError);
        QCOMPARE(out, expectedStandardOutput);
        QCOMPARE(err, expectedStandardError);
    }

    // Compares two runs byte for byte, so it also sees differences that parsing would let pass.
    // The time stamps are masked because they differ between runs, and the check for output keeps
    // two empty streams from counting as equal.
    void workerWritesTheBytesOfSynchronousMode()
    {
        const Test::ChildRun sync = Test::runChildScenario(QStringLiteral("sync"));
        const Test::ChildRun worker = Test::runChildScenario(QStringLiteral("worker"));
        QVERIFY(sync.finished && worker.finished);
        QVERIFY(!sync.standardOutput.isEmpty());
        QCOMPARE(withoutTimestamps(worker.standardOutput), withoutTimestamps(sync.standardOutput));
        QCOMPARE(withoutTimestamps(worker.standardError), withoutTimestamps(sync.standardError));
    }

    // qFatal aborts the process, hence the expected crash exit. The time bounds are opened as wide
    // as possible, because only the content and order of standard error matter here.
    void fatalQtMessageIsWrittenBeforeTheProcessEnds()
    {
        const Test::ChildRun run = Test::runChildScenario(QStringLiteral("worker-fatal"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, QProcess::CrashExit);
        Lines err;
        QVERIFY2(parseLines(run.standardError, false, 0, std::numeric_limits<qint64>::max(), err),
                 run.standardError);
        const Lines expected = expectedStandardError + Lines{{"FATAL", "qt fatal"}};
        QCOMPARE(err, expected);
    }

    void colourFollowsTheTerminal_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("term"); // null: TERM unset
        QTest::addColumn<bool>("coloured");
        QTest::addRow("terminal") << "sync"
                                  << "xterm-256color" << true;
        QTest::addRow("terminal, worker thread") << "worker"
                                                 << "xterm" << true;
        QTest::addRow("dumb terminal") << "sync"
                                       << "dumb" << false;
        QTest::addRow("TERM empty") << "sync"
                                    << "" << false;
        QTest::addRow("TERM unset") << "sync" << QString() << false;
        QTest::addRow("colour not asked for") << "sync-nocolor"
                                              << "xterm" << false;
    }

    void colourFollowsTheTerminal()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, term);
        QFETCH(bool, coloured);

        // Must outlive the child and the reading below, since its open slave side keeps the
        // terminal up after the child has ended.
        PseudoTerminal terminal;
        if (!terminal.isReady())
            QSKIP("No pseudo terminal available");
        Test::ChildOptions options;
        // Only standard output goes to the terminal. Standard error is still captured separately,
        // yet the same colouring is expected of it below: what standard output is decides for both
        // streams.
        options.standardOutputFile = terminal.slaveName();
        // Testing for null keeps an unset TERM apart from one that is set to nothing.
        if (term.isNull())
            options.unsetEnvironment.append(QStringLiteral("TERM"));
        else
            options.environment.insert(QStringLiteral("TERM"), term);

        const Test::ChildRun run = Test::runChildScenario(scenario, options);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The bracket ties the marker to the start of a message, directly after the module. "done"
        // is the last line of the scenario, so everything before it has been read as well.
        const QByteArray out = terminal.readThrough("] done", 30000);

        Lines outLines;
        Lines errLines;
        const qint64 any = std::numeric_limits<qint64>::max();
        QVERIFY2(parseLines(out, coloured, 0, any, outLines), out);
        QVERIFY2(parseLines(run.standardError, coloured, 0, any, errLines), run.standardError);
        QCOMPARE(outLines, expectedStandardOutput);
        QCOMPARE(errLines, expectedStandardError);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestConsoleAppender)
#include "tst_ConsoleAppender.moc"
