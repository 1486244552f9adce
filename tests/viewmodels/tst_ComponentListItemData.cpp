/*
 * Checks a single list row on its own, with no list model or service behind it: which texts it
 * shows, how its preview slots fill, and how often it announces a change. Each test builds a fresh
 * row, and those that count announcements attach signal spies just before the calls to be counted.
 * Expected counts are totals since the spy was created or last cleared, so adding or moving a
 * setter call shifts the later numbers. The two translation tests also change application-wide
 * state by installing a translator, and remove it before checking that the Chinese source text is
 * back.
 */
#include "viewmodels/ComponentListItemData.h"

#include "core/i18n/RetranslatableText.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using namespace Corvane;

namespace {

// Builds new objects on each call, so tests can tell one answer's records from another's. Both
// descriptions start as a text that differs from the name, which shows whether the row replaced
// them. The datasheet address is set even when name and package are empty.
QSharedPointer<ComponentData> partWithRecords(const QString &name, const QString &package)
{
    auto data = QSharedPointer<ComponentData>::create();
    data->lcscId = QStringLiteral("C2040");
    data->name = name;
    data->package = package;
    data->datasheet = QStringLiteral("https://example.invalid/rp2040.pdf");
    data->symbolData = QSharedPointer<SymbolData>::create();
    data->symbolData->info.description = QStringLiteral("from the answer");
    data->footprintData = QSharedPointer<FootprintData>::create();
    data->footprintData->info.description = QStringLiteral("from the answer");
    return data;
}

} // namespace

// Qt Test runs the private slots as test cases, so a new test must be declared there.
// previewSlots_data is no test itself: it supplies the table that previewSlots is run through,
// once per row.
class TestComponentListItemData : public QObject
{
    Q_OBJECT

private slots:
    void newRowReadsEmpty();
    void previewSlots_data();
    void previewSlots();
    void attachingDataFillsTheRow();
    void userEditSurvivesNewData();
    void settersAnnounceOnlyChanges();
    void catalogueErrorIsTranslatedWhenRead();
    void errorMadeInItsLanguageFollowsTheLanguage();
};

void TestComponentListItemData::newRowReadsEmpty()
{
    ComponentListItemData row(QStringLiteral("C2040"), nullptr);
    QCOMPARE(row.componentId(), QStringLiteral("C2040"));
    QVERIFY(row.name().isEmpty() && row.package().isEmpty() && row.description().isEmpty());
    QVERIFY(row.errorMessage().isEmpty() && row.datasheetUrl().isEmpty());
    QVERIFY(row.previewImages().isEmpty());
    QCOMPARE(row.previewImageCount(), 0);
    // A row starts valid, idle and retryable. settersAnnounceOnlyChanges relies on these same
    // defaults when it expects silence.
    QVERIFY(row.isValid());
    QVERIFY(!row.isFetching());
    QCOMPARE(row.validationPhase(), QStringLiteral("idle"));
    QVERIFY(row.retryable());
    QVERIFY(!row.previewImageExported() && !row.datasheetExported());
}

void TestComponentListItemData::previewSlots_data()
{
    QTest::addColumn<QStringList>("list"); // given to setPreviewImages, unless empty
    QTest::addColumn<QString>("single");   // then setPreviewImage(single, index, true)
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("announced");
    // Writing slot 2 first pads slots 0 and 1: three entries, of which one holds an image, and a
    // single announcement.
    QTest::addRow("slot 2 of an empty row") << QStringList() << "/9j/a" << 2 << 3 << 1 << 1;
    QTest::addRow("negative index") << QStringList() << "/9j/a" << -1 << 0 << 0 << 0;
    // The empty text keeps its place, so there are 3 entries but only 2 images. With a list given
    // and index -1, the single setter is not called.
    QTest::addRow("empty text in the middle")
        << QStringList{"/9j/a", "", "iVBORw"} << "" << -1 << 3 << 2 << 1;
    // One announcement comes from the list and one from emptying slot 1. The slot itself stays, so
    // 2 entries remain with 1 image.
    QTest::addRow("slot emptied again") << QStringList{"/9j/a", "R0lG"} << "" << 1 << 2 << 1 << 2;
}

void TestComponentListItemData::previewSlots()
{
    QFETCH(QStringList, list);
    QFETCH(QString, single);
    QFETCH(int, index);
    QFETCH(int, entries);
    QFETCH(int, count);
    QFETCH(int, announced);

    ComponentListItemData row(QStringLiteral("C2040"), nullptr);
    QSignalSpy changed(&row, &ComponentListItemData::previewImagesChanged);
    if (!list.isEmpty())
        row.setPreviewImages(list);
    // A negative index skips this call only when a list was given. The "negative index" case has
    // no list, so it does reach the setter and must change nothing.
    if (index >= 0 || list.isEmpty())
        row.setPreviewImage(single, index, true);
    QCOMPARE(row.previewImages().size(), entries);
    QCOMPARE(row.previewImageCount(), count);
    QCOMPARE(changed.size(), announced);
    // An empty slot has to read as an invalid QVariant, not as an empty string.
    for (const QVariant &entry : row.previewImages())
        QVERIFY(!entry.isValid() || !entry.toString().isEmpty());
}

void TestComponentListItemData::attachingDataFillsTheRow()
{
    ComponentListItemData row(QStringLiteral("C2040"), nullptr);
    QSignalSpy changed(&row, &ComponentListItemData::dataChanged);
    row.setComponentData(partWithRecords("RP2040", "LQFN-56"));
    // Name, package and description all go from empty to filled, three announcements in total. The
    // datasheet address changes as well but adds no fourth.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(row.name(), QStringLiteral("RP2040"));
    QCOMPARE(row.package(), QStringLiteral("LQFN-56"));
    // The description comes from the part's name, not from the text in its records, and is written
    // back into the row's symbol record.
    QCOMPARE(row.description(), QStringLiteral("RP2040"));
    QCOMPARE(row.componentData()->symbolData->info.description, QStringLiteral("RP2040"));
    QCOMPARE(row.datasheetUrl(), QStringLiteral("https://example.invalid/rp2040.pdf"));

    // A nameless record keeps name and package but empties a description nobody edited.
    changed.clear();
    row.setComponentData(partWithRecords(QString(), QString()));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(row.name(), QStringLiteral("RP2040"));
    QCOMPARE(row.package(), QStringLiteral("LQFN-56"));
    QVERIFY(row.description().isEmpty());

    // Detached: the texts stay, the datasheet address goes.
    changed.clear();
    row.setComponentData(nullptr);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(row.name(), QStringLiteral("RP2040"));
    QVERIFY(row.datasheetUrl().isEmpty());
}

void TestComponentListItemData::userEditSurvivesNewData()
{
    ComponentListItemData row(QStringLiteral("C2040"), nullptr);
    const QSharedPointer<ComponentData> first = partWithRecords("RP2040", "LQFN-56");
    // Keeps the original symbol record reachable, so the test can prove later that neither
    // attaching nor editing wrote into it.
    const QSharedPointer<SymbolData> handedOut = first->symbolData;
    row.setComponentData(first);
    QSignalSpy changed(&row, &ComponentListItemData::dataChanged);
    row.setDescription(QStringLiteral("MCU of the blinker"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(row.descriptionUserEdited());
    QCOMPARE(row.componentData()->symbolData->info.description,
             QStringLiteral("MCU of the blinker"));
    QCOMPARE(row.componentData()->footprintData->info.description,
             QStringLiteral("MCU of the blinker"));
    // The records first handed over may be read elsewhere meanwhile: they are left alone.
    QCOMPARE(handedOut->info.description, QStringLiteral("from the answer"));

    // Setting the same text again must stay silent, so the count is still 1.
    row.setDescription(QStringLiteral("MCU of the blinker"));
    QCOMPARE(changed.size(), 1);

    const QSharedPointer<ComponentData> second = partWithRecords("RP2040 B2", "LQFN-56");
    row.setComponentData(second);
    QCOMPARE(row.name(), QStringLiteral("RP2040 B2"));
    QCOMPARE(row.description(), QStringLiteral("MCU of the blinker"));
    // Read through the caller's own pointer: the row puts the edited description into the
    // ComponentData it was given, not into a private copy.
    QCOMPARE(second->symbolData->info.description, QStringLiteral("MCU of the blinker"));
    QCOMPARE(second->footprintData->info.description, QStringLiteral("MCU of the blinker"));
}

void TestComponentListItemData::settersAnnounceOnlyChanges()
{
    ComponentListItemData row(QStringLiteral("C2040"), nullptr);
    QSignalSpy status(&row, &ComponentListItemData::validationStatusChanged);
    QSignalSpy phase(&row, &ComponentListItemData::validationPhaseChanged);
    QSignalSpy fetching(&row, &ComponentListItemData::fetchingStatusChanged);
    QSignalSpy exported(&row, &ComponentListItemData::exportStatusChanged);
    // Each setter gets the value the row already has. Spy sizes cannot be negative, so a sum of 0
    // proves that all four signals stayed silent.
    row.setValid(true);
    row.setRetryable(true);
    row.setErrorMessage(QString());
    row.setValidationPhase(QStringLiteral("idle"));
    row.setFetching(false);
    row.setDatasheetExported(false);
    QCOMPARE(status.size() + phase.size() + fetching.size() + exported.size(), 0);
    row.setValid(false);
    row.setRetryable(false);
    row.setErrorMessage(QStringLiteral("gone"));
    row.setValidationPhase(QStringLiteral("failed"));
    row.setFetching(true);
    row.setPreviewImageExported(true);
    // Validity, retryability and error message share one signal, hence 3. Phase, fetching and
    // export state each have their own.
    QCOMPARE(status.size(), 3);
    QCOMPARE(phase.size(), 1);
    QCOMPARE(fetching.size(), 1);
    QCOMPARE(exported.size(), 1);
}

void TestComponentListItemData::catalogueErrorIsTranslatedWhenRead()
{
    ComponentListItemData row(QStringLiteral("C911202"), nullptr);
    QSignalSpy status(&row, &ComponentListItemData::validationStatusChanged);
    // A data text is never announced again.
    row.setErrorMessage(QStringLiteral("HTTP 500: 元器件不存在"));
    // Has no effect on a plain text: the single announcement counted below is the one from
    // setErrorMessage.
    row.retranslateErrorMessage();
    QVERIFY(!row.hasCatalogueErrorMessage());
    QCOMPARE(status.size(), 1);

    // The second call repeats the same context and source text, so the pair adds one announcement,
    // from 1 to 2.
    row.setCatalogueErrorMessage("ComponentListViewModel", "元器件不存在（404）");
    row.setCatalogueErrorMessage("ComponentListViewModel", "元器件不存在（404）");
    QVERIFY(row.hasCatalogueErrorMessage());
    QCOMPARE(status.size(), 2);
    // If a check below fails, the test returns early, and the destructor of this local translator
    // takes it out of the application again.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&english));
    // Already English before retranslateErrorMessage is called: the text is looked up on reading,
    // and that call only announces the change so that views read it again.
    QCOMPARE(row.errorMessage(), QStringLiteral("Component not found (404)"));
    row.retranslateErrorMessage();
    QCOMPARE(status.size(), 3);
    QVERIFY(QCoreApplication::removeTranslator(&english));
    QCOMPARE(row.errorMessage(), QStringLiteral("元器件不存在（404）"));

    // The same words as a data text replace the catalogue text, and are announced.
    row.setErrorMessage(QStringLiteral("元器件不存在（404）"));
    QVERIFY(!row.hasCatalogueErrorMessage());
    QCOMPARE(status.size(), 4);
    row.setErrorMessage(QString());
    QCOMPARE(row.errorMessage(), QString());
    QCOMPARE(status.size(), 5);
}

// A failure the fetch made in the language of its moment (another part's answer) reads in the
// language of now, and is announced again after a switch.
void TestComponentListItemData::errorMadeInItsLanguageFollowsTheLanguage()
{
    ComponentListItemData row(QStringLiteral("C2040"), nullptr);
    QSignalSpy status(&row, &ComponentListItemData::validationStatusChanged);
    // The row is given a way to make the text, not a finished string. The two part numbers are
    // filled in after translation, so they appear in either language.
    row.setErrorMessage(RetranslatableText::made([] {
        return QCoreApplication::translate("CadDataParser",
                                           "请求的是 %1，EasyEDA 返回的却是 %2 的数据")
            .arg(QStringLiteral("C2040"), QStringLiteral("C14663"));
    }));
    QCOMPARE(status.size(), 1);
    QCOMPARE(row.errorMessage(),
             QStringLiteral("请求的是 C2040，EasyEDA 返回的却是 C14663 的数据"));
    // This text is followed across languages although it was set through setErrorMessage, the
    // setter whose plain strings stay as given.
    QVERIFY(row.errorFollowsTheLanguage());
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&english));
    QCOMPARE(row.errorMessage(),
             QStringLiteral("Asked for C2040, but EasyEDA answered with the data of C14663"));
    row.retranslateErrorMessage();
    QCOMPARE(status.size(), 2);
    QVERIFY(QCoreApplication::removeTranslator(&english));
    QCOMPARE(row.errorMessage(),
             QStringLiteral("请求的是 C2040，EasyEDA 返回的却是 C14663 的数据"));
}

CORVANE_TEST_GUILESS_MAIN(TestComponentListItemData)
#include "tst_ComponentListItemData.moc"
