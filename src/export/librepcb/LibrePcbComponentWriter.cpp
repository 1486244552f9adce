/*
 * Builds the component and device texts that tie a symbol to a footprint in a LibrePCB library.
 * Each symbol pin gives a signal, entered in a table under its trimmed number; the gate then joins
 * the symbol's pins to these signals, and the device looks up the pads' numbers in the same table.
 * Identifiers are computed from names and list positions instead of being read from other
 * elements, so the kind strings, raw names and indices used here must agree with those of the
 * symbol and package writers. write builds both texts before it stores either.
 */
#include "export/librepcb/LibrePcbComponentWriter.h"
#include "export/librepcb/LibrePcbMessages.h"

#include "export/core/DesignatorPrefix.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"
#include "export/librepcb/SExpressionWriter.h"

#include <QHash>

namespace Corvane {

namespace {

// A name alone or a single graphic element is enough, so a symbol without pins passes; it then
// gives a component without signals.
bool hasSymbol(const SymbolIr &s)
{
    return !s.name.isEmpty() || !s.pins.isEmpty() || !s.rectangles.isEmpty() ||
           !s.circles.isEmpty() || !s.arcs.isEmpty() || !s.ellipses.isEmpty() ||
           !s.pies.isEmpty() || !s.ellipticalArcs.isEmpty() || !s.polylines.isEmpty() ||
           !s.polygons.isEmpty() || !s.paths.isEmpty() || !s.beziers.isEmpty() ||
           !s.ieeeSymbols.isEmpty() || !s.texts.isEmpty() || !s.textFrames.isEmpty() ||
           !s.images.isEmpty();
}

// The same measure for footprints: one without pads still counts, and its device then has no pad
// entries.
bool hasFootprint(const FootprintIr &f)
{
    return !f.name.isEmpty() || !f.pads.isEmpty() || !f.tracks.isEmpty() || !f.holes.isEmpty() ||
           !f.circles.isEmpty() || !f.rectangles.isEmpty() || !f.arcs.isEmpty() ||
           !f.texts.isEmpty() || !f.solidRegions.isEmpty() || !f.outlines.isEmpty();
}

} // namespace

// The component goes first because the device refers to it; if it cannot be written, the device is
// not attempted. A refusal in build comes before any file.
bool LibrePcbComponentWriter::write(const LibraryExportItem &item, const QString &libraryDir,
                                    QStringList &messages)
{
    LibrePcbElement component;
    LibrePcbElement device;
    return build(item, &component, &device, messages) &&
           LibrePcbLibraryFiles::writeElement(libraryDir, component, messages) &&
           LibrePcbLibraryFiles::writeElement(libraryDir, device, messages);
}

bool LibrePcbComponentWriter::build(const LibraryExportItem &item,
                                    LibrePcbElement *componentElement,
                                    LibrePcbElement *deviceElement, QStringList &messages)
{
    const QString &id = item.lcscId;
    const SymbolIr &symbol = item.symbol;
    const FootprintIr &footprint = item.footprint;
    // Both sides are required, since the component names a symbol and the device names a package
    // by identifier.
    if (!hasSymbol(symbol) || !hasFootprint(footprint)) {
        messages.append(LibrePcbMessages::text(
                            QT_TRANSLATE_NOOP("LibrePcbMessages",
                                              "LibrePCB: 组件 %1 缺少符号或封装，无法建立完整关联"))
                            .arg(id));
        return false;
    }
    if (!item.datasheet.isEmpty())
        messages.append(LibrePcbMessages::text(
                            QT_TRANSLATE_NOOP("LibrePcbMessages",
                                              "LibrePCB: 组件数据手册地址未写入器件属性：%1"))
                            .arg(item.datasheet));

    // Identifiers come from the raw names while the displayed name is cleaned. Using a cleaned
    // name here would point at a symbol or package that no writer has made as soon as cleaning
    // changes anything.
    const QString symbolUuid = librePcbUuid(QStringLiteral("symbol"), symbol.name);
    const QString packageUuid = librePcbUuid(QStringLiteral("package"), footprint.name);
    const QString componentUuid = librePcbUuid(QStringLiteral("component"), id);
    const QString deviceUuid = librePcbUuid(QStringLiteral("device"), id);
    const QString elementName = cleanLibrePcbName(id);

    SExpressionWriter component;
    // Without an element the steps below still run, since the pin checks among them decide the
    // verdict; the text is just not collected.
    component.setDiscarding(componentElement == nullptr);
    component.writeElementHeader(componentUuid, elementName, item.description,
                                 QStringLiteral("librepcb_component"), QStringLiteral("Corvane"));
    component.addRawNode(QStringLiteral("category"), LibrePcbLibraryFiles::componentCategoryUuid());
    component.addRawNode(QStringLiteral("schematic_only"), QStringLiteral("false"));
    component.addStringNode(QStringLiteral("default_value"), id);
    // The symbol's prefix, as every other target writes it ("R", "C", "CN" ...); the part's
    // own one only where the symbol has none, and "U" where neither has one.
    QString prefix = designatorPrefix(symbol.designatorPrefix);
    if (prefix.isEmpty())
        prefix = designatorPrefix(item.prefix);
    component.addStringNode(QStringLiteral("prefix"),
                            prefix.isEmpty() ? QStringLiteral("U") : prefix);

    // Signals in pin order; pin and pad numbers are matched trimmed and case-sensitive.
    QHash<QString, QString> signalOf;
    // The signal's identifier comes from the pin's position, not its number, so reordering the
    // pins changes the identifiers while renumbering one does not.
    for (int i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        const QString number = pin.designator.trimmed();
        // The number is the only link between pin and pad, so a pin without one could not be bound
        // to anything.
        if (number.isEmpty()) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 组件 %1 存在空引脚编号，无法建立信号映射"))
                    .arg(id));
            return false;
        }
        // Compared after trimming: pins "1" and " 1 " are duplicates and refuse the item, while
        // "a1" and "A1" are two signals.
        if (signalOf.contains(number)) {
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP(
                                    "LibrePcbMessages",
                                    "LibrePCB: 组件 %1 存在重复引脚编号，无法建立唯一信号映射：%2"))
                                .arg(id, number));
            return false;
        }
        const QString signal = librePcbUuid(QStringLiteral("signal"), id, i);
        signalOf.insert(number, signal);
        component.openNode(QStringLiteral("signal")).addToken(signal);
        // LibrePCB reads signal names as circuit identifiers and refuses anything else.
        component.addNameNode(cleanLibrePcbCircuitName(pin.name, number));
        component.addRawNode(QStringLiteral("role"), QStringLiteral("passive"));
        component.addRawNode(QStringLiteral("required"), QStringLiteral("false"));
        component.addRawNode(QStringLiteral("negated"), QStringLiteral("false"));
        component.addRawNode(QStringLiteral("clock"), QStringLiteral("false"));
        component.addStringNode(QStringLiteral("forced_net"), QString());
        component.closeNode();
    }

    // One variant with one gate that places the whole symbol at the origin, unrotated.
    component.openNode(QStringLiteral("variant"))
        .addToken(librePcbUuid(QStringLiteral("variant"), id));
    component.addStringNode(QStringLiteral("norm"), QString());
    component.addNameNode(elementName);
    component.addDescriptionNode(item.description);
    component.openNode(QStringLiteral("gate"))
        .addToken(librePcbUuid(QStringLiteral("variant-item"), id));
    component.addRawNode(QStringLiteral("symbol"), symbolUuid);
    component.openNode(QStringLiteral("position"))
        .addToken(QStringLiteral("0"))
        .addToken(QStringLiteral("0"))
        .closeNode();
    component.addRawNode(QStringLiteral("rotation"), QStringLiteral("0"));
    component.addRawNode(QStringLiteral("required"), QStringLiteral("true"));
    component.addStringNode(QStringLiteral("suffix"), QString());
    // The index must run over the same pin list as in the symbol writer, as it is part of the
    // pin's identifier. The lookup finds a signal for each pin because the loop above has entered
    // them all.
    for (int i = 0; i < symbol.pins.size(); ++i) {
        component.openNode(QStringLiteral("pin"))
            .addToken(librePcbUuid(QStringLiteral("symbol-pin"), symbol.name, i));
        component.addRawNode(QStringLiteral("signal"),
                             signalOf.value(symbol.pins.at(i).designator.trimmed()));
        component.addRawNode(QStringLiteral("text"), QStringLiteral("signal"));
        component.closeNode();
    }
    component.closeNode(); // gate
    component.closeNode(); // variant
    if (componentElement != nullptr) {
        componentElement->kindDir = QStringLiteral("cmp");
        componentElement->fileBase = QStringLiteral("component");
        componentElement->identifier = componentUuid;
        componentElement->text = component.toText();
    }

    SExpressionWriter device;
    device.setDiscarding(deviceElement == nullptr);
    device.writeElementHeader(deviceUuid, elementName, item.description,
                              QStringLiteral("librepcb_device"), QStringLiteral("Corvane"));
    device.addRawNode(QStringLiteral("category"), LibrePcbLibraryFiles::componentCategoryUuid());
    device.addRawNode(QStringLiteral("component"), componentUuid);
    device.addRawNode(QStringLiteral("package"), packageUuid);
    // The part number decides: a blank one leaves the whole part node out, and the manufacturer
    // with it. The test trims, but the text is written as given.
    if (!item.manufacturerPart.trimmed().isEmpty()) {
        device.openNode(QStringLiteral("part")).addString(item.manufacturerPart);
        device.addStringNode(QStringLiteral("manufacturer"), item.manufacturer);
        device.closeNode();
    }
    // j counts pads without a number too, which keeps the identifiers in step with the pad list.
    // Pads "1", "" and "2" give two entries, made with the indices 0 and 2.
    for (int j = 0; j < footprint.pads.size(); ++j) {
        const QString number = footprint.pads.at(j).number.trimmed();
        // Pads without a number have no package pad (see the package writer).
        if (number.isEmpty())
            continue;
        device.openNode(QStringLiteral("pad"))
            .addToken(librePcbUuid(QStringLiteral("package-pad"), footprint.name, j));
        device.addRawNode(QStringLiteral("optional"), QStringLiteral("false"));
        // Several pads may carry one number and then share its signal. A pad whose number no pin
        // has, such as "9" on a part with pins 1 to 8, is written as "none" and does not refuse
        // the item.
        device.addRawNode(QStringLiteral("signal"), signalOf.value(number, QStringLiteral("none")));
        device.closeNode();
    }
    // Filled in last, so a refused item leaves the caller's device untouched.
    if (deviceElement != nullptr) {
        deviceElement->kindDir = QStringLiteral("dev");
        deviceElement->fileBase = QStringLiteral("device");
        deviceElement->identifier = deviceUuid;
        deviceElement->text = device.toText();
    }
    return true;
}

} // namespace Corvane
