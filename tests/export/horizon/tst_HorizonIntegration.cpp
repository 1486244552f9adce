/*
 * Exports saved parts with the Horizon exporter, lets Horizon read the result and compares it with
 * the KiCad export of the same data. initTestCase writes the pools into one temporary directory
 * and records in m_sets and m_setOf which answer went where; the data functions and tests depend
 * on both. A test finds its pool through poolPath or poolOf, then reads the JSON files directly or
 * asks horizonIndex, which runs Python and remembers each successful result by pool path. The
 * KiCad side is generated afresh from the same in-memory parts, so a difference comes from the
 * writers, not from the input.
 */
#include "export/core/ExporterFactory.h"
#include "export/horizon/HorizonComponentWriter.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPadstack.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "export/horizon/HorizonPoolTooling.h"
#include "export/horizon/HorizonSymbolWriter.h"
#include "export/kicad/ExporterFootprint.h"
#include "support/HorizonTestSupport.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// The saved components answers below tests/fixtures/easyeda, all of them together, become three
// pools (complete components, footprints only, symbols only), as a batch export writes them.
// Horizon's own module must index each pool without a single file or pool error, and what it
// indexed must be what we wrote. Each package is then compared, pad by pad, with our KiCad
// footprint of the same part: Horizon's y axis points up, so a pad must sit at KiCad's (x, -y)
// with the same size, angle and drill. Horizon runs a fixed number of times whatever the number
// of answers: an answer the exporter refuses beside the others (a footprint name that another
// answer gives a different footprint) goes into a further set of pools.

namespace {

// Run by the interpreter that has Horizon's module: updates the pool and opens its pool.db
// as `db`. Horizon reports problems through the callback and still returns: any status 2
// (file error) or 3 (error) fails the run. pool.db sorts with Horizon's own collation, which
// plain sqlite3 lacks: one is registered before querying.
const char kUpdatedPoolPrologue[] = R"PY(import json, os, sqlite3, sys
import horizon
pool = os.path.abspath(sys.argv[1])
errors = []
def report(status, filename, message):
    if status in (2, 3):
        errors.append('%s: %s' % (filename, message))
horizon.Pool.update(pool, report)
if errors:
    sys.stderr.write('\n'.join(errors))
    sys.exit(1)
db = sqlite3.connect(os.path.join(pool, 'pool.db'))
db.create_collation('naturalCompare', lambda a, b: (a > b) - (a < b))
)PY";

// The row counts, and every package with its pad count and the padstacks it depends on (with
// the file and type Horizon read for each), printed as JSON.
const QByteArray kCheckPoolScript = QByteArray(kUpdatedPoolPrologue) + R"PY(counts = {}
for table in ('units', 'symbols', 'entities', 'parts', 'packages', 'padstacks'):
    counts[table] = db.execute('SELECT COUNT(*) FROM ' + table).fetchone()[0]
counts['part_packages'] = db.execute(
    'SELECT COUNT(*) FROM parts JOIN packages ON parts.package = packages.uuid').fetchone()[0]
packages = {}
for package, n_pads in db.execute('SELECT uuid, n_pads FROM packages').fetchall():
    stacks = {}
    for uuid, filename, kind in db.execute(
            "SELECT padstacks.uuid, padstacks.filename, padstacks.type FROM dependencies "
            "JOIN padstacks ON dependencies.dep_uuid = padstacks.uuid "
            "WHERE dependencies.type = 'package' AND dependencies.uuid = ? "
            "AND dependencies.dep_type = 'padstack'", (package,)):
        stacks[uuid] = [filename, kind]
    packages[package] = {'n_pads': n_pads, 'padstacks': stacks}
print(json.dumps({'counts': counts, 'packages': packages}))
)PY";

// Horizon's JSON holds whole nanometres and KiCad's text millimetres: 1.27 mm is compared as
// 1270000 nm.
constexpr double kNmPerMm = 1000000.0;
// Our KiCad writer cuts positions to 0.01 mm; two cut values may each lose that much.
constexpr double kPositionTolerance = 20100.0; // nm
// One cut instead of two: 10000 nm plus 100 nm of slack. It serves pad sizes and outline points;
// drills and slots use the wider limit above.
constexpr double kSizeTolerance = 10100.0;     // nm

// Data rows carry the kind as an int, and horizonIndexesEveryPool casts it back.
enum class PoolKind { Full, Footprints, Symbols };

// The name is also the pool's folder name, so poolPath and writePools must both take it from here.
// A new kind without its own case would fall to the default and land in symbols.pool.
QString kindName(PoolKind kind)
{
    switch (kind) {
    case PoolKind::Full:
        return QStringLiteral("full");
    case PoolKind::Footprints:
        return QStringLiteral("footprints");
    default:
        return QStringLiteral("symbols");
    }
}

// A folder that does not exist counts 0, like an empty one, so a pool without some kind of item
// can still be compared with an index that has no rows for it.
int countFiles(const QString &folder, const QString &pattern, bool recursive = false)
{
    int count = 0;
    QDirIterator it(folder, {pattern}, QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    // hasNext does not move the iterator; without the call to next the loop would not end.
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// The coordinates stay in the file's own unit and axis direction; callers scale them and change
// signs. Without an "at" list both are NaN, and since no comparison with NaN holds, the tolerance
// checks fail instead of passing against (0, 0).
QPointF at(const SexprNode &node)
{
    const SexprNode *child = node.child(QStringLiteral("at"));
    return child ? QPointF(child->number(1), child->number(2)) : QPointF(qQNaN(), qQNaN());
}

// The angle is the optional third number of "at": (at 1 2 90) gives 90, while (at 1 2), read as
// NaN, or no "at" at all gives 0.
double atAngle(const SexprNode &node)
{
    const SexprNode *child = node.child(QStringLiteral("at"));
    const double angle = child ? child->number(3) : 0.0;
    return std::isnan(angle) ? 0.0 : angle;
}

// Brings equal directions to one value before they are subtracted: -90 and 270 both give 270.
double turn(double degrees)
{
    // fmod keeps the sign of its argument, hence the correction after it: -450 gives -90, then
    // 270.
    double value = std::fmod(degrees, 360.0);
    if (value < 0.0)
        value += 360.0;
    // The last 0.005 degrees below a full turn count as 0. Otherwise 359.998 and 0 would differ by
    // almost 360 in the callers' subtractions.
    return value > 359.995 ? 0.0 : value;
}

// toInteger gives 0 for a missing value or one that is not a whole number, so a missing field
// looks like a zero length. The result is a double for arithmetic with scaled KiCad numbers; whole
// nanometres stay exact up to 2^53.
double jsonNm(const QJsonValue &value)
{
    return static_cast<double>(value.toInteger());
}

QString describe(const QString &id, const QString &pad, const QString &what)
{
    // All three texts go in with one arg call, so a "%1" inside a pad name is not replaced in its
    // turn.
    return QStringLiteral("%1 pad %2: %3").arg(id, pad, what);
}

// Every padstack of a pool by its identifier.
QHash<QString, QJsonObject> padstacksByUuid(const QString &pool)
{
    // Built from the files on disk, not from Horizon's index, so callers need no Python. If two
    // files had the same identifier, the one read last would stay.
    QHash<QString, QJsonObject> padstacks;
    const QDir folder(pool + "/padstacks");
    for (const QString &file : folder.entryList({"*.json"}, QDir::Files)) {
        const QJsonObject padstack = Test::readJsonObject(folder.filePath(file));
        padstacks.insert(padstack.value("uuid").toString(), padstack);
    }
    return padstacks;
}

// What a padstack draws and drills, without its name, identifier and the identifiers of its
// shapes, polygons and holes (they derive from the padstack's identifier).
QJsonObject padstackGeometry(QJsonObject padstack)
{
    // The argument is a copy, so the caller's padstack keeps its name and identifier. Whatever is
    // not removed or rewritten here, such as the type and the parameter program, takes part in the
    // comparison.
    padstack.remove("uuid");
    padstack.remove("name");
    // Each of these members is an object keyed by identifier. It becomes an array of its values as
    // compact text, which drops the keys but keeps repeats: two equal holes still differ from one.
    for (const char *member : {"shapes", "polygons", "holes"}) {
        QStringList items;
        const QJsonObject objects = padstack.value(member).toObject();
        for (const QJsonValue &object : objects)
            items.append(
                QString::fromUtf8(QJsonDocument(object.toObject()).toJson(QJsonDocument::Compact)));
        // The values come in the order of their keys, and these differ between two padstacks of
        // the same geometry. Sorting the texts removes that last trace of the identifiers.
        items.sort();
        // A missing member becomes an empty array, so it equals one that is present but empty.
        padstack.insert(member, QJsonArray::fromStringList(items));
    }
    return padstack;
}

} // namespace

// Qt Test calls initTestCase first and skips the other tests if it fails; a slot ending in _data
// supplies the rows of the test it is named after. The tests do not rely on each other's results:
// horizonIndex updates a pool itself when no earlier test has done so.
class TestHorizonIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void horizonIndexesEveryPool_data();
    void horizonIndexesEveryPool();
    void packagesMatchOurKicadFootprints_data();
    void packagesMatchOurKicadFootprints();
    void padMapsJoinPackagePadsToUnitPins_data();
    void padMapsJoinPackagePadsToUnitPins();
    void sharedPadstacksKeepEveryPad_data();
    void sharedPadstacksKeepEveryPad();
    void padstackProgramsNameTheirShapes();
    void symbolPinsMatchOurKicadSymbols();
    void aBrokenPoolFailsTheUpdate();

private:
    // Goes by set number; poolOf goes by answer and looks up the set.
    QString poolPath(qsizetype set, PoolKind kind) const;
    QString poolOf(int index, PoolKind kind) const;
    bool writePools(const QList<int> &members, const QString &folder,
                    QStringList &diagnostics) const;
    // On failure it returns an empty object and puts Python's output into *error; on success
    // *error stays as it was.
    QJsonObject horizonIndex(const QString &pool, QString *error);
    void fixtureRows();

    // Holds the pools the tests read, the KiCad symbol files and the broken pool of the last test.
    // It is deleted with this object unless auto-removal is switched off in initTestCase.
    QTemporaryDir m_dir;
    // Rows and sets refer to answers by their index in this list, so it must not change once
    // initTestCase has filled it.
    QList<Test::FixtureComponent> m_components;
    QList<QList<int>> m_sets;      // the answers (indices into m_components) of each set of pools
    QHash<int, qsizetype> m_setOf; // answer -> its set
    QHash<QString, QJsonObject> m_indexes; // pool -> what kCheckPoolScript printed
};

QString TestHorizonIntegration::poolPath(qsizetype set, PoolKind kind) const
{
    // Sets count from 0 in memory and from 1 on disk: set 0 is answers-1/full.pool. initTestCase
    // spells the folder names itself, and the two must agree.
    return m_dir.filePath(QStringLiteral("answers-%1/%2.pool").arg(set + 1).arg(kindName(kind)));
}

QString TestHorizonIntegration::poolOf(int index, PoolKind kind) const
{
    // An index missing from the map would read as set 0, so initTestCase must enter every answer.
    return poolPath(m_setOf.value(index), kind);
}

// The three pools of the given answers in folder: false, with the exporter's words, when it
// refuses them.
bool TestHorizonIntegration::writePools(const QList<int> &members, const QString &folder,
                                        QStringList &diagnostics) const
{
    // Each answer is split for the three exports: the whole item for the full pool, its footprint
    // alone and its symbol alone for the others.
    QList<LibraryExportItem> items;
    QList<FootprintIr> footprints;
    QList<SymbolIr> symbols;
    for (int i : members) {
        items.append(m_components.at(i).item);
        footprints.append(m_components.at(i).item.footprint);
        symbols.append(m_components.at(i).item.symbol);
    }
    // Must give the same file names as poolPath, which is how the tests find these pools again.
    const auto path = [&folder](PoolKind kind) {
        return QDir(folder).filePath(kindName(kind) + QStringLiteral(".pool"));
    };
    // Each pool has its own exporter, and the diagnostics handed back are those of the one that
    // refused. The first refusal ends the function, so false may leave earlier pools on disk; the
    // caller has to clear the folder or use a new one.
    auto full = createFootprintExporter(TargetFormat::Horizon);
    if (!full->exportFullLibrary(items, QStringLiteral("answers"), path(PoolKind::Full), true,
                                 QString())) {
        diagnostics = full->diagnostics();
        return false;
    }
    auto packages = createFootprintExporter(TargetFormat::Horizon);
    if (!packages->exportFootprintLibrary(footprints, QStringLiteral("answers"),
                                          path(PoolKind::Footprints), false, true, QString(),
                                          QString(), false, QString())) {
        diagnostics = packages->diagnostics();
        return false;
    }
    auto units = createSymbolExporter(TargetFormat::Horizon);
    if (!units->exportSymbolLibrary(symbols, QStringLiteral("answers"), path(PoolKind::Symbols),
                                    false, false, QString())) {
        diagnostics = units->diagnostics();
        return false;
    }
    return true;
}

// Horizon's update of a pool and its index (kCheckPoolScript), run once per pool.
QJsonObject TestHorizonIntegration::horizonIndex(const QString &pool, QString *error)
{
    // Only successes are stored, so a pool that failed is run again for the next caller, which
    // then gets the error text as well. The key is the path exactly as given, so callers should
    // take it from poolPath or poolOf.
    if (m_indexes.contains(pool))
        return m_indexes.value(pool);
    const Test::PythonRun run = Test::runHorizonPython(kCheckPoolScript, {pool});
    const QJsonObject index = QJsonDocument::fromJson(run.standardOutput).object();
    // The exit code alone does not settle it: output that is not a JSON object parses to an empty
    // one, and callers treat an empty object as failure.
    if (run.exitCode != 0 || index.isEmpty()) {
        *error = QString::fromUtf8(run.standardError + run.standardOutput);
        return {};
    }
    m_indexes.insert(pool, index);
    return index;
}

void TestHorizonIntegration::fixtureRows()
{
    // Serves the three tests that run once for each answer. The row is named by the answer's id,
    // so one part can be run alone by giving Qt Test the function and the row, as in
    // packagesMatchOurKicadFootprints:C8545.
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_components.size(); ++i)
        QTest::addRow("%s", qPrintable(m_components.at(i).id)) << i;
}

void TestHorizonIntegration::initTestCase()
{
    // A comma-decimal locale: a number written through the locale would show up at once.
    QLocale::setDefault(QLocale(QLocale::German));
    // An interpreter already named in the environment wins; this is only the fallback, and it has
    // to be set before the first test starts Python.
    if (qEnvironmentVariableIsEmpty("CORVANE_HORIZON_PYTHON"))
        qputenv("CORVANE_HORIZON_PYTHON", "/usr/bin/python3");
    QVERIFY(m_dir.isValid());
    // For a look at the pools afterwards (render one, open it in Horizon).
    if (!qEnvironmentVariableIsEmpty("CORVANE_KEEP_HORIZON_POOLS")) {
        m_dir.setAutoRemove(false);
        qInfo("Pools are kept in %s", qPrintable(m_dir.path()));
    }
    m_components = Test::loadFixtureComponents();
    // Without this floor a misplaced fixture folder could go unnoticed:
    // symbolPinsMatchOurKicadSymbols, for one, loops over this list and would pass on an empty
    // one.
    QVERIFY2(m_components.size() >= 10, "the components answers of the fixtures are missing");
    QStringList ids;
    for (const Test::FixtureComponent &component : std::as_const(m_components))
        ids.append(component.id);
    // The parts whose pads show rotation, polygon, asymmetry, drills and slots.
    for (const char *needed : {"C2040", "C15464", "C8545", "C12084", "C46749", "C165948"})
        QVERIFY2(ids.contains(QLatin1String(needed)), needed);

    // Every answer in one set of pools; only when the exporter refuses them together, each
    // answer joins the first set that takes it (an answer refused on its own fails below).
    QList<int> all;
    for (int i = 0; i < m_components.size(); ++i)
        all.append(i);
    QStringList diagnostics;
    const QString first = m_dir.filePath(QStringLiteral("answers-1"));
    if (writePools(all, first, diagnostics)) {
        m_sets.append(all);
    } else {
        // A refused export may have written some of its pools. The first set goes into this same
        // folder below and has to start from nothing.
        QVERIFY(QDir(first).removeRecursively());
        // Trial pools stay out of m_dir and vanish at the end of this block; only the final sets
        // are written where the tests look.
        QTemporaryDir trial;
        QVERIFY(trial.isValid());
        for (int i : std::as_const(all)) {
            // First fit, in the order of the fixtures. If answers 0 and 1 go together and 2
            // clashes with 0, then 2 is refused by set 0 and opens set 1; answer 3 is tried with
            // {0, 1} and, if refused, with {2}.
            qsizetype set = 0;
            for (; set < m_sets.size(); ++set) {
                // Answer and set together make the name unique: answer 7 tried with set 1 uses
                // "7-1", so no trial meets files left by another.
                const QString folder = trial.filePath(QStringLiteral("%1-%2").arg(i).arg(set));
                if (writePools(m_sets.at(set) + QList<int>{i}, folder, diagnostics))
                    break;
            }
            // When no set took the answer, set already equals the index of the empty list added
            // here, so the append below reaches it.
            if (set == m_sets.size())
                m_sets.emplaceBack();
            m_sets[set].append(i);
        }
        for (qsizetype set = 0; set < m_sets.size(); ++set) {
            // Each finished set is written once more, under the folder name that poolPath expects.
            // A refusal here ends initTestCase with the exporter's words.
            QVERIFY2(writePools(m_sets.at(set),
                                m_dir.filePath(QStringLiteral("answers-%1").arg(set + 1)),
                                diagnostics),
                     qPrintable(diagnostics.join('\n')));
        }
    }
    for (qsizetype set = 0; set < m_sets.size(); ++set) {
        // The reverse of m_sets. Each answer was appended to exactly one set, so no entry is
        // overwritten.
        for (int i : std::as_const(m_sets.at(set)))
            m_setOf.insert(i, set);
    }
    if (m_sets.size() > 1)
        qInfo("The answers went into %lld sets of pools", static_cast<long long>(m_sets.size()));
}

void TestHorizonIntegration::horizonIndexesEveryPool_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("kind");
    for (qsizetype set = 0; set < m_sets.size(); ++set) {
        for (PoolKind kind : {PoolKind::Full, PoolKind::Footprints, PoolKind::Symbols}) {
            // The set counts from 0 in the data and from 1 in the row's name, matching the folder
            // name: set 0 shows as "set 1" and lies in answers-1.
            QTest::addRow("set %lld (%lld answers) %s", static_cast<long long>(set + 1),
                          static_cast<long long>(m_sets.at(set).size()), qPrintable(kindName(kind)))
                << static_cast<int>(set) << static_cast<int>(kind);
        }
    }
}

void TestHorizonIntegration::horizonIndexesEveryPool()
{
    REQUIRE_HORIZON_MODULE();
    QFETCH(int, set);
    QFETCH(int, kind);
    const QString pool = poolPath(set, static_cast<PoolKind>(kind));

    // Our own step first, as the export stage runs it.
    QStringList messages;
    // The pool is updated twice: here by the exporter's own step, then by the script behind
    // horizonIndex, which supplies the counts. Without this call only the test's script would be
    // tried, not the code an export runs.
    QVERIFY2(updateHorizonPool(pool, messages, RunStop::make()), qPrintable(messages.join('\n')));
    // QFileInfo gives size 0 for a missing file, so this covers an absent pool.db as well as an
    // empty one.
    QVERIFY(QFileInfo(QDir(pool).filePath("pool.db")).size() > 0);

    QString error;
    const QJsonObject index = horizonIndex(pool, &error);
    QVERIFY2(!index.isEmpty(), qPrintable(error));
    const QJsonObject counts = index.value("counts").toObject();

    const QDir dir(pool);
    // The index is held against the files on disk, table by table. A file that Horizon passed over
    // without an error shows here, as 12 files against 11 rows.
    QCOMPARE(counts.value("units").toInt(), countFiles(dir.filePath("units"), "*.json"));
    QCOMPARE(counts.value("symbols").toInt(), countFiles(dir.filePath("symbols"), "*.json"));
    QCOMPARE(counts.value("entities").toInt(), countFiles(dir.filePath("entities"), "*.json"));
    QCOMPARE(counts.value("parts").toInt(), countFiles(dir.filePath("parts"), "*.json"));
    // Packages lie one folder deeper than the rest, each as package.json in a folder of its own,
    // so this count has to descend.
    QCOMPARE(counts.value("packages").toInt(),
             countFiles(dir.filePath("packages"), "package.json", true));
    QCOMPARE(counts.value("padstacks").toInt(), countFiles(dir.filePath("padstacks"), "*.json"));
    // Every part found its package.
    QCOMPARE(counts.value("part_packages").toInt(), counts.value("parts").toInt());
    // A part for every answer; a package for every footprint name (answers with the same
    // footprint share its package).
    QSet<QString> footprintNames;
    // Cleaned names are collected because the package folders are named by them: two raw names
    // that clean to the same text share one folder and count once.
    for (int i : std::as_const(m_sets.at(set)))
        footprintNames.insert(cleanHorizonName(m_components.at(i).item.footprint.name));
    // Only the full pool is held to one part for each answer; the other kinds are checked against
    // their own files alone.
    if (static_cast<PoolKind>(kind) == PoolKind::Full)
        QCOMPARE(counts.value("parts").toInt(), m_sets.at(set).size());
    if (static_cast<PoolKind>(kind) != PoolKind::Symbols)
        QCOMPARE(counts.value("packages").toInt(), footprintNames.size());
    // The pool holds no padstack that no package uses, but for the default via.
    QSet<QString> used;
    const QJsonObject packages = index.value("packages").toObject();
    // Collected as a set, so a padstack that two packages depend on counts once.
    for (const QJsonValue &package : packages) {
        const QStringList uuids = package.toObject().value("padstacks").toObject().keys();
        used.unite(QSet<QString>(uuids.begin(), uuids.end()));
    }
    // The extra one is the via, which no package depends on: 40 padstacks in use need 41 files.
    if (static_cast<PoolKind>(kind) != PoolKind::Symbols)
        QCOMPARE(countFiles(dir.filePath("padstacks"), "*.json"), used.size() + 1);
}

void TestHorizonIntegration::packagesMatchOurKicadFootprints_data()
{
    fixtureRows();
}

void TestHorizonIntegration::packagesMatchOurKicadFootprints()
{
    QFETCH(int, index);
    const Test::FixtureComponent &component = m_components.at(index);
    const FootprintIr &footprint = component.item.footprint;
    QString error;
    const SexprNode kicad = Test::parseSexprDocument(
        ExporterFootprint::generateFootprintDocument(footprint, {}), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<const SexprNode *> kicadPads = kicad.lists("pad");
    // The loops below pair pads by position, not by name: first the footprint's pads, then its
    // holes. That only works if KiCad's list has exactly this length.
    QCOMPARE(kicadPads.size(), footprint.pads.size() + footprint.holes.size());

    // The two pools come from different exporter calls, so the package is checked in each; a pool
    // of symbols has no packages to compare.
    for (PoolKind kind : {PoolKind::Full, PoolKind::Footprints}) {
        const QDir pool(poolOf(index, kind));
        const QString stem = cleanHorizonName(footprint.name);
        const QJsonObject package =
            Test::readJsonObject(pool.filePath("packages/" + stem + "/package.json"));
        QVERIFY2(!package.isEmpty(), qPrintable(component.id));
        QHash<QString, QJsonObject> padsByName;
        const QJsonObject pads = package.value("pads").toObject();
        for (auto it = pads.begin(); it != pads.end(); ++it)
            padsByName.insert(it.value().toObject().value("name").toString(),
                              it.value().toObject());
        // Pads of the same name would replace one another in the hash, so this catches them too:
        // 10 pads with one name used twice leave 9 entries.
        QCOMPARE(padsByName.size(), kicadPads.size());

        // A failed check inside this lambda returns from the lambda only: the test is marked as
        // failed, yet the remaining checks of the pad still run. The same holds for checkDrill.
        const auto checkPlacement = [&](const QString &name, const SexprNode &kicadPad) {
            const QJsonObject placement = padsByName.value(name).value("placement").toObject();
            const QJsonArray shift = placement.value("shift").toArray();
            const QPointF expected = at(kicadPad) * kNmPerMm;
            // y is added where x is subtracted, because its sign changes between the formats.
            // KiCad's (1.5, 2) mm expects a shift of (1500000, -2000000) nm, and -2000000 +
            // 2000000 leaves 0.
            QVERIFY2(std::abs(jsonNm(shift.at(0)) - expected.x()) <= kPositionTolerance &&
                         std::abs(jsonNm(shift.at(1)) + expected.y()) <= kPositionTolerance,
                     qPrintable(describe(component.id, name,
                                         QStringLiteral("at (%1, %2) nm, KiCad (%3, %4) mm")
                                             .arg(jsonNm(shift.at(0)))
                                             .arg(jsonNm(shift.at(1)))
                                             .arg(expected.x() / kNmPerMm)
                                             .arg(expected.y() / kNmPerMm))));
            // The side of a pad is told by the type of its padstack, checked below, not by a
            // mirrored placement.
            QVERIFY(!placement.value("mirror").toBool());
        };
        const QHash<QString, QJsonObject> padstacks = padstacksByUuid(pool.path());
        // An unknown pad name or identifier gives an empty object here, so callers have to check
        // what they get before relying on its fields.
        const auto padstackOf = [&](const QString &name) {
            return padstacks.value(padsByName.value(name).value("padstack").toString());
        };
        const auto checkDrill = [&](const QString &name, const SexprNode &kicadPad,
                                    const QJsonObject &padstack) {
            const SexprNode *drill = kicadPad.child("drill");
            const QJsonObject holes = padstack.value("holes").toObject();
            // Must come before the uses below: drill is null when the KiCad pad has none, and
            // begin() may only be read when there is a hole.
            QVERIFY2(drill && holes.size() == 1, qPrintable(describe(component.id, name, "drill")));
            const QJsonObject hole = holes.begin().value().toObject();
            const double diameter = jsonNm(hole.value("diameter"));
            if (drill->text(1) == QLatin1String("oval")) {
                // A slot: Horizon's length runs along its placement's x axis.
                QCOMPARE(hole.value("shape").toString(), QStringLiteral("slot"));
                // Horizon divides a full turn into 65536 steps, so 16384 means 90 degrees.
                const double angle =
                    hole.value("placement").toObject().value("angle").toInteger() * 360.0 / 65536.0;
                // Brings the slot into KiCad's form, width in x and then height in y. A diameter
                // of 0.6 mm and a length of 1.5 mm at 90 degrees give 0.6 x 1.5, to be matched by
                // (drill oval 0.6 1.5).
                const bool alongY = std::abs(turn(angle) - 90.0) < 0.01;
                const double length = jsonNm(hole.value("length"));
                const double x = alongY ? diameter : length;
                const double y = alongY ? length : diameter;
                QVERIFY2(std::abs(x - drill->number(2) * kNmPerMm) <= kPositionTolerance &&
                             std::abs(y - drill->number(3) * kNmPerMm) <= kPositionTolerance,
                         qPrintable(describe(component.id, name, "slot")));
            } else {
                // In a round drill, as in (drill 0.8), the diameter is the first value; in the
                // oval form the word "oval" stands there and the sizes follow at 2 and 3.
                QVERIFY2(std::abs(diameter - drill->number(1) * kNmPerMm) <= kPositionTolerance,
                         qPrintable(describe(component.id, name, "drill diameter")));
            }
        };

        for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
            const IrPad &pad = footprint.pads.at(i);
            const SexprNode &kicadPad = *kicadPads.at(i);
            // The key depends on the pad and on its index in the footprint, so i has to be the
            // place in footprint.pads and not the order of the pool's JSON.
            const QString name = horizonPadKey(pad, static_cast<int>(i));
            QVERIFY2(padsByName.contains(name),
                     qPrintable(describe(component.id, name, "missing")));
            checkPlacement(name, kicadPad);

            const QJsonObject padstack = padstackOf(name);
            QVERIFY2(!padstack.isEmpty(), qPrintable(describe(component.id, name, "padstack")));
            // Layer side: a KiCad SMD pad on F.Cu is a "top" padstack, on B.Cu a "bottom" one.
            const QString type = padstack.value("padstack_type").toString();
            // Index 0 of the list is the word "layers" itself, so the names start at 1. A pad
            // without the list gives an empty result and is then expected on top.
            const QStringList layers = [&] {
                QStringList texts;
                const SexprNode *list = kicadPad.child("layers");
                for (int j = 1; list && j < list->children.size(); ++j)
                    texts.append(list->text(j));
                return texts;
            }();
            // The drill decides before the layers do: a plated through pad reaches both sides, so
            // its layer list must not make it "bottom".
            if (kicadPad.text(2) == QLatin1String("thru_hole"))
                QCOMPARE(type, QStringLiteral("through"));
            else if (layers.contains("B.Cu"))
                QCOMPARE(type, QStringLiteral("bottom"));
            else
                QCOMPARE(type, QStringLiteral("top"));

            // The pad's total angle: its package placement; padstack shapes stay at 0.
            const double angle =
                padsByName.value(name).value("placement").toObject().value("angle").toInteger() *
                360.0 / 65536.0;
            // Unlike y, the angle keeps its sign: 49152 steps are 270 degrees and match KiCad's
            // -90 after turn. The limit of 0.01 leaves room for one Horizon step, about 0.0055
            // degrees.
            QVERIFY2(std::abs(turn(angle) - turn(atAngle(kicadPad))) < 0.01,
                     qPrintable(describe(
                         component.id, name,
                         QStringLiteral("angle %1, KiCad %2").arg(angle).arg(atAngle(kicadPad)))));
            const QJsonObject shapes = padstack.value("shapes").toObject();
            // A shape turned inside the padstack would add to the placement's angle, and the
            // comparison above would not notice it.
            for (auto it = shapes.begin(); it != shapes.end(); ++it)
                QCOMPARE(
                    it.value().toObject().value("placement").toObject().value("angle").toInteger(),
                    0);

            if (kicadPad.text(3) == QLatin1String("custom")) {
                // The outline: KiCad's points with y negated.
                const SexprNode *pts = kicadPad.descendants("pts").value(0);
                // value(0) gives null when the custom pad has no point list, so this guards the
                // dereference that follows.
                QVERIFY(pts);
                const QList<const SexprNode *> xy = pts->lists("xy");
                const QJsonObject polygons = padstack.value("polygons").toObject();
                QVERIFY(!polygons.isEmpty());
                // Every polygon is compared, whatever its class, so each must hold the plain
                // outline and not an enlarged one.
                for (auto it = polygons.begin(); it != polygons.end(); ++it) {
                    const QJsonArray vertices = it.value().toObject().value("vertices").toArray();
                    // Points are compared index by index, so both writers must start at the same
                    // point and go round the same way.
                    QCOMPARE(vertices.size(), xy.size());
                    for (qsizetype v = 0; v < xy.size(); ++v) {
                        const QJsonArray position =
                            vertices.at(v).toObject().value("position").toArray();
                        // The points are relative to the pad, so its placement plays no part:
                        // KiCad's (0.5, -0.25) mm must be stored as (500000, 250000) nm.
                        QVERIFY2(std::abs(jsonNm(position.at(0)) -
                                          xy.at(v)->number(1) * kNmPerMm) <= kSizeTolerance &&
                                     std::abs(jsonNm(position.at(1)) +
                                              xy.at(v)->number(2) * kNmPerMm) <= kSizeTolerance,
                                 qPrintable(describe(component.id, name, "outline point")));
                    }
                }
            } else {
                const SexprNode *size = kicadPad.child("size");
                int copper = 0;
                for (auto it = shapes.begin(); it != shapes.end(); ++it) {
                    const QJsonObject shape = it.value().toObject();
                    const QString cls = shape.value("parameter_class").toString();
                    // Only these two classes are held to KiCad's pad size; shapes of other classes
                    // may have a size of their own.
                    if (cls != QLatin1String("pad") && cls != QLatin1String("copper"))
                        continue;
                    ++copper;
                    const QJsonArray params = shape.value("params").toArray();
                    const double w = jsonNm(params.at(0));
                    // A shape with one parameter, such as a circle, uses it for both directions:
                    // 1600000 nm compares as 1.6 x 1.6 mm.
                    const double h = params.size() > 1 ? jsonNm(params.at(1)) : w;
                    QVERIFY2(std::abs(w - size->number(1) * kNmPerMm) <= kSizeTolerance &&
                                 std::abs(h - size->number(2) * kNmPerMm) <= kSizeTolerance,
                             qPrintable(describe(component.id, name,
                                                 QStringLiteral("size %1 x %2 nm").arg(w).arg(h))));
                }
                // Without this, a padstack with no shape of either class would pass with no size
                // compared.
                QVERIFY(copper >= 1);
            }
            if (kicadPad.text(2) == QLatin1String("thru_hole"))
                checkDrill(name, kicadPad, padstack);
        }
        // Mounting holes are named from MH1 while KiCad's list counts from 0 and has the pads in
        // front: with 8 pads, MH1 is entry 8 + 1 - 1 = 8.
        for (qsizetype n = 1; n <= footprint.holes.size(); ++n) {
            const QString name = QStringLiteral("MH") + QString::number(n);
            const SexprNode &kicadPad = *kicadPads.at(footprint.pads.size() + n - 1);
            QVERIFY2(padsByName.contains(name),
                     qPrintable(describe(component.id, name, "missing")));
            checkPlacement(name, kicadPad);
            const QJsonObject padstack = padstackOf(name);
            QCOMPARE(padstack.value("padstack_type").toString(), QStringLiteral("mechanical"));
            checkDrill(name, kicadPad, padstack);
        }
    }
}

void TestHorizonIntegration::padMapsJoinPackagePadsToUnitPins_data()
{
    fixtureRows();
}

void TestHorizonIntegration::padMapsJoinPackagePadsToUnitPins()
{
    QFETCH(int, index);
    const Test::FixtureComponent &component = m_components.at(index);
    const LibraryExportItem &item = component.item;
    const QDir pool(poolOf(index, PoolKind::Full));
    const QString key = horizonComponentKey(item);
    const QJsonObject part = Test::readJsonObject(pool.filePath("parts/" + key + ".json"));
    const QJsonObject entity = Test::readJsonObject(pool.filePath("entities/" + key + ".json"));
    const QJsonObject package = Test::readJsonObject(
        pool.filePath("packages/" + cleanHorizonName(item.footprint.name) + "/package.json"));
    QVERIFY(!part.isEmpty() && !entity.isEmpty() && !package.isEmpty());
    // The files were found by their names, but Horizon follows identifiers. A file with the right
    // name and a wrong link inside gets past the reading above and fails here.
    QCOMPARE(part.value("entity").toString(), entity.value("uuid").toString());
    QCOMPARE(part.value("package").toString(), package.value("uuid").toString());

    // Every unit pin of every gate, by identifier, with its name.
    QHash<QString, QString> gateUnits;
    // With the gate in the key, a pin identifier that occurs under two gates gives two entries, as
    // the pad map may address each of them.
    QHash<QString, QJsonObject> unitPins; // "gate/pin" -> unit pin
    const QJsonObject gates = entity.value("gates").toObject();
    for (auto gate = gates.begin(); gate != gates.end(); ++gate) {
        // The gate names its unit only by identifier, so all unit files are read until their
        // contents match; if none does, unit stays empty and the check below fails.
        const QString unitUuid = gate.value().toObject().value("unit").toString();
        QJsonObject unit;
        const QStringList files = QDir(pool.filePath("units")).entryList({"*.json"});
        for (const QString &file : files) {
            const QJsonObject candidate = Test::readJsonObject(pool.filePath("units/" + file));
            if (candidate.value("uuid").toString() == unitUuid)
                unit = candidate;
        }
        QVERIFY2(!unit.isEmpty(), qPrintable(component.id + ": unit of gate " + gate.key()));
        const QJsonObject pins = unit.value("pins").toObject();
        for (auto pin = pins.begin(); pin != pins.end(); ++pin)
            unitPins.insert(gate.key() + '/' + pin.key(), pin.value().toObject());
    }

    const QJsonObject packagePads = package.value("pads").toObject();
    const QJsonObject padMap = part.value("pad_map").toObject();
    QSet<QString> mappedPins;
    for (auto entry = padMap.begin(); entry != padMap.end(); ++entry) {
        // The map leads from a pad's identifier to a gate and pin; both ends must exist in this
        // part's own package and entity.
        QVERIFY2(packagePads.contains(entry.key()), qPrintable(component.id));
        const QJsonObject target = entry.value().toObject();
        const QString pinKey =
            target.value("gate").toString() + '/' + target.value("pin").toString();
        QVERIFY2(unitPins.contains(pinKey), qPrintable(component.id + ": pin of pad map"));
        // A pin may be the target of one pad only, which the two counts at the end rely on.
        QVERIFY2(!mappedPins.contains(pinKey), qPrintable(component.id + ": pin mapped twice"));
        mappedPins.insert(pinKey);
        // The symbol pin of the pad's number carries the unit pin's name.
        const QString padName = packagePads.value(entry.key()).toObject().value("name").toString();
        // Designators are cleaned before comparing because package pads carry the cleaned form;
        // the first pin that fits is taken.
        const auto pin =
            std::find_if(item.symbol.pins.cbegin(), item.symbol.pins.cend(),
                         [&](const IrPin &p) { return cleanHorizonName(p.designator) == padName; });
        QVERIFY2(pin != item.symbol.pins.cend(), qPrintable(component.id + ": " + padName));
        // A pin with a blank name is shown by its designator: pin 7 without a name must be called
        // "7" in the unit.
        const QString expectedName = pin->name.trimmed().isEmpty() ? pin->designator : pin->name;
        QCOMPARE(unitPins.value(pinKey).value("primary_name").toString(), expectedName);
    }
    // Every numbered pad that can carry a pin is mapped, and every pin of a unit too (a pin
    // common to all gates counts once, in the first gate).
    int numbered = 0;
    for (const IrPad &pad : item.footprint.pads) {
        // Pads with a blank number and those that isHorizonNpthPad accepts are left out: of 10
        // pads with one of each, 8 must be in the map.
        if (!pad.number.trimmed().isEmpty() && !isHorizonNpthPad(pad))
            ++numbered;
    }
    QCOMPARE(padMap.size(), numbered);
    int distinctPins = 0;
    for (const IrPin &pin : item.symbol.pins) {
        if (!pin.designator.trimmed().isEmpty())
            ++distinctPins;
    }
    // No pin was mapped twice, so mappedPins is as large as padMap. The two comparisons together
    // therefore also demand as many numbered pads as numbered pins: an 8-pin symbol on 9 numbered
    // pads fails one of them.
    QCOMPARE(mappedPins.size(), distinctPins);
}

void TestHorizonIntegration::sharedPadstacksKeepEveryPad_data()
{
    fixtureRows();
}

void TestHorizonIntegration::sharedPadstacksKeepEveryPad()
{
    // Pads share a padstack only when their own padstacks would be the same apart from name
    // and identifier: each pad must find, through Horizon's index, a padstack that draws and
    // drills exactly what its own would. A padstack of a single pad keeps the identifier and
    // file it had before pads were shared; Horizon must index the package with all its pads.
    REQUIRE_HORIZON_MODULE();
    QFETCH(int, index);
    const Test::FixtureComponent &component = m_components.at(index);
    const FootprintIr &footprint = component.item.footprint;
    const QString pool = poolOf(index, PoolKind::Full);
    QString error;
    // Comes from the cache if horizonIndexesEveryPool has run for this pool; when this test runs
    // alone, the pool is updated here.
    const QJsonObject poolIndex = horizonIndex(pool, &error);
    QVERIFY2(!poolIndex.isEmpty(), qPrintable(error));

    const QString stem = cleanHorizonName(footprint.name);
    const QJsonObject package = Test::readJsonObject(pool + "/packages/" + stem + "/package.json");
    const QJsonObject indexed =
        poolIndex.value("packages").toObject().value(package.value("uuid").toString()).toObject();
    // The index is looked up with the identifier from package.json, so this also fails when
    // Horizon stored the package under another one.
    QVERIFY2(!indexed.isEmpty(), qPrintable(component.id + ": package not indexed"));
    const QJsonObject indexedPadstacks = indexed.value("padstacks").toObject();
    QHash<QString, QString> padstackByPad;
    const QJsonObject pads = package.value("pads").toObject();
    for (const QJsonValue &pad : pads)
        padstackByPad.insert(pad.toObject().value("name").toString(),
                             pad.toObject().value("padstack").toString());
    QHash<QString, int> padsOfPadstack;
    // Iterating a QHash yields its values, here padstack identifiers, so each padstack ends with
    // the number of this package's pads that use it.
    for (const QString &uuid : std::as_const(padstackByPad))
        ++padsOfPadstack[uuid];
    // Horizon found every padstack the pads refer to, and the pool holds no other.
    const QStringList indexedUuids = indexedPadstacks.keys();
    QCOMPARE(QSet<QString>(indexedUuids.begin(), indexedUuids.end()),
             QSet<QString>(padsOfPadstack.keyBegin(), padsOfPadstack.keyEnd()));
    // (horizonIndexesEveryPool checks that the pool holds no padstack that no package uses)
    const QHash<QString, QJsonObject> written = padstacksByUuid(pool);
    // Horizon counts every pad but the mounting holes.
    QCOMPARE(padstackByPad.size(), footprint.pads.size() + footprint.holes.size());
    // A footprint of 48 pads and 2 mounting holes has 50 entries in package.json but an n_pads of
    // 48.
    QCOMPARE(indexed.value("n_pads").toInt(), footprint.pads.size());

    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        const QString name = horizonPadKey(pad, static_cast<int>(i));
        // The identifier is derived from the footprint's uncleaned name and the pad's key. The
        // exporter must use the same text, or the comparison for unshared padstacks below fails.
        const QString ownUuid = horizonUuid("padstack", footprint.name + '/' + name);
        QStringList notes;
        // Builds the padstack this pad would have if it shared with no other. The name given here
        // matters only for a padstack with one pad, where the whole objects must be equal.
        const QJsonObject own =
            QJsonDocument::fromJson(writeHorizonPadstack(pad, ownUuid, "Pad " + pad.number, notes))
                .object();
        const QString uuid = padstackByPad.value(name);
        QVERIFY2(written.contains(uuid), qPrintable(describe(component.id, name, "padstack")));
        const QJsonObject padstack = written.value(uuid);
        // Run for every pad, sole user or not, so a pad grouped with others of a different size or
        // drill is caught here.
        QVERIFY2(padstackGeometry(padstack) == padstackGeometry(own),
                 qPrintable(describe(component.id, name,
                                     "shares a padstack that is not its own: " +
                                         padstack.value("name").toString())));
        // The script stores each padstack as a pair: the file first, then the type that Horizon
        // read.
        const QString file = indexedPadstacks.value(uuid).toArray().at(0).toString();
        QCOMPARE(indexedPadstacks.value(uuid).toArray().at(1).toString(),
                 own.value("padstack_type").toString());
        if (padsOfPadstack.value(uuid) == 1) {
            QCOMPARE(uuid, ownUuid);
            QCOMPARE(padstack, own);
            // The file name joins the cleaned footprint name and the pad's key: pad 1 of SOT-23 is
            // padstacks/SOT-23-1.json.
            QCOMPARE(file, "padstacks/" + stem + '-' + name + ".json");
        } else {
            // Since each user is checked in turn, a shared padstack may not carry the identifier
            // that any one of its pads would have alone.
            QVERIFY2(uuid != ownUuid, qPrintable(describe(component.id, name, "shared")));
            // The name tells how many pads share it beyond the first: three users need an ending
            // of " and 2 more". Users are counted within this package alone.
            QVERIFY2(padstack.value("name").toString().endsWith(
                         QStringLiteral(" and %1 more").arg(padsOfPadstack.value(uuid) - 1)),
                     qPrintable(padstack.value("name").toString()));
        }
    }
}

void TestHorizonIntegration::padstackProgramsNameTheirShapes()
{
    // Horizon indexes a padstack without running its parameter program, so a wrong line would
    // only show when a board applies it. Every program must be made of the two forms we write,
    // and each form must name a parameter of the padstack and the class of its shapes (with
    // their form) or polygons (with their vertex count).
    const QRegularExpression lengths(QStringLiteral("^-?\\d+\\.\\d{6}mm( -?\\d+\\.\\d{6}mm)?$"));
    // Second line of the shape form. The parameter is doubled because it applies at both edges: a
    // length of 0.6 mm and a parameter of 0.1 mm give 0.8 mm with "+" and 0.4 mm with "-".
    const QRegularExpression grow(
        QStringLiteral("^get-parameter \\[ (\\w+) \\] 2 \\* ([+-])(xy)?$"));
    // Captures the class first and the form second; the two are looked up together in
    // formsByClass.
    const QRegularExpression setShape(QStringLiteral("^set-shape \\[ (\\w+) (\\w+) \\]$"));
    // First line of the polygon form. The longer spelling, "0 get-parameter [ NAME ] -", subtracts
    // the parameter from 0 and so hands a negative amount to the expansion.
    const QRegularExpression parameter(QStringLiteral("^(0 )?get-parameter \\[ (\\w+) \\]( -)?$"));
    const QRegularExpression expand(
        QStringLiteral("^expand-polygon \\[ (\\w+)((?: -?\\d+)*) \\]$"));
    int programs = 0; // counted once for every pad that uses one
    for (qsizetype set = 0; set < m_sets.size(); ++set) {
        const QString pool = poolPath(set, PoolKind::Full);
        // A padstack file does not say which pads use it, so the packages are read first to count
        // them.
        QHash<QString, int> padsOfPadstack;
        QDirIterator packages(pool + "/packages", {"package.json"}, QDir::Files,
                              QDirIterator::Subdirectories);
        while (packages.hasNext()) {
            const QJsonObject pads = Test::readJsonObject(packages.next()).value("pads").toObject();
            for (const QJsonValue &pad : pads)
                ++padsOfPadstack[pad.toObject().value("padstack").toString()];
        }
        const QDir padstacks(pool + "/padstacks");
        for (const QString &file : padstacks.entryList({"*.json"}, QDir::Files)) {
            const QJsonObject padstack = Test::readJsonObject(padstacks.filePath(file));
            const QString where = file;
            const QString program = padstack.value("parameter_program").toString();
            if (program.isEmpty())
                continue;
            // Adds users, not files: a program shared by 12 pads adds 12 and one without users
            // adds 0. Sharing more padstacks therefore does not push the total towards the floor
            // checked at the end.
            programs += padsOfPadstack.value(padstack.value("uuid").toString());
            const QJsonObject parameters = padstack.value("parameter_set").toObject();
            // A class may have shapes of several forms, hence a set for each. A program line must
            // name a class and form that occur together, not merely somewhere in the padstack.
            QHash<QString, QSet<QString>> formsByClass;
            const QJsonObject shapes = padstack.value("shapes").toObject();
            for (const QJsonValue &shape : shapes) {
                formsByClass[shape.toObject().value("parameter_class").toString()].insert(
                    shape.toObject().value("form").toString());
            }
            QHash<QString, QSet<qsizetype>> verticesByClass;
            const QJsonObject polygons = padstack.value("polygons").toObject();
            for (const QJsonValue &polygon : polygons) {
                verticesByClass[polygon.toObject().value("parameter_class").toString()].insert(
                    polygon.toObject().value("vertices").toArray().size());
            }
            const QStringList lines = program.split('\n');
            // Reads the program block by block, two lines for a polygon and three for a shape, and
            // moves i past a whole block each time. Nothing may stand between blocks: even an
            // empty last line fails.
            for (qsizetype i = 0; i < lines.size();) {
                // Tried first, and it cannot take a shape block by mistake, since such a block
                // begins with a length.
                const QRegularExpressionMatch polygonParameter = parameter.match(lines.at(i));
                if (polygonParameter.hasMatch()) {
                    QVERIFY2(i + 1 < lines.size(), qPrintable(where));
                    QVERIFY2(parameters.contains(polygonParameter.captured(2)), qPrintable(where));
                    const QRegularExpressionMatch polygon = expand.match(lines.at(i + 1));
                    QVERIFY2(polygon.hasMatch(), qPrintable(where + ": " + lines.at(i + 1)));
                    const qsizetype numbers =
                        polygon.captured(2).split(' ', Qt::SkipEmptyParts).size();
                    // The numbers after the class come in pairs, one pair for each vertex: eight
                    // numbers mean four vertices, and the class must have a polygon with that
                    // many.
                    QVERIFY2(verticesByClass.value(polygon.captured(1)).contains(numbers / 2),
                             qPrintable(where + ": " + lines.at(i + 1)));
                    i += 2;
                    continue;
                }
                // Comes before the reads at i + 1 and i + 2, which must stay inside the list.
                QVERIFY2(i + 2 < lines.size(), qPrintable(where + ": " + program));
                const QRegularExpressionMatch size = lengths.match(lines.at(i));
                const QRegularExpressionMatch change = grow.match(lines.at(i + 1));
                const QRegularExpressionMatch target = setShape.match(lines.at(i + 2));
                QVERIFY2(size.hasMatch() && change.hasMatch() && target.hasMatch(),
                         qPrintable(where + ": " + program));
                QVERIFY2(parameters.contains(change.captured(1)), qPrintable(where));
                const QString form = target.captured(2);
                QVERIFY2(formsByClass.value(target.captured(1)).contains(form),
                         qPrintable(where + ": " + lines.at(i + 2)));
                // A circle takes one length and grows as one; other forms take two, "xy".
                const bool circle = form == QLatin1String("circle");
                // The second length and the "xy" have to appear or be absent together:
                // "1.600000mm" goes with "+", "1.600000mm 0.800000mm" with "+xy".
                QCOMPARE(size.captured(1).isEmpty(), circle);
                QCOMPARE(change.captured(3).isEmpty(), circle);
                i += 3;
            }
        }
    }
    // A floor over all sets, so the test cannot pass because the loops found few programs or none.
    QVERIFY(programs > 100);
}

void TestHorizonIntegration::symbolPinsMatchOurKicadSymbols()
{
    // Symbols are y up in Horizon and in KiCad's symbol files alike: every pin of every unit
    // keeps KiCad's offset from the unit's first pin, and points the way KiCad's pin does
    // (KiCad's angle names where the pin's body lies from its connection point: 0 means to
    // the right, so the pin points left).
    const QHash<int, QString> pointing{{0, "left"}, {90, "down"}, {180, "right"}, {270, "up"}};
    // One loop instead of data rows, so the first mismatch ends the test; the messages carry the
    // answer's id to tell which part it was.
    for (int index = 0; index < m_components.size(); ++index) {
        const Test::FixtureComponent &component = m_components.at(index);
        const SymbolIr &symbol = component.item.symbol;
        const QString library = m_dir.filePath(component.id + ".kicad_sym");
        auto kicadExporter = createSymbolExporter(TargetFormat::KiCad);
        QVERIFY(kicadExporter->exportSymbolLibrary({symbol}, component.id, library, false, false,
                                                   QString()));
        QString error;
        const SexprNode kicad =
            Test::parseSexprDocument(QString::fromUtf8(Test::readFile(library)), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Holds pointers into kicad, which must outlive it. A number that occurs again, as a pin
        // repeated in several units can, keeps the first node found.
        QHash<QString, const SexprNode *> kicadPins;
        for (const SexprNode *pin : kicad.descendants("pin")) {
            const SexprNode *number = pin->child("number");
            if (number && !kicadPins.contains(number->text(1)))
                kicadPins.insert(number->text(1), pin);
        }

        const QDir pool(poolOf(index, PoolKind::Full));
        for (int k = 0; k < horizonPartCount(symbol); ++k) {
            // Parts count from 0 in the data and from 1 in the file names: part 0 of C2040 is
            // symbols/C2040-1.json.
            const QJsonObject pins =
                Test::readJsonObject(
                    pool.filePath(
                        QStringLiteral("symbols/%1-%2.json").arg(component.id).arg(k + 1)))
                    .value("pins")
                    .toObject();
            QPointF horizonFirst;
            QPointF kicadFirst;
            int count = 0;
            for (const IrPin &pin : symbol.pins) {
                // A pin common to all parts is expected in every unit, any other only in its own.
                if (!pin.commonToAllParts && pin.partIndex != k)
                    continue;
                const QString where = component.id + '/' + pin.designator;
                // The pin is looked up by an identifier derived from the answer's id, the part and
                // the designator, so an exporter that derives it differently fails here as a
                // missing pin.
                const QJsonObject object =
                    pins.value(horizonUnitPinUuid(component.id, k, pin.designator)).toObject();
                QVERIFY2(!object.isEmpty(), qPrintable(where));
                // The KiCad number is looked up without white space: a designator "A 1" is
                // searched as "A1".
                const SexprNode *kicadPin =
                    kicadPins.value(pin.designator.simplified().remove(' '));
                QVERIFY2(kicadPin, qPrintable(where));
                const QJsonArray position = object.value("position").toArray();
                const QPointF horizonAt(jsonNm(position.at(0)) / kNmPerMm,
                                        jsonNm(position.at(1)) / kNmPerMm);
                const QPointF kicadAt = at(*kicadPin);
                // The first pin becomes the origin on both sides, so the two files may place a
                // unit differently as a whole. Its own offset is zero; only its direction is
                // really tested.
                if (count++ == 0) {
                    horizonFirst = horizonAt;
                    kicadFirst = kicadAt;
                }
                const QPointF offset = horizonAt - horizonFirst;
                const QPointF expected = kicadAt - kicadFirst;
                // The position tolerance again, in millimetres and rounded up a little. y is
                // compared with its sign unchanged, unlike in the packages.
                QVERIFY2(std::abs(offset.x() - expected.x()) <= 0.0201 &&
                             std::abs(offset.y() - expected.y()) <= 0.0201,
                         qPrintable(where + QStringLiteral(": offset (%1, %2), KiCad (%3, %4)")
                                                .arg(offset.x())
                                                .arg(offset.y())
                                                .arg(expected.x())
                                                .arg(expected.y())));
                // An angle other than the four in the table gives an empty string, which no
                // written direction matches.
                QCOMPARE(object.value("orientation").toString(),
                         pointing.value(qRound(atAngle(*kicadPin))));
            }
            // The loop only looks up pins it expects; this count catches any extra pin in the
            // symbol file.
            QCOMPARE(pins.size(), count);
        }
    }
}

void TestHorizonIntegration::aBrokenPoolFailsTheUpdate()
{
    REQUIRE_HORIZON_MODULE();
    // A package whose padstack is missing: Horizon reports it and still returns. The update
    // must fail with Horizon's own words, not leave a half-empty pool.db behind as success.
    const Test::FixtureComponent &component = m_components.first();
    const QString pool = m_dir.filePath("broken.pool");
    auto exporter = createFootprintExporter(TargetFormat::Horizon);
    // The pool is exported whole and damaged afterwards, so the missing padstacks are the only
    // thing Horizon has to object to.
    QVERIFY(exporter->exportFullLibrary({component.item}, "broken", pool, false, QString()));
    const QStringList padstacks = QDir(pool + "/padstacks").entryList({"*.json"}, QDir::Files);
    for (const QString &file : padstacks) {
        // The via stays because no package refers to it; only padstacks that the package needs are
        // taken away.
        if (file != QLatin1String("default-via.json"))
            QVERIFY(QFile::remove(pool + "/padstacks/" + file));
    }
    QStringList messages;
    QVERIFY(!updateHorizonPool(pool, messages, RunStop::make()));
    QCOMPARE(messages.size(), 1);
    // The start of the message is our own text, with Horizon's words after it, so rewording it in
    // updateHorizonPool needs the same change here.
    QVERIFY2(messages.first().startsWith(QStringLiteral("Horizon: 官方 PoolUpdater 失败：")),
             qPrintable(messages.first()));
    // Looks for two words only and ignores case, to show that Horizon's reason got through without
    // tying the test to its full sentence.
    QVERIFY2(messages.first().contains("not found", Qt::CaseInsensitive),
             qPrintable(messages.first()));
}

// The class is declared in a source file and not in a header, so its moc file has to be included
// below; without it the functions that Q_OBJECT declares would have no definition.
CORVANE_TEST_GUILESS_MAIN(TestHorizonIntegration)

#include "tst_HorizonIntegration.moc"
