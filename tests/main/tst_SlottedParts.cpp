/*
 * Runs the `corvane` executable on parts with slotted holes and checks that the slots in its
 * output point the way the source answers say. Setup gives the saved answers and their turned
 * copies part numbers and names of their own, records the expected axis of each slot under
 * footprint and pad number, and builds the cache both conversions read. The KiCad and Allegro
 * tests each convert the batch, work out the axis of the slots found, and compare it with the
 * recorded one. Both also count the slots compared, so output that lost some can't pass.
 */
#include "support/AsciiExportFixtures.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/ServiceTestData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include <cmath>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A short write counts as failure too, since the byte count has to match the text. The parent
// folder must exist: opening a file doesn't create it.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// An unreadable or unparsable file gives an empty object. Lookups in it then yield empty strings
// and 0, which the callers' checks on names and slot lengths turn into failures.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// How far apart two axes lie, in degrees: an axis has no direction.
double axisGap(double a, double b)
{
    // Angles of 359 and 1 differ by 358, which leaves 178 after the modulo, and the smaller of 178
    // and 2 is 2. Axes at -90 and 90 give 180, then 0, so the same slot named from either end
    // matches.
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// The answer saved at `path` with `name` for its symbol, package and footprint, so that no
// two parts of a run share a library entry; also the axis of each slot of its footprint, by
// pad number, in degrees counter-clockwise as seen (from its hole points, y down).
QByteArray renamedAnswer(const QString &path, const QString &name, QMap<QString, double> &axes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // QJsonObject values are copies, so changing a nested object leaves its parent as it was. Each
    // edited level is inserted back into the one above it, innermost first; leaving out one insert
    // would silently lose the new name.
    QJsonObject envelope = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject result = envelope.value("result").toObject();
    result.insert("title", name);
    QJsonObject dataStr = result.value("dataStr").toObject();
    QJsonObject head = dataStr.value("head").toObject();
    QJsonObject para = head.value("c_para").toObject();
    para.insert("name", name);
    para.insert("package", name);
    head.insert("c_para", para);
    dataStr.insert("head", head);
    QJsonObject package = result.value("packageDetail").toObject();
    QJsonObject packageData = package.value("dataStr").toObject();
    QJsonObject packageHead = packageData.value("head").toObject();
    QJsonObject packagePara = packageHead.value("c_para").toObject();
    packagePara.insert("package", name);
    packageHead.insert("c_para", packagePara);
    packageData.insert("head", packageHead);
    for (const QJsonValue &shape : packageData.value("shape").toArray()) {
        // split() yields at least one element even for an empty string, so first() is valid.
        // value(13) of a short record is an empty string, which converts to 0, so the record is
        // skipped along with pads that have no slot.
        const QStringList f = shape.toString().split(QLatin1Char('~'));
        if (f.first() != QLatin1String("PAD") || !(f.value(13).toDouble() > 0.0))
            continue;
        // Two points, as x1 y1 x2 y2. Having four numbers here also proves that the record is long
        // enough for at(8) below.
        const QStringList ends = f.value(14).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (ends.size() != 4)
            continue;
        // The y difference is negated because the data's y runs downwards. Points 0 0 and 4 4 give
        // atan2(-4, 4), which is -45 degrees: down to the right as seen. A repeated pad number
        // would replace the earlier axis.
        axes.insert(f.at(8),
                    qRadiansToDegrees(std::atan2(-(ends.at(3).toDouble() - ends.at(1).toDouble()),
                                                 ends.at(2).toDouble() - ends.at(0).toDouble())));
    }
    package.insert("dataStr", packageData);
    result.insert("packageDetail", package);
    result.insert("dataStr", dataStr);
    envelope.insert("result", result);
    return QJsonDocument(envelope).toJson();
}

// Every pad of every footprint of the KiCad libraries as pcbnew loads it: footprint, number,
// angle (counter-clockwise as seen), the drill's sides along the pad's own x and y, oblong.
const char *kPcbnewPadsScript = R"(
import sys, json, pcbnew
out = []
for lib in sys.argv[1:]:
    for name in pcbnew.FootprintEnumerate(lib):
        fp = pcbnew.FootprintLoad(lib, name)
        for pad in fp.Pads():
            d = pad.GetDrillSize()
            out.append({"footprint": name, "number": pad.GetNumber(),
                        "angle": pad.GetOrientation().AsDegrees(),
                        "oblong": pad.GetDrillShape() == pcbnew.PAD_DRILL_SHAPE_OBLONG,
                        "drillX": pcbnew.ToMM(d.x), "drillY": pcbnew.ToMM(d.y)})
print(json.dumps(out))
)";

} // namespace

// Slotted parts through the real `corvane` executable: the real slotted answers and copies of
// them with their pads turned (with their slots: pins at oblique angles; without them: slots
// oblique to their oval pads) are converted in one batch. Every slot of the KiCad library as
// pcbnew loads it, and of the Allegro package as its files place it (pin rotation plus the
// padstack's slot angle), lies along the answer's hole points.
class TestSlottedParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kicadSlotsFollowTheHolePoints();
    void allegroSlotsFollowTheHolePoints();

private:
    ChildRun convert(const QString &target, const QString &output);
    // Passed to the executable as its home folder, so a run finds the configuration that
    // initTestCase() saved there.
    QString home() const { return m_root.filePath(QStringLiteral("home")); }

    // Holds the copies, answers, cache, home and outputs; the folder goes away with the test
    // object.
    QTemporaryDir m_root;
    QString m_cache;
    // Part numbers in the order of the sources; convert() writes them to the batch list.
    QStringList m_parts;
    QMap<QString, QMap<QString, double>> m_slots; // footprint name -> pad number -> axis
};

// Runs once before the tests. Both of them rely on m_parts, m_slots and m_cache being filled here.
void TestSlottedParts::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    const QString copies = m_root.filePath(QStringLiteral("copies"));
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(copies) && QDir().mkpath(answers));
    QCOMPARE(turnedSlotCopies(copies).size(), 6);
    QStringList sources;
    for (const char *id : {"C2961147", "C309274", "C165948"})
        sources << fixturePath(QStringLiteral("easyeda/%1.json").arg(QLatin1String(id)));
    // Sorted by name, so that a source gets the same part number on each run.
    for (const QString &copy : QDir(copies).entryList({"C*.json"}, QDir::Files, QDir::Name))
        sources << QDir(copies).filePath(copy);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // Padded to two digits: the first source becomes C9200001, the ninth C9200009.
        const QString part = QStringLiteral("C92000%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const QString name =
            QStringLiteral("SLOTTED_") + QFileInfo(sources.at(i)).completeBaseName();
        QMap<QString, double> axes;
        const QByteArray answer = renamedAnswer(sources.at(i), name, axes);
        // An answer without a slot axis would add a part that the later checks have nothing to
        // compare for, so it fails here.
        QVERIFY2(!answer.isEmpty() && !axes.isEmpty(), qPrintable(sources.at(i)));
        QVERIFY(writeText(answers + QLatin1Char('/') + part + QStringLiteral(".json"),
                          answerAs(answer, part)));
        m_parts << part;
        m_slots.insert(name, axes);
    }
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));
    // A saved configuration, so that no first-run notice mixes with the output.
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeText(configDir + QStringLiteral("/config.json"), "{}"));
}

ChildRun TestSlottedParts::convert(const QString &target, const QString &output)
{
    // The list lies beside the output folder, not in it: `kicad` gets `kicad.txt`.
    const QString list = output + QStringLiteral(".txt");
    if (!writeText(list, m_parts.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return ChildRun();
    return runCorvane({"convert", "batch", "-i", list, "-o", output, "--cache-dir", m_cache,
                       "--target-format", target},
                      home());
}

void TestSlottedParts::kicadSlotsFollowTheHolePoints()
{
    CORVANE_REQUIRE_KICAD();
    const QString output = m_root.filePath(QStringLiteral("kicad"));
    const ChildRun run = convert(QStringLiteral("kicad"), output);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardOutput + run.standardError);
    QProcess process;
    // With -c, the arguments after the script start at sys.argv[1], so the script sees the library
    // folder as its single library.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromUtf8(kPcbnewPadsScript),
                   output + QStringLiteral("/Corvane.pretty")});
    // Allows ten minutes. The output is read once the process has ended, so the JSON is complete.
    QVERIFY(process.waitForFinished(600000));
    // An exit code means something only after a normal exit, so a crash is tested for separately.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    int checked = 0;
    QStringList wrong;
    for (const QJsonValue &value :
         QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        const QJsonObject pad = value.toObject();
        const QString footprint = pad.value("footprint").toString();
        const QString number = pad.value("number").toString();
        // Pads without a slot in the answer are passed over. A slot whose footprint or number
        // changed would be passed over as well, which the count after the loop catches.
        if (!m_slots.value(footprint).contains(number))
            continue;
        ++checked;
        const double x = pad.value("drillX").toDouble();
        const double y = pad.value("drillY").toDouble();
        // A drill longer along y lies across the pad's x axis. A pad at 30 degrees with a 0.6 by
        // 1.2 drill has its slot at 120, which matches an answer of -60.
        const double axis = pad.value("angle").toDouble() + (y > x ? 90.0 : 0.0);
        const double answer = m_slots.value(footprint).value(number);
        // A drill that isn't oblong is wrong whatever its angle. Mismatches are gathered rather
        // than failing at once, so one run reports them together.
        if (!pad.value("oblong").toBool() || axisGap(axis, answer) > 0.01)
            wrong << QStringLiteral("%1 pad %2: KiCad's slot at %3°, the answer's at %4°")
                         .arg(footprint, number)
                         .arg(axis)
                         .arg(answer);
    }
    // 13 slots of the real answers, 25 of the turned copies.
    QCOMPARE(checked, 13 + 25);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestSlottedParts::allegroSlotsFollowTheHolePoints()
{
    const QString output = m_root.filePath(QStringLiteral("allegro"));
    const ChildRun run = convert(QStringLiteral("allegro"), output);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardOutput + run.standardError);
    int checked = 0;
    QStringList wrong;
    QDirIterator packages(output, {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
    while (packages.hasNext()) {
        const QString path = packages.next();
        // The recursive search also meets the JSON files of the padstacks, which lie in a sibling
        // folder and are read through their pins instead.
        if (QFileInfo(path).dir().dirName() != QLatin1String("normalized-data"))
            continue;
        const QJsonObject package = readJson(path);
        const QString name = package.value("name").toString();
        QVERIFY2(m_slots.contains(name), qPrintable(name));
        // The package's own folder, one level above `normalized-data`; the padstack paths start
        // from it.
        const QDir root = QFileInfo(path).dir().filePath(QStringLiteral(".."));
        for (const QJsonValue &value : package.value("pins").toArray()) {
            const QJsonObject pin = value.toObject();
            const QString number = pin.value("number").toString();
            if (!m_slots.value(name).contains(number))
                continue;
            ++checked;
            const QJsonObject padstack =
                readJson(root.filePath("padstacks/" + pin.value("padstack").toString() + ".json"));
            // The slot is turned within its padstack, and the pin turns the padstack, so the
            // angles add up: 90 plus 45 gives 135, the same axis as -45.
            const double axis = pin.value("rotation_deg").toDouble() +
                                padstack.value("slot_rotation_deg").toDouble();
            const double answer = m_slots.value(name).value(number);
            // An unreadable padstack gives a length of 0 and so lands among the mismatches. The
            // negated comparison rejects a NaN length too.
            if (!(padstack.value("slot_length_mm").toDouble() > 0.0) ||
                axisGap(axis, answer) > 0.01)
                wrong << QStringLiteral("%1 pad %2: the package's slot at %3°, the answer's at %4°")
                             .arg(name, number)
                             .arg(axis)
                             .arg(answer);
        }
    }
    QCOMPARE(checked, 13 + 25);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

// The .moc include has to follow because the Q_OBJECT class is declared in a source file, not in a
// header.
CORVANE_TEST_GUILESS_MAIN(TestSlottedParts)
#include "tst_SlottedParts.moc"
