#include "export/package/AllegroSymbolData.h"

#include "export/core/DesignatorPrefix.h"
#include "export/package/AllegroPackageData.h"

#include <QDir>
#include <QSet>

namespace Corvane {

namespace {

QJsonObject polylineJson(const IrSymbolPolyline &polyline)
{
    return QJsonObject{{QStringLiteral("filled"), polyline.filled},
                       {QStringLiteral("part_index"), polyline.partIndex},
                       {QStringLiteral("points_mm"), allegroPointsJson(polyline.points)},
                       {QStringLiteral("stroke_width_mm"), polyline.strokeWidth}};
}

} // namespace

QJsonObject allegroPinJson(const IrPin &pin)
{
    return QJsonObject{{QStringLiteral("active_low"), pin.activeLow},
                       {QStringLiteral("clock"), pin.clock},
                       {QStringLiteral("common_to_all_parts"), pin.commonToAllParts},
                       {QStringLiteral("designator"), pin.designator},
                       {QStringLiteral("direction"), static_cast<int>(pin.direction)},
                       {QStringLiteral("electrical_type"), static_cast<int>(pin.electricalType)},
                       {QStringLiteral("inverted"), pin.inverted},
                       {QStringLiteral("length_mm"), pin.length},
                       {QStringLiteral("name"), pin.name},
                       {QStringLiteral("name_rotation_deg"), pin.nameRotation},
                       {QStringLiteral("number_rotation_deg"), pin.numberRotation},
                       {QStringLiteral("part_index"), pin.partIndex},
                       {QStringLiteral("show_designator"), pin.showDesignator},
                       {QStringLiteral("show_name"), pin.showName},
                       {QStringLiteral("x_mm"), pin.x},
                       {QStringLiteral("y_mm"), pin.y}};
}

QJsonObject allegroSymbolJson(const SymbolIr &symbol)
{
    QJsonArray pins;
    for (const IrPin &pin : symbol.pins)
        pins.append(allegroPinJson(pin));
    QJsonArray rectangles;
    for (const IrSymbolRectangle &r : symbol.rectangles)
        rectangles.append(QJsonObject{{QStringLiteral("corner_radius_x_mm"), r.cornerRadiusX},
                                      {QStringLiteral("corner_radius_y_mm"), r.cornerRadiusY},
                                      {QStringLiteral("filled"), r.filled},
                                      {QStringLiteral("part_index"), r.partIndex},
                                      {QStringLiteral("stroke_width_mm"), r.strokeWidth},
                                      {QStringLiteral("x0_mm"), r.x0},
                                      {QStringLiteral("x1_mm"), r.x1},
                                      {QStringLiteral("y0_mm"), r.y0},
                                      {QStringLiteral("y1_mm"), r.y1}});
    QJsonArray circles;
    for (const IrSymbolCircle &c : symbol.circles)
        circles.append(QJsonObject{{QStringLiteral("center"), allegroXyJson(c.centerX, c.centerY)},
                                   {QStringLiteral("filled"), c.filled},
                                   {QStringLiteral("part_index"), c.partIndex},
                                   {QStringLiteral("radius_mm"), c.radius},
                                   {QStringLiteral("stroke_width_mm"), c.strokeWidth}});
    QJsonArray arcs;
    for (const IrSymbolArc &a : symbol.arcs)
        arcs.append(QJsonObject{{QStringLiteral("end"), allegroXyJson(a.endX, a.endY)},
                                {QStringLiteral("filled"), a.filled},
                                {QStringLiteral("mid"), allegroXyJson(a.midX, a.midY)},
                                {QStringLiteral("part_index"), a.partIndex},
                                {QStringLiteral("start"), allegroXyJson(a.startX, a.startY)},
                                {QStringLiteral("stroke_width_mm"), a.strokeWidth}});
    QJsonArray polylines;
    for (const IrSymbolPolyline &polyline : symbol.polylines)
        polylines.append(polylineJson(polyline));
    QJsonArray polygons;
    for (const IrSymbolPolyline &polygon : symbol.polygons)
        polygons.append(polylineJson(polygon));
    QJsonArray texts;
    for (const IrSymbolText &t : symbol.texts)
        texts.append(QJsonObject{{QStringLiteral("font_family"), t.fontFamily},
                                 {QStringLiteral("font_size_mm"), t.fontSize},
                                 {QStringLiteral("part_index"), t.partIndex},
                                 {QStringLiteral("rotation_deg"), t.rotation},
                                 {QStringLiteral("text"), t.text},
                                 {QStringLiteral("visible"), t.visible},
                                 {QStringLiteral("x_mm"), t.x},
                                 {QStringLiteral("y_mm"), t.y}});
    const auto count = [](qsizetype n) { return static_cast<int>(n); };
    const QJsonObject counts{
        {QStringLiteral("arcs"), count(symbol.arcs.size())},
        {QStringLiteral("beziers"), count(symbol.beziers.size())},
        {QStringLiteral("circles"), count(symbol.circles.size())},
        {QStringLiteral("ellipses"), count(symbol.ellipses.size())},
        {QStringLiteral("elliptical_arcs"), count(symbol.ellipticalArcs.size())},
        {QStringLiteral("ieee_symbols"), count(symbol.ieeeSymbols.size())},
        {QStringLiteral("images"), count(symbol.images.size())},
        {QStringLiteral("paths"), count(symbol.paths.size())},
        {QStringLiteral("pies"), count(symbol.pies.size())},
        {QStringLiteral("pins"), count(symbol.pins.size())},
        {QStringLiteral("polygons"), count(symbol.polygons.size())},
        {QStringLiteral("polylines"), count(symbol.polylines.size())},
        {QStringLiteral("rectangles"), count(symbol.rectangles.size())},
        {QStringLiteral("text_frames"), count(symbol.textFrames.size())},
        {QStringLiteral("texts"), count(symbol.texts.size())}};
    return QJsonObject{
        {QStringLiteral("aliases"), QJsonArray::fromStringList(symbol.aliases)},
        {QStringLiteral("arcs"), arcs},
        {QStringLiteral("circles"), circles},
        {QStringLiteral("description"), symbol.description},
        {QStringLiteral("designator_prefix"), designatorPrefix(symbol.designatorPrefix)},
        {QStringLiteral("footprint_name"), symbol.footprintName},
        {QStringLiteral("footprint_names"), QJsonArray::fromStringList(symbol.footprintNames)},
        {QStringLiteral("graphics_counts"), counts},
        {QStringLiteral("name"), symbol.name},
        {QStringLiteral("origin_mm"), allegroXyJson(symbol.originX, symbol.originY)},
        {QStringLiteral("part_count"), symbol.partCount},
        {QStringLiteral("pins"), pins},
        {QStringLiteral("polygons"), polygons},
        {QStringLiteral("polylines"), polylines},
        {QStringLiteral("preserve_logical_origin"), symbol.preserveLogicalOrigin},
        {QStringLiteral("rectangles"), rectangles},
        {QStringLiteral("texts"), texts}};
}

QString allegroSymbolStem(const SymbolIr &symbol)
{
    return sanitizeAllegroName(symbol.name, QStringLiteral("symbol"));
}

bool writeAllegroSymbols(const QList<SymbolIr> &symbols, const QString &packageDirectory,
                         QJsonArray &entries, QStringList &messages)
{
    const QDir package(packageDirectory);
    if (!package.mkpath(QStringLiteral("symbols"))) {
        messages << QStringLiteral("Allegro: 无法创建符号规范化目录");
        return false;
    }
    QSet<QString> stems;
    for (const SymbolIr &symbol : symbols) {
        const QString stem = allegroSymbolStem(symbol);
        if (stems.contains(stem)) {
            messages << QStringLiteral("Allegro: 符号名称清洗后冲突：%1").arg(stem);
            return false;
        }
        stems.insert(stem);
        const QString relative = QStringLiteral("symbols/%1.json").arg(stem);
        if (!writeJsonFile(package.filePath(relative), allegroSymbolJson(symbol))) {
            messages << QStringLiteral("Allegro: 无法写入符号规范化数据：%1").arg(stem);
            return false;
        }
        entries.append(QJsonObject{{QStringLiteral("name"), stem},
                                   {QStringLiteral("part_count"), symbol.partCount},
                                   {QStringLiteral("path"), relative},
                                   {QStringLiteral("pin_count"), int(symbol.pins.size())}});
        if (!symbol.paths.isEmpty() || !symbol.beziers.isEmpty() || !symbol.images.isEmpty())
            messages << QStringLiteral(
                            "Allegro: 符号 %1 的部分高级图元仅保留图元计数，需在导入环境复核")
                            .arg(stem);
    }
    return true;
}

bool buildAllegroPinToPad(const QList<LibraryExportItem> &items, QJsonArray &components,
                          QStringList &messages)
{
    for (const LibraryExportItem &item : items) {
        QSet<QString> pads;
        for (const IrPad &pad : item.footprint.pads)
            pads.insert(pad.number);
        QSet<QString> seen;
        QJsonArray pairs;
        for (const IrPin &pin : item.symbol.pins) {
            const QString number = pin.designator.trimmed();
            if (number.isEmpty()) {
                messages << QStringLiteral(
                                "Allegro: 组件 %1 存在空符号引脚编号，无法建立 Pin-Pad 关联")
                                .arg(item.lcscId);
                return false;
            }
            if (seen.contains(number)) {
                messages << QStringLiteral("Allegro: 组件 %1 存在重复符号引脚编号 %2")
                                .arg(item.lcscId, number);
                return false;
            }
            if (!pads.contains(number)) {
                messages << QStringLiteral("Allegro: 组件 %1 的符号引脚 %2 找不到对应封装焊盘")
                                .arg(item.lcscId, number);
                return false;
            }
            seen.insert(number);
            pairs.append(
                QJsonObject{{QStringLiteral("pad"), number}, {QStringLiteral("pin"), number}});
        }
        // The names of the files the link points at, fallbacks included.
        components.append(
            QJsonObject{{QStringLiteral("component"), item.lcscId},
                        {QStringLiteral("footprint"),
                         sanitizeAllegroName(item.footprint.name, QStringLiteral("footprint"))},
                        {QStringLiteral("pin_to_pad"), pairs},
                        {QStringLiteral("symbol"), allegroSymbolStem(item.symbol)}});
    }
    return true;
}

bool writeAllegroSymbolPackage(const QList<SymbolIr> &symbols, const QString &libraryName,
                               const QString &packageDirectory, QStringList &messages)
{
    messages.clear();
    if (symbols.isEmpty()) {
        messages << QStringLiteral("Allegro: 没有可导出的符号");
        return false;
    }
    if (!QDir().mkpath(packageDirectory)) {
        messages
            << QStringLiteral("Allegro: 无法创建符号 Import Package 目录 %1").arg(packageDirectory);
        return false;
    }
    QJsonArray entries;
    if (!writeAllegroSymbols(symbols, packageDirectory, entries, messages))
        return false;
    const QJsonObject manifest{
        {QStringLiteral("entrypoint"), QStringLiteral("generator.il")},
        {QStringLiteral("generation_mode"), QStringLiteral("normalized-symbol-data")},
        {QStringLiteral("library_name"),
         sanitizeAllegroName(libraryName, QStringLiteral("Corvane"))},
        {QStringLiteral("native_database_generated"), false},
        {QStringLiteral("native_outputs"), QJsonArray{".dra", ".psm", ".pad"}},
        {QStringLiteral("required_directories"), QJsonArray{"symbols"}},
        {QStringLiteral("schema"), QStringLiteral("corvane.allegro.import-package.v1")},
        {QStringLiteral("symbols"), entries},
        {QStringLiteral("target"), QStringLiteral("Allegro semantic symbol package")}};
    const QDir package(packageDirectory);
    const bool written =
        writeJsonFile(package.filePath(QStringLiteral("manifest.json")), manifest) &&
        writeBytesToFile(package.filePath(QStringLiteral("generator.il")),
                         ";; Symbol data is normalized for a target Allegro workflow.\n") &&
        writeBytesToFile(package.filePath(QStringLiteral("README_ALLEGRO.md")),
                         "# Allegro semantic symbol package\n"
                         "\n"
                         "This package preserves symbol and pin semantics as normalized JSON.\n"
                         "It does not claim to generate a native Cadence schematic database.\n");
    if (!written) {
        messages << QStringLiteral("Allegro: 无法写入符号 Import Package 清单或说明");
        return false;
    }
    return true;
}

} // namespace Corvane
