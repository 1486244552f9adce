#include "export/ascii/ExporterPadsFootprint.h"
#include "export/ascii/ExporterPadsSymbol.h"
#include "export/kicad/ExporterFootprint.h"

#include "support/AsciiExportFixtures.h"
#include "support/ConsoleProgram.h"
#include "support/FixtureComponents.h"
#include "support/PadsReader.h"
#include "support/PcbRndDecalReader.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace Corvane;
using namespace Corvane::Test;

// PADS decals read back by pcb-rnd's own PADS reader, pad by pad against our KiCad footprints
// of the same parts, in two libraries: every saved answer and two twins of a real part under
// its footprint name (one with the same pads, one with pads half as large again), converted in
// one batch by the real `corvane` into PADS and into KiCad; and every footprint of the saved
// answers (and changed copies with slots along y and oblique) that the decal writer takes, in
// one library beside our KiCad writer's footprints of them. Each pad pcb-rnd places must lie
// where our KiCad footprint has it, with its size, orientation, drill and plating; slots,
// which pcb-rnd does not make, are compared as the decal file states them. A decal whose
// terminals and stacks PADS readers pair otherwise than we mean, or a turned, mirrored or
// shifted one, cannot pass.

namespace {

const QString kSame = QStringLiteral("C9200001");  // the twin with the same footprint
const QString kOther = QStringLiteral("C9200002"); // the twin with larger pads
constexpr double kPadScale = 1.5;
// mm: both libraries are written to the nanometre, and pcb-rnd computes a turned pad's corners
// to its nanometre grid.
constexpr double kTolerance = 0.002;
constexpr double kAngleTolerance = 0.05;

// How far apart two axes are, in degrees, for a figure that repeats every `period` degrees.
double axisDifference(double a, double b, double period)
{
    const double d = std::fmod(std::abs(a - b), period);
    return std::min(d, period - d);
}

bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

// A pad's copper as the two readers agree to describe it: its kind ("round", "rectangle",
// "oval"), its longer and shorter side and the axis of the longer side (degrees
// counter-clockwise as seen).
struct Copper
{
    QString kind;
    double along = 0.0;
    double across = 0.0;
    double axis = 0.0;
};

Copper copper(const QString &kind, double width, double height, double rotation)
{
    Copper c;
    c.kind = kind;
    c.along = std::max(width, height);
    c.across = std::min(width, height);
    c.axis = rotation + (height > width ? 90.0 : 0.0);
    if (c.kind == QLatin1String("oval") && near(width, height))
        c.kind = QStringLiteral("round");
    return c;
}

// "" when the copper is the same; else what differs.
QString compareCopper(const Copper &kicad, const Copper &read)
{
    QString why;
    if (kicad.kind != read.kind)
        why += QStringLiteral(" shape %1 against %2").arg(read.kind, kicad.kind);
    if (!near(kicad.along, read.along) || !near(kicad.across, read.across))
        why += QStringLiteral(" size %1 x %2 against %3 x %4")
                   .arg(read.along)
                   .arg(read.across)
                   .arg(kicad.along)
                   .arg(kicad.across);
    // A round pad has no axis, a square one repeats every quarter turn.
    if (kicad.kind != QLatin1String("round")) {
        const double period = near(kicad.along, kicad.across) ? 90.0 : 180.0;
        if (axisDifference(kicad.axis, read.axis, period) > kAngleTolerance)
            why += QStringLiteral(" axis %1 against %2").arg(read.axis).arg(kicad.axis);
    }
    return why;
}

// A pad of our KiCad footprint.
struct KicadPad
{
    QString number;
    double x = 0.0; // mm, y down
    double y = 0.0;
    Copper copper;
    double drill = 0.0;      // the round drill, or the width of a slot
    double slotLength = 0.0; // 0 for a round drill
    double slotAxis = 0.0;   // degrees counter-clockwise as seen
};

// The pads of a KiCad footprint document and the footprint's name; empty with `error` set on a
// fault.
QList<KicadPad> kicadPads(const QString &text, QString *name, QString *error)
{
    const SexprNode footprint = parseSexprDocument(text, error);
    if (!error->isEmpty())
        return {};
    // A library's footprint is named with the library's nickname first.
    *name = footprint.text(1).section(QLatin1Char(':'), -1);
    QList<KicadPad> pads;
    for (const SexprNode *node : footprint.lists(QStringLiteral("pad"))) {
        KicadPad pad;
        pad.number = node->text(1);
        const SexprNode *at = node->child(QStringLiteral("at"));
        const SexprNode *size = node->child(QStringLiteral("size"));
        if (!at || !size) {
            *error = *name + QStringLiteral(": pad without at or size");
            return {};
        }
        pad.x = at->number(1);
        pad.y = at->number(2);
        const double angle = at->children.size() > 3 ? at->number(3) : 0.0;
        const QString shape = node->text(3);
        const QString kind = shape == QLatin1String("rect")     ? QStringLiteral("rectangle")
                             : shape == QLatin1String("circle") ? QStringLiteral("round")
                             : shape == QLatin1String("oval")   ? QStringLiteral("oval")
                                                                : shape;
        pad.copper = copper(kind, size->number(1), size->number(2), angle);
        if (const SexprNode *drill = node->child(QStringLiteral("drill"))) {
            if (drill->text(1) == QLatin1String("oval")) {
                const double w = drill->number(2);
                const double h = drill->number(3);
                pad.drill = std::min(w, h);
                if (!near(w, h)) {
                    pad.slotLength = std::max(w, h);
                    pad.slotAxis = angle + (h > w ? 90.0 : 0.0);
                }
            } else {
                pad.drill = drill->number(1);
            }
        }
        pads.append(pad);
    }
    return pads;
}

// The pad of `pads` with this number nearest to (x, y), within the tolerance; -1 if none.
template<typename Pad>
qsizetype padAt(const QList<Pad> &pads, const QString &number, double x, double y)
{
    qsizetype best = -1;
    double bestDistance = 0.0;
    for (qsizetype i = 0; i < pads.size(); ++i) {
        const double distance = std::hypot(pads.at(i).x - x, pads.at(i).y - y);
        if (pads.at(i).number == number && distance <= 2 * kTolerance &&
            (best < 0 || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// A pad of a decal as our own reader reads the file, in KiCad's frame.
struct FilePad
{
    QString number;
    double x = 0.0;
    double y = 0.0;
    PadsStack stack;
};

QJsonObject answerRoot(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// One PADS library beside our KiCad footprints of the same parts.
struct Library
{
    QHash<QString, QList<RndPad>> read;    // pcb-rnd's pads by decal
    QHash<QString, QList<KicadPad>> kicad; // our KiCad pads by the decal name of the footprint
    QHash<QString, QList<FilePad>> files;  // our reading of every decal file
};

// Reads the decals of `folder` with our reader into `library.files`; "" or what failed.
QString readDecalFiles(const QString &folder, Library &library)
{
    const QDir decals(folder);
    for (const QString &file : decals.entryList({QStringLiteral("*.d")}, QDir::Files)) {
        PadsDecal decal;
        QString error;
        if (!readPadsDecal(QString::fromUtf8(readFile(decals.filePath(file))), decal, &error))
            return file + QStringLiteral(": ") + error;
        QList<FilePad> pads;
        for (qsizetype i = 0; i < decal.terminals.size(); ++i)
            pads.append({decal.terminals.at(i).number, decal.terminals.at(i).x,
                         -decal.terminals.at(i).y, decal.stacks.at(i)});
        library.files.insert(decal.name, pads);
    }
    return library.files.isEmpty() ? QStringLiteral("no decal in ") + folder : QString();
}

// Adds one KiCad footprint document to `library.kicad`; "" or what failed.
QString addKicadFootprint(const QString &text, Library &library)
{
    QString name;
    QString error;
    const QList<KicadPad> pads = kicadPads(text, &name, &error);
    if (!error.isEmpty())
        return error;
    const QString decal = ExporterPadsFootprint::sanitizeName(name);
    if (library.kicad.contains(decal))
        return decal + QStringLiteral(" names two KiCad footprints");
    library.kicad.insert(decal, pads);
    return QString();
}

} // namespace

class TestPadsIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pcbRndLoadsEveryDecal_data();
    void pcbRndLoadsEveryDecal();
    void everyPadWhereKicadHasIt_data();
    void everyPadWhereKicadHasIt();
    void slotsAsTheFileStatesThem_data();
    void slotsAsTheFileStatesThem();
    void ourReaderReadsAsPcbRnd_data();
    void ourReaderReadsAsPcbRnd();
    void twinsLinkTheirOwnDecals();

private:
    // The real program's batch of every answer and the twins, into PADS and into KiCad.
    void convertThroughTheProgram();
    // Every footprint the decal writer takes, in one library, and our KiCad writer's.
    void writeEveryFixture();
    // pcb-rnd's reading of the decals of `folder` into `library`.
    void readWithPcbRnd(const QString &folder, const QString &work, Library &library);
    // Converts every part of the bill into `target`; the console's output.
    QString convert(const QString &target, const QString &output);
    void addRows();

    QTemporaryDir m_root;
    QString m_cache;
    QString m_bom;
    QString m_base;                     // the real part the twins are made of
    QString m_padsOut;                  // the program's PADS conversion
    QMap<QString, QString> m_failed;    // parts the program's PADS batch refused, with their lines
    QMap<QString, Library> m_libraries; // "program" and "writer"
};

QString TestPadsIntegration::convert(const QString &target, const QString &output)
{
    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = {
        "convert", "batch",           "-i",   m_bom,         "-o",   output, "--lib-name",
        "Corvane", "--target-format", target, "--cache-dir", m_cache};
    run.environment = consoleEnvironment(m_root.filePath(QStringLiteral("home-") + target));
    run.timeoutMs = 600000;
    const ChildRun result = runProgram(run);
    if (!result.finished || result.exitStatus != QProcess::NormalExit)
        return QStringLiteral("did not finish");
    return QString::fromUtf8(result.standardOutput + result.standardError);
}

void TestPadsIntegration::readWithPcbRnd(const QString &folder, const QString &work,
                                         Library &library)
{
    PcbRndDecalReader reader;
    const bool read = reader.read(folder, work);
    qInfo().noquote() << reader.log();
    QVERIFY2(read, qPrintable(reader.error()));
    library.read = reader.decals();
}

void TestPadsIntegration::initTestCase()
{
    QVERIFY(m_root.isValid());
    CORVANE_REQUIRE_PCB_RND();
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_PADS"))
        m_root.setAutoRemove(false);
    convertThroughTheProgram();
    if (QTest::currentTestFailed())
        return;
    writeEveryFixture();
}

void TestPadsIntegration::convertThroughTheProgram()
{
    // Every saved answer, and the twins of the real part with the most through-hole pads of
    // those the program writes to PADS whole (its drills are the ones to get right).
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    QStringList parts;
    qsizetype mostHoles = -1;
    QByteArray baseAnswer;
    for (const QString &file : componentAnswers()) {
        const QByteArray bytes = readFile(fixturePath(QStringLiteral("easyeda/") + file));
        QVERIFY(writeFile(answers + QLatin1Char('/') + file, bytes));
        const LibraryExportItem item = componentItem(file);
        parts << item.lcscId;
        ExporterPadsFootprint footprints;
        ExporterPadsSymbol symbols;
        if (!footprints.checkFootprint(item.footprint, false, false, false, QString()).accepted ||
            !symbols.checkSymbol(item.symbol).accepted)
            continue;
        const qsizetype holes =
            std::count_if(item.footprint.pads.cbegin(), item.footprint.pads.cend(),
                          [](const IrPad &pad) { return pad.kind == IrPadKind::ThroughHole; });
        if (holes > mostHoles) {
            mostHoles = holes;
            m_base = item.lcscId;
            baseAnswer = bytes;
        }
    }
    QVERIFY2(!m_base.isEmpty(), "no saved answer that PADS takes whole");
    QByteArray same = baseAnswer;
    same.replace(m_base.toUtf8(), kSame.toUtf8());
    QVERIFY(writeFile(answers + QLatin1Char('/') + kSame + QStringLiteral(".json"), same));
    // The other twin: every pad half as large again (fields 4 and 5 of a PAD record).
    QByteArray otherText = baseAnswer;
    otherText.replace(m_base.toUtf8(), kOther.toUtf8());
    QJsonObject envelope = answerRoot(otherText);
    QJsonObject result = envelope.value(QStringLiteral("result")).toObject();
    QJsonObject package = result.value(QStringLiteral("packageDetail")).toObject();
    QJsonObject data = package.value(QStringLiteral("dataStr")).toObject();
    QJsonArray shapes;
    for (const QJsonValue value : data.value(QStringLiteral("shape")).toArray()) {
        QStringList fields = value.toString().split(QLatin1Char('~'));
        if (fields.value(0) == QLatin1String("PAD") && fields.size() > 5) {
            fields[4] = QString::number(fields[4].toDouble() * kPadScale, 'g', 12);
            fields[5] = QString::number(fields[5].toDouble() * kPadScale, 'g', 12);
        }
        shapes.append(fields.join(QLatin1Char('~')));
    }
    data.insert(QStringLiteral("shape"), shapes);
    package.insert(QStringLiteral("dataStr"), data);
    result.insert(QStringLiteral("packageDetail"), package);
    envelope.insert(QStringLiteral("result"), result);
    QVERIFY(writeFile(answers + QLatin1Char('/') + kOther + QStringLiteral(".json"),
                      QJsonDocument(envelope).toJson()));
    parts << kSame << kOther;

    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));
    m_bom = m_root.filePath(QStringLiteral("bom.txt"));
    QVERIFY(writeFile(m_bom, (parts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));

    Library &library = m_libraries[QStringLiteral("program")];
    m_padsOut = m_root.filePath(QStringLiteral("pads"));
    const QString padsConsole = convert(QStringLiteral("pads"), m_padsOut);
    m_failed = failedLines(padsConsole);
    QVERIFY2(!m_failed.contains(m_base) && !m_failed.contains(kSame) && !m_failed.contains(kOther),
             qPrintable(padsConsole.right(3000)));
    const QString kicadOut = m_root.filePath(QStringLiteral("kicad"));
    const QString kicadConsole = convert(QStringLiteral("kicad"), kicadOut);
    // A decal whose part KiCad refused has no footprint to be compared with, and fails below.
    const QMap<QString, QString> kicadFailed = failedLines(kicadConsole);
    QVERIFY2(!kicadFailed.contains(m_base) && !kicadFailed.contains(kSame) &&
                 !kicadFailed.contains(kOther),
             qPrintable(kicadConsole.right(3000)));
    const QDir pretty(kicadOut + QStringLiteral("/Corvane.pretty"));
    const QStringList footprints = pretty.entryList({QStringLiteral("*.kicad_mod")}, QDir::Files);
    QVERIFY(!footprints.isEmpty());
    for (const QString &file : footprints) {
        const QString error =
            addKicadFootprint(QString::fromUtf8(readFile(pretty.filePath(file))), library);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    const QString decals = m_padsOut + QStringLiteral("/Corvane_PADS");
    const QString error = readDecalFiles(decals, library);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    readWithPcbRnd(decals, m_root.filePath(QStringLiteral("pcb-rnd-program")), library);
}

void TestPadsIntegration::writeEveryFixture()
{
    QList<FixturePart> parts = loadFixtureParts();
    const QString copies = m_root.filePath(QStringLiteral("slotted"));
    QVERIFY(QDir().mkpath(copies));
    const QList<FixturePart> slotted = slottedPadCopies(copies);
    QCOMPARE(slotted.size(), 4);
    parts.append(slotted);
    // Pads the saved answers lack: squares turned by 45 and 90 degrees, an oblique finger and a
    // tall oval turned past a quarter turn, and an unplated drill.
    FixturePart edges;
    edges.id = QStringLiteral("edges");
    edges.footprint.name = QStringLiteral("EDGE-CASES");
    const auto add = [&edges](const QString &number, IrPadShape shape, QSizeF size, double rotation,
                              double x, double hole, bool plated) {
        IrPad pad;
        pad.number = number;
        pad.shape = shape;
        pad.size = size;
        pad.rotation = rotation;
        pad.x = x;
        pad.y = number.toInt() % 2 == 0 ? 1.0 : -1.5;
        pad.kind = hole > 0.0 ? IrPadKind::ThroughHole : IrPadKind::Smd;
        pad.layer = hole > 0.0 ? IrLayer::MultiLayer : IrLayer::TopCopper;
        pad.holeDiameter = hole;
        pad.plated = plated;
        edges.footprint.pads.append(pad);
    };
    add(QStringLiteral("1"), IrPadShape::Rect, QSizeF(1.0, 1.0), 45.0, 0.0, 0.0, true);
    add(QStringLiteral("2"), IrPadShape::Rect, QSizeF(1.2, 1.2), 90.0, 2.0, 0.6, true);
    add(QStringLiteral("3"), IrPadShape::Rect, QSizeF(2.0, 0.8), 30.0, 4.0, 0.0, true);
    add(QStringLiteral("4"), IrPadShape::Oval, QSizeF(1.0, 2.4), 120.0, 6.0, 0.7, true);
    add(QStringLiteral("5"), IrPadShape::Ellipse, QSizeF(1.6, 1.6), 0.0, 8.0, 0.9, false);
    parts.append(edges);
    Library &library = m_libraries[QStringLiteral("writer")];
    QList<FootprintIr> footprints;
    for (const FixturePart &part : std::as_const(parts)) {
        ExporterPadsFootprint probe;
        if (!probe.checkFootprint(part.footprint, false, false, false, QString()).accepted)
            continue; // refused for a reason of its own (the writer's tests check which)
        footprints.append(part.footprint);
        QString content;
        ExporterFootprint::generateFootprintContent(part.footprint, content);
        const QString error = addKicadFootprint(content + QStringLiteral(")\n"), library);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY(footprints.size() >= 10);
    const QString folder = m_root.filePath(QStringLiteral("writer_PADS"));
    ExporterPadsFootprint exporter;
    QVERIFY2(exporter.exportFootprintLibrary(footprints, QStringLiteral("Corvane"), folder, false,
                                             false, QString(), QString(), false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QString error = readDecalFiles(folder, library);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    readWithPcbRnd(folder, m_root.filePath(QStringLiteral("pcb-rnd-writer")), library);
}

void TestPadsIntegration::addRows()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("program batch") << QStringLiteral("program");
    QTest::newRow("every fixture") << QStringLiteral("writer");
}

void TestPadsIntegration::pcbRndLoadsEveryDecal_data()
{
    addRows();
}

void TestPadsIntegration::pcbRndLoadsEveryDecal()
{
    QFETCH(QString, library);
    const Library &l = m_libraries.value(library);
    // Every decal, with as many pads as it has terminals.
    qsizetype pads = 0;
    for (auto it = l.files.cbegin(); it != l.files.cend(); ++it) {
        QVERIFY2(l.read.contains(it.key()), qPrintable(it.key() + " was not loaded"));
        QCOMPARE(l.read.value(it.key()).size(), it.value().size());
        pads += it.value().size();
    }
    QCOMPARE(l.read.size(), l.files.size());
    qInfo("%s: pcb-rnd loaded %lld of %lld decals with %lld pads", qPrintable(library),
          static_cast<long long>(l.read.size()), static_cast<long long>(l.files.size()),
          static_cast<long long>(pads));
}

void TestPadsIntegration::everyPadWhereKicadHasIt_data()
{
    addRows();
}

void TestPadsIntegration::everyPadWhereKicadHasIt()
{
    QFETCH(QString, library);
    const Library &l = m_libraries.value(library);
    QStringList wrong;
    qsizetype matched = 0;
    qsizetype drilled = 0;
    qsizetype total = 0;
    for (auto it = l.read.cbegin(); it != l.read.cend(); ++it) {
        QVERIFY2(l.kicad.contains(it.key()), qPrintable(it.key() + " has no KiCad footprint"));
        QList<KicadPad> kicad = l.kicad.value(it.key());
        QCOMPARE(it.value().size(), kicad.size());
        for (const RndPad &pad : it.value()) {
            ++total;
            const QString where = QStringLiteral("%1 pad %2 at (%3, %4):")
                                      .arg(it.key(), pad.number)
                                      .arg(pad.x)
                                      .arg(pad.y);
            const qsizetype k = padAt(kicad, pad.number, pad.x, pad.y);
            if (k < 0) {
                wrong << where + QStringLiteral(" no KiCad pad of that number there");
                continue;
            }
            const KicadPad &ours = kicad.at(k);
            const QString kind = pad.shape == QLatin1String("circ")    ? QStringLiteral("round")
                                 : pad.shape == QLatin1String("line")  ? QStringLiteral("oval")
                                 : pad.shape == QLatin1String("poly4") ? QStringLiteral("rectangle")
                                                                       : pad.shape;
            QString why =
                compareCopper(ours.copper, copper(kind, pad.width, pad.height, pad.rotation));
            if (!near(pad.drill, ours.drill))
                why += QStringLiteral(" drill %1 against %2").arg(pad.drill).arg(ours.drill);
            // Plating is compared with the file (ourReaderReadsAsPcbRnd): our KiCad footprint
            // plates every numbered pad.
            if (!why.isEmpty())
                wrong << where + why;
            else
                ++matched;
            if (ours.drill > 0.0)
                ++drilled;
            kicad.removeAt(k);
        }
    }
    qInfo("%s: %lld of %lld pads as KiCad has them, %lld of them drilled", qPrintable(library),
          static_cast<long long>(matched), static_cast<long long>(total),
          static_cast<long long>(drilled));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    QVERIFY(drilled > 0);
}

void TestPadsIntegration::slotsAsTheFileStatesThem_data()
{
    addRows();
}

void TestPadsIntegration::slotsAsTheFileStatesThem()
{
    QFETCH(QString, library);
    const Library &l = m_libraries.value(library);
    QStringList wrong;
    qsizetype slotted = 0;
    for (auto it = l.files.cbegin(); it != l.files.cend(); ++it) {
        const QList<KicadPad> kicad = l.kicad.value(it.key());
        for (const FilePad &pad : it.value()) {
            const qsizetype k = padAt(kicad, pad.number, pad.x, pad.y);
            if (k < 0)
                continue; // everyPadWhereKicadHasIt names it
            const KicadPad &ours = kicad.at(k);
            const QString where = QStringLiteral("%1 pad %2:").arg(it.key(), pad.number);
            if (ours.slotLength == 0.0) {
                if (pad.stack.slotLength != 0.0)
                    wrong << where + QStringLiteral(" a slot KiCad does not have");
                continue;
            }
            ++slotted;
            if (!near(pad.stack.slotLength, ours.slotLength) ||
                !near(pad.stack.drill, ours.drill) ||
                axisDifference(pad.stack.slotOrientation, ours.slotAxis, 180.0) > kAngleTolerance)
                wrong << where + QStringLiteral(" slot %1 x %2 at %3, KiCad %4 x %5 at %6")
                                     .arg(pad.stack.slotLength)
                                     .arg(pad.stack.drill)
                                     .arg(pad.stack.slotOrientation)
                                     .arg(ours.slotLength)
                                     .arg(ours.drill)
                                     .arg(ours.slotAxis);
        }
    }
    qInfo("%s: %lld slots as KiCad has them", qPrintable(library), static_cast<long long>(slotted));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    if (library == QLatin1String("writer"))
        QVERIFY(slotted > 0);
}

void TestPadsIntegration::ourReaderReadsAsPcbRnd_data()
{
    addRows();
}

// Our reader of the tests gives every terminal the stack pcb-rnd gives it: the writers' tests
// that read decals with it see what PADS readers see.
void TestPadsIntegration::ourReaderReadsAsPcbRnd()
{
    QFETCH(QString, library);
    const Library &l = m_libraries.value(library);
    QStringList wrong;
    qsizetype unplated = 0;
    for (auto it = l.files.cbegin(); it != l.files.cend(); ++it) {
        const QList<RndPad> read = l.read.value(it.key());
        for (const FilePad &pad : it.value()) {
            const QString where = QStringLiteral("%1 pad %2:").arg(it.key(), pad.number);
            const qsizetype k = padAt(read, pad.number, pad.x, pad.y);
            if (k < 0) {
                wrong << where + QStringLiteral(" not where pcb-rnd has it");
                continue;
            }
            const PadsStack &s = pad.stack;
            const bool finger = s.shape == QLatin1String("RF") || s.shape == QLatin1String("OF");
            const QString kind = s.shape == QLatin1String("R")    ? QStringLiteral("round")
                                 : s.shape == QLatin1String("OF") ? QStringLiteral("oval")
                                                                  : QStringLiteral("rectangle");
            const Copper ours = finger ? copper(kind, s.length, s.width, s.orientation)
                                       : copper(kind, s.width, s.width, 0.0);
            const RndPad &theirs = read.at(k);
            const QString theirKind =
                theirs.shape == QLatin1String("circ")   ? QStringLiteral("round")
                : theirs.shape == QLatin1String("line") ? QStringLiteral("oval")
                                                        : QStringLiteral("rectangle");
            QString why = compareCopper(
                ours, copper(theirKind, theirs.width, theirs.height, theirs.rotation));
            if (!near(s.drill, theirs.drill) || (s.drill > 0.0 && s.plated != theirs.plated))
                why += QStringLiteral(" drill %1 %2 against %3 %4")
                           .arg(s.drill)
                           .arg(s.plated)
                           .arg(theirs.drill)
                           .arg(theirs.plated);
            if (!why.isEmpty())
                wrong << where + why;
            if (theirs.drill > 0.0 && !theirs.plated)
                ++unplated;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    if (library == QLatin1String("writer"))
        QVERIFY(unplated > 0);
}

void TestPadsIntegration::twinsLinkTheirOwnDecals()
{
    // The twin of the same footprint shares the part's decal; the other one has a decal of its
    // own, named with its part number, whose pads pcb-rnd reads half as large again.
    const Library &l = m_libraries.value(QStringLiteral("program"));
    QList<PadsPartType> types;
    QString error;
    QVERIFY2(readPadsPartTypes(QString::fromUtf8(readFile(m_padsOut + "/Corvane_PADS.p")), types,
                               &error),
             qPrintable(error));
    QStringList links;
    for (const PadsPartType &type : std::as_const(types)) {
        QVERIFY2(l.read.contains(type.pcbDecal), qPrintable(type.name + " links " + type.pcbDecal +
                                                            ", which pcb-rnd did not load"));
        links << type.pcbDecal;
    }
    const auto other = std::find_if(links.cbegin(), links.cend(),
                                    [](const QString &link) { return link.contains(kOther); });
    QVERIFY2(other != links.cend(), qPrintable(links.join(", ")));
    const QString base = ExporterPadsFootprint::sanitizeName(
        componentItem(m_base + QStringLiteral(".json")).footprint.name);
    QCOMPARE(links.count(base), 2);
    // The larger pads move the decal's origin (the middle of its extent): pads compare about
    // their common centre.
    const auto centred = [](QList<RndPad> pads) {
        QPointF centre;
        for (const RndPad &pad : std::as_const(pads))
            centre += QPointF(pad.x, pad.y) / double(pads.size());
        for (RndPad &pad : pads) {
            pad.x -= centre.x();
            pad.y -= centre.y();
        }
        return pads;
    };
    const QList<RndPad> basePads = centred(l.read.value(base));
    const QList<RndPad> otherPads = centred(l.read.value(*other));
    QCOMPARE(otherPads.size(), basePads.size());
    for (const RndPad &pad : basePads) {
        const qsizetype k = padAt(otherPads, pad.number, pad.x, pad.y);
        QVERIFY2(k >= 0, qPrintable(pad.number));
        QVERIFY2(near(otherPads.at(k).width, pad.width * kPadScale, 2 * kTolerance) &&
                     near(otherPads.at(k).height, pad.height * kPadScale, 2 * kTolerance),
                 qPrintable(pad.number));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestPadsIntegration)
#include "tst_PadsIntegration.moc"
