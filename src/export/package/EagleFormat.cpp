/*
 * Writes the parts common to Eagle library documents: the opening elements down to an open
 * "library", the closing ones, the layer table, and the text forms of numbers, rotations and
 * layers. writeEagleDocumentStart leaves three elements open for the caller to fill, and
 * writeEagleDocumentEnd closes just those, so the caller's own elements must be balanced in
 * between. eagleFileComplete then turns writer and file errors into one result. No state is kept
 * here: it lives in the caller's writer and device.
 */
#include "export/package/EagleFormat.h"

#include "export/core/DecimalText.h"
#include "utils/UnshownText.h"

#include <QBuffer>
#include <QFileDevice>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Corvane {

namespace {

struct EagleLayerRow
{
    int number;
    const char *name;
};

// The layer table, in the order every file declares it: the format's own names.
constexpr EagleLayerRow kEagleLayers[] = CORVANE_FOR_DATA({
    {1, "Top"},
    {16, "Bottom"},
    {21, "tPlace"},
    {22, "bPlace"},
    {29, "tStop"},
    {30, "bStop"},
    {31, "tCream"},
    {32, "bCream"},
    {39, "tKeepout"},
    {46, "Milling"},
    {51, "tDocu"},
    {52, "bDocu"},
    {94, "Symbols"},
    {95, "Names"},
    {96, "Values"},
});

} // namespace

QString eagleNumber(double value)
{
    return DecimalText::fixed(value, 6);
}

QString eagleRotationText(double angle, bool mirrored)
{
    return (mirrored ? QStringLiteral("MR") : QStringLiteral("R")) + eagleNumber(angle);
}

// Each number returned here has a row in kEagleLayers. A new case needs its row there too, or
// elements would name a layer the file does not declare.
std::optional<int> eagleLayerFromIr(IrLayer layer)
{
    switch (layer) {
    case IrLayer::TopCopper:
        return 1;
    case IrLayer::BottomCopper:
        return 16;
    case IrLayer::TopSilk:
        return 21;
    case IrLayer::BottomSilk:
        return 22;
    case IrLayer::TopPaste:
        return 31;
    case IrLayer::BottomPaste:
        return 32;
    case IrLayer::TopMask:
        return 29;
    case IrLayer::BottomMask:
        return 30;
    case IrLayer::TopAssembly:
        return 51;
    case IrLayer::BottomAssembly:
        return 52;
    case IrLayer::KeepOut:
        return 39;
    case IrLayer::BoardOutline:
        return 46;
    default:
        return std::nullopt;
    }
}

bool eagleXmlCarries(const QString &text)
{
    // Quick path for common text. Surrogates and everything above them go to the slower test,
    // since a valid pair and a lone half cannot be told apart one unit at a time.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0xd800) || u == u'\t' || u == u'\n' || u == u'\r';
    });
    if (plain)
        return true;
    // Anything else as the writer itself judges it.
    QByteArray bytes;
    // The trial output is thrown away and only the writer's error state counts: an emoji's
    // surrogate pair passes, a control character such as U+0001 fails.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.writeCharacters(text);
    return !xml.hasError();
}

void writeEagleLayers(QXmlStreamWriter &xml)
{
    xml.writeStartElement(QStringLiteral("layers"));
    for (const EagleLayerRow &row : kEagleLayers) {
        xml.writeEmptyElement(QStringLiteral("layer"));
        xml.writeAttribute(QStringLiteral("number"), QString::number(row.number));
        xml.writeAttribute(QStringLiteral("name"), QLatin1String(row.name));
        xml.writeAttribute(QStringLiteral("color"), QStringLiteral("4"));
        xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("visible"), QStringLiteral("yes"));
        xml.writeAttribute(QStringLiteral("active"), QStringLiteral("yes"));
    }
    xml.writeEndElement();
}

void writeEagleDocumentStart(QXmlStreamWriter &xml, const QString &description)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("eagle"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("9.6.2"));
    xml.writeStartElement(QStringLiteral("drawing"));
    xml.writeStartElement(QStringLiteral("settings"));
    xml.writeEmptyElement(QStringLiteral("setting"));
    xml.writeAttribute(QStringLiteral("alwaysvectorfont"), QStringLiteral("no"));
    xml.writeEndElement();
    writeEagleLayers(xml);
    xml.writeStartElement(QStringLiteral("library"));
    xml.writeTextElement(QStringLiteral("description"), description);
}

void writeEagleDocumentEnd(QXmlStreamWriter &xml)
{
    xml.writeEndElement(); // library
    xml.writeEndElement(); // drawing
    xml.writeEndElement(); // eagle
    xml.writeEndDocument();
}

bool eagleFileComplete(QXmlStreamWriter &xml, QIODevice &device)
{
    if (xml.hasError())
        return false;
    // A file may report a failed write no sooner than its flush. For another device, such as a
    // buffer, the writer's state alone decides.
    auto *file = qobject_cast<QFileDevice *>(&device);
    if (file == nullptr)
        return true;
    return file->flush() && file->error() == QFileDevice::NoError;
}

} // namespace Corvane
