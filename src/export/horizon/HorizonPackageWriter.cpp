/*
 * Turns a footprint into pool files: a package.json, a STEP file per model, and a JSON document
 * per distinct padstack and per mounting hole. The checks, the choice of models, the padstack plan
 * and the package text come first, in memory; writeHorizonPackageContent then puts the results on
 * disk, so a refused footprint is turned down before its first file. Package and files refer to
 * each other through identifiers derived again on each side, so both stages need the same
 * footprint and the same model list. Notes and refusals go through one messages list, whose length
 * also tells the padstack plan whether a pad drew a note.
 */
#include "export/horizon/HorizonPackageWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonInputChecks.h"
#include "export/horizon/HorizonPadstack.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "utils/CheckedFileWrite.h"
#include "utils/UnshownText.h"

#include <QDir>
#include <QHash>
#include <QRectF>

#include <cmath>

namespace Corvane {

namespace {

// At 24 segments a turn one segment spans 15 degrees, so a quarter arc becomes about 6 lines.
constexpr int kPackageArcSegmentsPerTurn = 24;
constexpr double kDefaultTextSize = 1.5; // mm

// Numbers count from 1, so the first hole is MH1. The name goes into the hole's package pad, the
// identifier of its padstack and the padstack's file name, which stay in step because all of them
// come through here.
QString mountingHoleName(qsizetype number)
{
    return QStringLiteral("MH") + QString::number(number);
}

// The index is the model's place in the list that horizonPackageModels returns, not among the
// candidates. The package text and the .step file names both derive from it, so a list in another
// order would make the package point at another model's file.
QString modelUuid(const QString &packageUuid, qsizetype index)
{
    return horizonUuid(QStringLiteral("package-model"),
                       packageUuid + QLatin1Char('/') + QString::number(index));
}

// A model rotation as our KiCad footprint writes it (KiCad turns the other way round than
// EasyEDA), in Horizon's units of 1/65536 turn, within one turn.
qint64 modelAngle(double degrees)
{
    const qint64 units = horizonAngle(-degrees);
    // The remainder keeps the sign of its left side in C++, hence the added turn and the second
    // remainder. Units of -16384, a quarter turn back, stay -16384 at first, become 49152 with the
    // turn added and remain 49152; 0 becomes 65536 and then 0 again.
    return ((units % 65536) + 65536) % 65536;
}

void addModel(HorizonJsonText &models, const Model3DIr &model, const QString &uuid,
              const HorizonFootprintFrame &frame)
{
    // Where our KiCad footprint's STEP model block puts the model: its EasyEDA placement
    // taken from the anchor with y up, plus the STEP model's own offset (already y up).
    const QPointF placed =
        frame.map(model.offsetX, model.offsetY) + QPointF(model.stepOffsetX, model.stepOffsetY);
    // The identifier serves as the key of the object and as the stem of its file name. The file
    // name is relative to the pool folder and must stay the path that writeHorizonPackageModels
    // builds.
    models.beginObject(uuid);
    models.string(QStringLiteral("filename"),
                  QStringLiteral("3d_models/") + uuid + QStringLiteral(".step"));
    models.integer(QStringLiteral("pitch"), modelAngle(model.rotationY));
    models.integer(QStringLiteral("roll"), modelAngle(model.rotationX));
    setHorizonNanometres(models, QStringLiteral("x"), placed.x());
    setHorizonNanometres(models, QStringLiteral("y"), placed.y());
    models.integer(QStringLiteral("yaw"), modelAngle(model.rotationZ));
    setHorizonNanometres(models, QStringLiteral("z"), model.offsetZ + model.stepOffsetZ);
    models.end();
}

} // namespace

// Groups the pads by content first and hands out identifiers afterwards, because whether a
// padstack is shared is known only once every pad has been seen. Contents A, A, B, A give the
// groups {0, 1, 3} and {2}: two files, with one identifier at places 0, 1 and 3 of padstackOfPad.
// On a refusal padstacks is left empty, as nothing is filled in before the grouping is done.
bool planHorizonPadstacks(const FootprintIr &footprint, HorizonPackagePadstacks &padstacks,
                          QStringList &messages)
{
    padstacks = HorizonPackagePadstacks();
    const qsizetype count = footprint.pads.size();
    // The pads of each distinct content, in the order of their first pad.
    QList<QList<qsizetype>> groups;
    QList<QByteArray> contents;
    QHash<QByteArray, qsizetype> groupOfContent;
    // Pads of the same inputs (the pads along one side of a QFN, say) have the same content:
    // made once, unless the pad gets notes, which name each pad.
    QHash<QByteArray, QByteArray> contentOfInputs;
    for (qsizetype j = 0; j < count; ++j) {
        const IrPad &pad = footprint.pads.at(j);
        const QByteArray inputs = horizonPadstackInputs(pad);
        QByteArray content = contentOfInputs.value(inputs);
        // Empty stands for "not made yet" here. That is unambiguous, since an empty content ends
        // the function below and is never stored.
        if (content.isEmpty()) {
            const qsizetype notes = messages.size();
            content = horizonPadstackContent(pad, messages);
            if (content.isEmpty())
                return false;
            // A longer list means this pad drew a note with its own number in it. Remembering its
            // content would silence the same note for the next pad of these inputs. Pads drawn
            // from their outline get a note every time, so they are built anew each time.
            if (messages.size() == notes)
                contentOfInputs.insert(inputs, content);
        }
        // The groups go by content and not by inputs, because different inputs can end in the same
        // document: an Oval pad and an Ellipse pad of the same unequal sides both become an
        // obround.
        const auto found = groupOfContent.constFind(content);
        if (found != groupOfContent.constEnd()) {
            groups[found.value()].append(j);
            continue;
        }
        // The size before the append is the index of the new group, so this line has to stay ahead
        // of it. Groups and contents grow together, which lets one index serve both below.
        groupOfContent.insert(content, groups.size());
        groups.append(QList<qsizetype>{j});
        contents.append(content);
    }
    // Sized in advance because the groups fill it out of pad order: with the groups {0, 1, 3} and
    // {2}, place 3 is set before place 2.
    padstacks.padstackOfPad.resize(count);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QList<qsizetype> &pads = groups.at(g);
        const IrPad &first = footprint.pads.at(pads.first());
        const QString fileKey = horizonPadKey(first, static_cast<int>(pads.first()));
        const bool shared = pads.size() > 1;
        // The content in the key keeps two shared padstacks of one footprint apart, whichever pads
        // use them. It also means that a change to the text made by horizonPadstackContent, even
        // in its layout, gives shared padstacks new identifiers in the next export.
        const QString uuid = shared ? horizonUuid(QStringLiteral("shared-padstack"),
                                                  footprint.name + QLatin1Char('\n') +
                                                      QString::fromUtf8(contents.at(g)))
                                    : horizonUuid(QStringLiteral("padstack"),
                                                  footprint.name + QLatin1Char('/') + fileKey);
        QStringList notes; // already given with its content
        // The first pad is named and the rest are counted: four pads that begin with number 1 give
        // "Pad 1 and 3 more".
        const QString name = shared ? CORVANE_FOR_DATA(QStringLiteral("Pad %1 and %2 more"))
                                          .arg(first.number)
                                          .arg(pads.size() - 1)
                                    : QStringLiteral("Pad ") + first.number;
        padstacks.files.append({fileKey, writeHorizonPadstack(first, uuid, name, notes)});
        for (qsizetype j : pads)
            padstacks.padstackOfPad[j] = uuid;
    }
    return true;
}

// Goes through the footprint one kind of element at a time and joins the gathered parts at the
// end. The caller should pass padUuidByNumber empty, because it doubles as the memory for
// duplicate numbers. After a refusal it may already hold pads, since the layers of outlines and
// later elements are looked up after the pads are done.
QByteArray writeHorizonPackage(const FootprintIr &footprint, const QString &packageUuid,
                               const QList<Model3DIr> &models,
                               const HorizonPackagePadstacks &padstacks,
                               QMap<QString, QString> &padUuidByNumber, QStringList &messages)
{
    const QString &name = footprint.name;
    const HorizonFootprintFrame frame(footprint);
    // The members of the package's objects, gathered apart as the elements come.
    HorizonJsonText pads(1);
    // One outline adds to junctions and to lines in the same call, and in the document arcs stand
    // before both, so these parts cannot be written straight into one text.
    HorizonJsonText junctions(1);
    HorizonJsonText lines(1);
    HorizonJsonText arcs(1);
    HorizonJsonText polygons(1);
    HorizonJsonText keepouts(1);
    HorizonJsonText texts(1);
    HorizonJsonText modelObjects(1);
    // The result may be kHorizonRefusedLayer, which has to be tested before the value reaches an
    // element; each caller below gives up the whole package on it.
    const auto layerFor = [&](IrLayer layer) { return horizonLayerFor(layer, messages, name); };

    const auto mapPoints = [&frame](const QList<QPointF> &points) {
        QList<QPointF> mapped;
        mapped.reserve(points.size());
        for (const QPointF &point : points)
            mapped.append(frame.map(point));
        return mapped;
    };

    // Mounting holes.
    for (qsizetype n = 1; n <= footprint.holes.size(); ++n) {
        const IrHole &hole = footprint.holes.at(n - 1);
        const QString holeName = mountingHoleName(n);
        const QString key = name + QLatin1Char('/') + holeName;
        pads.beginObject(horizonUuid(QStringLiteral("package-hole"), key));
        pads.string(QStringLiteral("name"), holeName);
        // Kind and key must match those in writeHorizonPackageContent, which derives the
        // identifier again when it writes the hole's padstack file.
        pads.string(QStringLiteral("padstack"), horizonUuid(QStringLiteral("hole-padstack"), key));
        pads.beginObject(QStringLiteral("parameter_set"));
        pads.end();
        writeHorizonPlacement(pads, frame.map(hole.x, hole.y), 0.0, false);
        pads.end();
    }

    // Pads; the padstack carries shape and layers, the placement carries the rotation.
    for (qsizetype j = 0; j < footprint.pads.size(); ++j) {
        const IrPad &pad = footprint.pads.at(j);
        const bool unnumbered = pad.number.trimmed().isEmpty();
        // A number made of spaces counts as empty. Only a through-hole pad may go without a
        // number: it is still written, under the key that horizonPadKey gives it, but gets no
        // entry in padUuidByNumber.
        if (unnumbered && pad.kind != IrPadKind::ThroughHole) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 封装 %1 存在空焊盘编号"))
                    .arg(name));
            continue;
        }
        // The first pad of a number wins: of the pads 1, 2, 1 the third is dropped with a note.
        // Non-plated pads never enter the map, so they do not reserve their number.
        if (!unnumbered && padUuidByNumber.contains(pad.number)) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 封装 %1 存在重复焊盘编号 %2"))
                    .arg(name, pad.number));
            continue;
        }
        const QString padKey = horizonPadKey(pad, static_cast<int>(j));
        const QString key = name + QLatin1Char('/') + padKey;
        const QString padUuid = horizonUuid(QStringLiteral("package-pad"), key);
        pads.beginObject(padUuid);
        pads.string(QStringLiteral("name"), padKey);
        // Looked up by position and not by number. The plan covers the skipped pads as well, so j
        // means the same pad on both sides.
        pads.string(QStringLiteral("padstack"), padstacks.padstackOfPad.value(j));
        pads.beginObject(QStringLiteral("parameter_set"));
        pads.end();
        // The padstack measures its slot against this same angle, so both have to come from
        // horizonPadPlacementAngle; a different angle here would turn the drill away from its
        // place.
        writeHorizonPlacement(pads, frame.map(pad.x, pad.y), horizonPadPlacementAngle(pad), false);
        pads.end();
        if (!unnumbered && !isHorizonNpthPad(pad))
            padUuidByNumber.insert(pad.number, padUuid);
    }

    // Outlines: one line per segment.
    for (qsizetype j = 0; j < footprint.outlines.size(); ++j) {
        const IrOutline &outline = footprint.outlines.at(j);
        const int layer = layerFor(outline.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        // The position in the list is part of the key, which keeps equal outlines apart. Putting
        // the outlines in another order therefore changes the identifiers of their lines and
        // junctions.
        addHorizonPolyline(lines, junctions,
                           name + QStringLiteral("/outline/") + QString::number(j),
                           mapPoints(outline.points), layer, outline.width);
    }

    // Solid regions; keep-out regions become copper keep-outs on top of their polygon.
    for (qsizetype i = 0; i < footprint.solidRegions.size(); ++i) {
        const IrSolidRegion &region = footprint.solidRegions.at(i);
        const QString key = name + QStringLiteral("/region/") + QString::number(i);
        // A keep-out region takes layer 0 without asking layerFor, so its own layer can neither
        // draw a note nor refuse the package.
        const int layer = region.keepOut ? 0 : layerFor(region.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        addHorizonPolygon(polygons, key, mapPoints(region.points), layer);
        if (region.keepOut) {
            keepouts.beginObject(horizonUuid(QStringLiteral("package-keepout"), key));
            keepouts.boolean(QStringLiteral("all_cu_layers"), true);
            keepouts.boolean(QStringLiteral("exposed_cu_only"), false);
            keepouts.string(QStringLiteral("keepout_class"), u"copper");
            keepouts.beginArray(QStringLiteral("patch_types_cu"));
            for (const char16_t *patch :
                 {u"pad", u"pad_th", u"track", u"via", u"plane", u"hole_pth"})
                keepouts.string(QStringView(patch));
            keepouts.end();
            // The keep-out finds its area through the polygon's identifier, so it has to use the
            // same key that was handed to addHorizonPolygon above.
            keepouts.string(QStringLiteral("polygon"), horizonUuid(QStringLiteral("polygon"), key));
            keepouts.end();
        }
    }

    for (qsizetype i = 0; i < footprint.tracks.size(); ++i) {
        const IrTrack &track = footprint.tracks.at(i);
        const int layer = layerFor(track.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        addHorizonPolyline(lines, junctions, name + QStringLiteral("/track/") + QString::number(i),
                           mapPoints(track.points), layer, track.width);
    }

    // Circles: quarter arcs built in Horizon's frame, so they turn counter-clockwise there.
    for (qsizetype i = 0; i < footprint.circles.size(); ++i) {
        const IrCircle &circle = footprint.circles.at(i);
        const int layer = layerFor(circle.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        // Moving the origin and flipping y leave distances alone, so the centre is mapped while
        // the radius and the width pass through as they are.
        addHorizonCircle(arcs, junctions, name + QStringLiteral("/circle/") + QString::number(i),
                         frame.map(circle.centerX, circle.centerY), circle.radius, layer,
                         circle.width);
    }

    for (qsizetype j = 0; j < footprint.rectangles.size(); ++j) {
        const IrRectangle &rectangle = footprint.rectangles.at(j);
        // A rectangle may come with a negative width or height. Normalizing turns x 10 with width
        // -4 into x 6 with width 4, so the corners below run round the outline in the same order
        // either way.
        const QRectF rect = rectangle.rect.normalized();
        const QPointF centre = rect.center();
        // Corners in the IR frame (top = smaller y), turned there, then mapped.
        const QPointF irCorners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                      rect.bottomLeft()};
        QPointF corners[4];
        // The turn has to come before the mapping: the frame flips y, and the same angle applied
        // afterwards would turn the rectangle the other way.
        for (int k = 0; k < 4; ++k)
            corners[k] = frame.map(rotateAroundCentre(irCorners[k], centre, rectangle.rotation));
        const int layer = layerFor(rectangle.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        // The first corner is given again at the end, so that five points make the four sides of a
        // closed outline.
        addHorizonPolyline(lines, junctions,
                           name + QStringLiteral("/rectangle/") + QString::number(j),
                           {corners[0], corners[1], corners[2], corners[3], corners[0]}, layer,
                           rectangle.strokeWidth);
    }

    // Arcs: sampled in the IR frame, where their angles are measured, then mapped.
    for (qsizetype i = 0; i < footprint.arcs.size(); ++i) {
        const IrArc &arc = footprint.arcs.at(i);
        const int layer = layerFor(arc.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        const QList<QPointF> points =
            flattenEllipticalArc(QPointF(arc.centerX, arc.centerY), arc.radius, arc.radius,
                                 arc.startAngle, arc.endAngle, kPackageArcSegmentsPerTurn);
        addHorizonPolyline(lines, junctions, name + QStringLiteral("/arc/") + QString::number(i),
                           mapPoints(points), layer, arc.width);
    }

    for (qsizetype j = 0; j < footprint.texts.size(); ++j) {
        const IrText &text = footprint.texts.at(j);
        // Hidden texts are left out before their layer is looked up, so a hidden text on a refused
        // layer does not cost the package.
        if (!text.visible)
            continue;
        const int layer = layerFor(text.layer);
        if (layer == kHorizonRefusedLayer)
            return {};
        // Hidden texts still count in j, so showing or hiding one leaves the identifiers of the
        // others unchanged.
        texts.beginObject(horizonUuid(QStringLiteral("package-text"), name + QString::number(j)));
        texts.string(QStringLiteral("font"), u"simplex");
        texts.integer(QStringLiteral("layer"), layer);
        texts.string(QStringLiteral("origin"), u"center");
        writeHorizonPlacement(texts, frame.map(text.x, text.y), text.rotation, text.mirrored);
        // A size of zero or less would leave the text without a height, so 1.5 mm takes its place.
        setHorizonNanometres(texts, QStringLiteral("size"),
                             text.fontSize > 0.0 ? text.fontSize : kDefaultTextSize);
        texts.string(QStringLiteral("text"), text.text);
        setHorizonNanometres(texts, QStringLiteral("width"), text.strokeWidth);
        texts.end();
    }

    // The models keep their list order, and index 0 is also the one named as default_model below.
    for (qsizetype m = 0; m < models.size(); ++m)
        addModel(modelObjects, models.at(m), modelUuid(packageUuid, m), frame);

    // In key order.
    HorizonJsonText package;
    package.object(QStringLiteral("arcs"), std::move(arcs));
    package.string(QStringLiteral("default_model"),
                   models.isEmpty() ? QStringLiteral("00000000-0000-0000-0000-000000000000")
                                    : modelUuid(packageUuid, 0));
    package.beginObject(QStringLiteral("dimensions"));
    package.end();
    package.object(QStringLiteral("junctions"), std::move(junctions));
    package.object(QStringLiteral("keepouts"), std::move(keepouts));
    package.object(QStringLiteral("lines"), std::move(lines));
    package.string(QStringLiteral("manufacturer"), QString());
    package.object(QStringLiteral("models"), std::move(modelObjects));
    package.string(QStringLiteral("name"), name);
    package.object(QStringLiteral("pads"), std::move(pads));
    package.beginObject(QStringLiteral("parameter_set"));
    package.end();
    package.beginArray(QStringLiteral("parameters_required"));
    package.end();
    package.object(QStringLiteral("polygons"), std::move(polygons));
    package.object(QStringLiteral("texts"), std::move(texts));
    package.string(QStringLiteral("type"), u"package");
    package.string(QStringLiteral("uuid"), packageUuid);
    return std::move(package).document();
}

// Picks the models before any identifier is derived, so the indices used later have no gaps.
// Candidates with data named A, none, A, none leave A and both unnamed ones.
QList<Model3DIr> horizonPackageModels(const QList<Model3DIr> &candidates,
                                      const QString &footprintName, QStringList &messages)
{
    QList<Model3DIr> models;
    QStringList names;
    for (const Model3DIr &model : candidates) {
        // Tested ahead of the name, so a mere reference does not reserve its name and a later
        // candidate of the same name that has data still gets in.
        if (!model.hasModelData()) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages",
                                      "Horizon: 封装 %1 的 3D 模型 %2 没有已加载的数据，未写入"))
                    .arg(footprintName, model.name));
            continue;
        }
        // An empty name says nothing about sameness, so unnamed models are never taken for
        // duplicates of each other.
        if (!model.name.isEmpty() && names.contains(model.name))
            continue;
        names.append(model.name);
        models.append(model);
    }
    return models;
}

// Tests each model just before writing it, so when a later one is refused, the files of the
// earlier ones are already in the pool. The messages count the models from 1.
bool writeHorizonPackageModels(const QList<Model3DIr> &models, const QString &poolDir,
                               const QString &packageUuid, QStringList &messages)
{
    for (qsizetype i = 0; i < models.size(); ++i) {
        const Model3DIr &model = models.at(i);
        if (!model.hasModelData()) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages",
                                      "Horizon: 第 %1 个 3D 模型没有有效的 STEP 或 OBJ 数据"))
                    .arg(i + 1));
            return false;
        }
        // Reached by a model that has data but no STEP, which means OBJ alone. It ends the export
        // and is not skipped, because the package text already names a .step file for this model.
        if (!model.hasStepData()) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP(
                        "HorizonMessages",
                        "Horizon: 第 %1 个 3D 模型只有 OBJ 数据；当前 Horizon 仅支持 STEP 模型"))
                    .arg(i + 1));
            return false;
        }
        // The same relative path that addModel wrote into the package, here resolved against the
        // pool folder.
        const QString path = QDir(poolDir).filePath(
            QStringLiteral("3d_models/") + modelUuid(packageUuid, i) + QStringLiteral(".step"));
        QString reason;
        if (!writeHorizonPoolFile(path, model.stepData, nullptr, &reason)) {
            messages.append(CheckedFileWrite::withReason(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 无法提交 3D 模型文件：%1"))
                    .arg(path),
                reason));
            return false;
        }
    }
    return true;
}

// The package text must have been built from this same footprint, padstacks and models, since the
// file names and identifiers here are derived again and not read from it. Files written before a
// failure stay in place.
bool writeHorizonPackageContent(const FootprintIr &footprint, const QString &packageUuid,
                                const QByteArray &package, const HorizonPackagePadstacks &padstacks,
                                const QList<Model3DIr> &models, const QString &poolDir,
                                QStringList &messages)
{
    const QDir pool(poolDir);
    // File and folder names use the cleaned name, while identifiers keep the raw one; the hole
    // padstacks below need both.
    const QString stem = cleanHorizonName(footprint.name);
    const QString folder = pool.filePath(QStringLiteral("packages/") + stem);
    if (!makeHorizonPoolFolder(folder, messages))
        return false;
    if (!writeHorizonJsonFile(QDir(folder).filePath(QStringLiteral("package.json")), package,
                              messages))
        return false;
    if (!writeHorizonPackageModels(models, poolDir, packageUuid, messages))
        return false;
    for (const HorizonPadstackFile &file : padstacks.files) {
        const QString path = pool.filePath(QStringLiteral("padstacks/") + stem + QLatin1Char('-') +
                                           file.fileKey + QStringLiteral(".json"));
        if (!writeHorizonJsonFile(path, file.padstack, messages))
            return false;
    }
    // Counts from 1 like the hole loop in writeHorizonPackage, so that each MH name meets the same
    // hole again.
    for (qsizetype n = 1; n <= footprint.holes.size(); ++n) {
        const QString holeName = mountingHoleName(n);
        const QByteArray padstack = writeHorizonHolePadstack(
            footprint.holes.at(n - 1), horizonUuid(QStringLiteral("hole-padstack"),
                                                   footprint.name + QLatin1Char('/') + holeName));
        const QString path = pool.filePath(QStringLiteral("padstacks/") + stem + QLatin1Char('-') +
                                           holeName + QStringLiteral(".json"));
        if (!writeHorizonJsonFile(path, padstack, messages))
            return false;
    }
    return true;
}

// Runs the stages in the order they depend on each other: the models fix the indices, the plan
// fixes the padstack identifiers, and the package text needs both.
bool writeHorizonPackageFiles(const FootprintIr &footprint, const QString &poolDir, bool embed3D,
                              QStringList &messages)
{
    // The second check does not run when the first one fails, so its messages may appear only
    // after the pad numbers are in order.
    if (!checkHorizonPadNumbers(footprint, messages) ||
        !checkHorizonKeepOutPrimitives(footprint, messages))
        return false;
    const QString packageUuid = horizonUuid(QStringLiteral("package"), footprint.name);
    // Without embed3D the list is empty, which leaves the package with no models and an all-zero
    // default_model, and no .step file is written.
    const QList<Model3DIr> models =
        embed3D ? horizonPackageModels(footprint.models, footprint.name, messages)
                : QList<Model3DIr>();
    HorizonPackagePadstacks padstacks;
    if (!planHorizonPadstacks(footprint, padstacks, messages))
        return false;
    // Filled by writeHorizonPackage and not used further here, but it must start empty for the
    // duplicate check there.
    QMap<QString, QString> padUuidByNumber;
    const QByteArray package =
        writeHorizonPackage(footprint, packageUuid, models, padstacks, padUuidByNumber, messages);
    if (package.isEmpty())
        return false;
    return writeHorizonPackageContent(footprint, packageUuid, package, padstacks, models, poolDir,
                                      messages);
}

} // namespace Corvane
