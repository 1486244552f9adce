#pragma once

#include "utils/RunStop.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace Corvane {

// The value records of one export run. Plain structures with implicitly shared Qt members:
// their owners copy them out under their own locks and hand the copies around, by value,
// through queued signals.

// The settings of one export run. Every stage and every worker holds its own copy.
struct ExportOptions
{
    QString outputPath; // output folder; empty means "<current folder>/export"
    QString libName;    // library name (file stems); empty means "Corvane"
    int targetFormat = 0;
    bool exportSymbol = true;
    bool exportFootprint = true;
    bool exportModel3D = false;
    int exportModel3DFormat = 3;   // bit set: 1 VRML, 2 STEP
    int exportModel3DPathMode = 0; // 0 relative, 1 absolute model references
    bool exportPreviewImages = false;
    bool exportDatasheet = false;
    bool overwriteExistingFiles = false;
    bool retryMode = false;
    bool weakNetworkSupport = false;
    bool updateMode = false;
    bool debugMode = false;
    bool exportSymbolDescription = true;
    bool exportFootprintDescription = true;
    QString symbolLibraryDescription;
    QString footprintLibraryDescription;
    QString footprintLibraryKeywords;
    // The run's stop, which every wait of the run looks at (the service gives each run its own;
    // until then a stop of these options' own).
    RunStop stop = RunStop::make();
};

// The state of one component in one export type (the `status` of ExportItemStatus); 2 to 4
// are final. Plain ints, as the records carry them.
struct ExportItemState
{
    enum : int {
        Pending = 0,
        InProgress = 1,
        Success = 2,
        Failed = 3,
        Skipped = 4,
    };
    static bool isFinal(int status) { return status >= Success && status <= Skipped; }
};

struct ExportItemStatus
{
    int status = ExportItemState::Pending;
    QString errorMessage;    // failure or skip reason, shown to the user
    QStringList diagnostics; // lines about this component's input data
    QDateTime startTime;     // when it entered InProgress
    QDateTime endTime;       // when it reached a final state
    // A failure the writer or the target gave for the part as it is (a shape the format cannot
    // hold, a mode the target refuses for an existing library): the same run fails it again.
    bool refused = false;
};

// The progress of one export type. totalCount is set by its owner; the other counts follow
// the item map: setItemStatus moves them with the item it changes, recount derives them anew.
struct ExportTypeProgress
{
    QString typeName;
    int totalCount = 0;
    int completedCount = 0;
    int successCount = 0;
    int failedCount = 0;
    int skippedCount = 0;
    int inProgressCount = 0;
    QMap<QString, ExportItemStatus> itemStatuses; // by upper-case part number
    QStringList exporterDiagnostics;
    // What the user must be told that is no failure: an existing library, or a user's own
    // entry of one (a footprint that no symbol uses, a symbol of no part), that was replaced,
    // and where its previous content is kept.
    QStringList notices;
    // One line for each name the run decided otherwise than the part brought it (a model,
    // footprint or symbol written under a name of its own); the console prints them.
    QStringList nameNotes;

    // Derives the five counts from the item map.
    void recount();
    // Sets the type name and total, then recounts; items and diagnostics stay.
    void reset(const QString &name, int total);
    // Replaces an item, keeping the old item's diagnostic lines the new one lacks (after the
    // new ones), and moves the counts from the old item's status to the new one's.
    void setItemStatus(const QString &componentId, const ExportItemStatus &status);
    // Adds `delta` to the counts a status is part of (-1 for an item's old status and +1 for its
    // new one when it changes in place).
    void countStatus(int status, int delta);
};

struct PreloadProgress
{
    int total = 0;
    int completed = 0;
    int successCount = 0;
    int failedCount = 0;
    int inProgressCount = 0;
    QString currentComponentId;
    QMap<QString, QString> failures; // failure text by part number
};

// The state of a whole run (the `state` of ExportOverallProgress).
struct ExportRunState
{
    enum : int {
        Idle = 0,
        Preloading = 1,
        Exporting = 2,
        Completed = 3,
        Cancelled = 4,
        Failed = 5,
    };
};

struct ExportOverallProgress
{
    int state = ExportRunState::Idle;
    int totalComponents = 0;
    PreloadProgress preload;
    QMap<QString, ExportTypeProgress> typeProgress; // by export type name
    QDateTime startTime;
    QDateTime endTime;
};

// Registers the four progress records for queued connections, in the order item status,
// type progress, preload progress, overall progress. Safe to call more than once.
void registerExportRecordTypes();

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::ExportItemStatus)
Q_DECLARE_METATYPE(Corvane::ExportTypeProgress)
Q_DECLARE_METATYPE(Corvane::PreloadProgress)
Q_DECLARE_METATYPE(Corvane::ExportOverallProgress)
