/*
 * Builds the text of a library's board record and maps layer numbers to a display name, a record
 * name and a V7 id. The record grows line by line: items pass through appendBoardProperty, full
 * lines go into a list, and the list is joined at the end, with layer names taken from
 * pcbLayerDisplayName. The three layer mappings are separate functions over the same numbering, so
 * a change to a range has to be made in each of them.
 */
#include "export/altium/AltiumPcbBoardRecord.h"
#include "utils/UnshownText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace Corvane {

// '|' separates the items of the record, so one left in a value would split it in two: "a|b" is
// stored as "a b". Only the value is cleaned; the key is written as given and must hold neither
// '|' nor '='.
void appendBoardProperty(QStringList &line, const QString &key, const QString &value)
{
    QString cleaned = value;
    cleaned.replace(u'|', u' ');
    cleaned.replace(QChar(0), u' ');
    line.append(key + u'=' + cleaned);
}

QString writePcbLibraryHeaderRecord(const QString &filePath, const QDateTime &now)
{
    QString path = QFileInfo(filePath).absoluteFilePath();
    path.replace(u'/', u'\\');
    // The C locale keeps the user's regional settings out of the date and time: 15:04:05 is
    // written as "3:04:05 PM" everywhere.
    const QLocale c = QLocale::c();

    QList<QStringList> lines;
    QStringList line;
    appendBoardProperty(line, QStringLiteral("FILENAME"), path);
    appendBoardProperty(line, QStringLiteral("KIND"),
                        QStringLiteral("Protel_Advanced_PCB_Library"));
    appendBoardProperty(line, QStringLiteral("VERSION"), QStringLiteral("3.00"));
    appendBoardProperty(line, QStringLiteral("DATE"),
                        c.toString(now.date(), QStringLiteral("M/d/yyyy")));
    appendBoardProperty(line, QStringLiteral("TIME"),
                        c.toString(now.time(), CORVANE_FOR_DATA(QStringLiteral("h:mm:ss AP"))));
    appendBoardProperty(line, QStringLiteral("TOPTYPE"), QStringLiteral("3"));
    appendBoardProperty(line, QStringLiteral("TOPCONST"), QStringLiteral("3.500"));
    appendBoardProperty(line, QStringLiteral("TOPHEIGHT"), QStringLiteral("0.4mil"));
    appendBoardProperty(line, QStringLiteral("TOPMATERIAL"),
                        CORVANE_FOR_DATA(QStringLiteral("Solder Resist")));
    appendBoardProperty(line, QStringLiteral("BOTTOMTYPE"), QStringLiteral("3"));
    appendBoardProperty(line, QStringLiteral("BOTTOMCONST"), QStringLiteral("3.500"));
    appendBoardProperty(line, QStringLiteral("BOTTOMHEIGHT"), QStringLiteral("0.4mil"));
    appendBoardProperty(line, QStringLiteral("BOTTOMMATERIAL"),
                        CORVANE_FOR_DATA(QStringLiteral("Solder Resist")));
    appendBoardProperty(line, QStringLiteral("LAYERSTACKSTYLE"), QStringLiteral("0"));

    for (int n = 1; n <= 82; ++n) {
        // A new line starts before layers 6, 11, ... 81, so each holds up to five layers. The
        // first also holds the 14 items above; the n != 1 test keeps them together with layer 1,
        // for which (n - 1) % 5 is 0 too.
        if (n != 1 && (n - 1) % 5 == 0) {
            lines.append(line);
            line.clear();
        }
        const QString prefix = QStringLiteral("LAYER%1").arg(n);
        appendBoardProperty(line, prefix + QStringLiteral("NAME"), pcbLayerDisplayName(n));
        // Only layers 1 and 32 are linked, each to the other; the remaining PREV and NEXT values
        // are 0. That makes the stack two-sided although all 82 layers are listed.
        appendBoardProperty(line, prefix + QStringLiteral("PREV"),
                            n == 32 ? QStringLiteral("1") : QStringLiteral("0"));
        appendBoardProperty(line, prefix + QStringLiteral("NEXT"),
                            n == 1 ? QStringLiteral("32") : QStringLiteral("0"));
        // 57 is Mechanical 1, the layer to which altiumLayerFromIr sends top assembly, board
        // outline and document shapes.
        appendBoardProperty(line, prefix + QStringLiteral("MECHENABLED"),
                            n == 57 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        appendBoardProperty(line, prefix + QStringLiteral("COPTHICK"), QStringLiteral("1.4mil"));
        appendBoardProperty(line, prefix + QStringLiteral("DIELTYPE"), QStringLiteral("0"));
        appendBoardProperty(line, prefix + QStringLiteral("DIELCONST"), QStringLiteral("4.800"));
        appendBoardProperty(line, prefix + QStringLiteral("DIELHEIGHT"), QStringLiteral("12.6mil"));
        appendBoardProperty(line, prefix + QStringLiteral("DIELMATERIAL"), QStringLiteral("FR-4"));
    }
    // The loop stores a line only when the next one starts, so the one with layers 81 and 82 is
    // still pending; without this append the clear below would drop it.
    lines.append(line);
    line.clear();

    appendBoardProperty(line, QStringLiteral("BIGVISIBLEGRIDSIZE"), QStringLiteral("0.000000"));
    appendBoardProperty(line, QStringLiteral("VISIBLEGRIDSIZE"), QStringLiteral("0.000000"));
    appendBoardProperty(line, QStringLiteral("SNAPGRIDSIZE"), QStringLiteral("50000.000000"));
    appendBoardProperty(line, QStringLiteral("SNAPGRIDSIZEX"), QStringLiteral("50000.000000"));
    appendBoardProperty(line, QStringLiteral("SNAPGRIDSIZEY"), QStringLiteral("50000.000000"));
    appendBoardProperty(line, QStringLiteral("ELECTRICALGRIDRANGE"), QStringLiteral("8mil"));
    appendBoardProperty(line, QStringLiteral("ELECTRICALGRIDENABLED"), QStringLiteral("TRUE"));
    appendBoardProperty(line, QStringLiteral("DISPLAYUNIT"), QStringLiteral("1"));
    appendBoardProperty(line, QStringLiteral("CURRENT2D3DVIEWSTATE"), QStringLiteral("2D"));
    lines.append(line);

    QStringList joined;
    joined.reserve(lines.size());
    for (const QStringList &items : std::as_const(lines))
        joined.append(items.join(u'|'));
    // The separator stands between lines only: the first line gets no RECORD=Board item here and
    // the last no trailing "\r".
    return joined.join(QStringLiteral("\r|RECORD=Board|"));
}

// Each range subtracts its own base, so that 2 gives "Mid-Layer 1", 39 "Internal Plane 1" and 57
// "Mechanical 1". The tables are indexed by position, named for 33 to 38 and special for 73 to 82:
// their order is the numbering, and a range test must not reach past its table.
QString pcbLayerDisplayName(int layer)
{
    static const char *const named[] =
        CORVANE_FOR_DATA({"Top Overlay", "Bottom Overlay", "Top Paste", "Bottom Paste",
                          "Top Solder", "Bottom Solder"});
    static const char *const special[] = CORVANE_FOR_DATA(
        {"Drill Drawing", "Multi-Layer", "Connections", "Background", "DRC Error Markers",
         "Selections", "Visible Grid 1", "Visible Grid 2", "Pad Holes", "Via Holes"});
    if (layer == 1)
        return CORVANE_FOR_DATA(QStringLiteral("Top Layer"));
    if (layer >= 2 && layer <= 31)
        return QStringLiteral("Mid-Layer %1").arg(layer - 1);
    if (layer == 32)
        return CORVANE_FOR_DATA(QStringLiteral("Bottom Layer"));
    if (layer >= 33 && layer <= 38)
        return QString::fromLatin1(named[layer - 33]);
    if (layer >= 39 && layer <= 54)
        return CORVANE_FOR_DATA(QStringLiteral("Internal Plane %1")).arg(layer - 38);
    if (layer == 55)
        return CORVANE_FOR_DATA(QStringLiteral("Drill Guide"));
    if (layer == 56)
        return CORVANE_FOR_DATA(QStringLiteral("Keep-Out Layer"));
    if (layer >= 57 && layer <= 72)
        return QStringLiteral("Mechanical %1").arg(layer - 56);
    if (layer >= 73 && layer <= 82)
        return QString::fromLatin1(special[layer - 73]);
    // Reached by 0, negative numbers and numbers above 82.
    return QStringLiteral("Layer %1").arg(layer);
}

// Names fewer layers than pcbLayerDisplayName: 55, 73 and 75 to 82 have a display name but come
// out here as "LAYER55", "LAYER73" and so on. buildPcbRegion stores the result as the region's
// v7LayerName.
QString altiumLayerName(quint8 layer)
{
    static const char *const named[] = {"TOPOVERLAY",  "BOTTOMOVERLAY", "TOPPASTE",
                                        "BOTTOMPASTE", "TOPSOLDER",     "BOTTOMSOLDER"};
    if (layer == 1)
        return QStringLiteral("TOP");
    if (layer >= 2 && layer <= 31)
        return QStringLiteral("MIDLAYER%1").arg(layer - 1);
    if (layer == 32)
        return QStringLiteral("BOTTOM");
    if (layer >= 33 && layer <= 38)
        return QString::fromLatin1(named[layer - 33]);
    if (layer >= 39 && layer <= 54)
        return QStringLiteral("INTERNALPLANE%1").arg(layer - 38);
    if (layer == 56)
        return QStringLiteral("KEEPOUT");
    if (layer >= 57 && layer <= 72)
        return QStringLiteral("MECHANICAL%1").arg(layer - 56);
    if (layer == 74)
        return QStringLiteral("MULTILAYER");
    return QStringLiteral("LAYER%1").arg(layer);
}

// The upper 16 bits give the group: 0x0101 for internal planes, 0x0102 for mechanical layers,
// 0x0103 for overlay, paste, solder, drill, keep-out and multi-layer, 0x0100 for the rest. Planes
// and mechanical layers count from 1 in the lower bits: 39 gives 0x01010001 and 72 gives
// 0x01020010.
quint32 altiumV7LayerId(quint8 layer)
{
    // Bottom copper has a fixed id; the last return would make it 0x01000020.
    if (layer == 32)
        return 0x0100FFFFu;
    // These take 6 to 11 in the lower bits; 55, 56, 73 and 74 below carry the run on with 12 to
    // 15, despite the gaps in their layer numbers.
    if (layer >= 33 && layer <= 38)
        return 0x01030006u + (layer - 33);
    if (layer >= 39 && layer <= 54)
        return 0x01010000u + (layer - 38);
    if (layer == 55)
        return 0x0103000Cu;
    if (layer == 56)
        return 0x0103000Du;
    if (layer >= 57 && layer <= 72)
        return 0x01020000u + (layer - 56);
    if (layer == 73)
        return 0x0103000Eu;
    if (layer == 74)
        return 0x0103000Fu;
    // Layers 1 to 31 keep their own number, 31 giving 0x0100001F; 0 and numbers from 75 up end
    // here too.
    return 0x01000000u + layer;
}

} // namespace Corvane
