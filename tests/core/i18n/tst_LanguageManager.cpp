/*
 * Exercises LanguageManager against real catalogues and a real configuration file: which language
 * it starts with, when a change is refused, announced or saved, and where catalogues are found. A
 * typical test stores a language, loads it into a ConfigService, overwrites the file with a marker
 * and builds a manager on that configuration, so that the text shown, the value in memory and the
 * file can be checked apart. A manager starts in a protection window that refuses a plain switch
 * to another language; the window ends on the event loop, so tests that need it over wait for
 * isInitializing to turn false.
 */
#include "core/AppInfo.h"
#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

// A Chinese source text of the catalogues, with its English translation.
const char *const kContext = "CacheDirectoryErrors";
const char *const kSource = "缓存目录不能为空";
const char *const kEnglish = "Cache directory cannot be empty";

// Looks the text up in whatever translators the application has installed. Without a match Qt
// returns the source text, so a Chinese result can mean either the zh_CN catalogue or no catalogue
// at all; tests that care also ask installedTranslator.
QString shown()
{
    return QCoreApplication::translate(kContext, kSource);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty, which equals neither the marker nor a saved
    // configuration, so a missing file fails the checks that use it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The catalogue the manager has installed, once replaced ones are gone; null when none.
// The one catalogue of this program the manager has installed (Qt's own may be there beside it).
QTranslator *installedTranslator(LanguageManager &manager)
{
    // Replaced translators that wait for deleteLater are still children of the manager. The tests
    // call this without returning to the event loop, so the deletion has to be delivered here, or
    // old and new would both be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QTranslator *> translators = manager.findChildren<QTranslator *>();
    translators.removeIf([](const QTranslator *translator) {
        return !translator->filePath().contains(QLatin1String("translations_corvane_"));
    });
    return translators.size() == 1 ? translators.first() : nullptr;
}

// The catalogues of Qt the manager has installed.
QStringList installedQtCatalogues(LanguageManager &manager)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList files;
    for (const QTranslator *translator : manager.findChildren<QTranslator *>()) {
        if (!translator->filePath().contains(QLatin1String("translations_corvane_")))
            files << QFileInfo(translator->filePath()).fileName();
    }
    return files;
}

// Expected warning of a refused change. Escaping makes the brackets and full stops literal;
// unescaped, [LanguageManager] would match one single character. For "en" and "zh_CN" the text
// ends in Requested: "en" , Keeping: "zh_CN".
QRegularExpression refusal(const QString &requested, const QString &kept)
{
    return QRegularExpression(QRegularExpression::escape(
        QStringLiteral("[LanguageManager] Refusing to override language during initialization "
                       "after loading from config. Requested: \"%1\" , Keeping: \"%2\"")
            .arg(requested, kept)));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around each
// data row, so a row gets a folder of its own. The helpers stay outside the slots because they
// would otherwise be run as tests.
class TestLanguageManager : public QObject
{
    Q_OBJECT

private:
    // A configuration loaded from a file that holds language. Afterwards the file is
    // replaced by a marker, so any later save of the configuration shows.
    void useStoredLanguage(const QString &language)
    {
        m_path = m_temp->filePath("config.json");
        writeBytes(m_path, QJsonDocument(QJsonObject{{"language", language}}).toJson());
        m_config = std::make_unique<ConfigService>();
        QVERIFY(m_config->load(m_path));
        // Has to follow the load: the configuration now holds the language in memory while the
        // file no longer does, so the two can be told apart.
        writeBytes(m_path, m_marker);
    }

    bool configFileUntouched() const { return readBytes(m_path) == m_marker; }

    QString storedLanguage() const
    {
        // Gives an empty string while the marker is in the file, as that is valid JSON without a
        // language key; a save that did not happen therefore cannot pass for a stored language.
        return QJsonDocument::fromJson(readBytes(m_path)).object().value("language").toString();
    }

    const QByteArray m_marker = "{\"untouched\": true}";
    // Owned per test. Managers get only the raw pointer of m_config, so they are locals of the
    // tests and are gone before cleanup resets it.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<ConfigService> m_config;
    QString m_path;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(AppInfo::organizationName);
        QCoreApplication::setApplicationName(AppInfo::applicationName);
    }

    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
    }

    void cleanup()
    {
        m_config.reset();
        m_temp.reset();
    }

    void cataloguesAreEmbedded_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("translation");

        QTest::addRow("en") << "en" << kEnglish;
        QTest::addRow("zh_CN") << "zh_CN" << QString::fromUtf8(kSource);
    }

    void cataloguesAreEmbedded()
    {
        QFETCH(QString, language);
        QFETCH(QString, translation);

        QTranslator translator;
        QVERIFY(translator.load(":/i18n/translations_corvane_" + language + ".qm"));
        QVERIFY(!translator.isEmpty());
        QCOMPARE(translator.language(), language);
        // Asks the translator itself, not the application: a text it lacks comes back as a null
        // string instead of the source, so even the zh_CN row, whose translation equals the
        // source, proves that the catalogue holds it.
        QCOMPARE(translator.translate(kContext, kSource), translation);
    }

    void storedLanguageIsInstalledWithoutSaving_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("translation");

        QTest::addRow("zh_CN") << "zh_CN" << QString::fromUtf8(kSource);
        QTest::addRow("en") << "en" << kEnglish;
    }

    void storedLanguageIsInstalledWithoutSaving()
    {
        QFETCH(QString, language);
        QFETCH(QString, translation);
        useStoredLanguage(language);

        LanguageManager manager(m_config.get());
        QCOMPARE(manager.currentLanguage(), language);
        QCOMPARE(manager.property("currentLanguage").toString(), language);
        QVERIFY(manager.isInitializing());
        QTranslator *translator = installedTranslator(manager);
        QVERIFY(translator);
        QCOMPARE(translator->filePath(), ":/i18n/translations_corvane_" + language + ".qm");
        QCOMPARE(translator->language(), language);
        QCOMPARE(shown(), translation);
        QVERIFY(configFileUntouched());
    }

    void unforcedChangeIsRefusedDuringTheWindow()
    {
        useStoredLanguage("zh_CN");
        LanguageManager manager(m_config.get());
        QTranslator *before = installedTranslator(manager);
        QSignalSpy changed(&manager, &LanguageManager::languageChanged);
        QSignalSpy refresh(&manager, &LanguageManager::refreshRequired);

        // Declared before the call it covers: a message announced here and then not logged fails
        // the test, so the warning itself is checked.
        QTest::ignoreMessage(QtWarningMsg, refusal("en", "zh_CN"));
        manager.setLanguage("en");

        QCOMPARE(manager.currentLanguage(), QString("zh_CN"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(refresh.count(), 0);
        QCOMPARE(installedTranslator(manager), before);
        QCOMPARE(shown(), QString::fromUtf8(kSource));
        QCOMPARE(m_config->getLanguage(), QString("zh_CN"));
        QVERIFY(configFileUntouched());
    }

    void forcedChangeTakesEffectWithoutSaving()
    {
        useStoredLanguage("zh_CN");
        LanguageManager manager(m_config.get());
        QStringList events;
        connect(&manager, &LanguageManager::languageChanged, this,
                [&](const QString &language) { events << "languageChanged " + language; });
        // The interface retranslates on this signal: the new catalogue must be in place.
        connect(&manager, &LanguageManager::refreshRequired, this,
                [&] { events << "refreshRequired " + shown(); });

        manager.setLanguage("en", true);

        // One list for both signals, so the comparison fixes their order, their number and the
        // text in force when refreshRequired arrives.
        QCOMPARE(events,
                 QStringList({"languageChanged en", QString("refreshRequired ") + kEnglish}));
        QCOMPARE(manager.currentLanguage(), QString("en"));
        QVERIFY(manager.isInitializing());
        QTranslator *translator = installedTranslator(manager);
        QVERIFY(translator);
        QCOMPARE(translator->filePath(), QString(":/i18n/translations_corvane_en.qm"));
        QCOMPARE(shown(), QString(kEnglish));
        // The forced language lives in the manager alone: the configuration keeps zh_CN in memory,
        // and the file is left alone as well.
        QCOMPARE(m_config->getLanguage(), QString("zh_CN"));
        QVERIFY(configFileUntouched());
    }

    void startLanguageIsThisStartsOnly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("windowMs"); // the protection window; 0: over before the call
        QTest::addColumn<QString>("translation");

        QTest::addRow("en over zh_CN, in the window") << "zh_CN"
                                                      << "en" << 500 << kEnglish;
        QTest::addRow("zh_CN over en, in the window")
            << "en"
            << "zh_CN" << 500 << QString::fromUtf8(kSource);
        QTest::addRow("en over zh_CN, after the window") << "zh_CN"
                                                         << "en" << 0 << kEnglish;
        QTest::addRow("the stored language") << "en"
                                             << "en" << 500 << kEnglish;
    }

    // `--language` wins for the start and leaves the saved choice; a change the user makes
    // afterwards is stored as any.
    void startLanguageIsThisStartsOnly()
    {
        QFETCH(QString, stored);
        QFETCH(QString, start);
        QFETCH(int, windowMs);
        QFETCH(QString, translation);
        useStoredLanguage(stored);
        LanguageManager manager(m_config.get(), std::chrono::milliseconds(windowMs));
        // Even a window of 0 ms ends on the event loop and not in the constructor, hence the wait,
        // which runs the loop.
        if (windowMs == 0)
            QTRY_VERIFY(!manager.isInitializing());
        QSignalSpy changed(&manager, &LanguageManager::languageChanged);

        manager.setStartLanguage(start);

        QCOMPARE(manager.currentLanguage(), start);
        QCOMPARE(changed.count(), start == stored ? 0 : 1);
        QCOMPARE(shown(), translation);
        QCOMPARE(m_config->getLanguage(), stored);
        QVERIFY(configFileUntouched());

        QTRY_VERIFY_WITH_TIMEOUT(!manager.isInitializing(), 30000);
        // With zh_CN stored and a start in en this is zh_CN, the value the configuration already
        // holds. The file still has to be written: it contains the marker, from which
        // storedLanguage would read an empty string.
        const QString other = start == QLatin1String("en") ? "zh_CN" : "en";
        manager.setLanguage(other);
        QCOMPARE(manager.currentLanguage(), other);
        QCOMPARE(storedLanguage(), other);
    }

    // The user who picks in the window the language `--language` gave the start chooses it:
    // stored from then on, once the protection window is over, without a switch.
    void startLanguageChosenAfterwardsIsStored()
    {
        useStoredLanguage("zh_CN");
        LanguageManager manager(m_config.get(), 300ms);
        manager.setStartLanguage("en");
        QSignalSpy changed(&manager, &LanguageManager::languageChanged);

        manager.setLanguage("en");
        QVERIFY(configFileUntouched());

        QTRY_VERIFY_WITH_TIMEOUT(!manager.isInitializing(), 30000);
        // The identical call now saves. The language came from setStartLanguage and the
        // configuration still says zh_CN, unlike in sameLanguageChangesNothing, where current and
        // stored language agree and the file stays as it is.
        manager.setLanguage("en");
        QCOMPARE(manager.currentLanguage(), QString("en"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_config->getLanguage(), QString("en"));
        QCOMPARE(storedLanguage(), QString("en"));
    }

    void protectionWindowLastsHalfASecond()
    {
        useStoredLanguage("zh_CN");
        QElapsedTimer clock;
        // Started before the manager is built, so the measured time includes the whole window and
        // cannot come out shorter than it.
        clock.start();
        LanguageManager manager(m_config.get());

        QTest::ignoreMessage(QtWarningMsg, refusal("en", "zh_CN"));
        manager.setLanguage("en");
        QCOMPARE(manager.currentLanguage(), QString("zh_CN"));

        // The window ends on the event loop, never before its 500 ms are over.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.isInitializing(), 30000);
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));

        QSignalSpy changed(&manager, &LanguageManager::languageChanged);
        manager.setLanguage("en");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager.currentLanguage(), QString("en"));
        QCOMPARE(shown(), QString(kEnglish));
        QCOMPARE(m_config->getLanguage(), QString("en"));
        QCOMPARE(storedLanguage(), QString("en"));
    }

    void changeAfterTheWindowIsStored_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("hasCatalogue");
        QTest::addColumn<QString>("translation");

        QTest::addRow("zh_CN to en") << "zh_CN"
                                     << "en" << true << kEnglish;
        QTest::addRow("en to zh_CN") << "en"
                                     << "zh_CN" << true << QString::fromUtf8(kSource);
        // Leaving en for fr takes the English catalogue out and puts none in, so the Chinese
        // source text shows.
        QTest::addRow("en to a language without catalogue")
            << "en"
            << "fr" << false << QString::fromUtf8(kSource);
    }

    void changeAfterTheWindowIsStored()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, hasCatalogue);
        QFETCH(QString, translation);
        useStoredLanguage(from);

        LanguageManager manager(m_config.get(), 0ms);
        QTRY_VERIFY(!manager.isInitializing());
        QSignalSpy changed(&manager, &LanguageManager::languageChanged);
        QSignalSpy refresh(&manager, &LanguageManager::refreshRequired);

        if (!hasCatalogue) {
            QTest::ignoreMessage(QtWarningMsg,
                                 "[LanguageManager] [FAIL] Cannot load translation: \"fr\"");
            QTest::ignoreMessage(QtWarningMsg, "[LanguageManager] Tried paths:");
            QTest::ignoreMessage(QtWarningMsg,
                                 "  1. Resource path: \":/i18n/translations_corvane_fr.qm\"");
            QTest::ignoreMessage(
                QtWarningMsg,
                "  2. File system path: \"resources/translations/translations_corvane_fr.qm\"");
        }
        manager.setLanguage(to);

        // Holds for fr too: a missing catalogue does not undo the change, so the code is current,
        // announced and stored as with the others.
        QCOMPARE(manager.currentLanguage(), to);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), to);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(m_config->getLanguage(), to);
        QCOMPARE(storedLanguage(), to);
        QTranslator *translator = installedTranslator(manager);
        if (hasCatalogue) {
            QVERIFY(translator);
            QCOMPARE(translator->filePath(), ":/i18n/translations_corvane_" + to + ".qm");
        } else {
            // Stricter than a null from installedTranslator, which would also be given while a
            // catalogue of Qt remains.
            QVERIFY(manager.findChildren<QTranslator *>().isEmpty());
        }
        QCOMPARE(shown(), translation);
    }

    void catalogueInTheWorkingFolderIsTheFallback()
    {
        useStoredLanguage("zh_CN");
        QVERIFY(QDir(m_temp->path()).mkpath("resources/translations"));
        const QString relative = "resources/translations/translations_corvane_de.qm";
        // The English catalogue under the name of a language that has no embedded one: English
        // text under de can then come only from this file.
        QVERIFY(QFile::copy(":/i18n/translations_corvane_en.qm", m_temp->filePath(relative)));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_temp->path()));
        // Runs on an early return from a failed check as well, so later tests get their working
        // folder back and cleanup does not remove the current one.
        const auto restoreCurrent = qScopeGuard([previous] { QDir::setCurrent(previous); });

        LanguageManager manager(m_config.get(), 0ms);
        QTRY_VERIFY(!manager.isInitializing());
        manager.setLanguage("de");
        QTranslator *translator = installedTranslator(manager);

        QVERIFY(translator);
        QCOMPARE(translator->filePath(), relative);
        QCOMPARE(shown(), QString(kEnglish));
        QCOMPARE(storedLanguage(), QString("de"));
    }

    void sameLanguageChangesNothing_data()
    {
        // Force and window are independent, so the four rows cover their combinations. Force lifts
        // the refusal in the window; it does not make an equal language count as a change.
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("windowOver");

        QTest::addRow("in the window") << false << false;
        QTest::addRow("in the window, forced") << true << false;
        QTest::addRow("after the window") << false << true;
        QTest::addRow("after the window, forced") << true << true;
    }

    void sameLanguageChangesNothing()
    {
        QFETCH(bool, force);
        QFETCH(bool, windowOver);
        useStoredLanguage("zh_CN");

        LanguageManager manager(m_config.get(), windowOver ? 0ms : 500ms);
        if (windowOver) {
            QTRY_VERIFY(!manager.isInitializing());
        }
        QTranslator *before = installedTranslator(manager);
        QSignalSpy changed(&manager, &LanguageManager::languageChanged);
        QSignalSpy refresh(&manager, &LanguageManager::refreshRequired);

        manager.setLanguage("zh_CN", force);

        QCOMPARE(changed.count(), 0);
        QCOMPARE(refresh.count(), 0);
        QCOMPARE(installedTranslator(manager), before);
        QVERIFY(configFileUntouched());
    }

    void languageCodesAreCaseSensitive()
    {
        useStoredLanguage("en");
        LanguageManager manager(m_config.get(), 0ms);
        QTRY_VERIFY(!manager.isInitializing());
        QSignalSpy changed(&manager, &LanguageManager::languageChanged);

        // "EN" is another code; QTranslator's own fallbacks find no catalogue for it.
        manager.setLanguage("EN");
        // One announcement shows that EN was not taken for the current en, and the code is stored
        // as it was given, without being normalised.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(storedLanguage(), QString("EN"));
    }

    void systemLanguageIsAlwaysEnglish()
    {
        useStoredLanguage("zh_CN");
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // Built after the default locale has become Chinese, so an answer taken from that locale
        // would not be en.
        LanguageManager manager(m_config.get());
        QCOMPARE(manager.detectSystemLanguage(), QString("en"));
        QLocale::setDefault(previous);
    }

    // Last: the process-wide manager installs a catalogue that stays for the rest of the run.
    // The texts of Qt's file chooser follow the language: Qt's catalogue gives its buttons in
    // Chinese, this program's the labels Qt's lacks; in English Qt's own source texts show.
    void qtTextsFollowTheLanguage()
    {
        useStoredLanguage("zh_CN");
        LanguageManager manager(m_config.get(), std::chrono::milliseconds(0));
        // A lambda, so that each call translates anew with the catalogues installed at that time.
        // The last text stays English in all three comparisons: neither Qt's catalogue nor this
        // program's gives a Chinese one for it.
        const auto texts = [] {
            return QStringList{// The chooser's buttons, as Qt names its standard buttons.
                               QCoreApplication::translate("QPlatformTheme", "Open"),
                               QCoreApplication::translate("QPlatformTheme", "Cancel"),
                               QCoreApplication::translate("FileDialog", "Filter"),
                               QCoreApplication::translate("FileDialog", "File name"),
                               QCoreApplication::translate("QIODevice", "No space left on device")};
        };
        QCOMPARE(installedQtCatalogues(manager), QStringList{"qt_zh_CN.qm"});
        QCOMPARE(texts(),
                 (QStringList{"打开", "取消", "筛选", "文件名", "No space left on device"}));
        // Forced, because no event loop has run since the manager was built and its window, though
        // 0 ms long, has not ended; a plain call would be refused.
        manager.setLanguage("en", true);
        QCOMPARE(installedQtCatalogues(manager), QStringList());
        QCOMPARE(texts(),
                 (QStringList{"Open", "Cancel", "Filter", "File name", "No space left on device"}));
        manager.setLanguage("zh_CN", true);
        QCOMPARE(texts(),
                 (QStringList{"打开", "取消", "筛选", "文件名", "No space left on device"}));
    }

    void instanceOutlivesTheQmlEngine()
    {
        LanguageManager *manager = LanguageManager::instance();
        QVERIFY(manager);
        QCOMPARE(LanguageManager::instance(), manager);
        // An engine deletes the singleton objects it is given unless they are marked as C++ owned.
        // This object is shared by the process, so it has to carry the mark before a provider
        // returns it.
        QCOMPARE(QJSEngine::objectOwnership(manager), QJSEngine::CppOwnership);
        QCOMPARE(manager->currentLanguage(), ConfigService::instance()->getLanguage());

        const int typeId = qmlRegisterSingletonType<LanguageManager>(
            "CorvaneUi", 1, 0, "LanguageManager",
            [](QQmlEngine *, QJSEngine *) { return LanguageManager::instance(); });
        // Turns null by itself if the object is deleted, so the check after the scope does not
        // touch freed memory.
        QPointer<LanguageManager> guard(manager);
        {
            auto engine = std::make_unique<QQmlEngine>();
            // Makes the engine call the provider now; singletons are created on first use, and
            // destroying an engine that had not received the object would prove nothing.
            QCOMPARE(engine->singletonInstance<LanguageManager *>(typeId), manager);
        }
        QVERIFY(guard);
        QCOMPARE(LanguageManager::instance(), manager);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestLanguageManager)
#include "tst_LanguageManager.moc"
