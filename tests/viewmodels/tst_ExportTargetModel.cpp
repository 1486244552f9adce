/*
 * Checks how ExportTargetModel turns a plugin list in JSON into the export targets it offers, and
 * how it keeps a current row among them. Each test builds its own model and feeds it through
 * loadPlugins, either from the embedded exportPluginsResource or from a file that writeList or
 * writeBytes puts into a temporary folder. Spies attached before the call under test count its
 * signals. Several tests rest on the embedded order kicad, altium, horizon, librepcb, which makes
 * these rows 0 to 3.
 */
#include "main/GraphicalStartup.h"
#include "viewmodels/ExportTargetModel.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Builds a complete entry, so a test varies just the id and the name; the fixed icon is not
// compared by the tests that use this helper.
QJsonObject plugin(const QString &id, const QString &displayName,
                   const QString &options = QStringLiteral("ExportSettingsBaseCard.qml"))
{
    return QJsonObject{
        {"id", id}, {"displayName", displayName}, {"icon", "kicad"}, {"optionsComponent", options}};
}

// Keeps the model's order and its duplicates, so one comparison checks filtering and sorting
// together.
QStringList idsOf(const ExportTargetModel &model)
{
    QStringList ids;
    for (const QVariant &target : model.availableTargets())
        ids << target.toMap().value("id").toString();
    return ids;
}

} // namespace

class TestExportTargetModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function and again before each data row, so no row sees
    // another's files.
    void init();
    void embeddedListOffersTheFourTargets();
    void currentIndexAcceptsOnlyAnotherRow_data();
    void currentIndexAcceptsOnlyAnotherRow();
    void listIsFilteredAndSorted();
    void emptyListResetsTheIndex();
    void reloadKeepsAnIndexInsideTheList();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();

private:
    // Writes {"plugins": plugins} (or the raw bytes) and returns the path.
    QString writeList(const QJsonArray &plugins);
    QString writeBytes(const QByteArray &bytes);

    // Owns the folder of the current test; replacing or destroying it deletes the folder with the
    // files in it.
    std::unique_ptr<QTemporaryDir> m_temp;
    // Numbers the written files. The one test object lives through all tests and init does not
    // reset this, so a second list in a test gets a file of its own.
    int m_files = 0;
};

void TestExportTargetModel::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    // When this fails, Qt Test skips the test function, so the helpers can use m_temp without a
    // check.
    QVERIFY(m_temp->isValid());
}

QString TestExportTargetModel::writeBytes(const QByteArray &bytes)
{
    const QString path = m_temp->filePath(QStringLiteral("plugins-%1.json").arg(++m_files));
    QFile file(path);
    // QVERIFY does not fit here: on failure it executes a plain return, which does not compile in
    // a function returning QString. qFatal ends the test program instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The QFile is closed and flushed on leaving this function, before the caller can hand the
    // path to loadPlugins.
    return path;
}

QString TestExportTargetModel::writeList(const QJsonArray &plugins)
{
    return writeBytes(QJsonDocument(QJsonObject{{"plugins", plugins}}).toJson());
}

void TestExportTargetModel::embeddedListOffersTheFourTargets()
{
    ExportTargetModel model;
    QSignalSpy targets(&model, &ExportTargetModel::availableTargetsChanged);
    QSignalSpy current(&model, &ExportTargetModel::currentTargetChanged);
    model.loadPlugins(exportPluginsResource);

    // One load announces the list once, not once for each of its four targets.
    QCOMPARE(targets.size(), 1);
    QCOMPARE(current.size(), 0); // index 0 lies inside the new list
    const QVariantList expected = {
        QVariantMap{{"id", "kicad"},
                    {"displayName", "KiCad"},
                    {"icon", "kicad"},
                    {"optionsComponent", "KiCadSettingsCard.qml"}},
        QVariantMap{{"id", "altium"},
                    {"displayName", "Altium Designer"},
                    {"icon", "altium"},
                    {"optionsComponent", "AltiumSettingsCard.qml"}},
        QVariantMap{{"id", "horizon"},
                    {"displayName", "Horizon EDA"},
                    {"icon", "kicad"},
                    {"optionsComponent", "ExportSettingsBaseCard.qml"}},
        QVariantMap{{"id", "librepcb"},
                    {"displayName", "LibrePCB"},
                    {"icon", "kicad"},
                    {"optionsComponent", "ExportSettingsBaseCard.qml"}},
    };
    // Whole maps are compared in order, so an extra key, a missing one or two swapped targets fail
    // as well.
    QCOMPARE(model.availableTargets(), expected);
    QCOMPARE(model.currentIndex(), 0);
    QCOMPARE(model.currentTargetId(), QStringLiteral("kicad"));
    QCOMPARE(model.currentDisplayName(), QStringLiteral("KiCad"));
    QCOMPARE(model.currentOptionsComponent(), QStringLiteral("KiCadSettingsCard.qml"));
    QCOMPARE(model.currentTargetFormat(), 0);
}

void TestExportTargetModel::currentIndexAcceptsOnlyAnotherRow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<QString>("id");
    // The format is not the row number: rows 1, 2 and 3 give 1, 10 and 9, so an index used as the
    // format would pass for Altium and fail for the next two.
    QTest::addColumn<int>("format");
    QTest::addRow("Altium") << 1 << 1 << "altium" << 1;
    QTest::addRow("Horizon EDA") << 2 << 1 << "horizon" << 10;
    QTest::addRow("LibrePCB") << 3 << 1 << "librepcb" << 9;
    // Four targets make 3 the last valid row, so 4 is the first one refused. A refused write
    // leaves row 0 current, hence kicad and format 0.
    QTest::addRow("past the end") << 4 << 0 << "kicad" << 0;
    QTest::addRow("negative") << -1 << 0 << "kicad" << 0;
    QTest::addRow("the current one") << 0 << 0 << "kicad" << 0;
}

void TestExportTargetModel::currentIndexAcceptsOnlyAnotherRow()
{
    QFETCH(int, index);
    QFETCH(int, emitted);
    QFETCH(QString, id);
    QFETCH(int, format);
    ExportTargetModel model;
    model.loadPlugins(exportPluginsResource);
    QSignalSpy current(&model, &ExportTargetModel::currentTargetChanged);
    // Written the way the selector writes it.
    model.setProperty("currentIndex", index);
    QCOMPARE(current.size(), emitted);
    QCOMPARE(model.currentTargetId(), id);
    QCOMPARE(model.currentTargetFormat(), format);
}

void TestExportTargetModel::listIsFilteredAndSorted()
{
    ExportTargetModel model;
    // Nine entries go in and four come out: a bad entry is dropped alone and does not spoil the
    // list. The file begins with librepcb, yet kicad and altium come out ahead of it, in the order
    // of the embedded list.
    model.loadPlugins(writeList({
        plugin("librepcb", "LibrePCB"),
        plugin("eagle", "Eagle Library"),                   // not offered by the window
        plugin("KiCad", "KiCad upper case"),                // ids are compared exactly
        plugin("altium", ""),                               // no name
        QJsonValue(42),                                     // not an object
        QJsonObject{{"id", "horizon"}, {"displayName", 7}}, // name is no string
        plugin("kicad", "KiCad"),
        plugin("librepcb", "LibrePCB again"),
        plugin("altium", "Altium Designer"),
    }));
    QCOMPARE(idsOf(model), QStringList({"kicad", "altium", "librepcb", "librepcb"}));
    // Equal ids keep their file order.
    QCOMPARE(model.availableTargets().at(3).toMap().value("displayName").toString(),
             QStringLiteral("LibrePCB again"));
}

void TestExportTargetModel::emptyListResetsTheIndex()
{
    ExportTargetModel model;
    QSignalSpy targets(&model, &ExportTargetModel::availableTargetsChanged);
    QSignalSpy current(&model, &ExportTargetModel::currentTargetChanged);
    // The spies count signals but cannot tell which of the two came first; this shared list can.
    QStringList sequence;
    connect(&model, &ExportTargetModel::availableTargetsChanged, this,
            [&] { sequence << "available"; });
    connect(&model, &ExportTargetModel::currentTargetChanged, this, [&] { sequence << "current"; });

    model.loadPlugins(writeList({}));
    // An empty list has no row 0 to point at, so the current target is announced as changed
    // although the index reads 0 afterwards. The list is announced first.
    QCOMPARE(sequence, QStringList({"available", "current"}));
    QCOMPARE(model.currentIndex(), 0);
    QVERIFY(model.availableTargets().isEmpty());
    QCOMPARE(model.currentTargetId(), QString());
    QCOMPARE(model.currentDisplayName(), QString());
    QCOMPARE(model.currentOptionsComponent(), QString());
    // The texts are empty without a target, but the format is 0, the same number kicad gives; the
    // format alone does not tell the two cases apart.
    QCOMPARE(model.currentTargetFormat(), 0);
    model.setCurrentIndex(0);
    QCOMPARE(current.size(), 1);

    // A root without a "plugins" array reads as an empty list too.
    model.loadPlugins(writeBytes("{\"plugins\": {\"id\": \"kicad\"}}"));
    // Loading an empty list over an empty one is still announced: the count goes from 1 to 2.
    QCOMPARE(targets.size(), 2);
    QVERIFY(model.availableTargets().isEmpty());
}

void TestExportTargetModel::reloadKeepsAnIndexInsideTheList()
{
    ExportTargetModel model;
    model.loadPlugins(exportPluginsResource);
    model.setCurrentIndex(2);
    QSignalSpy targets(&model, &ExportTargetModel::availableTargetsChanged);
    QSignalSpy current(&model, &ExportTargetModel::currentTargetChanged);

    model.loadPlugins(writeList({plugin("kicad", "KiCad"), plugin("altium", "Altium Designer"),
                                 plugin("librepcb", "LibrePCB")}));
    QCOMPARE(targets.size(), 1);
    // The index is kept by position, not by id: row 2 was horizon and is librepcb now, without a
    // currentTargetChanged. A listener that shows the current target has to follow
    // availableTargetsChanged too.
    QCOMPARE(current.size(), 0);
    QCOMPARE(model.currentIndex(), 2);
    QCOMPARE(model.currentTargetId(), QStringLiteral("librepcb"));

    // Shorter than the index: back to the first target.
    model.loadPlugins(writeList({plugin("altium", "Altium Designer")}));
    QCOMPARE(model.currentIndex(), 0);
    QCOMPARE(current.size(), 1);
    // Format 1 belongs to altium, which stands in row 0 here, so the number follows the target and
    // not its row.
    QCOMPARE(model.currentTargetFormat(), 1);
}

void TestExportTargetModel::unreadableFileChangesNothing_data()
{
    // The rows name a kind and not a path, because this table is built before init makes the
    // folder for each row.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning");
    QTest::addRow("missing") << "missing"
                             << "Failed to open plugin config:";
    QTest::addRow("a folder") << "folder"
                              << "Failed to open plugin config:";
    QTest::addRow("broken JSON") << "broken"
                                 << "Invalid JSON in plugin config:";
    // Valid JSON with an array as its root gets the same warning as broken text, whereas an object
    // root without a "plugins" array loads as an empty list.
    QTest::addRow("an array") << "array"
                              << "Invalid JSON in plugin config:";
}

void TestExportTargetModel::unreadableFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, warning);
    QString path;
    if (kind == QLatin1String("missing"))
        path = m_temp->filePath("missing.json");
    else if (kind == QLatin1String("folder"))
        path = m_temp->path();
    else if (kind == QLatin1String("broken"))
        path = writeBytes("{\"plugins\": [");
    else
        path = writeBytes("[{\"id\": \"kicad\", \"displayName\": \"KiCad\"}]");

    ExportTargetModel model;
    model.loadPlugins(exportPluginsResource);
    // The last row is chosen so that a reset would show: librepcb gives format 9, a fall back to
    // row 0 would give 0.
    model.setCurrentIndex(3);
    QSignalSpy targets(&model, &ExportTargetModel::availableTargetsChanged);
    QSignalSpy current(&model, &ExportTargetModel::currentTargetChanged);
    // Has to come before the load. The message must match in full, quotes around the path
    // included, and the test fails if it never appears.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("ExportTargetModel: %1 \"%2\"").arg(warning, path)));
    model.loadPlugins(path);
    QCOMPARE(targets.size(), 0);
    QCOMPARE(current.size(), 0);
    QCOMPARE(idsOf(model), QStringList({"kicad", "altium", "horizon", "librepcb"}));
    QCOMPARE(model.currentTargetFormat(), 9);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp; without it the
// class's meta-object code is missing.
CORVANE_TEST_GUILESS_MAIN(TestExportTargetModel)
#include "tst_ExportTargetModel.moc"
