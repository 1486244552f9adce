#include "core/i18n/WriterMessages.h"

#include "core/network/NetworkMessages.h"
#include "export/librepcb/LibrePcbMessages.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

// A writer keeps its notes and refusals in the catalogue's source language; the message is
// found again in the text (with its arguments) wherever it is shown, for every message of the
// catalogue and on any thread.
class TestWriterMessages : public QObject
{
    Q_OBJECT

private slots:
    void madeInTheSourceLanguage();
    void foundAgain_data();
    void foundAgain();
    void filledInOnePass();
    void madeAndFoundOnManyThreads();
    void everyMessageInBothCatalogues();
    void noWriterTextOutsideTheCatalogue();
    void madeInEnglishForTheServices();
    void everyServiceMessageInBothCatalogues();
};

namespace {

const char kTestContext[] = "WriterMessagesTest";

// The writers' contexts in the catalogue.
QStringList writerContexts()
{
    return {QString::fromLatin1(WriterContexts::kShared),
            QString::fromLatin1(WriterContexts::kPads),
            QString::fromLatin1(WriterContexts::kPcad),
            QString::fromLatin1(WriterContexts::kCadstar),
            QString::fromLatin1(WriterContexts::kXpedition),
            QString::fromLatin1(WriterContexts::kEagle),
            QString::fromLatin1(WriterContexts::kAllegro),
            QString::fromLatin1(WriterContexts::kOrcad),
            QString::fromLatin1(WriterContexts::kAltium),
            QString::fromLatin1(WriterContexts::kHorizon),
            QString::fromLatin1(LibrePcbMessages::kContext)};
}

// The sources below `folders` (of src/), each with its text.
QList<QPair<QString, QString>> sourcesIn(const QStringList &folders)
{
    QList<QPair<QString, QString>> files;
    for (const QString &folder : folders) {
        QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/src/") + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                files.append({path, QString::fromUtf8(file.readAll())});
        }
    }
    return files;
}

// The writers' sources: every file below src/export, with its text, but for the display of the
// messages (which names texts of the other catalogues to say them in the interface language).
QList<QPair<QString, QString>> writerSources()
{
    QList<QPair<QString, QString>> files;
    QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/src/export"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/export/core/ExportMessageText.cpp")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({path, QString::fromUtf8(file.readAll())});
    }
    return files;
}

// The text of a run of adjacent C++ string literals ("a" "b").
QString literalText(const QString &literals)
{
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QString text;
    for (auto it = literal.globalMatch(literals); it.hasNext();) {
        QString part = it.next().captured(1);
        part.replace(QLatin1String("\\\""), QLatin1String("\""));
        part.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        text += part;
    }
    return text;
}

// A message marked for the catalogue: QT_TRANSLATE_NOOP("Context", "text" "text").
const QRegularExpression &markedMessage()
{
    static const QRegularExpression marked(QStringLiteral(
        "QT_TRANSLATE_NOOP\\(\\s*\"(\\w+)\"\\s*,\\s*((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)\\)"));
    return marked;
}

// Whether the match stands after "//" on its line.
bool inComment(const QString &text, qsizetype at)
{
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), at) + 1;
    return text.mid(lineStart, at - lineStart).contains(QLatin1String("//"));
}

QStringList argumentsOf(const QString &text)
{
    static const QRegularExpression argument(QStringLiteral("%\\d"));
    QStringList found;
    for (auto it = argument.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Whether the Chinese catalogue says the message in its source's words, each form of a plural
// one.
bool saidAsItsSource(const CatalogueMessage &message, const QString &source)
{
    return message.finished &&
           std::all_of(message.forms.cbegin(), message.forms.cend(),
                       [&source](const QString &form) { return form == source; });
}

} // namespace

void TestWriterMessages::madeInTheSourceLanguage()
{
    // The text is the catalogue's own, whatever language the interface has.
    QCOMPARE(PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 焊盘 %1 使用未知形状"))
                 .arg(QStringLiteral("A1")),
             QStringLiteral("PADS: 焊盘 A1 使用未知形状"));
    QCOMPARE(PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 没有可导出的封装")),
             QStringLiteral("PADS: 没有可导出的封装"));
}

void TestWriterMessages::foundAgain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("context"); // empty: no writer made the text
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("whole text") << "PADS: 没有可导出的封装"
                                << "PadsMessages"
                                << "PADS: 没有可导出的封装" << QStringList();
    QTest::addRow("one argument") << "PADS: 焊盘 A1 使用未知形状"
                                  << "PadsMessages"
                                  << "PADS: 焊盘 %1 使用未知形状" << QStringList{"A1"};
    QTest::addRow("arguments in their places")
        << "Eagle: 符号 RES 的引脚 3 长度 1.5 mm 没有对应的 Eagle 长度，已取最接近的 short（连接点"
           "不变）"
        << "EagleMessages"
        << "Eagle: 符号 %1 的引脚 %2 长度 %3 mm 没有对应的 Eagle 长度，已取最接近的 "
           "%4（连接点不变）"
        << QStringList{"RES", "3", "1.5", "short"};
    QTest::addRow("arguments out of their order")
        << "第 7 行中的 R（1）" << kTestContext << "第 %2 行中的 %1" << QStringList{"R（1）", "7"};
    // The reading that explains the most of the text: the message with the most fixed text,
    // not a general one that would also make it; the general one where a message within it
    // explains its argument, not a message that would take that argument's words for a name.
    QTest::addRow("most fixed text")
        << "Altium SchLib 组件 U1 的 partCount 超出支持范围: 40000，已拒绝写入"
        << "AltiumMessages"
        << "Altium SchLib 组件 %1 的 partCount 超出支持范围: %2，已拒绝写入"
        << QStringList{"U1", "40000"};
    QTest::addRow("a message within")
        << "Altium SchLib 组件 U1 的引脚 3 名称超过 255 字节，已拒绝写入"
        << "AltiumMessages"
        << "Altium SchLib 组件 %1 的%2，已拒绝写入"
        << QStringList{"U1", "引脚 3 名称超过 255 字节"};
    QTest::addRow("argument first")
        << "Eagle: 封装 R0603 的数值 pads[1].width 不是有限数，已拒绝写入该封装"
        << "WriterMessages"
        << "%1: 封装 %2 的数值 %3，已拒绝写入该封装"
        << QStringList{"Eagle", "R0603", "pads[1].width 不是有限数"};
    QTest::addRow("names that hold the fixed text")
        << "PADS: 符号 A 的部件 B 的部件 2 存在重复引脚编号: 3"
        << "PadsMessages"
        << "PADS: 符号 %1 的部件 %2 存在重复引脚编号: %3" << QStringList{"A", "B 的部件 2", "3"};
    QTest::addRow("LibrePCB") << "LibrePCB: 封装 F 存在重复焊盘编号 1"
                              << "LibrePcbMessages"
                              << "LibrePCB: 封装 %1 存在重复焊盘编号 %2" << QStringList{"F", "1"};
    QTest::addRow("cut short") << "PADS: 焊盘 A1 使用未知形" << QString() << QString()
                               << QStringList();
    QTest::addRow("another text") << "Failed to write file: /o/x (Is a directory)" << QString()
                                  << QString() << QStringList();
    QTest::addRow("empty") << "" << QString() << QString() << QStringList();
}

void TestWriterMessages::foundAgain()
{
    QFETCH(QString, text);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QStringList, arguments);
    // A message of this test, which only a writer that made it would know.
    WriterMessages::text(kTestContext, "第 %2 行中的 %1");
    const std::optional<WriterMessages::Match> found = WriterMessages::match(text);
    QCOMPARE(found.has_value(), !context.isEmpty());
    if (!found)
        return;
    QCOMPARE(QString::fromUtf8(found->context), context);
    QCOMPARE(QString::fromUtf8(found->source), source);
    QCOMPARE(found->arguments, arguments);
    // Filled in again, it is the text.
    QCOMPARE(WriterMessages::filled(QString::fromUtf8(found->source), found->arguments), text);
}

void TestWriterMessages::filledInOnePass()
{
    QCOMPARE(WriterMessages::filled(QStringLiteral("%2 和 %1"), {"a%2", "b%1"}),
             QStringLiteral("b%1 和 a%2"));
    // An argument the list does not have stays as it is.
    QCOMPARE(WriterMessages::filled(QStringLiteral("%1 %3 100%"), {"a"}),
             QStringLiteral("a %3 100%"));
}

// Writers on several threads make messages, new ones and known ones, while the texts are found
// again on others: every text is found with its arguments.
void TestWriterMessages::madeAndFoundOnManyThreads()
{
    constexpr int kThreads = 6;
    constexpr int kMessages = 150;
    // Messages no catalogue has, made for the first time on the threads; each lives on.
    // The writers pass string literals, which live as long as the program: so do these.
    static std::vector<QByteArray> sources;
    sources.reserve(kThreads * kMessages);
    for (int i = 0; i < kThreads * kMessages; ++i)
        sources.push_back(
            QStringLiteral("线程消息 %1 号：%2").arg(i).arg(QLatin1String("%1")).toUtf8());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kMessages; ++k) {
                const char *source = sources.at(t * kMessages + k).constData();
                const QString text =
                    WriterMessages::text(kTestContext, source).arg(QStringLiteral("R%1").arg(k));
                // A text of another thread, made or not yet.
                const char *other = sources.at(((t + 1) % kThreads) * kMessages + k).constData();
                WriterMessages::match(QString::fromUtf8(other).arg(QStringLiteral("x")));
                const std::optional<WriterMessages::Match> found = WriterMessages::match(text);
                if (!found || found->source != std::string_view(source) ||
                    found->arguments != QStringList{QStringLiteral("R%1").arg(k)})
                    ++wrong;
                // A message of the catalogue, made from many threads at once.
                const QString known =
                    PadsMessages::text(
                        QT_TRANSLATE_NOOP("PadsMessages", "PADS: 焊盘 %1 使用未知形状"))
                        .arg(k);
                if (!WriterMessages::match(known))
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

// Every message the writers mark is in both catalogues: in English, finished, without a
// Chinese character and with the source's arguments; in Chinese, as its source. And every
// message of the writers' contexts in the catalogues is one a writer marks.
void TestWriterMessages::everyMessageInBothCatalogues()
{
    const TranslationCatalogue english = readProjectCatalogue(QStringLiteral("en"));
    const TranslationCatalogue chinese = readProjectCatalogue(QStringLiteral("zh_CN"));
    QVERIFY2(english.error.isEmpty(), qPrintable(english.error));
    QVERIFY2(chinese.error.isEmpty(), qPrintable(chinese.error));
    const QStringList contexts = writerContexts();
    QHash<QString, QSet<QString>> marked;
    for (const auto &[path, text] : writerSources()) {
        for (auto it = markedMessage().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (contexts.contains(match.captured(1)) && !inComment(text, match.capturedStart()))
                marked[match.captured(1)].insert(literalText(match.captured(2)));
        }
    }
    int count = 0;
    for (const QString &context : contexts) {
        QVERIFY2(marked.contains(context), qPrintable(context));
        QCOMPARE(english.blocks.value(context), 1);
        QCOMPARE(chinese.blocks.value(context), 1);
        for (const QString &source : std::as_const(marked[context])) {
            const QString where = context + QStringLiteral(": ") + source;
            const QStringList faults =
                translationFaults(english, QStringLiteral("en"), context, source);
            QVERIFY2(faults.isEmpty(),
                     qPrintable(where + QStringLiteral(": ") + faults.join(u'\n')));
            for (const QString &form : english.message(context, source).forms)
                QCOMPARE(argumentsOf(form), argumentsOf(source));
            QVERIFY2(saidAsItsSource(chinese.message(context, source), source), qPrintable(where));
            ++count;
        }
        for (const QString &source : english.context(context).keys())
            QVERIFY2(marked[context].contains(source), qPrintable(context + ": " + source));
        for (const QString &source : chinese.context(context).keys())
            QVERIFY2(marked[context].contains(source), qPrintable(context + ": " + source));
    }
    // The nine writers' messages, the shared ones and LibrePCB's.
    QVERIFY2(count > 500, qPrintable(QString::number(count)));
}

// No text of a writer in Chinese escapes the catalogue: outside comments, every string literal
// with a Chinese character below src/export is a message marked for it, or the content of a
// file a writer writes.
void TestWriterMessages::noWriterTextOutsideTheCatalogue()
{
    // Written into the Allegro import package's data, not shown.
    const QStringList fileContents{
        QStringLiteral("未锁定，请使用目标环境验证"),
        QStringLiteral("IR 当前未提供独立阻焊/锡膏扩展，需在 Allegro 导入环境按工艺规则补充")};
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    QStringList outside;
    for (auto [path, text] : writerSources()) {
        text.replace(markedMessage(), QString());
        // Comments out, line by line; a "//" inside a literal ends no line here, as the
        // literals checked are those before it.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            QString code = line;
            const qsizetype slashes = code.indexOf(QLatin1String("//"));
            if (slashes >= 0 && code.left(slashes).count(QLatin1Char('"')) % 2 == 0)
                code.truncate(slashes);
            for (auto it = literal.globalMatch(code); it.hasNext();) {
                const QString found = it.next().captured(1);
                if (found.contains(chinese) && !fileContents.contains(found))
                    outside << sourceRelativePath(path) + QStringLiteral(": ") + found;
            }
        }
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
}

// The stages, the commit, the staging and the cache make their texts in the English words of
// the catalogue, which their log keeps; the message is found again in such a text as in a
// writer's.
void TestWriterMessages::madeInEnglishForTheServices()
{
    QCOMPARE(CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份路径已被占用")),
             QStringLiteral("the backup path is taken"));
    const QString taken =
        CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "%1 已被另一种类型的条目占用"))
            .arg(QStringLiteral("/o/Lib.pretty"));
    QCOMPARE(taken, QStringLiteral("/o/Lib.pretty is taken by an entry of another kind"));
    // Found also where no text of it was made in this process: from the catalogue.
    const QStringList texts{taken, QStringLiteral("The cached CAD data of C2040 changed or went "
                                                  "missing during the conversion; convert the "
                                                  "part again")};
    const QStringList contexts{QStringLiteral("CommitMessages"), QStringLiteral("CacheMessages")};
    const QStringList arguments{QStringLiteral("/o/Lib.pretty"), QStringLiteral("C2040")};
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const std::optional<WriterMessages::Match> found = WriterMessages::match(texts.at(i));
        QVERIFY2(found.has_value(), qPrintable(texts.at(i)));
        QCOMPARE(QString::fromUtf8(found->context), contexts.at(i));
        QCOMPARE(found->arguments, QStringList{arguments.at(i)});
    }
}

// Every message the stages, the commit, the staging, the cache, the console and the network mark is
// in both catalogues, made by its own context (so in English), and every message of their contexts
// in the catalogues is one they mark: a text reworded where it is made, without its catalogue
// entry, fails here.
void TestWriterMessages::everyServiceMessageInBothCatalogues()
{
    const TranslationCatalogue english = readProjectCatalogue(QStringLiteral("en"));
    const TranslationCatalogue chinese = readProjectCatalogue(QStringLiteral("zh_CN"));
    QVERIFY2(english.error.isEmpty(), qPrintable(english.error));
    QVERIFY2(chinese.error.isEmpty(), qPrintable(chinese.error));
    const QStringList contexts{QString::fromLatin1(EnglishMadeContexts::kService),
                               QString::fromLatin1(EnglishMadeContexts::kCommit),
                               QString::fromLatin1(EnglishMadeContexts::kCache),
                               QString::fromLatin1(kNetworkMessagesContext)};
    QHash<QString, QSet<QString>> marked;
    QStringList notMadeByItsContext;
    const QStringList folders{QStringLiteral("services"), QStringLiteral("cli"),
                              QStringLiteral("export"), QStringLiteral("core"),
                              QStringLiteral("viewmodels")};
    for (const auto &[path, text] : sourcesIn(folders)) {
        for (auto it = markedMessage().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString context = match.captured(1);
            if (!contexts.contains(context) || inComment(text, match.capturedStart()))
                continue;
            const QString source = literalText(match.captured(2));
            marked[context].insert(source);
            const QString before = text.left(match.capturedStart()).trimmed();
            if (!before.endsWith(context + QStringLiteral("::text(")))
                notMadeByItsContext << path + QStringLiteral(": ") + source;
        }
    }
    QVERIFY2(notMadeByItsContext.isEmpty(), qPrintable(notMadeByItsContext.join(u'\n')));
    int count = 0;
    for (const QString &context : contexts) {
        QVERIFY2(marked.contains(context), qPrintable(context));
        QCOMPARE(english.blocks.value(context), 1);
        QCOMPARE(chinese.blocks.value(context), 1);
        for (const QString &source : std::as_const(marked[context])) {
            const QString where = context + QStringLiteral(": ") + source;
            const CatalogueMessage own = english.message(context, source);
            const QStringList faults =
                translationFaults(english, QStringLiteral("en"), context, source);
            QVERIFY2(faults.isEmpty(),
                     qPrintable(where + QStringLiteral(": ") + faults.join(u'\n')));
            for (const QString &form : own.forms)
                QCOMPARE(argumentsOf(form), argumentsOf(source));
            // Made in those words, as the log has them: a text in them is found as the message.
            const QString made = WriterMessages::filled(
                own.translation, {"/a/1", "/a/2", "/a/3", "/a/4", "/a/5", "/a/6"});
            const std::optional<WriterMessages::Match> found = WriterMessages::match(made);
            QVERIFY2(found && QString::fromUtf8(found->source) == source, qPrintable(made));
            QVERIFY2(saidAsItsSource(chinese.message(context, source), source), qPrintable(where));
            ++count;
        }
        for (const QString &source : english.context(context).keys())
            QVERIFY2(marked[context].contains(source), qPrintable(context + ": " + source));
        for (const QString &source : chinese.context(context).keys())
            QVERIFY2(marked[context].contains(source), qPrintable(context + ": " + source));
    }
    QVERIFY2(count >= 36, qPrintable(QString::number(count)));
}

QTEST_GUILESS_MAIN(TestWriterMessages)
#include "tst_WriterMessages.moc"
