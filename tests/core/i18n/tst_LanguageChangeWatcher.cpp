/*
 * Checks that a LanguageChangeWatcher turns language changes of the application object into a
 * queued languageChanged signal, merging those that come together. Installing or removing a
 * translator makes Qt send a LanguageChange event to the application at once; the signal follows
 * only when queued calls are delivered, which the tests do by hand instead of running an event
 * loop.
 */
#include "core/i18n/LanguageChangeWatcher.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace Corvane;

namespace {

const char kContext[] = "ComponentListViewModel";
const char kSource[] = "元器件不存在（404）";
const char kEnglish[] = "Component not found (404)";

QString catalogueFile(const QString &language)
{
    return QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language);
}

// Delivers the announcement the watcher queued behind the event.
void deliverQueued()
{
    // MetaCall restricts the flush to queued calls; other posted events stay waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace

class TestLanguageChangeWatcher : public QObject
{
    Q_OBJECT

private slots:
    void oneAnnouncementPerSwitchInTheNewLanguage();
    void languageChangesOfOtherObjectsAreNotAnnounced();
};

void TestLanguageChangeWatcher::oneAnnouncementPerSwitchInTheNewLanguage()
{
    LanguageChangeWatcher watcher;
    QStringList heard;
    // Translates at the moment of the signal, so an entry records the language in force then.
    connect(&watcher, &LanguageChangeWatcher::languageChanged, this,
            [&heard] { heard << QCoreApplication::translate(kContext, kSource); });

    QTranslator english;
    QVERIFY(english.load(catalogueFile(QStringLiteral("en"))));
    QVERIFY(QCoreApplication::installTranslator(&english));
    QVERIFY(heard.isEmpty()); // queued, not announced from inside the event
    deliverQueued();
    QCOMPARE(heard, QStringList{QString::fromUtf8(kEnglish)});

    // A switch takes one catalogue out and puts the next in: two events, one announcement,
    // which already reads the new language.
    QTranslator chinese;
    QVERIFY(chinese.load(catalogueFile(QStringLiteral("zh_CN"))));
    QVERIFY(QCoreApplication::removeTranslator(&english));
    QVERIFY(QCoreApplication::installTranslator(&chinese));
    deliverQueued();
    QCOMPARE(heard, QStringList({QString::fromUtf8(kEnglish), QString::fromUtf8(kSource)}));
    QVERIFY(QCoreApplication::removeTranslator(&chinese));
    deliverQueued();
    QCOMPARE(heard.size(), 3);
}

void TestLanguageChangeWatcher::languageChangesOfOtherObjectsAreNotAnnounced()
{
    LanguageChangeWatcher watcher;
    QSignalSpy changed(&watcher, &LanguageChangeWatcher::languageChanged);
    // Each event misses one half of the condition: the first has the right type but another
    // receiver, the second the right receiver but another type.
    QObject other;
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&other, &event);
    QEvent unrelated(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &unrelated);
    // Without this delivery a wrongly queued signal would still be pending and the count of 0
    // would prove nothing.
    deliverQueued();
    QCOMPARE(changed.size(), 0);
}

CORVANE_TEST_MAIN(TestLanguageChangeWatcher)
#include "tst_LanguageChangeWatcher.moc"
