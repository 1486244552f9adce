#include "core/i18n/RetranslatableText.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

using namespace Corvane;

namespace {

// A message of the catalogue with a path as its argument, and its English words.
const char kContext[] = "ExportMessages";
const char kSource[] = "未修改库表 %1：%2。请手动将库“%3”添加到该表中。";
const char kReason[] = "它是一个链接";
const char kEnglish[] =
    "The library table /p/sym-lib-table was left unchanged: it is a link. Add the library "
    "\"Lib\" to it by hand.";
const char kChinese[] = "未修改库表 /p/sym-lib-table：它是一个链接。请手动将库“Lib”添加到该表中。";

// The message in the current language, as a run makes it.
QString tableNotice(const QString &table)
{
    return QCoreApplication::translate(kContext, kSource)
        .arg(table, QCoreApplication::translate(kContext, kReason), QStringLiteral("Lib"));
}

// The text said again, or "(not known)".
QString again(const QString &text)
{
    return RetranslatableText::retranslated(text).value_or(QStringLiteral("(not known)"));
}

} // namespace

class TestRetranslatableText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void madeTextIsSaidInTheLanguageOfTheMoment();
    void rewrittenTextIsSaidAgainRewritten();
    void theNewestTextsAreKept();
    void aTextUsedAgainIsKeptAsTheNewest_data();
    void aTextUsedAgainIsKeptAsTheNewest();

private:
    // Installs the English catalogue (the source language, Chinese, needs none).
    void speakEnglish();
    void speakChinese();

    QTranslator m_english;
    bool m_installed = false;
};

void TestRetranslatableText::init()
{
    QVERIFY(m_english.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
}

void TestRetranslatableText::cleanup()
{
    speakChinese();
}

void TestRetranslatableText::speakEnglish()
{
    if (!m_installed)
        m_installed = QCoreApplication::installTranslator(&m_english);
}

void TestRetranslatableText::speakChinese()
{
    if (m_installed)
        m_installed = !QCoreApplication::removeTranslator(&m_english);
}

void TestRetranslatableText::madeTextIsSaidInTheLanguageOfTheMoment()
{
    const QString made = RetranslatableText::made([] { return tableNotice("/p/sym-lib-table"); });
    QCOMPARE(made, QString::fromUtf8(kChinese));
    QCOMPARE(again(made), QString::fromUtf8(kChinese));
    speakEnglish();
    // Found by the text as it was made, said in the language of now; and back.
    QCOMPARE(again(made), QString::fromUtf8(kEnglish));
    speakChinese();
    QCOMPARE(again(made), QString::fromUtf8(kChinese));

    // Made in English, it is found by its English text.
    speakEnglish();
    const QString english =
        RetranslatableText::made([] { return tableNotice("/q/sym-lib-table"); });
    speakChinese();
    QCOMPARE(again(english), QString::fromUtf8(kChinese).replace("/p/", "/q/"));

    // The same words that no maker made are not known; nor is another text.
    QVERIFY(!RetranslatableText::retranslated(tableNotice("/r/sym-lib-table")));
    QVERIFY(!RetranslatableText::retranslated(QString()));
}

void TestRetranslatableText::rewrittenTextIsSaidAgainRewritten()
{
    const auto rewrite = [](const QString &text) {
        return QString(text).replace(QStringLiteral("/run/.tmp/"), QStringLiteral("/run/"));
    };
    const QString made =
        RetranslatableText::made([] { return tableNotice("/run/.tmp/sym-lib-table"); });
    const QString shown = RetranslatableText::rewritten(made, rewrite);
    QCOMPARE(shown, QString::fromUtf8(kChinese).replace("/p/", "/run/"));
    speakEnglish();
    QCOMPARE(again(shown), QString::fromUtf8(kEnglish).replace("/p/", "/run/"));
    // A text no maker made is only rewritten.
    const QString plain = QStringLiteral("/run/.tmp/x is a plain text");
    QCOMPARE(RetranslatableText::rewritten(plain, rewrite),
             QStringLiteral("/run/x is a plain text"));
    QVERIFY(!RetranslatableText::retranslated(QStringLiteral("/run/x is a plain text")));
}

void TestRetranslatableText::theNewestTextsAreKept()
{
    const auto text = [](int n) { return tableNotice(QStringLiteral("/kept/%1").arg(n)); };
    QStringList made;
    for (int n = 0; n <= RetranslatableText::kNewestKept; ++n)
        made << RetranslatableText::made([text, n] { return text(n); });
    speakEnglish();
    // The oldest is forgotten, and shown as it was made; every newer one is said again.
    QVERIFY(!RetranslatableText::retranslated(made.first()));
    QCOMPARE(again(made.at(1)), text(1));
    QCOMPARE(again(made.last()), text(RetranslatableText::kNewestKept));
    QVERIFY(made.last() != text(RetranslatableText::kNewestKept));
}

void TestRetranslatableText::aTextUsedAgainIsKeptAsTheNewest_data()
{
    QTest::addColumn<QString>("use"); // what is done with the first text before the last is made
    QTest::addRow("made again") << "made";
    QTest::addRow("said again") << "said";
    QTest::addRow("rewritten") << "rewritten";
}

// A text made once and still shown (a row's reason) goes on following a switch however many
// texts are made after it, as long as it is made or said again in between.
void TestRetranslatableText::aTextUsedAgainIsKeptAsTheNewest()
{
    QFETCH(QString, use);
    const QString prefix = QStringLiteral("/%1/").arg(use);
    const auto text = [prefix](int n) { return tableNotice(prefix + QString::number(n)); };
    // The first text, then as many others as are kept: the first is the oldest of all.
    QStringList made;
    for (int n = 0; n < RetranslatableText::kNewestKept; ++n)
        made << RetranslatableText::made([text, n] { return text(n); });
    if (use == QLatin1String("made"))
        QCOMPARE(RetranslatableText::made([text] { return text(0); }), made.first());
    else if (use == QLatin1String("said"))
        QCOMPARE(again(made.first()), made.first());
    else
        QCOMPARE(RetranslatableText::rewritten(
                     made.first(),
                     [](const QString &shown) { return shown + QStringLiteral(" (rewritten)"); }),
                 made.first() + QStringLiteral(" (rewritten)"));
    // One text more than are kept since the first was used (the rewritten text is one): the
    // second is forgotten.
    if (use != QLatin1String("rewritten"))
        made << RetranslatableText::made([text] { return text(RetranslatableText::kNewestKept); });
    speakEnglish();
    QCOMPARE(again(made.first()), text(0));
    QVERIFY(made.first() != text(0));
    QVERIFY(!RetranslatableText::retranslated(made.at(1)));
    QCOMPARE(again(made.at(2)), text(2));
    QCOMPARE(again(made.last()), text(made.size() - 1));
}

CORVANE_TEST_MAIN(TestRetranslatableText)
#include "tst_RetranslatableText.moc"
