#pragma once

#include "export/altium/AltiumPcbComponent.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

class OLECompoundWriter;

// Writes footprint models as one Altium .PcbLib library: a compound document with the file
// header, the section keys (long names), the Library storage (board record, embedded STEP
// models) and one storage per footprint with its parameters, text table, primitive records
// and primitive information. Every model is validated before it is written; the file is
// assembled aside and replaces the target in one atomic step, so a refused or failed write
// leaves the target as it was. One thread at a time.
class AltiumPcbLibWriter
{
public:
    // libraryName is not recorded in the file. False, with the reason in warnings(), on a
    // refusal or a failed save.
    bool write(const QList<AltiumPcbComponent> &components, const QString &filePath,
               const QString &libraryName = QString());
    // The same library from `count` components that componentAt(i) makes on demand, in
    // order: each is made once, and never all of them at once.
    bool write(qsizetype count, const std::function<AltiumPcbComponent(qsizetype)> &componentAt,
               const QString &filePath, const QString &libraryName = QString());

    // Refusals and value normalisations of the last write, in the order they arose.
    QStringList warnings() const { return m_warnings; }

    // A finite value unchanged; otherwise the fallback, with a warning naming the label.
    // `label` names the value: a message of the catalogue (context AltiumMessages).
    double normalizeDouble(double value, double fallback, const char *label);
    // Appends the refusal to warnings(), logs it, returns false.
    bool fail(const QString &message);

    // The text table of the footprint being written (WideStrings); texts refer to it by index.
    QStringList &wideStrings() { return m_wideStrings; }

private:
    // The streams that list every component go to `place`, taken before the components' own.
    void writePcbSectionKeys(OLECompoundWriter &document, int place, const QStringList &names,
                             const QStringList &storageNames);
    static void addPcbLibraryStorages(OLECompoundWriter &document);
    void writePcbLibraryStreams(OLECompoundWriter &document, int place, const QStringList &names,
                                const QList<AltiumPcbEmbeddedModel> &models,
                                const QString &filePath);
    void writePcbEmbeddedModels(OLECompoundWriter &document, int place,
                                const QList<AltiumPcbEmbeddedModel> &models);
    void writePcbComponentStorage(OLECompoundWriter &document, const AltiumPcbComponent &component,
                                  const QString &storageName);
    QByteArray writePcbComponentParameters(const AltiumPcbComponent &component);
    QByteArray writePcbWideStrings(const AltiumPcbComponent &component);
    QByteArray writePcbComponentData(const AltiumPcbComponent &component);
    static QByteArray writePcbUniqueIdPrimitiveInformation(const AltiumPcbComponent &component);
    static QByteArray writePcbExtendedPrimitiveInformation(const AltiumPcbComponent &component);

    QStringList m_wideStrings;
    QStringList m_warnings;
};

} // namespace Corvane
