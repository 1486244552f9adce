#pragma once

#include "export/altium/AltiumRecordEncoding.h"
#include "export/altium/AltiumSchComponent.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

class AltiumStreamWriter;
class OLECompoundWriter;

// One entry of the font table of a .SchLib; its id is its 1-based position.
struct SchFont
{
    QString name;
    qint32 size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One parameter record of a component (RECORD=41), in writing order.
struct SchParameterRecord
{
    QString name;
    QString text;
    QPoint location;
    qint32 fontId = 1;
    qint32 color = 0;
    bool hasLocation = false;
    bool fromSymbol = false;
    bool isHidden = true;
    bool isReadOnly = false;
    qint32 orientation = 0;
    qint32 ownerPartId = -1;
    double fontSize = 0.0; // mm
};

// Writes schematic components as one Altium .SchLib library: a compound document with the
// FileHeader (fonts, component list), SectionKeys (long names), one storage per component
// with its Data stream of records (and its PinFrac stream when a pin lies or ends between
// 10-mil steps), and the Storage stream of embedded pictures. Every component is validated
// before it is written and the whole file is built aside and replaces the target in one atomic
// step, so a refused or failed write leaves the target as it was. Every record is written in
// display mode 0, the one mode a component declares. One thread at a time.
class AltiumSchLibWriter
{
public:
    // False, with the reason in diagnostics(), on a refusal or a failed save. libraryName
    // names the footprint library of footprint links ("" gives "*").
    bool write(const QList<AltiumSchComponent> &components, const QString &outputPath,
               const QString &libraryName);
    // The same library from `count` components that componentAt(i) makes on demand, in
    // order: each is made once (twice when a component names a font by an id past those of
    // the components before it), and never all of them at once.
    bool write(qsizetype count, const std::function<AltiumSchComponent(qsizetype)> &componentAt,
               const QString &outputPath, const QString &libraryName);

    // Refusals and notices of the last write, in the order they arose.
    QStringList diagnostics() const { return m_diagnostics; }

    // The id of the font, registering it when the table has no equal entry (names compared
    // without regard to case).
    qint32 addFont(const QString &name, qint32 size, bool bold, bool italic, bool underline);
    const QList<SchFont> &fonts() const { return m_fonts; }

    // key = whole 10-mil units, key_Frac = the rest in internal units (left out when 0).
    static void setSchCoordinate(AltiumProperties &map, const QString &key, qint32 value);
    static void setSchIntProperty(AltiumProperties &map, const QString &key, qint32 value);
    // `label` names the value: a message of the catalogue (context AltiumMessages).
    double normalizeSchAngle(double value, double fallback, const char *label);
    qint32 normalizeOwnerPartId(qint32 value, const char *label);

    // Records of one component's Data stream, as the FileHeader announces them.
    static qint32 schRecordCount(const AltiumSchComponent &component);
    static QList<SchParameterRecord> buildSchParameters(const AltiumSchComponent &component);
    // Whether the component's graphic order names each of its primitives exactly once.
    static bool checkSchGraphicOrder(const AltiumSchComponent &component);
    static bool isSafeWindowsFileName(const QString &name);

private:
    // Validation (refuses the whole library at the first fault).
    // What the file header keeps of each component.
    struct SchHeaderEntry
    {
        QString name;
        QString description;
        qint32 partCount = 1;
    };
    bool validateSchLibrary(const QList<AltiumSchComponent> &components);
    bool validateSchComponent(const AltiumSchComponent &c, QSet<QString> &seen);
    bool validateSchPrimitive(const AltiumSchComponent &component);
    bool checkSchOwnerPartRange(const AltiumSchComponent &component);
    bool checkSchTextField(const AltiumSchComponent &component, const QString &text,
                           const QString &caption);
    bool checkSchParameterName(const AltiumSchComponent &component, const QString &name,
                               const QString &caption);
    bool checkSchLatin1Field(const AltiumSchComponent &component, const QString &text,
                             const QString &label);
    bool rejectSchComponent(const AltiumSchComponent &component, const QString &reason);
    bool fail(const QString &message);
    void notice(const QString &message);

    void collectSchFonts(const AltiumSchComponent &component);
    void prepareSchImageStorage(qsizetype c, const AltiumSchComponent &component,
                                QSet<QString> &used);
    void appendSchImageEntries(qsizetype c, const AltiumSchComponent &component,
                               QList<QByteArray> &entries, QStringList &messages);
    static QByteArray writeSchImageStorage(const QList<QByteArray> &entries);
    QByteArray writeSchPinFractions() const;

    enum class WriteResult { Written, Failed, NeedsWholeFontTable };
    // The library's streams into `document` (started afresh): each component made once, or,
    // with `fontsFirst`, twice (its fonts gathered in a first round of checks).
    WriteResult writeLibrary(OLECompoundWriter &document, qsizetype count,
                             const std::function<AltiumSchComponent(qsizetype)> &componentAt,
                             const QString &outputPath, const QString &libraryName,
                             bool fontsFirst);
    bool fontIdsKnown(const AltiumSchComponent &component) const;
    // The streams that list every component go to `place`, taken before the components' own;
    // the header's font table holds the first `fontCount` fonts.
    void writeSchFileHeader(OLECompoundWriter &document, int place,
                            const QList<SchHeaderEntry> &components, qint32 weight,
                            qsizetype fontCount);
    void writeSchSectionKeys(OLECompoundWriter &document, int place, const QStringList &names,
                             const QStringList &storageNames);
    void writeSchComponentData(OLECompoundWriter &document, const AltiumSchComponent &component,
                               const QString &storageName);
    void writeSchGraphicOrderEntry(AltiumStreamWriter &out, const AltiumSchComponent &component,
                                   const SchGraphicOrderEntry &entry);
    void writeSchComponentRecord(AltiumStreamWriter &out, const AltiumSchComponent &component);
    void writeSchDesignatorAndParameters(AltiumStreamWriter &out,
                                         const AltiumSchComponent &component);
    void writeSchImplementations(AltiumStreamWriter &out, const AltiumSchComponent &component);

    // Record fields every record kind shares.
    void setSchIndexInSheet(AltiumProperties &map);
    void setSchCommonFields(AltiumProperties &map, qint32 ownerPartId);
    void setSchUniqueId(AltiumProperties &map);
    void setSchVertices(AltiumProperties &map, const QList<QPointF> &vertices);
    qint32 labelFontId(const QString &fontName, double fontSize, bool bold, bool italic,
                       qint32 fontId);

    // One record each.
    void writeSchPin(AltiumStreamWriter &out, const SchPin &pin);
    void writeSchIeeeSymbol(AltiumStreamWriter &out, const SchIeeeSymbol &symbol);
    void writeSchLabel(AltiumStreamWriter &out, const SchLabel &label);
    void writeSchBezier(AltiumStreamWriter &out, const SchBezier &bezier);
    void writeSchPolyline(AltiumStreamWriter &out, const QList<QPointF> &vertices, qint32 lineWidth,
                          qint32 lineStyle, qint32 color, qint32 ownerPartId);
    void writeSchPolygon(AltiumStreamWriter &out, const SchPolygon &polygon);
    void writeSchEllipse(AltiumStreamWriter &out, const SchEllipse &ellipse);
    void writeSchPie(AltiumStreamWriter &out, const SchPie &pie);
    void writeSchRoundRectangle(AltiumStreamWriter &out, const SchRoundRectangle &rectangle);
    void writeSchEllipticalArc(AltiumStreamWriter &out, const SchEllipticalArc &arc);
    void writeSchArc(AltiumStreamWriter &out, const SchArc &arc);
    void writeSchLine(AltiumStreamWriter &out, const SchLine &line);
    void writeSchRectangle(AltiumStreamWriter &out, const SchRectangle &rectangle);
    void writeSchTextFrame(AltiumStreamWriter &out, const SchTextFrame &frame);
    void writeSchImage(AltiumStreamWriter &out, const SchImage &image, qsizetype imageIndex);

    static quint64 imageKey(qsizetype component, qsizetype image)
    {
        return (quint64(component) << 32) | quint64(image);
    }

    QList<SchFont> m_fonts;
    QHash<quint64, QString> m_imageStorageNames; // (component, image) -> stored name
    qint32 m_uniqueIdCounter = 0;
    qint32 m_indexInSheetCounter = 0;
    qsizetype m_componentIndex = 0;   // the component whose Data stream is being written
    qint32 m_pinsWritten = 0;         // pins of that component written so far
    QList<QByteArray> m_pinFractions; // its PinFrac entries, in pin order
    QString m_libraryName;
    QStringList m_diagnostics;
};

} // namespace Corvane
