#pragma once

#include "export/core/IModel3DExporter.h"
#include "export/core/Model3DIr.h"
#include "utils/RunStop.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringView>

namespace Corvane {

class INetworkClient;

// Fetches, checks and writes the 3D models of components.
//
// A model is known by the uuid of its EasyEDA 3D model. It can be downloaded as EasyEDA OBJ text
// (with the materials embedded in the file) or as a STEP file. STEP bytes are written unchanged;
// OBJ text is converted to a VRML 2.0 file in KiCad's scale, in which one unit is 2.54 mm.
// The validators and the lowest-z finders are static and reentrant.
//
// The object keeps no state between calls: create one per job on the thread that uses it. The
// downloads block the calling thread until the network thread answers, so they must never run
// on the network thread or on the thread that owns the network client.
class Exporter3DModel : public QObject, public IModel3DExporter
{
    Q_OBJECT

public:
    enum class ModelFormat { OBJ = 0, STEP = 1 };
    Q_ENUM(ModelFormat)

    // Downloads through the process-wide network client.
    explicit Exporter3DModel(QObject *parent = nullptr);
    // Downloads through the given client (not owned; it must outlive this object).
    explicit Exporter3DModel(INetworkClient *client, QObject *parent = nullptr);
    ~Exporter3DModel() override;

    // Blocking download of one model. `data` and `errorMessage` may be null; both are cleared
    // first. An empty uuid, or one that Model3DData::isValidUuid refuses, fails without a
    // request. On success `data` holds the body unchanged (callers validate it).
    bool downloadModel(const QString &uuid, ModelFormat format, QByteArray *data,
                       QString *errorMessage);
    bool downloadObjModel(const QString &uuid, QByteArray *data, QString *errorMessage);
    // A run's downloads from now on: each waits as the run's `stop` says, naming the model by
    // the part `part` it belongs to past a second, and ends at the stop saying what it left
    // (NetworkWaitLines).
    void setRunWait(const RunStop &stop, const QString &part);
    bool downloadStepModel(const QString &uuid, QByteArray *data, QString *errorMessage);

    // Write the file in one atomic step (a half-written model never remains) and return false,
    // with a warning naming the path, when it cannot be written completely.
    bool exportToStep(const Model3DIr &model, const QString &filePath) override;
    bool exportToWrl(const Model3DIr &model, const QString &filePath) override;
    // Why the last of those two writes failed, in the system's words ("No space left on
    // device"); empty after a success.
    QString lastWriteError() const { return m_lastWriteError; }

    // Plausibility checks; they never fail, they return false for data they cannot judge.
    // OBJ: at least one vertex line with three finite numbers and one face line with at least
    // three vertex references other than 0.
    static bool isValidObjData(const QByteArray &data);
    // STEP: "ISO-10303-21;" at the start and "END-ISO-10303-21;" somewhere, case ignored.
    static bool isValidStepData(const QByteArray &data);
    // VRML: a "#VRML V2.0" header, a point list of at least nine numbers and a coordIndex list
    // that closes a face with -1.
    static bool isValidWrlData(const QByteArray &data);

    // The lowest z of the OBJ vertices divided by 2.54 (the scale of the VRML this class
    // writes); the largest finite double when no vertex gives one.
    static double objMinZ(const QByteArray &data);
    // The lowest z of the VRML point lists multiplied by 2.54 (millimetres); the largest finite
    // double when no point list gives one.
    static double wrlMinZ(const QByteArray &data);

    // Reads EasyEDA OBJ text (UTF-8) into {"vertices", "materials", "shapes"}: the vertices
    // scaled by 1/2.54 and moved so that the model is centred in x and y and does not float
    // above z = 0; the embedded materials; one shape per run of faces with one material, holding
    // only the points its faces use.
    static QJsonObject parseObjData(const QByteArray &objText);
    // The complete VRML 2.0 text of the OBJ. The model's offset and rotation are used only when
    // the OBJ has no faces; otherwise placement is left to the footprint's model reference.
    static QString generateWrlContent(const Model3DIr &model, const QByteArray &objText);

    // Readers shared by the OBJ check and the conversion.
    // The vertex number of an OBJ face reference ("7", "7/2", "7//3"): the part before the
    // first "/" read as an integer, 1-based as written; `ok` tells whether it read.
    static int objVertexNumber(QStringView reference, bool *ok);
    // True, with the number in `value`, when the text reads completely as a finite number.
    static bool readFiniteNumber(QStringView text, double *value);

signals:
    // Declared for clients; no operation of this class emits them.
    void downloadSuccess(const QString &filePath);
    void downloadError(const QString &errorMessage);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    INetworkClient *m_client = nullptr; // null: the process-wide client
    QString m_lastWriteError;
    RunStop m_runStop = RunStop::make(); // the run's, once setRunWait() gave it
    QString m_runPart;
};

} // namespace Corvane
