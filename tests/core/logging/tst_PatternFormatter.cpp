/*
 * Feeds a table of patterns and log records to the pattern formatter and compares each resulting
 * line with an exact text. The rows start from one fixed sample record, and a row that needs other
 * values changes a copy of it. The test body formats each record twice, once with the formatter
 * and once with its clone, so every row also covers cloning. A further test reads a formatted
 * timestamp back as local time and expects the same instant.
 */
#include "core/logging/PatternFormatter.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QTest>

using namespace Corvane;

namespace {

const QString systemPattern = QStringLiteral("[%{timestamp}] [%{level}] [%{module}] %{message}");

// 4 March 2025, 09:07:02.015 local time.
qint64 sampleTime()
{
    // Built from local date and time parts, so the expected text "2025-03-04 09:07:02.015" holds
    // in whatever time zone the test runs.
    return QDateTime(QDate(2025, 3, 4), QTime(9, 7, 2, 15)).toMSecsSinceEpoch();
}

// threadName stays unset here: the row in which the thread name falls back to the id depends on
// that.
LogRecord sampleRecord()
{
    LogRecord record;
    record.level = int(LogLevel::Info);
    record.module = int(LogModule::Core);
    record.message = QStringLiteral("hello");
    record.file = QStringLiteral("/src/core/logging/Logger.cpp");
    record.function = QStringLiteral("Corvane::Logger::log");
    record.line = 128;
    record.threadId = reinterpret_cast<Qt::HANDLE>(quintptr(0x1a2c));
    record.timestamp = sampleTime();
    return record;
}

} // namespace

class TestPatternFormatter : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<LogRecord>("record");
        QTest::addColumn<QString>("expected");

        const LogRecord base = sampleRecord();
        // Takes base by reference but changes a copy, so no row can alter the record another row
        // sees.
        auto with = [&base](auto change) {
            LogRecord record = base;
            change(record);
            return record;
        };

        QTest::addRow("system pattern")
            << systemPattern << base << "[2025-03-04 09:07:02.015] [INFO] [Core] hello";
        QTest::addRow("time and date") << "%{date}|%{time}" << base << "2025-03-04|09:07:02.015";
        QTest::addRow("site") << "%{file}:%{line} %{function}" << base
                              << "/src/core/logging/Logger.cpp:128 Corvane::Logger::log";
        // A doubled percent sign shrinks to one, while a single one that opens no placeholder
        // stays as it is.
        QTest::addRow("no placeholders") << "50%% done, 5% left" << base << "50% done, 5% left";
        QTest::addRow("capital name") << "%{LEVEL} %{Module}" << base << "INFO Core";
        // An unknown placeholder is kept in the output, but its name is put in lower case:
        // %{Colour} comes back as %{colour}.
        QTest::addRow("unknown name comes back small")
            << "%{Colour} %{message}" << base << "%{colour} hello";
        // An underscore, a digit or an empty name keeps the text from being a placeholder, without
        // stopping the real %{level} after it.
        QTest::addRow("not placeholders")
            << "%{le_vel} %{} %{level2} %{level}" << base << "%{le_vel} %{} %{level2} INFO";
        QTest::addRow("same placeholder twice") << "%{level}-%{level}" << base << "INFO-INFO";
        QTest::addRow("both spellings") << "%{level}/%{LEVEL}" << base << "INFO/INFO";
        // 0x1a2c has four hex digits and is padded to five, in capitals.
        QTest::addRow("thread padded") << "%{thread}" << base << "01A2C";
        // Five digits is a minimum width, not a limit: all ten digits of this id are kept.
        QTest::addRow("long thread id") << "%{thread}" << with([](LogRecord &r) {
            r.threadId = reinterpret_cast<Qt::HANDLE>(0x7f3a12bc45);
        }) << "7F3A12BC45";
        QTest::addRow("thread name falls back to id") << "%{threadname}" << base << "01A2C";
        QTest::addRow("thread name")
            << "%{threadname}" << with([](LogRecord &r) { r.threadName = QStringLiteral("io"); })
            << "io";
        // Both kinds of slash separate folders, and whichever comes last decides where the file
        // name starts.
        QTest::addRow("short file, slash last") << "%{shortfile}" << with([](LogRecord &r) {
            r.file = QStringLiteral("C:\\src\\core/Logger.cpp");
        }) << "Logger.cpp";
        QTest::addRow("short file, backslash last") << "%{shortfile}" << with([](LogRecord &r) {
            r.file = QStringLiteral("/src/core\\Config.cpp");
        }) << "Config.cpp";
        QTest::addRow("short file, bare name")
            << "%{shortfile}" << with([](LogRecord &r) { r.file = QStringLiteral("main.cpp"); })
            << "main.cpp";
        // The percent rule reaches the message text too, not just the pattern.
        QTest::addRow("double percent in message") << "%{message}" << with([](LogRecord &r) {
            r.message = QStringLiteral("100%% sure, 5% off");
        }) << "100% sure, 5% off";
        QTest::addRow("message last is never substituted")
            << systemPattern
            << with([](LogRecord &r) { r.message = QStringLiteral("see %{level}"); })
            << "[2025-03-04 09:07:02.015] [INFO] [Core] see %{level}";
        // Here %{level} stands after the message in the pattern, so the same name inside the
        // inserted message is replaced along with it. In the row above the level was already dealt
        // with when the message went in.
        QTest::addRow("message first is substituted")
            << "%{message} %{level}"
            << with([](LogRecord &r) { r.message = QStringLiteral("see %{level}"); })
            << "see INFO INFO";
        // 2048 matches no known module, which gives an empty name between the brackets rather than
        // an error.
        QTest::addRow("unknown module flags")
            << "[%{module}]" << with([](LogRecord &r) { r.module = 2048; }) << "[]";
        // The module is a set of flags: 3 is 1 + 2, and the two names are joined with a bar.
        QTest::addRow("module combination")
            << "%{module}" << with([](LogRecord &r) { r.module = 3; }) << "Core|Network";
        QTest::addRow("unknown level")
            << "%{level}" << with([](LogRecord &r) { r.level = 9; }) << "UNKNOWN";
        QTest::addRow("fatal") << "%{level}" << with([](LogRecord &r) { r.level = 5; }) << "FATAL";
        QTest::addRow("newline") << "a%{newline}b" << base << "a\nb";
    }

    void format()
    {
        QFETCH(QString, pattern);
        QFETCH(LogRecord, record);
        QFETCH(QString, expected);

        const PatternFormatter formatter(pattern);
        QCOMPARE(formatter.format(record), expected);
        // A clone is independent and formats the same.
        const QSharedPointer<IFormatter> copy = formatter.clone();
        QVERIFY(copy.data() != &formatter);
        QCOMPARE(copy->format(record), expected);
        QVERIFY(formatter.extraText().isEmpty());
    }

    void timestampIsLocalTimeOfTheRecord()
    {
        // A record's time is milliseconds since the epoch; the line shows it in local
        // time, which parses back to the same instant.
        LogRecord record = sampleRecord();
        record.timestamp = QDateTime::currentMSecsSinceEpoch();
        const QString text = PatternFormatter(QStringLiteral("%{timestamp}")).format(record);
        // The pattern must keep the milliseconds; without them the comparison below would be off
        // by up to 999 ms.
        const QDateTime parsed =
            QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        QVERIFY2(parsed.isValid(), qPrintable(text));
        QCOMPARE(parsed.toMSecsSinceEpoch(), record.timestamp);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestPatternFormatter)
#include "tst_PatternFormatter.moc"
