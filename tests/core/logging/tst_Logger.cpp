/*
 * Exercises the process-wide logger from call to output: name tables, level filtering, hand-over
 * to appenders, placeholder filling and the bridge that turns Qt messages into log records. The
 * tests share one Logger instance, so init() and cleanup() bring its levels, its appenders and the
 * Qt message handler back to a known state around every row. A recording appender sits at the
 * receiving end; a typical test sends a line in and compares what was kept. Tests read it straight
 * after logging, so they depend on appenders being called before the log call returns. Nesting
 * without a Qt handler is tried in a child process, judged by its exit code and standard error.
 */
#include "core/logging/Logger.h"
#include "core/logging/PatternFormatter.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaType>
#include <QTest>
#include <QThread>

#include <functional>

using namespace Corvane;

// The category name is part of an expected text: categoryWarningIsLoggedAtWarn() looks for it in
// brackets before the message.
Q_LOGGING_CATEGORY(lcLoggerTest, "corvane.loggertest")

namespace {

// Keeps what the logger hands over; optionally does something more while appending.
class RecordingAppender : public IAppender
{
public:
    void append(const LogRecord &record, const QString &formattedText) override
    {
        // Stored before the hook runs, so the outer record is already in place when the hook logs
        // again; the nesting tests count on that order.
        records.append(record);
        texts.append(formattedText);
        // Runs while the logger is still delivering this record, so whatever the hook logs is a
        // nested call on the same thread.
        if (whileAppending)
            whileAppending(record);
    }
    void flush() override { ++flushes; }
    void close() override { ++closes; }

    // Grows in step with texts: the same index in both lists belongs to one append() call. Neither
    // list is locked, so records may come from the test's own thread only.
    QList<LogRecord> records;
    QStringList texts;
    int flushes = 0;
    int closes = 0;
    // Empty unless a test sets it. The hook fires for every record, so a test that wants a later
    // line delivered quietly has to clear it first.
    std::function<void(const LogRecord &)> whileAppending;
};

// Returns 0 when the appender got exactly one record, 3 when it got another number, and 2 for an
// unknown scenario name, so a mistyped name cannot pass for success.
int runScenario(const QString &scenario)
{
    Logger *logger = Logger::instance();
    if (scenario == QLatin1String("nested-log-without-handler")) {
        // An appender that logs directly while no Qt handler is installed.
        auto appender = QSharedPointer<RecordingAppender>::create();
        // If the logger delivered the nested line to its appenders, this hook would run again for
        // that line, log once more and never come to an end.
        appender->whileAppending = [logger](const LogRecord &) {
            logger->log(LogLevel::Warn, LogModule::Core, QStringLiteral("nested line"), nullptr,
                        nullptr, 0);
        };
        logger->addAppender(appender);
        logger->log(LogLevel::Info, LogModule::Core, QStringLiteral("outer line"), __FILE__,
                    Q_FUNC_INFO, __LINE__);
        logger->removeAppender(appender);
        // One record means that only the outer line arrived. The nested one has to show up on
        // standard error, which the parent test compares.
        return appender->records.size() == 1 ? 0 : 3;
    }
    return 2;
}

// Fills one placeholder per argument, editing the message in place. The result is an intermediate
// form: it has to go through Logger::finishedMessage() or log() before it is compared with an
// expected text.
QString formatted(const QString &messageTemplate, const QStringList &arguments)
{
    QString message = messageTemplate;
    for (const QString &argument : arguments)
        Logger::formatArg(message, argument);
    return message;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

class TestLogger : public QObject
{
    Q_OBJECT

private:
    Logger *m_logger = nullptr;
    // Made anew for every row, so its lists and counters start empty. The test keeps its own
    // reference in order to read the results after the logger has let go of the appender.
    QSharedPointer<RecordingAppender> m_recorder;

private slots:
    // Qt Test calls this before each test function and, for data-driven ones, before each row. The
    // logger outlives them all, so nothing may be assumed about the levels it still carries.
    void init()
    {
        m_logger = Logger::instance();
        m_logger->setLevel(LogLevel::Info);
        m_logger->clearModuleLevels();
        m_recorder = QSharedPointer<RecordingAppender>::create();
        m_logger->addAppender(m_recorder);
    }

    // Runs after a failed check too. A failing QCOMPARE returns from the test function at once, so
    // a test's own restore call may never be reached and the state has to be put back here.
    void cleanup()
    {
        // Also called when no handler was installed or a test has already restored it, so it must
        // do no harm then. controlCharactersOfAMessageAreEscaped() leaves the removal of its
        // handler to this line.
        Logger::restoreQtMessageHandler();
        m_logger->removeAppender(m_recorder);
        m_recorder.reset();
        m_logger->setLevel(LogLevel::Info);
        m_logger->clearModuleLevels();
    }

    void levelNames_data()
    {
        // Levels are plain integers here so that rows can also pass values outside the enum, such
        // as 7 and -1, which must give UNKNOWN.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::addRow("trace") << 0 << "TRACE";
        QTest::addRow("debug") << 1 << "DEBUG";
        QTest::addRow("info") << 2 << "INFO";
        QTest::addRow("warn") << 3 << "WARN";
        QTest::addRow("error") << 4 << "ERROR";
        QTest::addRow("fatal") << 5 << "FATAL";
        QTest::addRow("off") << 6 << "OFF";
        QTest::addRow("above") << 7 << "UNKNOWN";
        QTest::addRow("negative") << -1 << "UNKNOWN";
    }

    void levelNames()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QCOMPARE(logLevelName(level), name);
    }

    void moduleNames_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("name");
        QTest::addRow("none") << 0 << "None";
        QTest::addRow("core") << 1 << "Core";
        QTest::addRow("kicad") << 32 << "KiCad";
        QTest::addRow("i18n") << 1024 << "I18N";
        // With -1 every bit is set, and that has a name of its own. The value 2047, which sets
        // just the eleven known bits, is spelled out flag by flag instead.
        QTest::addRow("all") << -1 << "All";
        QTest::addRow("two flags") << 3 << "Core|Network";
        // Names follow the order of the bits, not the order of writing: Export is 4, UI is 8 and
        // Config is 512.
        QTest::addRow("flags out of order")
            << int(LogModule::Config | LogModule::UI | LogModule::Export) << "Export|UI|Config";
        // 2048 is the first bit above I18N (1024). It has no name and adds nothing, so the result
        // is empty; "None" is kept for the value 0.
        QTest::addRow("unknown flag only") << 2048 << "";
        QTest::addRow("unknown and known") << (2048 | 64) << "EasyEDA";
        QTest::addRow("every known flag")
            << 2047 << "Core|Network|Export|UI|Parser|KiCad|EasyEDA|Pipeline|Worker|Config|I18N";
    }

    void moduleNames()
    {
        QFETCH(int, module);
        QFETCH(QString, name);
        QCOMPARE(logModuleName(module), name);
    }

    void recordTravelsThroughQueuedSignals()
    {
        // A queued connection copies its arguments into an event, which Qt can do only for a type
        // known to its meta-type system.
        QVERIFY(QMetaType::fromName("Corvane::LogRecord").isValid());

        QObject receiver;
        QList<LogRecord> received;
        connect(
            m_logger, &Logger::logRecord, &receiver,
            [&received](const LogRecord &record) { received.append(record); },
            Qt::QueuedConnection);
        m_logger->log(LogLevel::Warn, LogModule::Network, QStringLiteral("queued"), "f.cpp",
                      "Corvane::X::f", 7);
        // Still empty, because a queued slot runs only when the receiver's thread handles its
        // events. With a direct connection the record would be here already.
        QVERIFY(received.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().message, QStringLiteral("queued"));
        QCOMPARE(received.first().module, int(LogModule::Network));
    }

    void levelTest_data()
    {
        QTest::addColumn<int>("globalLevel");
        QTest::addColumn<int>("moduleWithLevel");
        QTest::addColumn<int>("moduleLevel");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("enabled");
        const int core = int(LogModule::Core);
        const int net = int(LogModule::Network);
        // Marks rows that set no module level. It lies outside the range of levels and must match
        // the value that levelTest() compares with.
        const int none = -100; // no per-module level
        QTest::addRow("info at default level") << 2 << none << 0 << 2 << core << true;
        QTest::addRow("debug below default level") << 2 << none << 0 << 1 << core << false;
        QTest::addRow("warn at warn") << 3 << none << 0 << 3 << core << true;
        QTest::addRow("info below warn") << 3 << none << 0 << 2 << core << false;
        // Off is 6, one above Fatal (5), so even a fatal line falls below the threshold.
        QTest::addRow("everything off") << 6 << none << 0 << 5 << core << false;
        QTest::addRow("module level lowers") << 3 << net << 0 << 0 << net << true;
        // A module's own level replaces the global one in both directions: the global 0 would let
        // Warn (3) through, but the module asks for at least 4.
        QTest::addRow("module level raises") << 0 << net << 4 << 3 << net << false;
        QTest::addRow("other module keeps global") << 3 << net << 0 << 2 << core << false;
        // The module here is 2 | 1 = 3. Only the value 2 has a level of its own, so 3 falls back
        // to the global level 3, and Info (2) is dropped although it includes the Network flag.
        QTest::addRow("combination is its own key") << 3 << net << 0 << 2 << (net | core) << false;
    }

    // Checks one decision at three places that must agree: the answer of isEnabled(), the
    // logRecord signal and the delivery to the appender.
    void levelTest()
    {
        QFETCH(int, globalLevel);
        QFETCH(int, moduleWithLevel);
        QFETCH(int, moduleLevel);
        QFETCH(int, level);
        QFETCH(int, module);
        QFETCH(bool, enabled);

        m_logger->setLevel(globalLevel);
        if (moduleWithLevel != -100)
            m_logger->setModuleLevel(moduleWithLevel, moduleLevel);
        int emitted = 0;
        const QMetaObject::Connection connection =
            connect(m_logger, &Logger::logRecord, this, [&emitted] { ++emitted; });

        QCOMPARE(m_logger->isEnabled(level, module), enabled);
        m_logger->log(level, module, QStringLiteral("probe"), nullptr, nullptr, 0);
        disconnect(connection);

        QCOMPARE(emitted, enabled ? 1 : 0);
        QCOMPARE(m_recorder->records.size(), enabled ? 1 : 0);
    }

    void everyAppenderReceivesRecordsInOrder()
    {
        auto second = QSharedPointer<RecordingAppender>::create();
        second->setFormatter(QSharedPointer<PatternFormatter>::create(
            QStringLiteral("%{level} %{module} %{message}")));
        m_logger->addAppender(second);
        // Registering twice must not deliver twice: each line is expected only once in the texts,
        // and each flush and close is counted once.
        m_logger->addAppender(second); // a second registration is ignored
        // init() has registered this one already, so this too is a repeated registration.
        m_logger->addAppender(m_recorder);

        m_logger->log(LogLevel::Info, LogModule::Export, QStringLiteral("one"), nullptr, nullptr,
                      0);
        m_logger->log(LogLevel::Error, LogModule::Core, QStringLiteral("two"), nullptr, nullptr, 0);
        m_logger->flushAll();
        m_logger->closeAll();
        // Removed before the checks, since a failing one would return and leave this appender in
        // the shared logger; cleanup() removes only m_recorder. The close counts of 1 below also
        // show that removal after closeAll() does not close again.
        m_logger->removeAppender(second);

        // Without a formatter the appender gets the bare message.
        QCOMPARE(m_recorder->texts, QStringList({"one", "two"}));
        QCOMPARE(second->texts, QStringList({"INFO Export one", "ERROR Core two"}));
        QCOMPARE(m_recorder->flushes, 1);
        QCOMPARE(second->flushes, 1);
        QCOMPARE(m_recorder->closes, 1);
        QCOMPARE(second->closes, 1);
    }

    void controlCharactersOfAMessageAreEscaped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        // Escape (1B) and bell (07) become a backslash, a "u" and four upper-case hex digits,
        // while the printable characters around them stay. The doubled backslashes in the expected
        // text stand for single ones.
        QTest::addRow("terminal title and clear")
            << QStringLiteral("Reading /tmp/a\x1B]0;title\x07\x1B[2J.csv")
            << QStringLiteral("Reading /tmp/a\\u001B]0;title\\u0007\\u001B[2J.csv");
        QTest::addRow("carriage return and backspace")
            << QStringLiteral("file ok\r\bFAILED") << QStringLiteral("file ok\\r\\u0008FAILED");
        QTest::addRow("lines of one message")
            << QStringLiteral("stats\n  a: 1\n  b: 2") << QStringLiteral("stats\n  a: 1\n  b: 2");
        // Characters beyond ASCII are no control characters and must come through unchanged.
        QTest::addRow("text without any")
            << QStringLiteral("元器件 C2040 已转换") << QStringLiteral("元器件 C2040 已转换");
    }

    // Messages carry the user's paths and file contents: every appender, the console's and the
    // file's, gets their control characters escaped; line feeds between lines stay.
    void controlCharactersOfAMessageAreEscaped()
    {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        Logger::installQtMessageHandler();
        m_logger->log(LogLevel::Info, LogModule::Core, message, nullptr, nullptr, 0);
        // Without noquote() QDebug would put the string in quotes and escape it itself, so the
        // logger's own escaping would not be what is tested.
        qWarning().noquote() << message;
        // The direct call and the Qt message must give the same text, so the escaping has to cover
        // both ways into the logger.
        QCOMPARE(m_recorder->texts, (QStringList{logged, logged}));
    }

    void recordDescribesTheLogSite()
    {
        m_logger->setCurrentThreadName(QStringLiteral("main"));
        // The clock is read on both sides of the call. The bounds are inclusive because all three
        // readings can fall within the same millisecond.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        m_logger->log(LogLevel::Warn, LogModule::Config, QStringLiteral("site"),
                      "/src/core/Thing.cpp", "Corvane::Thing::run", 42);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // The name sticks to the thread, and nullFileAndFunctionGiveEmptyTexts() expects none. It
        // is cleared before the checks because a failing one would skip the rest.
        m_logger->setCurrentThreadName(QString());

        QCOMPARE(m_recorder->records.size(), 1);
        const LogRecord record = m_recorder->records.first();
        QCOMPARE(record.level, int(LogLevel::Warn));
        QCOMPARE(record.module, int(LogModule::Config));
        QCOMPARE(record.message, QStringLiteral("site"));
        QCOMPARE(record.file, QStringLiteral("/src/core/Thing.cpp"));
        QCOMPARE(record.function, QStringLiteral("Corvane::Thing::run"));
        QCOMPARE(record.line, 42);
        QCOMPARE(record.threadId, QThread::currentThreadId());
        QCOMPARE(record.threadName, QStringLiteral("main"));
        QVERIFY(record.timestamp >= before && record.timestamp <= after);
    }

    void nullFileAndFunctionGiveEmptyTexts()
    {
        m_logger->log(LogLevel::Info, LogModule::Core, QStringLiteral("bare"), nullptr, nullptr, 0);
        QCOMPARE(m_recorder->records.size(), 1);
        QVERIFY(m_recorder->records.first().file.isEmpty());
        QVERIFY(m_recorder->records.first().function.isEmpty());
        QVERIFY(m_recorder->records.first().threadName.isEmpty());
    }

    void formatArg_data()
    {
        QTest::addColumn<QString>("messageTemplate");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no placeholder") << "plain text" << QStringList{"x"} << "plain text";
        QTest::addRow("one argument") << "Disk cache limit set to: {} MB" << QStringList{"512"}
                                      << "Disk cache limit set to: 512 MB";
        QTest::addRow("in order") << "{} then {}" << QStringList{"a", "b"} << "a then b";
        QTest::addRow("fewer arguments") << "{} and {}" << QStringList{"a"} << "a and {}";
        // Arguments without a placeholder left are dropped, not appended.
        QTest::addRow("surplus arguments") << "only {}" << QStringList{"a", "b"} << "only a";
        // Only an opening brace directly followed by a closing one counts; braces with a space
        // beside them are plain text.
        QTest::addRow("single brace is no placeholder") << "{ {} }" << QStringList{"x"} << "{ x }";
        // Text that came from an argument must not be searched again. Otherwise "B" would land in
        // the braces that the first argument brought along.
        QTest::addRow("argument holding a placeholder")
            << "first {} second {}" << QStringList{"ends in {}", "B"}
            << "first ends in {} second B";
        // Putting "{" into "a {}} b {}" gives "a {} b {}", where an argument brace and a template
        // brace look like a placeholder. A plain search would then fill that pair with "B" and
        // give "a B b {}".
        QTest::addRow("argument ending in an open brace")
            << "a {}} b {}" << QStringList{"{", "B"} << "a {} b B";
        // The mirror case: the template's own "{" stands before the placeholder and the argument
        // supplies the "}".
        QTest::addRow("argument starting with a close brace")
            << "a {{} b {}" << QStringList{"}", "B"} << "a {} b B";
        // Chained QString::arg() calls would take the %1 inside the first argument for a marker;
        // here percent signs are ordinary text.
        QTest::addRow("percent and Qt markers stay")
            << "{} {}" << QStringList{"%1 50%", "%2"} << "%1 50% %2";
        QTest::addRow("empty argument") << "[{}]" << QStringList{""} << "[]";
    }

    void formatArg()
    {
        QFETCH(QString, messageTemplate);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);

        const QString message = formatted(messageTemplate, arguments);
        QCOMPARE(Logger::finishedMessage(message), expected);

        // Gets the same unfinished message as finishedMessage() did, so log() has to do the
        // finishing itself and reach the same text.
        m_logger->log(LogLevel::Info, LogModule::Core, message, nullptr, nullptr, 0);
        QCOMPARE(m_recorder->records.size(), 1);
        QCOMPARE(m_recorder->records.first().message, expected);
    }

    void logMacroFillsTheCallConvention()
    {
        const QString path = QStringLiteral("/data/C2040");
        // Has to stand directly above the warning macro. Any line put between the two, even a
        // comment, makes the number differ from the one the macro records.
        const int line = __LINE__ + 1;
        CORVANE_LOG_WARN(Core, "Saved {} ({} bytes, fresh {}, {})", path, 1024, true, "größe");
        // Debug lies below the Info level set in init(), so the single record expected next is the
        // warning's.
        CORVANE_LOG_DEBUG(Core, "not built {}", 1);

        QCOMPARE(m_recorder->records.size(), 1);
        const LogRecord record = m_recorder->records.first();
        // Shows how argument types are written out: the integer as plain digits, true as 1, and
        // the char literal read as UTF-8.
        QCOMPARE(record.message, QStringLiteral("Saved /data/C2040 (1024 bytes, fresh 1, größe)"));
        QCOMPARE(record.level, int(LogLevel::Warn));
        QCOMPARE(record.module, int(LogModule::Core));
        QCOMPARE(record.file, QStringLiteral(__FILE__));
        QCOMPARE(record.function, QStringLiteral("TestLogger::logMacroFillsTheCallConvention"));
        QCOMPARE(record.line, line);
    }

    void functionName_data()
    {
        QTest::addColumn<QByteArray>("pretty");
        QTest::addColumn<QByteArray>("name");
        QTest::addRow("member") << QByteArray("void Corvane::Cache::trim(int)")
                                << QByteArray("Corvane::Cache::trim");
        QTest::addRow("already plain")
            << QByteArray("Corvane::Cache::trim") << QByteArray("Corvane::Cache::trim");
        // The return type holds spaces and a comma inside its angle brackets, so cutting at the
        // first space would leave part of the type in the name.
        QTest::addRow("template return type")
            << QByteArray("QList<QPair<int, int> > Corvane::Cache::pairs() const")
            << QByteArray("Corvane::Cache::pairs");
        QTest::addRow("static") << QByteArray("static Corvane::Logger* Corvane::Logger::instance()")
                                << QByteArray("Corvane::Logger::instance");
        // The operator's own parentheses belong to the name; only the second pair is the parameter
        // list.
        QTest::addRow("call operator") << QByteArray("void Corvane::Task::operator()(int)")
                                       << QByteArray("Corvane::Task::operator()");
        // A lambda is reported under the function that contains it.
        QTest::addRow("lambda") << QByteArray("Corvane::Cache::load(const QString&)::<lambda()>")
                                << QByteArray("Corvane::Cache::load");
        // The parameter list is followed by a bracketed part with the template arguments, which
        // has to go as well.
        QTest::addRow("template arguments")
            << QByteArray("void Corvane::Logger::logf(Corvane::LogLevel, const Args& ...) "
                          "[with Args = {int}]")
            << QByteArray("Corvane::Logger::logf");
        QTest::addRow("constructor")
            << QByteArray("Corvane::Cache::Cache(QObject*)") << QByteArray("Corvane::Cache::Cache");
    }

    void functionName()
    {
        QFETCH(QByteArray, pretty);
        QFETCH(QByteArray, name);
        QCOMPARE(Logger::functionName(pretty.constData()), name);
    }

    void qtMessagesReachTheLog_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        // Qt's type values are not in order of severity: QtInfoMsg is 4 and QtWarningMsg is 1, so
        // the level has to be mapped case by case. QtFatalMsg has no row; such a message ends the
        // process.
        QTest::addRow("debug") << int(QtDebugMsg) << QByteArray("default") << 1 << "text";
        QTest::addRow("info") << int(QtInfoMsg) << QByteArray("default") << 2 << "text";
        QTest::addRow("warning") << int(QtWarningMsg) << QByteArray("default") << 3 << "text";
        QTest::addRow("critical") << int(QtCriticalMsg) << QByteArray("default") << 4 << "text";
        // A null byte array makes the test pass a null category pointer, while the next row passes
        // a pointer to an empty string. Neither may add a bracketed prefix, just like "default".
        QTest::addRow("no category") << int(QtWarningMsg) << QByteArray() << 3 << "text";
        QTest::addRow("empty category") << int(QtWarningMsg) << QByteArray("") << 3 << "text";
        QTest::addRow("own category")
            << int(QtWarningMsg) << QByteArray("qt.network.ssl") << 3 << "[qt.network.ssl] text";
    }

    void qtMessagesReachTheLog()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(int, level);
        QFETCH(QString, message);

        const Test::DebugMessages debug;
        // At the Info level from init() the debug row would be filtered out and leave no record.
        m_logger->setLevel(LogLevel::Trace);
        Logger::installQtMessageHandler();
        // Built by hand instead of through qWarning() and its kin, so that file, line, function
        // and category are known values.
        QMessageLogger logger("src/x.cpp", 12, "void f()",
                              category.isNull() ? nullptr : category.constData());
        switch (QtMsgType(type)) {
        case QtDebugMsg:
            logger.debug("text");
            break;
        case QtInfoMsg:
            logger.info("text");
            break;
        case QtWarningMsg:
            logger.warning("text");
            break;
        default:
            logger.critical("text");
            break;
        }
        Logger::restoreQtMessageHandler();

        QCOMPARE(m_recorder->records.size(), 1);
        const LogRecord record = m_recorder->records.first();
        QCOMPARE(record.level, level);
        QCOMPARE(record.module, int(LogModule::Core));
        QCOMPARE(record.message, message);
        QCOMPARE(record.file, QStringLiteral("src/x.cpp"));
        // The function text from Qt's context is kept as it is, with return type and parentheses,
        // unlike the shortened name that the log macro records.
        QCOMPARE(record.function, QStringLiteral("void f()"));
        QCOMPARE(record.line, 12);
    }

    void categoryWarningIsLoggedAtWarn()
    {
        Logger::installQtMessageHandler();
        // QDebug puts a space between the streamed parts, which gives "cache folder 3 missing"
        // after the category prefix.
        qCWarning(lcLoggerTest) << "cache folder" << 3 << "missing";
        qCDebug(lcLoggerTest) << "below the level";
        Logger::restoreQtMessageHandler();

        QCOMPARE(m_recorder->records.size(), 1);
        QCOMPARE(m_recorder->records.first().level, int(LogLevel::Warn));
        QCOMPARE(m_recorder->records.first().message,
                 QStringLiteral("[corvane.loggertest] cache folder 3 missing"));
    }

    // The English line of what the user is shown in their own language: a record marked so, for
    // the appenders that show the user's line themselves (the console) to leave out.
    void toldToUserLineIsMarked()
    {
        Logger::installQtMessageHandler();
        qCWarning(toldToUserLog) << "table left unchanged";
        qWarning("other warning");
        Logger::restoreQtMessageHandler();

        QCOMPARE(m_recorder->records.size(), 2);
        QCOMPARE(m_recorder->records.at(0).level, int(LogLevel::Warn));
        // This category gets no bracketed prefix, although it is not the default one; the flag on
        // the record carries that information instead.
        QCOMPARE(m_recorder->records.at(0).message, QStringLiteral("table left unchanged"));
        QVERIFY(m_recorder->records.at(0).toldToUser);
        QVERIFY(!m_recorder->records.at(1).toldToUser);
    }

    void qtMessageContextIsCleanedUp()
    {
        Logger::installQtMessageHandler();
        // Stands for a message without any context: the negative line number must come out as 0
        // and the null pointers as empty texts.
        QMessageLogger(nullptr, -5, nullptr).warning("no context");
        Logger::restoreQtMessageHandler();

        QCOMPARE(m_recorder->records.size(), 1);
        const LogRecord record = m_recorder->records.first();
        QCOMPARE(record.line, 0);
        QVERIFY(record.file.isEmpty());
        QVERIFY(record.function.isEmpty());
    }

    void restoreGivesQtMessagesBack()
    {
        Logger::installQtMessageHandler();
        // If this call stored the current handler as the previous one, the logger would remember
        // itself and the restore below would not give messages back. One restore undoes both
        // installs.
        Logger::installQtMessageHandler(); // a second install changes nothing
        qWarning("while installed");
        Logger::restoreQtMessageHandler();
        // Must come before the message it announces. Qt Test fails the test if an announced
        // message never reaches its handler, and that proves the handler is back.
        QTest::ignoreMessage(QtWarningMsg, "after restore");
        qWarning("after restore");

        QCOMPARE(m_recorder->texts, QStringList({"while installed"}));
    }

    // Something raised while a thread is inside the logger must neither dead-lock nor
    // be logged again; it reaches the handler that was installed before the logger's.
    void nestedMessagesGoToThePreviousHandler_data()
    {
        QTest::addColumn<bool>("outerThroughQt");
        QTest::addColumn<bool>("innerThroughQt");
        QTest::addColumn<bool>("reachesPreviousHandler");
        QTest::addRow("direct log, Qt warning inside") << false << true << true;
        QTest::addRow("direct log, direct log inside") << false << false << true;
        QTest::addRow("Qt warning, direct log inside") << true << false << true;
        // Qt itself prints a message raised inside a message handler to standard error.
        QTest::addRow("Qt warning, Qt warning inside") << true << true << false;
    }

    void nestedMessagesGoToThePreviousHandler()
    {
        QFETCH(bool, outerThroughQt);
        QFETCH(bool, innerThroughQt);
        QFETCH(bool, reachesPreviousHandler);

        Logger::installQtMessageHandler();
        // The nested direct line is logged at Info, so the previous handler is expected to see it
        // as QtInfoMsg; the nested qWarning() stays QtWarningMsg.
        m_recorder->whileAppending = [this, innerThroughQt](const LogRecord &) {
            if (innerThroughQt)
                qWarning("inner message");
            else
                m_logger->log(LogLevel::Info, LogModule::Core, QStringLiteral("inner message"),
                              nullptr, nullptr, 0);
        };
        // The test framework's handler is the previous one: it must see the inner message.
        if (reachesPreviousHandler)
            QTest::ignoreMessage(innerThroughQt ? QtWarningMsg : QtInfoMsg, "inner message");

        if (outerThroughQt)
            qWarning("outer message");
        else
            m_logger->log(LogLevel::Warn, LogModule::Core, QStringLiteral("outer message"), nullptr,
                          nullptr, 0);
        // Cleared so that the next line nests nothing. That line must be delivered normally, which
        // shows that the thread no longer counts as being inside the logger once the outer call is
        // over.
        m_recorder->whileAppending = nullptr;
        m_logger->log(LogLevel::Warn, LogModule::Core, QStringLiteral("after"), nullptr, nullptr,
                      0);
        Logger::restoreQtMessageHandler();

        // The inner message must be missing here in all four rows, including the one where no
        // handler is expected to see it.
        QCOMPARE(m_recorder->texts, QStringList({"outer message", "after"}));
    }

    void nestedLogWithoutHandlerGoesToStandardError()
    {
        const Test::ChildRun run =
            Test::runChildScenario(QStringLiteral("nested-log-without-handler"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        // Exit code 0 is runScenario() reporting that its appender received the outer line alone.
        QCOMPARE(run.exitCode, 0);
        // Compares the whole output, so the nested line has to appear exactly once, with its
        // marker, and nothing else may be printed.
        QCOMPARE(run.standardError, QByteArray("[RECURSIVE] nested line\n"));
    }

    void bypassedThreadNeverReachesTheAppenders()
    {
        Logger::installQtMessageHandler();
        QTest::ignoreMessage(QtWarningMsg, "from a writer thread");
        // A direct log call at Error reaches the previous handler as a critical Qt message. Both
        // expectations are set before the thread starts, since it may log at once.
        QTest::ignoreMessage(QtCriticalMsg, "direct from a writer thread");
        QThread *thread = QThread::create([this] {
            // Called inside the new thread because it applies to the thread that makes the call;
            // the test's own thread goes on logging as before.
            Logger::bypassCurrentThread();
            qWarning("from a writer thread");
            m_logger->log(LogLevel::Error, LogModule::Core,
                          QStringLiteral("direct from a writer thread"), nullptr, nullptr, 0);
        });
        thread->start();
        // Deleting a QThread that is still running aborts the program, so the thread must have
        // ended first. The limit of 30 seconds keeps a dead-lock from hanging the test for good.
        QVERIFY(thread->wait(30000));
        delete thread;
        // Restored only after the thread has ended, so that its qWarning() really passes through
        // the logger's handler.
        Logger::restoreQtMessageHandler();

        QVERIFY(m_recorder->records.isEmpty());
    }
};

CORVANE_TEST_GUILESS_MAIN(TestLogger)
#include "tst_Logger.moc"
