#pragma once

#include "model/ComponentData.h"
#include "model/Model3DData.h"
#include "services/export/ExportRecords.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace Corvane {

// What the 3D model folder of a library ("<lib>.3dmodels") already holds, and whose it is,
// so that a run never replaces the model of another part by a different one.
//
// A file belongs to the parts its folder's manifest names for it, and, in a KiCad library, to
// the parts whose symbols link to a footprint that refers to it (a footprint that no symbol
// names is its own owner). It holds a given model when the manifest gives it that model's uuid,
// or when its bytes are those this program writes for the model (from the run's data or the
// component cache). The folder's list and manifest are read once, before a run writes anything.
// The footprints of a KiCad library are read only when a question needs them: which parts own
// a file that holds another model than the part's and that the manifest gives to no other
// part (a library of thousands of footprints is not read for a part that adds one); they are
// read once then, for this object and its copies, by the run's decision of its model names,
// which comes before anything is written.
class Model3DFolder
{
public:
    // A folder that holds nothing.
    Model3DFolder() = default;

    // The folder a run of these options writes into, as it is now. `footprintOwners`: for a
    // KiCad library, the parts whose symbols link to each footprint, by the footprint name's
    // key (KicadFormat::footprintNameKey), as the symbol library tells them.
    static Model3DFolder read(const ExportOptions &options,
                              const QHash<QString, QStringList> &footprintOwners = {});

    // The model of a part as the 3D model stage writes it: its own model record, else the
    // one its footprint embeds; an empty record when it has none.
    static Model3DData partModel(const ComponentData &data);

    // Whether a file of this name is there.
    bool holdsFile(const QString &fileName) const { return m_files.contains(fileName); }
    // Whether a file named `stem` plus the extension of a wanted format is there.
    bool holdsStem(const QString &stem) const;

    // Whether part `componentId` must leave the files of `stem` alone and write its model
    // under another name: a wanted file is there, it does not hold the part's model, and it
    // belongs to another part. A file of no known part is treated as any file of the name:
    // replaced when overwriting, used as it is otherwise. `data` is the part's run data.
    bool keepsStem(const QString &stem, const QString &componentId,
                   const QSharedPointer<ComponentData> &data) const;

    // The files of `stem` (of the formats the run writes) that hold another model than the
    // part's and that belong to no part: the manifest names none for them and no footprint of
    // the library links to them. A run that overwrites replaces them (keepsStem leaves them to
    // the part). The footprints are read only for a file the manifest does not name.
    QStringList filesOfNoPart(const QString &stem, const QSharedPointer<ComponentData> &data) const;

    // Whether the file named `fileName` holds the part's model (see the class comment).
    bool holdsModel(const QString &fileName, const QSharedPointer<ComponentData> &data) const;

    // The file names a KiCad footprint document refers to inside this folder.
    QStringList linkedFiles(const QString &footprintDocument) const;
    // Those of them that are there and of a format the run writes (all that are there when
    // none is): the files that tell which model the footprint shows.
    QStringList shownFiles(const QString &footprintDocument) const;

private:
    // The owners the footprint links give each file (see the class comment), read on first use.
    struct FootprintLinks
    {
        QMutex mutex;
        bool read = false;
        QHash<QString, QStringList> owners;
    };
    QHash<QString, QStringList> footprintLinkOwners() const;

    QString m_path;
    QString m_folderName; // "<lib>.3dmodels"
    bool m_wrl = false;
    bool m_step = false;
    QSet<QString> m_files;
    // By file name: the part numbers (upper case) that own it as the manifest says.
    QHash<QString, QStringList> m_owners;
    // A KiCad library's footprint folder and the parts whose symbols link to each footprint
    // (by the footprint name's key); its links are read into m_links on first use. The owners
    // they give are part numbers, or "footprint:<name key>" for a footprint that links to the
    // file and that no symbol names.
    QString m_footprintPath;
    QHash<QString, QStringList> m_footprintOwners;
    std::shared_ptr<FootprintLinks> m_links;
    // By file name: the model uuids the manifest gives it.
    QHash<QString, QStringList> m_uuids;
};

} // namespace Corvane
