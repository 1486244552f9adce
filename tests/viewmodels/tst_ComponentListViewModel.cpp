#include "viewmodels/ComponentListViewModel.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "core/network/ResourceType.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "viewmodels/ComponentListItemData.h"

#include "support/BomWorkbooks.h"
#include "support/CacheTestSupport.h"
#include "support/InvisibleCharacterTexts.h"
#include "support/PoolBlocker.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"
#include "support/TranslationCatalogue.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

Q_DECLARE_METATYPE(Corvane::Test::HttpResponse)

namespace {

// The bound of every wait for an event: generous, since CI runs on a busy two-core machine and
// a wait that holds returns as soon as its event comes.
constexpr int kEventBoundMs = 180000;

const QString kSearchPath = QStringLiteral("/api/v2/eda/product/search");
const QString kNotFoundZh = QStringLiteral("元器件不存在（404）");
const QString kNotFoundEn = QStringLiteral("Component not found (404)");
const QString kNetworkErrorZh = QStringLiteral("网络错误，无法连接到服务，请检查网络后重试：%1");
const QString kNetworkErrorEn = QStringLiteral(
    "Network error, the service cannot be reached; check the connection and retry: %1");

// The saved components answers, by part number.
const QStringList &savedParts()
{
    static const QStringList parts{
        "C12084", "C131337",  "C136720",  "C14663",   "C14877",  "C15464", "C165948", "C2040",
        "C25744", "C2848306", "C2943786", "C2961147", "C309274", "C46749", "C6186",   "C8545"};
    return parts;
}

// `count` part numbers the saved answers are served under; every twelfth is not served at all
// (the server answers 404 for it).
QStringList furtherParts(int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("C9%1").arg(i, 5, 10, QLatin1Char('0'));
    return parts;
}

bool isServed(int indexInFurtherParts)
{
    return indexInFurtherParts % 12 != 11;
}

// The further parts the server has an answer for.
QStringList servedParts(const QStringList &further)
{
    QStringList served;
    for (int i = 0; i < further.size(); ++i) {
        if (isServed(i))
            served << further.at(i);
    }
    return served;
}

// What the workspace does with previewFetchRequested: 120 ms later it asks for the previews of
// every row.
class PreviewPrefetch : public QObject
{
public:
    explicit PreviewPrefetch(ComponentListViewModel &list)
    {
        connect(&list, &ComponentListViewModel::previewFetchRequested, this, [this, &list] {
            QTimer::singleShot(120, this, [this, &list] {
                ++calls;
                list.fetchPreviewImages(list.getAllComponentIds());
            });
        });
    }
    int calls = 0;
};

// The gaps between the ticks of a 10 ms timer on the GUI thread.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_clock.start();
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            longestGapMs = std::max(longestGapMs, now - m_last);
            m_last = now;
            ++ticks;
        });
        m_timer.start();
    }
    qint64 longestGapMs = 0;
    // Ticks the GUI thread handled; missed ticks of a held thread come as one.
    int ticks = 0;

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
};

QString phaseOf(const ComponentListViewModel &list, const QString &id)
{
    const ComponentListItemData *row = list.findItem(id);
    return row ? row->validationPhase() : QStringLiteral("<no row>");
}

int rowsInPhase(const ComponentListViewModel &list, const QString &phase)
{
    int count = 0;
    for (const QString &id : list.getAllComponentIds())
        count += phaseOf(list, id) == phase ? 1 : 0;
    return count;
}

} // namespace

class TestComponentListViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addsOnePartOnTheRealRoad();
    void refusesOrQueuesText_data();
    void refusesOrQueuesText();
    void rowOutcomeFromTheServer_data();
    void rowOutcomeFromTheServer();
    void failedRowFollowsTheLanguage_data();
    void failedRowFollowsTheLanguage();
    void removingRowsKeepsTheCycleGoing();
    void removingEveryInFlightRowHandsTheirPlacesOn();
    void unreachableServiceIsNoMissingPart();
    void refusedCacheFolderIsSaidBesideTheFailure_data();
    void refusedCacheFolderIsSaidBesideTheFailure();
    void retryDuringAnImportJoinsItsCycle();
    void retryAsItsFailureArrivesIsMade_data();
    void retryAsItsFailureArrivesIsMade();
    void retryingAfterTheServerIsFixed();
    void validationHintWhenEveryRowIsValid_data();
    void validationHintWhenEveryRowIsValid();
    void pastesFromTheClipboard_data();
    void pastesFromTheClipboard();
    void partNumbersBesideInvisibleCharacters_data();
    void partNumbersBesideInvisibleCharacters();
    void batchOf120_data();
    void batchOf120();
    void countsFollowALargeBatchBeforeAnyOutcome();
    void singleAddDuringABatchLeavesItsRowsToTheBatch();
    void clearingAndImportingAgainCompletes_data();
    void clearingAndImportingAgainCompletes();
    void importsBomFiles_data();
    void importsBomFiles();
    void importingTheSameBomAgainAddsNothing();
    void missingBomFileFindsNothing();
    void unreadableBomSaysWhy();
    void damagedWorkbookSaysWhereAndWhy();
    void workbookCellOrFileThatCannotBeReadSaysWhy_data();
    void workbookCellOrFileThatCannotBeReadSaysWhy();
    void sheetsOfOneNameAreBothImported();
    void bomResultFollowsTheLanguage_data();
    void bomResultFollowsTheLanguage();
    void workbookRefusalFollowsTheLanguageWhole();
    void deletingDuringBomParseIsSafe();
    void guiThreadKeepsRunningWhileRealPartsArrive();
    void catalogueTextsAreFinished_data();
    void catalogueTextsAreFinished();

private:
    QString origin() const { return m_env.origin(); }
    // Serves the saved answers under their own part numbers.
    void serveSavedParts(int delayMs = 0);
    // Serves the saved answers, in turn, under the further part numbers (some left out).
    void serveFurtherParts(const QStringList &parts, int delayMs);
    // Serves one catalogue search listing the parts, and the pictures of their products.
    void servePreviews(const QStringList &parts);
    // Waits until every row has an outcome.
    static bool waitUntilSettled(const ComponentListViewModel &list, int rows, int timeoutMs);
    QString writeBom(const QString &name, const QString &kind, const QStringList &parts);

    ServiceTestEnvironment m_env;
    LoopbackHttpsServer &m_server = m_env.server();
    QTemporaryDir m_dir;
};

void TestComponentListViewModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString configPath = m_dir.filePath(QStringLiteral("config.json"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("{}");
    config.close();
    QVERIFY(ConfigService::instance()->load(configPath));
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

void TestComponentListViewModel::init()
{
    ConfigService::instance()->setWeakNetworkSupport(false);
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
}

void TestComponentListViewModel::cleanup()
{
    m_env.endTest();
}

void TestComponentListViewModel::serveSavedParts(int delayMs)
{
    for (const QString &part : savedParts())
        m_server.setRoute(componentsPath(part),
                          HttpResponse::json(savedAnswer(part + ".json")).delayed(delayMs));
}

void TestComponentListViewModel::serveFurtherParts(const QStringList &parts, int delayMs)
{
    for (int i = 0; i < parts.size(); ++i) {
        if (!isServed(i))
            continue;
        const QString saved = savedParts().at(i % savedParts().size());
        m_server.setRoute(componentsPath(parts.at(i)),
                          HttpResponse::json(savedAnswerAs(saved, parts.at(i))).delayed(delayMs));
    }
}

void TestComponentListViewModel::servePreviews(const QStringList &parts)
{
    QJsonArray products;
    for (const QString &part : parts)
        products.append(savedProductAs(part, origin()));
    m_server.setRoute(kSearchPath, HttpResponse::json(productSearchAnswer(products)));
    const QStringList paths = imagePathsOf(products.first().toObject());
    for (int i = 0; i < paths.size(); ++i)
        m_server.setRoute(paths.at(i), HttpResponse::json(testJpeg(i)));
}

bool TestComponentListViewModel::waitUntilSettled(const ComponentListViewModel &list, int rows,
                                                  int timeoutMs)
{
    return QTest::qWaitFor(
        [&] { return list.componentCount() == rows && rowsInPhase(list, "validating") == 0; },
        timeoutMs);
}

QString TestComponentListViewModel::writeBom(const QString &name, const QString &kind,
                                             const QStringList &parts)
{
    const QString path = m_dir.filePath(name + QLatin1Char('.') + kind);
    if (kind == QLatin1String("csv")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("Designator,Qty,LCSC Part #,Comment\n");
        for (int i = 0; i < parts.size(); ++i)
            file.write(QStringLiteral("R%1,1,%2,part %1\n").arg(i + 1).arg(parts.at(i)).toUtf8());
        return path;
    }
    QJsonArray rows{QJsonArray{"Designator", "Qty", "LCSC Part #", "Comment"}};
    for (int i = 0; i < parts.size(); ++i)
        rows.append(QJsonArray{QStringLiteral("U%1").arg(i + 1), 1, parts.at(i), "part"});
    const QByteArray sheets = QJsonDocument(QJsonArray{QJsonArray{"BOM", rows}}).toJson();
    const ChildRun written = writeWorkbook(QStringLiteral("openpyxl"), path, sheets);
    if (!written.finished || written.exitCode != 0) {
        qWarning("%s", written.standardError.constData());
        return QString();
    }
    return path;
}

void TestComponentListViewModel::addsOnePartOnTheRealRoad()
{
    // Slow enough that the row is still validating when the count signal comes.
    serveSavedParts(1500);
    ComponentService service;
    ComponentListViewModel list(&service);
    QAbstractItemModelTester tester(&list);
    QSignalSpy added(&list, &ComponentListViewModel::componentAdded);
    QSignalSpy counted(&list, &ComponentListViewModel::componentCountChanged);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);

    QElapsedTimer clock;
    clock.start();
    list.addComponent(QStringLiteral(" c2040 "));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first(), (QVariantList{"C2040", true, "Component added"}));
    QCOMPARE(list.componentCount(), 1);
    QCOMPARE(list.getAllComponentIds(), QStringList{"C2040"});
    const ComponentListItemData *row = list.findItem("C2040");
    QVERIFY(row);
    QCOMPARE(list.data(list.index(0), ComponentListViewModel::ItemDataRole)
                 .value<ComponentListItemData *>(),
             row);
    QVERIFY(!list.data(list.index(0), Qt::UserRole).isValid());
    QCOMPARE(list.roleNames().value(Qt::UserRole + 1), QByteArray("itemData"));
    QCOMPARE(row->validationPhase(), QStringLiteral("validating"));
    QVERIFY(row->isFetching());
    QVERIFY(!row->isValid());
    QCOMPARE(counted.size(), 0);

    QVERIFY(counted.wait(kEventBoundMs));
    QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(counted.size(), 1);
    QCOMPARE(list.validatingCount(), 1);

    // Again: refused, also in lower case and with blanks.
    list.addComponent(QStringLiteral("C2040"));
    list.addComponent(QStringLiteral("c2040 "));
    QCOMPARE(added.size(), 3);
    QCOMPARE(added.at(1), (QVariantList{"C2040", false, "Component already exists"}));
    QCOMPARE(added.at(2), added.at(1));
    QCOMPARE(list.componentCount(), 1);

    // The server answers; the row completes and the cycle with it.
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("completed"), kEventBoundMs);
    QVERIFY(row->isValid());
    QVERIFY(!row->isFetching());
    QVERIFY(row->retryable());
    QVERIFY(row->errorMessage().isEmpty());
    QCOMPARE(row->componentData()->lcscId, QStringLiteral("C2040"));
    QVERIFY(!row->name().isEmpty());
    QCOMPARE(row->description(), row->name());
    QCOMPARE(cycles.size(), 1);
    QVERIFY(list.validationReadyHint());
    QTRY_COMPARE(list.validCount(), 1);
    QCOMPARE(m_server.requestCount(componentsPath("C2040")), 1);

    // The user's description reaches the row, its data and the service's held data.
    QSignalSpy rowChanged(row, &ComponentListItemData::dataChanged);
    list.updateComponentDescription("C2040", "MCU of the blinker");
    list.updateComponentDescription("C9999", "nobody");
    QCOMPARE(rowChanged.size(), 1);
    QCOMPARE(row->description(), QStringLiteral("MCU of the blinker"));
    QCOMPARE(row->componentData()->symbolData->info.description,
             QStringLiteral("MCU of the blinker"));
    QCOMPARE(service.getComponentData("C2040").footprintData->info.description,
             QStringLiteral("MCU of the blinker"));
}

void TestComponentListViewModel::refusesOrQueuesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("signal"); // empty: no componentAdded
    QTest::addColumn<QStringList>("rows");    // rows after the pump
    QTest::addRow("package code") << "C0805"
                                  << QVariantList{"C0805", false,
                                                  "Invalid LCSC component ID format"}
                                  << QStringList();
    QTest::addRow("words without a part number")
        << "resistor 10k" << QVariantList{"resistor 10k", false, "Invalid LCSC component ID format"}
        << QStringList();
    QTest::addRow("blank") << "   " << QVariantList() << QStringList();
    QTest::addRow("empty") << "" << QVariantList() << QStringList();
    QTest::addRow("free text with two part numbers")
        << "need C2040 and c12345" << QVariantList() << QStringList{"C2040", "C12345"};
    // A mark drawn on the last digit makes it no part number, also in free text.
    QTest::addRow("combining accent on the last digit")
        << QStringLiteral("C90030600\u0301")
        << QVariantList{QStringLiteral("C90030600\u0301"), false,
                        "Invalid LCSC component ID format"}
        << QStringList();
    QTest::addRow("enclosing keycap after a variation selector")
        << QStringLiteral("C2040\uFE0F\u20E3")
        << QVariantList{QStringLiteral("C2040<U+FE0F>\u20E3"), false,
                        "Invalid LCSC component ID format"}
        << QStringList();
    QTest::addRow("free text with an accented part number among two")
        << QStringLiteral("need C2040, C90030600\u0301 and c12345 ") << QVariantList()
        << QStringList{"C2040", "C12345"};
    // What is refused is shown with the characters that draw nothing written out.
    QTest::addRow("package code with a Hangul filler")
        << QStringLiteral(" C0805\u3164 ")
        << QVariantList{"C0805<U+3164>", false, "Invalid LCSC component ID format"}
        << QStringList();
    QTest::addRow("three digits beside a braille pattern blank and a tag")
        << QStringLiteral("\u2800C804\U000E0001")
        << QVariantList{"<U+2800>C804<U+E0001>", false, "Invalid LCSC component ID format"}
        << QStringList();
    QTest::addRow("Hangul fillers alone")
        << QStringLiteral("\u3164\u115F\u2800 ") << QVariantList() << QStringList();
}

void TestComponentListViewModel::refusesOrQueuesText()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, signal);
    QFETCH(QStringList, rows);

    serveSavedParts();
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy added(&list, &ComponentListViewModel::componentAdded);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.addComponent(text);
    QCOMPARE(added.size(), signal.isEmpty() ? 0 : 1);
    if (!signal.isEmpty())
        QCOMPARE(added.first(), signal);
    QCOMPARE(list.componentCount(), 0); // queued part numbers wait for the pump

    if (rows.isEmpty())
        return;
    // While queued, the same part number is refused as already there.
    list.addComponent(QStringLiteral("c2040"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first(), (QVariantList{"C2040", false, "Component already exists"}));
    QVERIFY(inserted.wait(kEventBoundMs));
    QCOMPARE(list.getAllComponentIds(), rows);
    QVERIFY(waitUntilSettled(list, int(rows.size()), kEventBoundMs));
    QCOMPARE(phaseOf(list, "C2040"), QStringLiteral("completed"));
    QCOMPARE(phaseOf(list, "C12345"), QStringLiteral("failed"));
}

void TestComponentListViewModel::rowOutcomeFromTheServer_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("language"); // empty: the catalogue of the configuration
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("retryable");
    QTest::addColumn<QString>("message"); // "*" followed by a text: the message contains it

    QTest::addRow("found") << "C8545" << HttpResponse::json(savedAnswer("C8545.json")) << ""
                           << "completed" << true << "";
    QTest::addRow("not found") << "C911202"
                               << HttpResponse::json(savedAnswer("not-found-C911202.json")) << ""
                               << "failed" << false << kNotFoundZh;
    QTest::addRow("not found, English")
        << "C911202" << HttpResponse::json(savedAnswer("not-found-C911202.json")) << "en"
        << "failed" << false << kNotFoundEn;
    QTest::addRow("HTTP 500") << "C8545" << HttpResponse::text(500, "broken") << ""
                              << "failed" << true << "*HTTP 500";
    // The cache's own text of an answer it cannot read, in the window's language.
    QTest::addRow("malformed body") << "C8545" << HttpResponse::json("{\"success\": tr") << ""
                                    << "failed" << true << "无法解析 CAD 数据应答的 JSON";
    QTest::addRow("malformed body, English")
        << "C8545" << HttpResponse::json("{\"success\": tr") << "en"
        << "failed" << true << "Failed to parse CAD response JSON";
    QTest::addRow("unknown to the server") << "C777777" << HttpResponse() << ""
                                           << "failed" << false << kNotFoundZh;
}

void TestComponentListViewModel::rowOutcomeFromTheServer()
{
    QFETCH(QString, part);
    QFETCH(HttpResponse, answer);
    QFETCH(QString, language);
    QFETCH(QString, phase);
    QFETCH(bool, retryable);
    QFETCH(QString, message);

    std::unique_ptr<LanguageManager> languages;
    if (!language.isEmpty()) {
        languages = std::make_unique<LanguageManager>(nullptr, std::chrono::milliseconds(0));
        languages->setLanguage(language, true);
    }
    if (part != QLatin1String("C777777"))
        m_server.setRoute(componentsPath(part), answer);

    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);
    QSignalSpy invalid(&list, &ComponentListViewModel::hasInvalidComponentsChanged);
    list.addComponent(part);
    ComponentListItemData *row = list.findItem(part);
    QVERIFY(row);

    // An HTTP 500 is asked again with back-off before it fails.
    QTRY_VERIFY_WITH_TIMEOUT(row->validationPhase() != QLatin1String("validating"), kEventBoundMs);
    QCOMPARE(row->validationPhase(), phase);
    QCOMPARE(row->retryable(), retryable);
    QVERIFY(!row->isFetching());
    QCOMPARE(row->isValid(), phase == QLatin1String("completed"));
    if (message.startsWith('*'))
        QVERIFY2(row->errorMessage().contains(message.mid(1)), qPrintable(row->errorMessage()));
    else
        QCOMPARE(row->errorMessage(), message);

    // The outcome completes the cycle: the list asks for previews once.
    QTRY_COMPARE(cycles.size(), 1);
    QCOMPARE(list.validationReadyHint(), phase == QLatin1String("completed"));
    QTRY_COMPARE(list.invalidCount(), phase == QLatin1String("failed") ? 1 : 0);
    QCOMPARE(list.hasInvalidComponents(), phase == QLatin1String("failed") && retryable);
    QCOMPARE(invalid.size(), list.hasInvalidComponents() ? 1 : 0);
}

void TestComponentListViewModel::failedRowFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("failedIn");
    QTest::addColumn<QString>("zh"); // the text in Chinese; "*" followed by a text: contains it
    // The text in English; empty: as in Chinese; "*" followed by a text: the Chinese text with
    // that text in place of the Chinese one after "*".
    QTest::addColumn<QString>("en");
    QTest::addColumn<int>("announced"); // validationStatusChanged per switch

    const HttpResponse notFound = HttpResponse::json(savedAnswer("not-found-C911202.json"));
    QTest::addRow("not found, failed in Chinese")
        << "C911202" << notFound << "zh_CN" << kNotFoundZh << kNotFoundEn << 1;
    QTest::addRow("not found, failed in English")
        << "C911202" << notFound << "en" << kNotFoundZh << kNotFoundEn << 1;
    // The server's status is said in the language, Qt's words for the failed transfer after it
    // are data: the same in every language.
    QTest::addRow("server error") << "C8545" << HttpResponse::text(500, "Wartung läuft") << "zh_CN"
                                  << "*服务器回答 HTTP 500："
                                  << "*HTTP 500: " << 1;
    // The network's own refusal of an answer.
    QTest::addRow("redirect to a disallowed host, failed in English")
        << "C8545" << HttpResponse::redirect(QUrl("https://corvane-elsewhere.example/components"))
        << "en"
        << QStringLiteral(
               "重定向到不允许的地址：地址的主机“corvane-elsewhere.example”不允许用于资源"
               "类型 %1")
               .arg(int(ResourceType::CadData))
        << QStringLiteral("Redirect to disallowed URL: URL host 'corvane-elsewhere.example' is not "
                          "allowed for resource type %1")
               .arg(int(ResourceType::CadData))
        << 1;
}

void TestComponentListViewModel::failedRowFollowsTheLanguage()
{
    QFETCH(QString, part);
    QFETCH(HttpResponse, answer);
    QFETCH(QString, failedIn);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    QFETCH(int, announced);

    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(failedIn, true);
    m_server.setRoute(componentsPath(part), answer);
    ComponentService service;
    ComponentListViewModel list(&service);
    list.addComponent(part);
    ComponentListItemData *row = list.findItem(part);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("failed"), kEventBoundMs);
    const QString failedText = row->errorMessage();
    QVERIFY(!failedText.isEmpty());
    if (zh.startsWith('*'))
        QVERIFY2(failedText.contains(zh.mid(1)), qPrintable(failedText));
    const auto textIn = [&](const QString &language) {
        if (language == QLatin1String("en") && en.startsWith('*'))
            return QString(failedText).replace(zh.mid(1), en.mid(1));
        if (language == QLatin1String("en"))
            return en.isEmpty() ? failedText : en;
        return zh.startsWith('*') ? failedText : zh;
    };
    QCOMPARE(failedText, textIn(failedIn));

    QSignalSpy announcements(row, &ComponentListItemData::validationStatusChanged);
    QSignalSpy phases(row, &ComponentListItemData::validationPhaseChanged);
    const QString other = failedIn == QLatin1String("en") ? "zh_CN" : "en";
    int expected = 0;
    for (const QString &language : {other, failedIn, other}) {
        languages.setLanguage(language, true);
        // The announcement is queued behind the change; deliver what was posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        expected += announced;
        QCOMPARE(announcements.size(), expected);
        QCOMPARE(row->errorMessage(), textIn(language));
    }
    // Nothing else of the row changed.
    QCOMPARE(row->validationPhase(), QStringLiteral("failed"));
    QCOMPARE(phases.size(), 0);
    QVERIFY(!row->isValid());

    // A retry clears the text; a later switch announces nothing.
    announcements.clear();
    m_server.setRoute(componentsPath(part), HttpResponse::json(savedAnswerAs("C8545", part)));
    list.refreshComponentInfo(0);
    QCOMPARE(row->errorMessage(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("completed"), kEventBoundMs);
    announcements.clear();
    languages.setLanguage(failedIn, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(announcements.size(), 0);
    QCOMPARE(row->errorMessage(), QString());
}

void TestComponentListViewModel::removingRowsKeepsTheCycleGoing()
{
    const QStringList parts = furtherParts(30);
    serveFurtherParts(parts, 300);
    ComponentService service;
    ComponentListViewModel list(&service);
    QAbstractItemModelTester tester(&list);
    QSignalSpy removed(&list, &ComponentListViewModel::componentRemoved);
    QSignalSpy cleared(&list, &ComponentListViewModel::listCleared);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);

    list.addComponentsBatch(parts);
    // The first ten are asked for; take out one that waits at the server, one that waits for a
    // place, and one by an index beyond the end (nothing happens).
    QTRY_VERIFY_WITH_TIMEOUT(m_server.inFlight(componentsPath(parts.at(0))) == 1, kEventBoundMs);
    list.removeComponentById(parts.at(0));
    list.removeComponentById(QStringLiteral("C1234567")); // not listed
    list.removeComponent(20);                             // parts.at(21), still waiting
    list.removeComponent(28);
    list.removeComponent(-1);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.at(0).first().toString(), parts.at(0));
    QCOMPARE(removed.at(1).first().toString(), parts.at(21));
    QStringList remaining = parts;
    remaining.removeAt(21);
    remaining.removeAt(0);
    QCOMPARE(list.getAllComponentIds(), remaining);
    for (int row = 0; row < remaining.size(); ++row) {
        const auto *item = list.data(list.index(row), ComponentListViewModel::ItemDataRole)
                               .value<ComponentListItemData *>();
        QCOMPARE(item, list.findItem(remaining.at(row)));
    }

    // The cycle counts the removed rows out and completes with the others.
    QVERIFY(waitUntilSettled(list, int(remaining.size()), kEventBoundMs));
    QTRY_COMPARE(cycles.size(), 1);
    QCOMPARE(m_server.requestCount(componentsPath(parts.at(21))), 0);

    // A row the pump inserted before the queue drained counts in no cycle yet: removing it
    // keeps it out of the drained batch's cycle too.
    const QStringList more = furtherParts(120).mid(40);
    serveFurtherParts(furtherParts(120), 0);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.addComponentsBatch(more);
    QVERIFY(inserted.wait(kEventBoundMs));
    list.removeComponentById(more.at(3));
    QCOMPARE(cycles.size(), 1);
    QVERIFY(waitUntilSettled(list, int(remaining.size() + more.size()) - 1, kEventBoundMs));
    QTRY_COMPARE(cycles.size(), 2);

    // Removing down to one row and then that one clears the list.
    while (list.componentCount() > 1)
        list.removeComponent(0);
    removed.clear();
    list.removeComponent(0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(list.componentCount(), 0);
    list.clearComponentList();
    QCOMPARE(cleared.size(), 1);
}

void TestComponentListViewModel::removingEveryInFlightRowHandsTheirPlacesOn()
{
    // The first window's answers come late: the removal comes before any outcome. Every
    // other part answers at once.
    const QStringList parts = furtherParts(30);
    serveFurtherParts(parts, 0);
    const int width = ConfigService::instance()->maxConcurrentRequests();
    for (int i = 0; i < width; ++i) {
        m_server.setRoute(componentsPath(parts.at(i)),
                          HttpResponse::json(savedAnswerAs("C8545", parts.at(i))).delayed(3000));
    }
    ComponentService service;
    ComponentListViewModel list(&service);
    QAbstractItemModelTester tester(&list);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);

    list.addComponentsBatch(parts);
    // The window asks for the first `width` parts; the requests that reach the server (the
    // network client holds a few per host back) are all among them, and no answer came.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.totalInFlight() >= std::min(width, 6), kEventBoundMs);
    for (int i = width; i < parts.size(); ++i)
        QCOMPARE(m_server.requestCount(componentsPath(parts.at(i))), 0);
    QCOMPARE(cycles.size(), 0);
    const QStringList inFlight = parts.mid(0, width);
    for (const QString &part : inFlight)
        list.removeComponentById(part);

    // The freed places go to the queued parts: every one is asked for once and has its
    // outcome, and the cycle completes once.
    const QStringList rest = parts.mid(width);
    QVERIFY2(waitUntilSettled(list, int(rest.size()), kEventBoundMs),
             qPrintable(QStringLiteral("%1 rows still validating")
                            .arg(rowsInPhase(list, QStringLiteral("validating")))));
    QCOMPARE(list.getAllComponentIds(), rest);
    for (int i = width; i < parts.size(); ++i) {
        QCOMPARE(m_server.requestCount(componentsPath(parts.at(i))), 1);
        QCOMPARE(phaseOf(list, parts.at(i)), QString(isServed(i) ? "completed" : "failed"));
    }
    QTRY_COMPARE(cycles.size(), 1);
    QTRY_COMPARE(list.validatingCount(), 0);
    QTRY_COMPARE(list.validCount() + list.invalidCount(), int(rest.size()));
}

void TestComponentListViewModel::unreachableServiceIsNoMissingPart()
{
    // A host name that cannot be resolved, refused by the resolver itself (a valid address,
    // but a name longer than a DNS query holds): no request leaves the machine.
    const QString label(60, QLatin1Char('u'));
    const QString unreachable =
        QStringList{label, label, label, label, label, QStringLiteral("invalid")}.join('.');
    ServiceHosts hosts = UrlPolicy::serviceHosts();
    const ServiceHosts saved = hosts;
    hosts.easyedaDomain = unreachable;
    UrlPolicy::setServiceHostsForTesting(hosts);
    const auto restore = qScopeGuard([saved] { UrlPolicy::setServiceHostsForTesting(saved); });

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        LanguageManager languages(nullptr, std::chrono::milliseconds(0));
        languages.setLanguage(language, true);
        // A part not cached yet in each round.
        const QString part =
            language == QLatin1String("en") ? QStringLiteral("C8545") : QStringLiteral("C2040");
        ComponentService service;
        ComponentListViewModel list(&service);
        list.addComponent(part);
        ComponentListItemData *row = list.findItem(part);
        QVERIFY(row);
        QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("failed"), kEventBoundMs);

        // A network failure in its own words, with a retry; never "not found".
        const QString text = row->errorMessage();
        const QString expected =
            language == QLatin1String("en") ? kNetworkErrorEn : kNetworkErrorZh;
        QVERIFY2(text.startsWith(expected.section(QLatin1String("%1"), 0, 0)), qPrintable(text));
        QVERIFY2(text.contains(unreachable), qPrintable(text));
        QVERIFY2(!text.contains(kNotFoundEn) && !text.contains(kNotFoundZh), qPrintable(text));
        QVERIFY(row->retryable());
        QTRY_VERIFY(list.hasInvalidComponents());

        // Back on the loopback server, the tile's retry brings the part in.
        UrlPolicy::setServiceHostsForTesting(saved);
        m_server.setRoute(componentsPath(part), HttpResponse::json(savedAnswer(part + ".json")));
        list.retryAllInvalidComponents();
        QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("completed"),
                                  kEventBoundMs);
        QCOMPARE(row->errorMessage(), QString());
        UrlPolicy::setServiceHostsForTesting(hosts);
    }
}

void TestComponentListViewModel::refusedCacheFolderIsSaidBesideTheFailure_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("refused"); // %1: the folder
    QTest::addRow("English") << "en" << kNetworkErrorEn
                             << "The cache folder %1 of part C2040 holds something the cache did "
                                "not write, so the part was not read from the cache and cannot "
                                "be cached: move that folder away or delete it";
    QTest::addRow("Simplified Chinese")
        << "zh_CN" << kNetworkErrorZh
        << "元件 C2040 的缓存文件夹 %1 中有不是缓存写入的内容，该元件没有从缓存读取，也无法存入"
           "缓存：请移走或删除这个文件夹";
}

// A part whose cache folder holds a file of the user's is fetched for, never read from there;
// when the fetch fails too, its row says the failure and, beside it, which folder stops the part
// and what to do, in the window's language.
void TestComponentListViewModel::refusedCacheFolderIsSaidBesideTheFailure()
{
    QFETCH(QString, language);
    QFETCH(QString, network);
    QFETCH(QString, refused);
    const QString label(60, QLatin1Char('u'));
    const QString unreachable =
        QStringList{label, label, label, label, label, QStringLiteral("invalid")}.join('.');
    ServiceHosts hosts = UrlPolicy::serviceHosts();
    const ServiceHosts saved = hosts;
    hosts.easyedaDomain = unreachable;
    UrlPolicy::setServiceHostsForTesting(hosts);
    const auto restore = qScopeGuard([saved] { UrlPolicy::setServiceHostsForTesting(saved); });

    const QString part = QStringLiteral("C2040");
    const QString folder = ComponentCacheService::instance()->componentCacheDir(part);
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    const QString own = folder + QStringLiteral("/notes.txt");
    QVERIFY(writeBytes(own, "my own notes\n"));
    const auto removeOwn = qScopeGuard([folder] { QDir(folder).removeRecursively(); });

    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(language, true);
    ComponentService service;
    ComponentListViewModel list(&service);
    list.addComponent(part);
    ComponentListItemData *row = list.findItem(part);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("failed"), kEventBoundMs);
    const QString text = row->errorMessage();
    QVERIFY2(text.startsWith(network.section(QLatin1String("%1"), 0, 0)), qPrintable(text));
    QVERIFY2(text.endsWith(refused.arg(QDir::toNativeSeparators(folder))), qPrintable(text));
    QVERIFY(row->retryable());
    QCOMPARE(readBytes(own), QByteArray("my own notes\n"));
}

void TestComponentListViewModel::retryDuringAnImportJoinsItsCycle()
{
    // 60 parts, slow enough that the import runs for several rounds of its window; the first
    // fails at once (a broken answer) and is asked again while the others still arrive.
    const QStringList parts = furtherParts(60);
    serveFurtherParts(parts, 250);
    m_server.setRoute(componentsPath(parts.at(0)),
                      QList<HttpResponse>{HttpResponse::json("{\"success\": tr"),
                                          HttpResponse::json(savedAnswerAs("C8545", parts.at(0)))});
    const QStringList served = servedParts(parts);
    servePreviews(served);
    ComponentService service;
    ComponentListViewModel list(&service);
    PreviewPrefetch prefetch(list);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);

    list.addComponentsBatch(parts);
    QTRY_COMPARE_WITH_TIMEOUT(phaseOf(list, parts.at(0)), QStringLiteral("failed"), kEventBoundMs);
    QVERIFY(rowsInPhase(list, QStringLiteral("validating")) > 10);
    list.refreshComponentInfo(0);
    QCOMPARE(phaseOf(list, parts.at(0)), QStringLiteral("validating"));

    QVERIFY(waitUntilSettled(list, 60, kEventBoundMs));
    QCOMPARE(phaseOf(list, parts.at(0)), QStringLiteral("completed"));
    QCOMPARE(m_server.requestCount(componentsPath(parts.at(0))), 2);
    QTRY_VERIFY_WITH_TIMEOUT(list.previewReadyHint(), kEventBoundMs);
    // One announcement, one preview request and at most one search per valid part, as for an
    // import without the retry.
    QCOMPARE(cycles.size(), 1);
    QCOMPARE(prefetch.calls, 1);
    const int searches = m_server.requestCount(kSearchPath);
    QVERIFY2(searches <= int(served.size()), qPrintable(QString::number(searches)));
    QTRY_COMPARE(list.validCount(), int(served.size()));
}

void TestComponentListViewModel::retryAsItsFailureArrivesIsMade_data()
{
    QTest::addColumn<bool>("everyFailedRow");
    QTest::newRow("the row") << false;
    QTest::newRow("every failed row") << true;
}

void TestComponentListViewModel::retryAsItsFailureArrivesIsMade()
{
    // The retry comes once the row shows its failure but before the import's fetch window is
    // refilled on a later turn of the event loop, as a click handled between the two does:
    // here it is made from the failure's own signal, after the list has taken the failure.
    // The other parts of the import are held, so that the import still runs.
    QFETCH(bool, everyFailedRow);
    const QString retried = QStringLiteral("C8545");
    const QStringList held{"C2040", "C14663"};
    for (const QString &part : held)
        m_server.setRoute(componentsPath(part),
                          HttpResponse::json(savedAnswer(part + ".json")).heldUntilReleased());
    m_server.setRoute(componentsPath(retried),
                      QList<HttpResponse>{HttpResponse::json("{\"success\": tr"),
                                          HttpResponse::json(savedAnswer(retried + ".json"))});
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);
    QString phaseAtRetry;
    QString phaseAfterRetry;
    connect(&service, &ComponentService::fetchError, &list, [&](const QString &id) {
        if (id != retried || !phaseAtRetry.isEmpty())
            return;
        phaseAtRetry = phaseOf(list, id);
        if (everyFailedRow)
            list.retryAllInvalidComponents();
        else
            list.refreshComponentInfo(int(list.getAllComponentIds().indexOf(id)));
        phaseAfterRetry = phaseOf(list, id);
    });

    list.addComponentsBatch({held.at(0), retried, held.at(1)});
    QTRY_VERIFY_WITH_TIMEOUT(!phaseAtRetry.isEmpty(), kEventBoundMs);
    QCOMPARE(phaseAtRetry, QStringLiteral("failed"));
    QCOMPARE(phaseAfterRetry, QStringLiteral("validating"));
    // Asked again while the rest of the import is still held.
    QVERIFY(QTest::qWaitFor([&] { return m_server.requestCount(componentsPath(retried)) == 2; },
                            kEventBoundMs));
    for (const QString &part : held)
        m_server.releaseHeld(componentsPath(part));

    QVERIFY(waitUntilSettled(list, 3, kEventBoundMs));
    QCOMPARE(phaseOf(list, retried), QStringLiteral("completed"));
    QCOMPARE(m_server.requestCount(componentsPath(retried)), 2);
    // The retry joined the import's cycle, which announced its end once.
    QCOMPARE(cycles.size(), 1);
    QTRY_COMPARE(list.validCount(), 3);
}

void TestComponentListViewModel::retryingAfterTheServerIsFixed()
{
    serveSavedParts();
    m_server.setRoute(componentsPath("C8545"), HttpResponse::json("{\"success\": tr"));
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy filtered(&list, &ComponentListViewModel::filteredCountChanged);
    QSignalSpy modes(&list, &ComponentListViewModel::filterModeChanged);
    list.addComponentsBatch({"C2040", "C8545", "C911202"});
    m_server.setRoute(componentsPath("C911202"),
                      HttpResponse::json(savedAnswer("not-found-C911202.json")));
    QVERIFY(waitUntilSettled(list, 3, kEventBoundMs));
    // The counts are published on a timer after the rows settle: wait for them.
    QTRY_VERIFY(list.hasInvalidComponents());
    QTRY_COMPARE(list.invalidCount(), 2);
    QTRY_COMPARE(list.validCount(), 1);

    list.setFilterMode("invalid");
    list.setFilterMode("invalid");
    QCOMPARE(modes.size(), 1);
    QCOMPARE(list.filteredCount(), 2);
    list.setFilterMode("recent"); // stored as given, counts like "all"
    QCOMPARE(list.filterMode(), QStringLiteral("recent"));
    QCOMPARE(list.filteredCount(), 3);

    // Only the retryable failure is asked again; the missing part is left as it is.
    m_server.setRoute(componentsPath("C8545"), HttpResponse::json(savedAnswer("C8545.json")));
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);
    filtered.clear();
    list.retryAllInvalidComponents();
    QCOMPARE(filtered.size(), 1);
    QCOMPARE(phaseOf(list, "C8545"), QStringLiteral("validating"));
    QCOMPARE(phaseOf(list, "C911202"), QStringLiteral("failed"));
    QTRY_COMPARE_WITH_TIMEOUT(phaseOf(list, "C8545"), QStringLiteral("completed"), kEventBoundMs);
    QTRY_COMPARE(cycles.size(), 1);
    QCOMPARE(m_server.requestCount(componentsPath("C911202")), 1);
    QTRY_VERIFY(!list.hasInvalidComponents());

    // A refresh asks for one row again, whatever its state.
    list.refreshComponentInfo(2);
    QCOMPARE(phaseOf(list, "C911202"), QStringLiteral("validating"));
    QTRY_COMPARE_WITH_TIMEOUT(phaseOf(list, "C911202"), QStringLiteral("failed"), kEventBoundMs);
    QTRY_COMPARE(cycles.size(), 2);
    QCOMPARE(m_server.requestCount(componentsPath("C911202")), 2);
    list.refreshComponentInfo(3); // beyond the end
    QCOMPARE(cycles.size(), 2);
}

void TestComponentListViewModel::validationHintWhenEveryRowIsValid_data()
{
    // How the second part comes into the list after the first one's cycle completed.
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("secondFound");
    QTest::addRow("added one by one") << "add" << true;
    QTest::addRow("pasted") << "batch" << true;
    QTest::addRow("failed, then retried") << "retry" << true;
    QTest::addRow("pasted, unknown to the server") << "batch" << false;
}

void TestComponentListViewModel::validationHintWhenEveryRowIsValid()
{
    QFETCH(QString, second);
    QFETCH(bool, secondFound);

    serveSavedParts();
    if (!secondFound) {
        m_server.setRoute(componentsPath("C8545"),
                          HttpResponse::json(savedAnswer("not-found-C911202.json")));
    }
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);
    list.addComponent("C2040");
    QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 1, kEventBoundMs);
    QVERIFY(list.validationReadyHint());

    if (second == QLatin1String("retry")) {
        m_server.setRoute(componentsPath("C8545"), HttpResponse::json("{\"success\": tr"));
        list.addComponent("C8545");
        QTRY_COMPARE_WITH_TIMEOUT(phaseOf(list, "C8545"), QStringLiteral("failed"), kEventBoundMs);
        QTRY_COMPARE(cycles.size(), 2);
        QVERIFY(!list.validationReadyHint());
        m_server.setRoute(componentsPath("C8545"), HttpResponse::json(savedAnswer("C8545.json")));
        list.refreshComponentInfo(1);
    } else if (second == QLatin1String("batch")) {
        list.addComponentsBatch({"C8545"});
    } else {
        list.addComponent("C8545");
    }
    QVERIFY(!list.validationReadyHint());
    const int cyclesBefore = int(cycles.size());
    QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), cyclesBefore + 1, kEventBoundMs);
    // The hint tells that the whole list can be exported, whichever cycle validated each row.
    QCOMPARE(list.validationReadyHint(), secondFound);
    QCOMPARE(phaseOf(list, "C2040"), QStringLiteral("completed"));
}

void TestComponentListViewModel::pastesFromTheClipboard_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QVariantList>("signal"); // empty: no pasteCompleted
    QTest::addColumn<QStringList>("rows");
    QTest::addRow("five numbers, two listed")
        << "C2040, c8545\tC25744 x C46749;C6186 C2040" << QVariantList{3, 2}
        << QStringList{"C2040", "C8545", "C25744", "C46749", "C6186"};
    QTest::addRow("no numbers") << "LM324 op amp, 0805" << QVariantList{0, 0}
                                << QStringList{"C2040", "C8545"};
    QTest::addRow("empty") << "" << QVariantList() << QStringList{"C2040", "C8545"};
}

void TestComponentListViewModel::pastesFromTheClipboard()
{
    QFETCH(QString, clipboard);
    QFETCH(QVariantList, signal);
    QFETCH(QStringList, rows);

    serveSavedParts();
    ComponentService service;
    ComponentListViewModel list(&service);
    list.addComponent("C2040");
    list.addComponent("C8545");
    QSignalSpy pasted(&list, &ComponentListViewModel::pasteCompleted);
    QGuiApplication::clipboard()->setText(clipboard);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);

    list.pasteFromClipboard();
    QCOMPARE(pasted.size(), signal.isEmpty() ? 0 : 1);
    if (!signal.isEmpty())
        QCOMPARE(pasted.first(), signal);
    QTRY_COMPARE(list.componentCount(), int(rows.size()));
    QCOMPARE(list.getAllComponentIds(), rows);
    QVERIFY(waitUntilSettled(list, int(rows.size()), kEventBoundMs));
    QCOMPARE(rowsInPhase(list, "completed"), int(rows.size()));

    // Copying all puts the rows back on the clipboard, one per line.
    list.copyAllComponentIds();
    QCOMPARE(QGuiApplication::clipboard()->text(), rows.join('\n'));
}

// A part number beside, around or inside invisible format characters and blanks, as text
// copied from web pages and chat holds it, becomes its row however it comes: typed, pasted or
// in a BOM imported.
void TestComponentListViewModel::partNumbersBesideInvisibleCharacters_data()
{
    QTest::addColumn<QString>("way");
    QTest::addRow("typed") << "typed";
    QTest::addRow("pasted") << "pasted";
    QTest::addRow("CSV BOM imported") << "csv";
    QTest::addRow("xlsx BOM imported") << "xlsx";
}

void TestComponentListViewModel::partNumbersBesideInvisibleCharacters()
{
    QFETCH(QString, way);

    serveSavedParts();
    ComponentService service;
    ComponentListViewModel list(&service);
    const QStringList parts = partNumbersOfInvisibleCharacterTexts();
    // Typed and pasted text is searched for part numbers also inside longer words: the texts
    // that are no part number are a BOM's only.
    QStringList texts;
    QStringList shown; // what looks like a part number, or like nothing
    for (const InvisibleCharacterText &text : invisibleCharacterTexts()) {
        texts << text.text;
        if (!text.partNumber.isEmpty() || text.looksEmpty)
            shown << text.text;
    }

    if (way == QLatin1String("typed")) {
        QSignalSpy added(&list, &ComponentListViewModel::componentAdded);
        for (const QString &text : std::as_const(shown))
            list.addComponent(text);
        QCOMPARE(added.size(), parts.size());
        for (qsizetype i = 0; i < parts.size(); ++i)
            QCOMPARE(added.at(i), (QVariantList{parts.at(i), true, "Component added"}));
    } else if (way == QLatin1String("pasted")) {
        QSignalSpy pasted(&list, &ComponentListViewModel::pasteCompleted);
        QGuiApplication::clipboard()->setText(shown.join(QLatin1Char('\n')));
        list.pasteFromClipboard();
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.first(), (QVariantList{int(parts.size()), 0}));
    } else {
        const QString path = writeBom(QStringLiteral("invisible"), way, texts);
        QVERIFY(!path.isEmpty());
        QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
        list.selectBomFile(QUrl::fromLocalFile(path).toString());
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
        QCOMPARE(
            list.bomResult(),
            QStringLiteral("BOM file imported: %1 components added, 0 skipped").arg(parts.size()));
    }
    QVERIFY(waitUntilSettled(list, int(parts.size()), kEventBoundMs));
    QCOMPARE(list.getAllComponentIds(), parts);
    QCOMPARE(rowsInPhase(list, "completed"), int(parts.size()));
}

void TestComponentListViewModel::batchOf120_data()
{
    QTest::addColumn<bool>("weakNetwork");
    QTest::addColumn<int>("cap");
    QTest::addRow("normal network") << false << 10;
    QTest::addRow("weak network support") << true << 5;
}

void TestComponentListViewModel::batchOf120()
{
    QFETCH(bool, weakNetwork);
    QFETCH(int, cap);

    ConfigService::instance()->setWeakNetworkSupport(weakNetwork);
    const QStringList parts = furtherParts(120);
    serveFurtherParts(parts, 60);
    const QStringList served = servedParts(parts);
    servePreviews(served);

    ComponentService service;
    ComponentListViewModel list(&service);
    QAbstractItemModelTester tester(&list);
    PreviewPrefetch prefetch(list);
    const auto requestsSoFar = [&] {
        int total = 0;
        for (const QString &part : parts)
            total += m_server.requestCount(componentsPath(part));
        return total;
    };
    // Each insertion block: its size and how many CAD requests the server had seen by then.
    QList<QPair<int, int>> blocks;
    connect(&list, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) {
                blocks.append({last - first + 1, requestsSoFar()});
            });
    QElapsedTimer clock;
    clock.start();
    QList<qint64> countSignals;
    int filteredSignals = 0;
    connect(&list, &ComponentListViewModel::componentCountChanged, this,
            [&] { countSignals << clock.elapsed(); });
    connect(&list, &ComponentListViewModel::filteredCountChanged, this, [&] { ++filteredSignals; });
    int peakAtCycleEnd = -1;
    int cycles = 0;
    connect(&list, &ComponentListViewModel::previewFetchRequested, this, [&] {
        ++cycles;
        peakAtCycleEnd = m_server.totalMaxInFlight();
    });

    list.addComponentsBatch(parts);
    QCOMPARE(list.componentCount(), 0);
    QVERIFY(waitUntilSettled(list, 120, kEventBoundMs));
    QCOMPARE(blocks.size(), 3);
    QCOMPARE(blocks.at(0), qMakePair(50, 0));
    QCOMPARE(blocks.at(1), qMakePair(50, 0));
    QCOMPARE(blocks.at(2), qMakePair(20, 0)); // fetches start right after the last block
    QCOMPARE(list.getAllComponentIds(), parts);

    QTRY_COMPARE_WITH_TIMEOUT(cycles, 1, kEventBoundMs);
    qInfo("server saw at most %d components requests at once (cap %d)", peakAtCycleEnd, cap);
    QVERIFY2(peakAtCycleEnd <= cap, qPrintable(QString::number(peakAtCycleEnd)));
    QVERIFY(peakAtCycleEnd >= 2);
    for (int i = 0; i < parts.size(); ++i) {
        QCOMPARE(m_server.requestCount(componentsPath(parts.at(i))), 1);
        QCOMPARE(phaseOf(list, parts.at(i)), QString(isServed(i) ? "completed" : "failed"));
    }

    // The previews of the valid rows reach them; the cycle asked for them once.
    QTRY_VERIFY_WITH_TIMEOUT(list.previewReadyHint(), kEventBoundMs);
    QCOMPARE(prefetch.calls, 1);
    QCOMPARE(cycles, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rowsInPhase(list, "fetching_preview"), 0, kEventBoundMs);
    for (const QString &part : served) {
        const ComponentListItemData *row = list.findItem(part);
        QCOMPARE(row->previewImageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QByteArray::fromBase64(row->previewImages().at(i).toString().toLatin1()),
                     testJpeg(i));
        }
    }
    QTRY_COMPARE(list.validCount(), int(served.size()));
    QTRY_COMPARE(list.invalidCount(), 120 - int(served.size()));
    QVERIFY(!list.hasInvalidComponents()); // the missing parts cannot be retried

    // At most one pair of count signals per 150 ms.
    QVERIFY(!countSignals.isEmpty());
    QVERIFY(filteredSignals >= countSignals.size());
    for (int i = 1; i < countSignals.size(); ++i) {
        QVERIFY2(
            countSignals.at(i) - countSignals.at(i - 1) >= 140,
            qPrintable(
                QStringLiteral("%1 ms apart").arg(countSignals.at(i) - countSignals.at(i - 1))));
    }
}

void TestComponentListViewModel::countsFollowALargeBatchBeforeAnyOutcome()
{
    // The server is slow: no outcome comes while the batch is inserted and counted.
    // More than one block: the count of the first waits for the large batch's timer.
    const QStringList parts = furtherParts(60);
    serveFurtherParts(parts, 20000);
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy counted(&list, &ComponentListViewModel::componentCountChanged);
    list.addComponentsBatch(parts);
    QVERIFY(counted.wait(kEventBoundMs));
    QCOMPARE(counted.size(), 1);
    QCOMPARE(list.componentCount(), 60);
    QCOMPARE(list.validatingCount(), 60);
    QCOMPARE(list.filteredCount(), 60);
    list.clearComponentList(); // cancels the waiting requests
}

void TestComponentListViewModel::singleAddDuringABatchLeavesItsRowsToTheBatch()
{
    // One part, then a batch of three blocks (inserted 50, 100 and 150 ms later): the single
    // part's outcome comes while the batch is still being inserted.
    serveSavedParts(80);
    const QStringList parts = furtherParts(120);
    serveFurtherParts(parts, 30);
    ComponentService service;
    ComponentListViewModel list(&service);
    QList<int> validatingAtCompletion;
    connect(&list, &ComponentListViewModel::previewFetchRequested, this,
            [&] { validatingAtCompletion << rowsInPhase(list, "validating"); });
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.addComponent("C2040");
    list.addComponentsBatch(parts);
    QTRY_COMPARE_WITH_TIMEOUT(phaseOf(list, "C2040"), QStringLiteral("completed"), kEventBoundMs);
    QVERIFY(waitUntilSettled(list, 121, kEventBoundMs));
    QCOMPARE(inserted.size(), 4);
    // No request for a batch row went out before the batch was inserted whole, and the last
    // cycle ended with every row decided.
    QTRY_VERIFY(!validatingAtCompletion.isEmpty() && validatingAtCompletion.last() == 0);
    for (const QString &part : parts)
        QCOMPARE(m_server.requestCount(componentsPath(part)), 1);
}

void TestComponentListViewModel::clearingAndImportingAgainCompletes_data()
{
    QTest::addColumn<bool>("midFetch"); // else while the pump still inserts rows
    QTest::addRow("mid-batch") << false;
    QTest::addRow("mid-fetch") << true;
}

void TestComponentListViewModel::clearingAndImportingAgainCompletes()
{
    QFETCH(bool, midFetch);

    const QStringList parts = furtherParts(120);
    serveFurtherParts(parts, 400);
    ComponentService service;
    ComponentListViewModel list(&service);
    QAbstractItemModelTester tester(&list);
    QSignalSpy cleared(&list, &ComponentListViewModel::listCleared);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    list.addComponentsBatch(parts);
    if (midFetch)
        QTRY_VERIFY_WITH_TIMEOUT(m_server.totalInFlight() > 0, kEventBoundMs);
    else
        QVERIFY(inserted.wait(kEventBoundMs));
    QVERIFY(list.componentCount() > 0);
    list.clearComponentList();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(list.componentCount(), 0);
    QCOMPARE(list.getAllComponentIds(), QStringList());

    // The same numbers again: all are inserted anew and every one gets its outcome.
    QSignalSpy cycles(&list, &ComponentListViewModel::previewFetchRequested);
    inserted.clear();
    list.addComponentsBatch(parts);
    QVERIFY(waitUntilSettled(list, 120, kEventBoundMs));
    QCOMPARE(list.getAllComponentIds(), parts);
    QCOMPARE(inserted.size(), 3);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(phaseOf(list, parts.at(i)), QString(isServed(i) ? "completed" : "failed"));
    QTRY_COMPARE(cycles.size(), 1);
}

void TestComponentListViewModel::importsBomFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("CSV") << "csv";
    QTest::addRow("xlsx") << "xlsx";
}

void TestComponentListViewModel::importsBomFiles()
{
    QFETCH(QString, kind);

    serveSavedParts();
    const QStringList parts = savedParts().mid(0, 10);
    const QString path = writeBom(QStringLiteral("bom-") + kind, kind, parts);
    QVERIFY(!path.isEmpty());
    const QString address = QUrl::fromLocalFile(path).toString();
    QVERIFY(address.startsWith("file:///"));

    ComponentService service;
    ComponentListViewModel list(&service);
    list.addComponentsBatch(parts.mid(3, 4));
    QTRY_COMPARE(list.componentCount(), 4);

    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    QSignalSpy paths(&list, &ComponentListViewModel::bomFilePathChanged);
    list.selectBomFile(address);
    QCOMPARE(list.bomFilePath(), address);
    QCOMPARE(paths.size(), 1);
    QCOMPARE(list.bomResult(), QStringLiteral("Parsing BOM file..."));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QCOMPARE(list.bomResult(), QStringLiteral("BOM file imported: 6 components added, 4 skipped"));

    QVERIFY(waitUntilSettled(list, 10, kEventBoundMs));
    QCOMPARE(list.getAllComponentIds(), parts.mid(3, 4) + parts.mid(0, 3) + parts.mid(7));
    QCOMPARE(rowsInPhase(list, "completed"), 10);
}

void TestComponentListViewModel::importingTheSameBomAgainAddsNothing()
{
    serveSavedParts();
    const QStringList parts = savedParts().mid(0, 3);
    QStringList written;
    for (const QString &part : parts)
        written << part.toLower(); // a BOM may write them in any case
    written << parts.at(0);        // and twice
    const QString path = writeBom(QStringLiteral("again"), QStringLiteral("csv"), written);
    QVERIFY(!path.isEmpty());
    const QString address = QUrl::fromLocalFile(path).toString();
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);

    // Twice in a row (the second before the first's rows are inserted), then once more after
    // the rows settled: only the first import adds anything.
    list.selectBomFile(address);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    const QString first = list.bomResult();
    list.selectBomFile(address);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 4, kEventBoundMs);
    const QString second = list.bomResult();
    QVERIFY(waitUntilSettled(list, 3, kEventBoundMs));
    list.selectBomFile(address);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 6, kEventBoundMs);
    const QString third = list.bomResult();

    const int rows = int(service.parseBomFile(path).size());
    QCOMPARE(first,
             QStringLiteral("BOM file imported: 3 components added, %1 skipped").arg(rows - 3));
    const QString nothing =
        QStringLiteral("BOM file imported: 0 components added, %1 skipped").arg(rows);
    QCOMPARE(second, nothing);
    QCOMPARE(third, nothing);
    QCOMPARE(list.getAllComponentIds(), parts);
}

void TestComponentListViewModel::missingBomFileFindsNothing()
{
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: File does not exist: "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No component IDs found in BOM file: "));
    list.selectBomFile(QUrl::fromLocalFile(m_dir.filePath("absent.csv")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QCOMPARE(list.bomResult(), QStringLiteral("No valid component IDs found in BOM file"));
    QVERIFY(list.bomFailed());
    QCOMPARE(list.componentCount(), 0);
}

void TestComponentListViewModel::unreadableBomSaysWhy()
{
    // A quote that is never closed: the import line names its line, reads as a failure, and
    // nothing of the file is added.
    const QString path = m_dir.filePath(QStringLiteral("quote.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Ref,Note,LCSC\nR1,x,C25744\nH1,\"Screw,C8545\nU1,MCU,C2040\n");
    file.close();
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Unclosed quote opened on "
                                                          "line 3 of "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No component IDs found in BOM file: "));
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QCOMPARE(list.bomResult(),
             QStringLiteral("BOM 文件未导入: 第 3 行的引号没有闭合，其后各行无法分开"));
    QVERIFY(list.bomFailed());
    QCOMPARE(list.componentCount(), 0);
}

void TestComponentListViewModel::damagedWorkbookSaysWhereAndWhy()
{
    // Row 2 of the second sheet holds an unescaped "&"; the sheet's name holds a C1 control
    // character (CSI, which a terminal acts on). Nothing of the workbook is added, also not the
    // sound first sheet, and the import line names the sheet, escaped, the row and the reason.
    const QString path = m_dir.filePath(QStringLiteral("damaged.xlsx"));
    const QString sheetName = QStringLiteral("BOM") + QChar(0x9B) + QStringLiteral("2J");
    QVERIFY(Test::writeWorkbookPackage(
        path,
        {{QStringLiteral("Parts"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"},
         {sheetName, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C8545</t></is></c></row>"
                     "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>R&D</t></is></c></row>"}}));
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    const QString expected = QStringLiteral("BOM 文件未导入: 工作表 \"BOM\\u009B2J\" "
                                            "(xl/worksheets/sheet2.xml) 第 2 行无法读取: ");
    QVERIFY2(list.bomResult().startsWith(expected), qPrintable(list.bomResult()));
    QVERIFY(list.bomResult().size() > expected.size()); // the XML reader's reason follows
    QVERIFY(!list.bomResult().contains(QChar(0x9B)));
    QVERIFY(list.bomFailed());
    QCOMPARE(list.componentCount(), 0);

    // In English as well.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&english));
    // The switch itself re-renders the line: wait for the second import's outcome.
    const qsizetype before = results.size();
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_VERIFY_WITH_TIMEOUT(
        results.size() >= before + 2 && !list.bomResult().startsWith("Parsing"), kEventBoundMs);
    const QString englishResult = list.bomResultText();
    QVERIFY(QCoreApplication::removeTranslator(&english));
    QVERIFY2(englishResult.startsWith(
                 QStringLiteral("BOM file not imported: sheet \"BOM\\u009B2J\" "
                                "(xl/worksheets/sheet2.xml) cannot be read at row 2: ")),
             qPrintable(englishResult));
}

void TestComponentListViewModel::workbookCellOrFileThatCannotBeReadSaysWhy_data()
{
    // The workbook: a sound sheet "Parts" (C2040), then "BOM" whose B2 is `b2` beside the
    // shared strings `strings` (none: no shared-strings part); "cut" cuts the file at 60 %.
    QTest::addColumn<QByteArray>("b2");
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("result");

    const QByteArray oneString = "<si><t>C8545</t></si>";
    const QByteArray pastTable = "<c r=\"B2\" t=\"s\"><v>1</v></c>";
    const QByteArray noNumber = "<c r=\"B2\" t=\"s\"><v>x</v></c>";
    const QByteArray shared = "<c r=\"B2\" t=\"s\"><v>0</v></c>";
    const QString sheetZh = QStringLiteral("BOM 文件未导入: 工作表 \"BOM\" "
                                           "(xl/worksheets/sheet2.xml) 单元格 B2 无法读取: ");
    const QString sheetEn =
        QStringLiteral("BOM file not imported: sheet \"BOM\" "
                       "(xl/worksheets/sheet2.xml) cannot be read at cell B2: ");
    QTest::addRow("index past the table")
        << pastTable << oneString << false << "zh_CN"
        << sheetZh + QStringLiteral("共享字符串索引 1 超出共享字符串表 (共 1 项)");
    QTest::addRow("index past the table, in English")
        << pastTable << oneString << false << "en"
        << sheetEn + QStringLiteral("its shared-string index 1 is past the end of the shared "
                                    "strings (1 in all)");
    QTest::addRow("index that is no number")
        << noNumber << oneString << false << "zh_CN"
        << sheetZh + QStringLiteral("共享字符串索引 \"x\" 不是非负整数");
    QTest::addRow("index that is no number, in English")
        << noNumber << oneString << false << "en"
        << sheetEn + QStringLiteral("its shared-string index \"x\" is not a whole number of 0 or "
                                    "more");
    QTest::addRow("no shared strings")
        << shared << QByteArray() << false << "zh_CN"
        << sheetZh + QStringLiteral("它引用共享字符串，但工作簿中没有共享字符串");
    QTest::addRow("no shared strings, in English")
        << shared << QByteArray() << false << "en"
        << sheetEn + QStringLiteral("it refers to the shared strings, which the workbook does not "
                                    "have");
    // As openpyxl writes a formula: without its result.
    const QByteArray formula = "<c r=\"B2\"><f>\"C8545\"</f><v></v></c>";
    QTest::addRow("formula without its result")
        << formula << oneString << false << "zh_CN"
        << sheetZh +
               QStringLiteral("它是可能给出元器件编号的公式，但文件中没有保存公式的结果；"
                              "请在电子表格程序中重新计算全部公式后保存该工作簿 (LibreOffice: "
                              "数据 ▸ 计算 ▸ 无条件重新计算，即 Data ▸ Calculate ▸ "
                              "Recalculate Hard)");
    QTest::addRow("formula without its result, in English")
        << formula << oneString << false << "en"
        << sheetEn + QStringLiteral("it holds a formula that may give a part number, but its "
                                    "result is not stored in the file; recalculate all formulas "
                                    "in a spreadsheet program, then save the workbook (in "
                                    "LibreOffice: Data ▸ Calculate ▸ Recalculate Hard)");
    QTest::addRow("cut off") << shared << oneString << true << "zh_CN"
                             << QStringLiteral(
                                    "BOM 文件未导入: 它不是可读取的工作簿 (文件不完整: 缺少 ZIP "
                                    "压缩包末尾的目录，文件被截断或末尾已损坏)");
    QTest::addRow("cut off, in English")
        << shared << oneString << true << "en"
        << QStringLiteral("BOM file not imported: it is not a readable workbook (the file is "
                          "incomplete: the directory at the end of its ZIP archive is missing, so "
                          "it was cut off or damaged at its end)");
}

// A workbook with a cell that cannot be resolved, or a file that is no readable workbook,
// imports nothing, and the import line says where and why, in the window's language.
void TestComponentListViewModel::workbookCellOrFileThatCannotBeReadSaysWhy()
{
    QFETCH(QByteArray, b2);
    QFETCH(QByteArray, strings);
    QFETCH(bool, cut);
    QFETCH(QString, language);
    QFETCH(QString, result);

    const QString path = m_dir.filePath(QStringLiteral("unreadable.xlsx"));
    QFile::remove(path);
    QVERIFY(Test::writeWorkbookPackage(
        path,
        {{QStringLiteral("Parts"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"},
         {QStringLiteral("BOM"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ref</t></is></c>"
                                 "<c r=\"B1\" t=\"inlineStr\"><is><t>LCSC</t></is></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Q1</t></is>"
                                 "</c>" +
                                     b2 + "</row>"}},
        strings));
    if (cut) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() * 6 / 10));
    }
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(language, true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QCOMPARE(list.bomResultText(), result);
    QVERIFY(list.bomFailed());
    QCOMPARE(list.componentCount(), 0);
}

// Two sheets of one name: the part numbers of both are imported.
void TestComponentListViewModel::sheetsOfOneNameAreBothImported()
{
    const QString path = m_dir.filePath(QStringLiteral("same-name.xlsx"));
    QVERIFY(Test::writeWorkbookPackage(
        path,
        {{QStringLiteral("BOM"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"},
         {QStringLiteral("BOM"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}},
        "<si><t>C8545</t></si>"));
    serveSavedParts();
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QCOMPARE(list.bomResult(), QStringLiteral("BOM file imported: 2 components added, 0 skipped"));
    QVERIFY(!list.bomFailed());
    QVERIFY(waitUntilSettled(list, 2, kEventBoundMs));
    QCOMPARE(list.getAllComponentIds(), (QStringList{"C2040", "C8545"}));
}

void TestComponentListViewModel::bomResultFollowsTheLanguage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::addRow("imported") << QByteArray("Ref,LCSC\nU1,C2040\nU2,C2040\n")
                              << QStringLiteral("BOM 文件已导入：新增 1 个元器件，跳过 0 个")
                              << QStringLiteral("BOM file imported: 1 components added, 0 skipped");
    QTest::addRow("no part numbers")
        << QByteArray("Ref,Value\nR1,10k\n")
        << QStringLiteral("BOM 文件中没有找到有效的元器件编号: language.csv")
        << QStringLiteral("No valid component IDs found in BOM file: language.csv");
    QTest::addRow("refused") << QByteArray("Ref,LCSC\nH1,\"Screw,C8545\n")
                             << QStringLiteral(
                                    "BOM 文件未导入: 第 2 行的引号没有闭合，其后各行无法分开")
                             << QStringLiteral(
                                    "BOM file not imported: line 2 opens a quote that is "
                                    "never closed, so the rows after it cannot be told "
                                    "apart");
    // Saved as "Unicode" by a Windows program: UTF-16 with a byte order mark.
    const QByteArray utf16 = QByteArray::fromHex("fffe52002c0043000a00550031002c00430032003000"
                                                 "340030000a00");
    QTest::addRow("UTF-16") << utf16 << QStringLiteral("BOM 文件已导入：新增 1 个元器件，跳过 0 个")
                            << QStringLiteral("BOM file imported: 1 components added, 0 skipped");
    QTest::addRow("UTF-16 cut off")
        << utf16.chopped(1)
        << QStringLiteral(
               "BOM 文件未导入: 它以 UTF-16 字节顺序标记开头，但字节数为奇数（文件不完整）")
        << QStringLiteral("BOM file not imported: it starts with a UTF-16 byte order mark but has "
                          "an odd number of bytes (the file is incomplete)");
    // Saved as "Unicode text" by a spreadsheet program: tabs between the fields.
    const QByteArray unicodeText = QByteArray::fromHex("fffe52000900430032003000340030000a00");
    QTest::addRow("Unicode text")
        << unicodeText
        << QStringLiteral("BOM 文件未导入: 第 1 行的字段以制表符分隔，而 CSV 或文本 BOM "
                          "只以逗号分隔字段；请另存为以逗号分隔的 CSV")
        << QStringLiteral("BOM file not imported: line 1 separates its fields with tabs, but a "
                          "CSV or text BOM is read with commas between its fields; save it as "
                          "comma-separated CSV");
    QTest::addRow("UTF-16 with half a surrogate pair")
        << utf16 + QByteArray::fromHex("3dd8")
        << QStringLiteral("BOM 文件未导入: 第 3 行不是有效的 UTF-16 文本（有不成对的代理项）")
        << QStringLiteral("BOM file not imported: line 3 is not valid UTF-16 text (a surrogate "
                          "without its pair)");
}

void TestComponentListViewModel::bomResultFollowsTheLanguage()
{
    // The import line is shown in the window's language, and follows a switch made after it.
    QFETCH(QByteArray, content);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    const QString path = m_dir.filePath(QStringLiteral("language.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(QStringLiteral("en"), true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QCOMPARE(list.bomResultText(), en);
    languages.setLanguage(QStringLiteral("zh_CN"), true);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, kEventBoundMs);
    QCOMPARE(list.bomResultText(), zh);
    languages.setLanguage(QStringLiteral("en"), true);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 4, kEventBoundMs);
    QCOMPARE(list.bomResultText(), en);
}

void TestComponentListViewModel::workbookRefusalFollowsTheLanguageWhole()
{
    // A sheet cut off inside its second row: the refusal, the reader's reason in it too, is
    // given again in the language chosen after the import.
    const QString path = m_dir.filePath(QStringLiteral("cut.xlsx"));
    Test::PackageSheet sheet(
        QStringLiteral("Parts"),
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>C8545</t></is></c></row>");
    sheet.cutAt = 230;
    QVERIFY(Test::writeWorkbookPackage(path, {sheet}));
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(QStringLiteral("zh_CN"), true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    ComponentService service;
    ComponentListViewModel list(&service);
    QSignalSpy results(&list, &ComponentListViewModel::bomResultChanged);
    list.selectBomFile(QUrl::fromLocalFile(path).toString());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, kEventBoundMs);
    QVERIFY(list.bomFailed());
    const QRegularExpression chinese(QStringLiteral("^BOM 文件未导入: 工作表 \"Parts\" "
                                                    "\\(xl/worksheets/sheet1\\.xml\\) "
                                                    "第 \\d+ 行无法读取: 文档过早结束。$"));
    QVERIFY2(chinese.match(list.bomResultText()).hasMatch(), qPrintable(list.bomResultText()));

    languages.setLanguage(QStringLiteral("en"), true);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, kEventBoundMs);
    const QRegularExpression english(QStringLiteral(
        "^BOM file not imported: sheet \"Parts\" \\(xl/worksheets/sheet1\\.xml\\) cannot be "
        "read at row \\d+: Premature end of document\\.$"));
    QVERIFY2(english.match(list.bomResultText()).hasMatch(), qPrintable(list.bomResultText()));

    languages.setLanguage(QStringLiteral("zh_CN"), true);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 4, kEventBoundMs);
    QVERIFY2(chinese.match(list.bomResultText()).hasMatch(), qPrintable(list.bomResultText()));
}

void TestComponentListViewModel::deletingDuringBomParseIsSafe()
{
    const QString path = writeBom(QStringLiteral("deleted"), QStringLiteral("csv"), savedParts());
    QVERIFY(!path.isEmpty());
    ComponentService service;
    auto list = std::make_unique<ComponentListViewModel>(&service);
    {
        PoolBlocker blocker; // the parse waits behind it
        list->selectBomFile(QUrl::fromLocalFile(path).toString());
        QCOMPARE(list->bomResult(), QStringLiteral("Parsing BOM file..."));
        list.reset();
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    // The parse ran to its end and its result went nowhere; the service is untouched.
    QCOMPARE(m_server.totalMaxInFlight(), 0);
}

void TestComponentListViewModel::guiThreadKeepsRunningWhileRealPartsArrive()
{
    serveSavedParts(50);
    servePreviews(savedParts());
    ComponentService service;
    ComponentListViewModel list(&service);
    PreviewPrefetch prefetch(list);
    StallMeter meter;

    for (const QString &part : savedParts().mid(0, 4))
        list.addComponent(part);
    list.addComponentsBatch(savedParts().mid(4));
    const int ticksAtStart = meter.ticks;
    QVERIFY(waitUntilSettled(list, int(savedParts().size()), kEventBoundMs));
    const int ticksWhileArriving = meter.ticks - ticksAtStart;
    QTRY_VERIFY_WITH_TIMEOUT(list.previewReadyHint(), kEventBoundMs);
    QTRY_COMPARE_WITH_TIMEOUT(rowsInPhase(list, "completed"), int(savedParts().size()),
                              kEventBoundMs);
    for (const QString &part : savedParts())
        QCOMPARE(list.findItem(part)->previewImageCount(), 3);
    // The thread kept handling its timer while the parts arrived. How long it may pause depends
    // on the machine, so the gap is logged here and measured by bench_ComponentListViewModel.
    qInfo("longest gap of the 10 ms timer: %lld ms; %d ticks while the parts arrived",
          meter.longestGapMs, ticksWhileArriving);
    QVERIFY2(ticksWhileArriving >= 3, qPrintable(QString::number(ticksWhileArriving)));
}

void TestComponentListViewModel::catalogueTextsAreFinished_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("notFound");
    QTest::addColumn<QString>("network");
    QTest::addRow("English") << "en" << kNotFoundEn << kNetworkErrorEn;
    QTest::addRow("Simplified Chinese") << "zh_CN" << kNotFoundZh << kNetworkErrorZh;
}

void TestComponentListViewModel::catalogueTextsAreFinished()
{
    QFETCH(QString, language);
    QFETCH(QString, notFound);
    QFETCH(QString, network);

    const Test::TranslationCatalogue catalogue = Test::readProjectCatalogue(language);
    QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
    QCOMPARE(catalogue.blocks.value(QStringLiteral("ComponentListViewModel")), 1);
    const auto messages = catalogue.context(QStringLiteral("ComponentListViewModel"));
    // The fetch errors of the rows and the BOM import line.
    QStringList expected{kNotFoundZh, kNetworkErrorZh, QStringLiteral("正在解析 BOM 文件..."),
                         QStringLiteral("BOM 文件已导入：新增 %1 个元器件，跳过 %2 个"),
                         QStringLiteral("BOM 文件中没有找到有效的元器件编号: %1")};
    expected.sort();
    QCOMPARE(messages.keys(), expected);
    for (const QString &source : std::as_const(expected))
        QVERIFY2(messages.value(source).finished, qPrintable(source));
    QVERIFY(messages.value(kNotFoundZh).finished);
    QCOMPARE(messages.value(kNotFoundZh).translation, notFound);
    QVERIFY(messages.value(kNetworkErrorZh).finished);
    QCOMPARE(messages.value(kNetworkErrorZh).translation, network);

    // The compiled catalogue gives the same text at run time.
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(language, true);
    QCOMPARE(QCoreApplication::translate("ComponentListViewModel", "元器件不存在（404）"),
             notFound);
}

CORVANE_TEST_MAIN(TestComponentListViewModel)
#include "tst_ComponentListViewModel.moc"
