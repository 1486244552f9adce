#include "cli/CommandLineParser.h"

#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/HorizonTestSupport.h"
#include "support/KicadLibraryLoad.h"
#include "support/ServiceTestData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// One edit of a saved answer: in the `index`-th shape of a list that starts with `tag`, the
// field `field` becomes `text`. A symbol pin's fields count within its first "^^" segment.
// With a `token`, only that entry of the field's space-separated list becomes `text`, or goes
// when `text` is empty. With `replaced`, the first place where the shape holds that text
// becomes `text` instead (a pin's later segment, an SVGNODE's JSON). `list` is the array of
// "dataStr" edited: the shapes, or the footprint's layer table.
struct ShapeEdit
{
    bool footprint; // packageDetail's shapes, else the symbol's
    QString tag;    // "PAD", "P", ...
    int index;      // among the shapes with that tag
    int field;
    QString text;
    int token = -1;
    QString replaced = QString();
    QString list = QStringLiteral("shape");
};

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QJsonArray editedShapes(QJsonArray shapes, const ShapeEdit &edit)
{
    int seen = 0;
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        QString shape = shapes.at(i).toString();
        if (!shape.startsWith(edit.tag + QLatin1Char('~')) || seen++ != edit.index)
            continue;
        if (!edit.replaced.isEmpty()) {
            const qsizetype at = shape.indexOf(edit.replaced);
            if (at >= 0)
                shapes[i] = shape.replace(at, edit.replaced.size(), edit.text);
            break;
        }
        const qsizetype segmentEnd = shape.indexOf(QStringLiteral("^^"));
        QStringList fields = shape.left(segmentEnd).split(QLatin1Char('~'));
        if (edit.token < 0) {
            fields[edit.field] = edit.text;
        } else {
            QStringList entries = fields[edit.field].split(QLatin1Char(' '));
            if (edit.text.isEmpty())
                entries.removeAt(edit.token);
            else
                entries[edit.token] = edit.text;
            fields[edit.field] = entries.join(QLatin1Char(' '));
        }
        shape =
            fields.join(QLatin1Char('~')) + (segmentEnd < 0 ? QString() : shape.mid(segmentEnd));
        shapes[i] = shape;
        break;
    }
    return shapes;
}

// The saved answer of `source` with its own names (`name` for the symbol, the package and the
// footprint, so that no two parts of a run share a library entry) and the edits made.
QByteArray editedAnswer(const QString &source, const QString &name, const QList<ShapeEdit> &edits)
{
    QJsonObject envelope = QJsonDocument::fromJson(savedAnswer(source + ".json")).object();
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
    for (const ShapeEdit &edit : edits) {
        QJsonObject &owner = edit.footprint ? packageData : dataStr;
        owner.insert(edit.list, editedShapes(owner.value(edit.list).toArray(), edit));
    }
    package.insert("dataStr", packageData);
    result.insert("packageDetail", package);
    result.insert("dataStr", dataStr);
    envelope.insert("result", result);
    return QJsonDocument(envelope).toJson();
}

// The pads of the footprints in a KiCad footprint file: number to (x, y) in mm.
QMap<QString, QPointF> kicadPads(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression pad(
        QStringLiteral("\\(pad\\s+\"([^\"]*)\"\\s+\\S+\\s+\\S+\\s*\\(at\\s+(\\S+)\\s+([^\\s)]+)"));
    QMap<QString, QPointF> pads;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = pad.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pads.insert(match.captured(1),
                    QPointF(match.captured(2).toDouble(), match.captured(3).toDouble()));
    }
    return pads;
}

// A saved answer with text where a number belongs in a point list or an angle, and the place
// its line names (empty: the part is written).
struct SpoiltAnswer
{
    const char *part;
    const char *source;
    const char *name;
    ShapeEdit edit;
    const char *place;
};

// The points of the resistor's first silk track (eight numbers), the corners of the exposed pad
// of the QFN (its pad 17, the seventeenth), the hole points of the jack's slotted pad "3" (its
// first), the rotations of the resistor's pad "2" (its first) and of its second pin (180), the
// layers of that pad and track, the placement of the resistor's 3D model and the expansion of
// its layer table's top solder mask.
const QList<SpoiltAnswer> &spoiltAnswers()
{
    static const QList<SpoiltAnswer> answers{
        {"C9100010", "C25744", "TRACK_ABC", {true, "TRACK", 0, 4, "abc", 2}, "tracks[0].points[2]"},
        {"C9100011",
         "C25744",
         "TRACK_HEX",
         {true, "TRACK", 0, 4, "0x1A", 2},
         "tracks[0].points[2]"},
        {"C9100012",
         "C25744",
         "TRACK_COMMA",
         {true, "TRACK", 0, 4, "1,5", 2},
         "tracks[0].points[2]"},
        {"C9100013",
         "C25744",
         "TRACK_TRUE",
         {true, "TRACK", 0, 4, "true", 5},
         "tracks[0].points[5]"},
        {"C9100014",
         "C25744",
         "TRACK_NULL",
         {true, "TRACK", 0, 4, "null", 0},
         "tracks[0].points[0]"},
        {"C9100015",
         "C25744",
         "TRACK_HUGE",
         {true, "TRACK", 0, 4, "1e999", 7},
         "tracks[0].points[7]"},
        // The last y gone: seven numbers, whose last point has no y.
        {"C9100016", "C25744", "TRACK_ODD", {true, "TRACK", 0, 4, "", 7}, "tracks[0].points[7]"},
        {"C9100017",
         "C15464",
         "QFN_CORNER_ABC",
         {true, "PAD", 16, 10, "abc", 3},
         "pads[16].points[3]"},
        {"C9100018",
         "C15464",
         "QFN_CORNER_NULL",
         {true, "PAD", 16, 10, "null", 8},
         "pads[16].points[8]"},
        {"C9100019",
         "C2961147",
         "JACK_HOLE_ABC",
         {true, "PAD", 0, 14, "abc", 1},
         "pads[0].hole_point[1]"},
        {"C9100020", "C2961147", "JACK_ANGLE_NAN", {true, "PAD", 0, 11, "NaN"}, "pads[0].rotation"},
        {"C9100021", "C25744", "R_ANGLE_ABC", {true, "PAD", 0, 11, "abc"}, "pads[0].rotation"},
        {"C9100022", "C25744", "R_ANGLE_COMMA", {true, "PAD", 0, 11, "1,5"}, "pads[0].rotation"},
        {"C9100023", "C25744", "R_ANGLE_NULL", {true, "PAD", 0, 11, "null"}, "pads[0].rotation"},
        {"C9100024", "C25744", "R_PIN_NAN", {false, "P", 1, 6, "NaN"}, "pins[1].settings.rotation"},
        {"C9100025", "C25744", "R_PIN_ABC", {false, "P", 1, 6, "abc"}, "pins[1].settings.rotation"},
        {"C9100026",
         "C25744",
         "R_PIN_COMMA",
         {false, "P", 1, 6, "1,5"},
         "pins[1].settings.rotation"},
        {"C9100027",
         "C25744",
         "R_PIN_NULL",
         {false, "P", 1, 6, "null"},
         "pins[1].settings.rotation"},
        // Empty fields read as ever: no angle is 0, and a rectangular pad needs no corners.
        {"C9100028", "C25744", "R_ANGLE_EMPTY", {true, "PAD", 0, 11, ""}, ""},
        {"C9100029", "C25744", "R_CORNERS_EMPTY", {true, "PAD", 0, 10, ""}, ""},
        {"C9100030", "C25744", "R_PIN_EMPTY", {false, "P", 1, 6, ""}, ""},
        // A layer id that names no layer would put the pad's copper or the silk elsewhere.
        {"C9100031", "C25744", "R_PAD_LAYER_ABC", {true, "PAD", 0, 6, "abc"}, "pads[0].layer_id"},
        {"C9100032",
         "C25744",
         "R_TRACK_LAYER_FRACTION",
         {true, "TRACK", 0, 2, "3.5"},
         "tracks[0].layer_id"},
        // The 3D model's turn about z, and the first point of its outline, which places it.
        {"C9100033",
         "C25744",
         "R_MODEL_ANGLE_ABC",
         {true, "SVGNODE", 0, 0, "\"c_rotation\":\"0,0,abc\"", -1, "\"c_rotation\":\"0,0,0\""},
         "model_3d.rotation.z"},
        {"C9100034",
         "C25744",
         "R_OUTLINE_NAN",
         {true, "SVGNODE", 0, 0, "\"points\":\"NaN ", -1, "\"points\":\"3998.0315 "},
         "outlines[0].path[0]"},
        // The top solder mask layer's expansion (0.3), which the pads' masks take.
        {"C9100035",
         "C25744",
         "R_MASK_EXPANSION_ABC",
         {true, "7", 0, 6, "abc", -1, QString(), "layers"},
         "layers[6].expansion"},
        // The angle of the name of the resistor's second pin.
        {"C9100036",
         "C25744",
         "R_PIN_NAME_ABC",
         {false, "P", 1, 0, "^^0~15~3~abc~1~start", -1, "^^0~15~3~0~1~start"},
         "pins[1].name.rotation"},
        {"C9100037", "C25744", "R_TRACK_LAYER_EMPTY", {true, "TRACK", 0, 2, ""}, ""},
        {"C9100038",
         "C25744",
         "R_MODEL_ANGLE_EMPTY",
         {true, "SVGNODE", 0, 0, "\"c_rotation\":\"\"", -1, "\"c_rotation\":\"0,0,0\""},
         ""},
        // A turn of an entry too many is no turn the model can be given.
        {"C9100039",
         "C25744",
         "R_MODEL_ANGLE_EXTRA",
         {true, "SVGNODE", 0, 0, "\"c_rotation\":\"0,0,1,5\"", -1, "\"c_rotation\":\"0,0,0\""},
         "model_3d.rotation[3]"},
    };
    return answers;
}

// 5 m and 2 m in EasyEDA units (10 mil).
constexpr double kFiveMetres = 5000.0 / 0.254;
constexpr double kTwoMetres = 2000.0 / 0.254;

QString units(double value)
{
    return QString::number(value, 'f', 6);
}

} // namespace

// Answers whose numbers cannot stand for the part, through the real `corvane` executable:
// a length that is text and not a number fails its part with one line naming the field, and
// a length beyond what a target's tool holds fails it there with the same kind of line; the
// other parts of the batch are written and the run ends with exit code 1.
class TestAnswerNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textThatIsNoNumber_data();
    void textThatIsNoNumber();
    void textInPointListsAndAngles_data();
    void textInPointListsAndAngles();
    void lengthsBeyondTheTool_data();
    void lengthsBeyondTheTool();
    void kicadReadsWhatWasMeant();

private:
    ChildRun convert(const QString &target, const QStringList &parts, const QString &output);
    QString home() const { return m_root.filePath(QStringLiteral("home")); }

    QTemporaryDir m_root;
    QString m_cache;
};

void TestAnswerNumbers::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    // Horizon pools are refreshed by the interpreter that has Horizon's module.
    qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    const QMap<QString, QByteArray> parts{
        // Untouched: a part every target takes.
        {"C25744", savedAnswer("C25744.json")},
        // The x of pad "2" of the resistor (its first pad), NaN.
        {"C9100001", editedAnswer("C25744", "R0402_NAN", {{true, "PAD", 0, 2, "NaN"}})},
        // The width of its pad "1", infinite.
        {"C9100002", editedAnswer("C25744", "R0402_INF", {{true, "PAD", 1, 4, "Infinity"}})},
        // The hole radius of a slotted pad of the DC jack, a word: the plated slot would go.
        {"C9100003", editedAnswer("C2961147", "JACK_ABC", {{true, "PAD", 1, 9, "abc"}})},
        // The x of the resistor's second pin, a word.
        {"C9100004", editedAnswer("C25744", "R_ABC", {{false, "P", 1, 4, "abc"}})},
        // The x of pad "2", empty: 0, as ever, and the part is written.
        {"C9100005", editedAnswer("C25744", "R0402_EMPTY", {{true, "PAD", 0, 2, ""}})},
        // Pads 5 m and 2 m to either side of the footprint's origin.
        {"C9100006", editedAnswer("C25744", "R0402_5M",
                                  {{true, "PAD", 0, 2, units(4000.0 + kFiveMetres)},
                                   {true, "PAD", 1, 2, units(4000.0 - kFiveMetres)}})},
        {"C9100007", editedAnswer("C25744", "R0402_2M",
                                  {{true, "PAD", 0, 2, units(4000.0 + kTwoMetres)},
                                   {true, "PAD", 1, 2, units(4000.0 - kTwoMetres)}})},
    };
    // Each answer is made its part's own: one that names another part is not cached.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        QVERIFY(writeText(answers + QLatin1Char('/') + it.key() + QStringLiteral(".json"),
                          answerAs(it.value(), it.key())));
    for (const SpoiltAnswer &answer : spoiltAnswers())
        QVERIFY(writeText(
            answers + QLatin1Char('/') + answer.part + QStringLiteral(".json"),
            answerAs(editedAnswer(answer.source, answer.name, {answer.edit}), answer.part)));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));
    // A saved configuration, so that no first-run notice mixes with the expected lines.
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeText(configDir + QStringLiteral("/config.json"), "{}"));
}

ChildRun TestAnswerNumbers::convert(const QString &target, const QStringList &parts,
                                    const QString &output)
{
    const QString list = output + QStringLiteral(".txt");
    if (!writeText(list, parts.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return ChildRun();
    return runCorvane({"convert", "batch", "-i", list, "-o", output, "--cache-dir", m_cache,
                       "--target-format", target},
                      home());
}

void TestAnswerNumbers::textThatIsNoNumber_data()
{
    QTest::addColumn<QString>("target");
    for (const QString &name : CommandLineParser::targetFormatNames())
        QTest::addRow("%s", qPrintable(name)) << name;
}

void TestAnswerNumbers::textThatIsNoNumber()
{
    QFETCH(QString, target);
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();
    const QString output = m_root.filePath(QStringLiteral("text-") + target);
    QStringList parts{"C25744", "C9100001", "C9100002", "C9100003", "C9100004", "C9100005"};
    // An OrCAD library holds symbols only: the spoilt footprints do not matter there. (The
    // jack's symbol is one that OrCAD's writer refuses on its own.)
    if (target == QLatin1String("orcad"))
        parts.removeOne("C9100003");
    const ChildRun run = convert(target, parts, output);
    QVERIFY(run.finished);
    const QString console =
        QString::fromUtf8(run.standardOutput) + QString::fromUtf8(run.standardError);

    // Each spoilt part fails with a line that names its field.
    QMap<QString, QString> expected{{"C9100004", "pins[1].settings.pos_x"}};
    if (target != QLatin1String("orcad")) {
        expected.insert("C9100001", "pads[0].center_x");
        expected.insert("C9100002", "pads[1].width");
        expected.insert("C9100003", "pads[1].hole_radius");
    }
    const QMap<QString, QString> failed = failedLines(console);
    QCOMPARE(failed.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString line = failed.value(it.key());
        QVERIFY2(line.contains(QStringLiteral("的数值 %1 不是有限数，已拒绝写入").arg(it.value())),
                 qPrintable(it.key() + ": " + line));
    }
    // The others are written, and the run says that it failed.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(console.contains(QStringLiteral("转换完成: 成功 %1, 失败 %2")
                                  .arg(parts.size() - expected.size())
                                  .arg(expected.size())),
             qPrintable(console.right(3000)));
    const QStringList entries = QDir(output).entryList({QStringLiteral("Corvane*")},
                                                       QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(!entries.isEmpty(), qPrintable(console.right(3000)));

    if (target == QLatin1String("kicad")) {
        // The footprints of the parts written are there, those refused are not; KiCad reads
        // the library.
        const QStringList footprints = QDir(output + QStringLiteral("/Corvane.pretty"))
                                           .entryList({"*.kicad_mod"}, QDir::Files);
        QVERIFY2(footprints.contains("R0402_EMPTY.kicad_mod"), qPrintable(footprints.join(", ")));
        QVERIFY2(footprints.contains("R0402.kicad_mod"), qPrintable(footprints.join(", ")));
        for (const char *refused : {"R0402_NAN", "R0402_INF", "JACK_ABC"})
            QVERIFY2(!footprints.contains(QLatin1String(refused) + QStringLiteral(".kicad_mod")),
                     refused);
        CORVANE_REQUIRE_KICAD();
        QString log;
        QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("Corvane"), &log) >= 4,
                 qPrintable(log));
    }
}

void TestAnswerNumbers::textInPointListsAndAngles_data()
{
    QTest::addColumn<QString>("target");
    for (const QString &name : CommandLineParser::targetFormatNames())
        QTest::addRow("%s", qPrintable(name)) << name;
}

// Text in a point list or an angle fails its part like text in a length: one line naming the
// entry, in every target; an empty field reads as it always did. What is written is read back.
void TestAnswerNumbers::textInPointListsAndAngles()
{
    QFETCH(QString, target);
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();
    const bool orcad = target == QLatin1String("orcad");
    const QString output = m_root.filePath(QStringLiteral("lists-") + target);
    QStringList parts{"C25744"};
    QMap<QString, QString> expected;
    QStringList writtenFootprints{"R0402"};
    for (const SpoiltAnswer &answer : spoiltAnswers()) {
        const bool pin = !answer.edit.footprint;
        // An OrCAD library holds symbols only; OrCAD's writer refuses the jack's symbol on its
        // own.
        if (orcad && QLatin1String(answer.source) == QLatin1String("C2961147"))
            continue;
        parts << QLatin1String(answer.part);
        if (*answer.place != '\0' && (pin || !orcad))
            expected.insert(QLatin1String(answer.part), QLatin1String(answer.place));
        else
            writtenFootprints << QLatin1String(answer.name);
    }
    const ChildRun run = convert(target, parts, output);
    QVERIFY(run.finished);
    const QString console =
        QString::fromUtf8(run.standardOutput) + QString::fromUtf8(run.standardError);

    const QMap<QString, QString> failed = failedLines(console);
    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        if (!expected.contains(it.key()))
            qWarning().noquote() << "unexpected failure" << it.key() << it.value();
    }
    QCOMPARE(failed.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString line = failed.value(it.key());
        QVERIFY2(line.contains(QStringLiteral("的数值 %1 不是有限数，已拒绝写入").arg(it.value())),
                 qPrintable(it.key() + ": " + line));
        // One reason, of this part alone.
        QCOMPARE(line.count(QStringLiteral("不是有限数")), 1);
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(console.contains(QStringLiteral("转换完成: 成功 %1, 失败 %2")
                                  .arg(parts.size() - expected.size())
                                  .arg(expected.size())),
             qPrintable(console.right(3000)));

    if (target == QLatin1String("kicad")) {
        // Exactly the footprints of the parts written; KiCad reads the library.
        QStringList footprints = QDir(output + QStringLiteral("/Corvane.pretty"))
                                     .entryList({"*.kicad_mod"}, QDir::Files);
        for (QString &file : footprints)
            file.chop(int(qstrlen(".kicad_mod")));
        footprints.sort();
        writtenFootprints.sort();
        QCOMPARE(footprints, writtenFootprints);
        CORVANE_REQUIRE_KICAD();
        QString log;
        QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("Corvane"), &log) >=
                     2 * writtenFootprints.size(),
                 qPrintable(log));
        // A pad without an angle stands as one at 0.
        const QString upgraded = m_root.filePath(QStringLiteral("lists-kicad-upgraded.pretty"));
        QVERIFY2(
            runKicadCli({"fp", "upgrade", "--force", output + "/Corvane.pretty", "-o", upgraded},
                        &log) == 0,
            qPrintable(log));
        QCOMPARE(kicadPads(upgraded + QStringLiteral("/R_ANGLE_EMPTY.kicad_mod")),
                 kicadPads(upgraded + QStringLiteral("/R0402.kicad_mod")));
    } else if ((target == QLatin1String("altium") || target == QLatin1String("eagle"))) {
        // KiCad's importer reads a footprint for each part written, and no other.
        CORVANE_REQUIRE_KICAD();
        const QString library =
            output + (target == QLatin1String("altium") ? QStringLiteral("/Corvane.PcbLib")
                                                        : QStringLiteral("/Corvane.lbr"));
        const QString read = m_root.filePath(QStringLiteral("lists-read-") + target + ".pretty");
        QString log;
        QVERIFY2(runKicadCli({"fp", "upgrade", library, "-o", read}, &log) == 0, qPrintable(log));
        QStringList footprints = QDir(read).entryList({"*.kicad_mod"}, QDir::Files);
        for (QString &file : footprints)
            file.chop(int(qstrlen(".kicad_mod")));
        QCOMPARE(footprints.size(), writtenFootprints.size());
        for (const QString &name : std::as_const(writtenFootprints))
            QVERIFY2(footprints.contains(name, Qt::CaseInsensitive),
                     qPrintable(name + ": " + footprints.join(", ")));
    }
}

void TestAnswerNumbers::lengthsBeyondTheTool_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason"); // empty: the part is written
    const QString farPad = QStringLiteral("pads[0].x = 5000 超出 ±%1");
    QTest::addRow("kicad") << "kicad" << farPad.arg("2147.483647 mm");
    // Altium makes integers of the positions before it moves them to the footprint's origin:
    // the pad lies 6016 mm from the origin of the answer.
    QTest::addRow("altium") << "altium" << QStringLiteral("pads[0].x = 6016 超出 ±5454.6 mm");
    QTest::addRow("xpedition") << "xpedition" << farPad.arg("1 m");
    QTest::addRow("allegro") << "allegro" << farPad.arg("1 m");
    QTest::addRow("pads") << "pads" << farPad.arg("1431.655 mm");
    QTest::addRow("eagle") << "eagle" << farPad.arg("812.8 mm");
    QTest::addRow("pcad") << "pcad" << farPad.arg("762 mm");
    QTest::addRow("cadstar") << "cadstar" << farPad.arg("1 m");
    QTest::addRow("orcad") << "orcad" << QString(); // symbols only
    QTest::addRow("librepcb") << "librepcb" << QString();
    QTest::addRow("horizon") << "horizon" << QString();
}

void TestAnswerNumbers::lengthsBeyondTheTool()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();
    const QString output = m_root.filePath(QStringLiteral("far-") + target);
    const ChildRun run = convert(target, {"C25744", "C9100006"}, output);
    QVERIFY(run.finished);
    const QString console =
        QString::fromUtf8(run.standardOutput) + QString::fromUtf8(run.standardError);
    const QMap<QString, QString> failed = failedLines(console);
    if (reason.isEmpty()) {
        QVERIFY2(failed.isEmpty(), qPrintable(console.right(3000)));
        QCOMPARE(run.exitCode, 0);
        return;
    }
    QCOMPARE(failed.keys(), QStringList{"C9100006"});
    QVERIFY2(failed.value("C9100006").contains(reason), qPrintable(failed.value("C9100006")));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(console.contains(QStringLiteral("转换完成: 成功 1, 失败 1")),
             qPrintable(console.right(3000)));
}

// What KiCad holds, KiCad reads back as written: pads 2 m to either side come back there; pads
// 5 m away, which KiCad would clamp to 2147.48 mm, are never written.
void TestAnswerNumbers::kicadReadsWhatWasMeant()
{
    CORVANE_REQUIRE_KICAD();
    const QString output = m_root.filePath(QStringLiteral("kicad-read"));
    const ChildRun run = convert(QStringLiteral("kicad"), {"C9100006", "C9100007"}, output);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QDir pretty(output + QStringLiteral("/Corvane.pretty"));
    QCOMPARE(pretty.entryList({"*.kicad_mod"}, QDir::Files),
             QStringList{QStringLiteral("R0402_2M.kicad_mod")});
    const QString upgraded = m_root.filePath(QStringLiteral("kicad-read-upgraded.pretty"));
    QString log;
    QVERIFY2(runKicadCli({"fp", "upgrade", "--force", pretty.path(), "-o", upgraded}, &log) == 0,
             qPrintable(log));
    const QMap<QString, QPointF> pads = kicadPads(upgraded + QStringLiteral("/R0402_2M.kicad_mod"));
    QCOMPARE(pads.keys(), (QStringList{"1", "2"}));
    QVERIFY2(qAbs(pads.value("2").x() - 2000.0) < 1e-6,
             qPrintable(QString::number(pads.value("2").x())));
    QVERIFY2(qAbs(pads.value("1").x() + 2000.0) < 1e-6,
             qPrintable(QString::number(pads.value("1").x())));
    QCOMPARE(pads.value("1").y(), pads.value("2").y());
}

CORVANE_TEST_GUILESS_MAIN(TestAnswerNumbers)
#include "tst_AnswerNumbers.moc"
