#include "export/core/Exporter3DModel.h"

#include "core/AppConstants.h"
#include "core/i18n/WriterMessages.h"
#include "core/network/INetworkClient.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkResult.h"
#include "core/network/NetworkWaitLines.h"
#include "core/network/ResourceType.h"
#include "core/network/RetryPolicy.h"
#include "model/Model3DData.h"
#include "utils/CheckedFileWrite.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringView>
#include <QUrl>

#include <cmath>
#include <limits>

namespace Corvane {

namespace {

constexpr double kNotFound = std::numeric_limits<double>::max();
constexpr double kUnitsPerMm = 2.54; // one unit of the VRML files is 2.54 mm (0.1 inch)
constexpr int kDownloadTimeoutMs = 60000;
constexpr int kLoggedUuidLength = 80;

// A number as in VRML point lists: optional sign, digits with an optional decimal part or a
// decimal part alone, optional exponent.
const QRegularExpression &vrmlNumberPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    return pattern;
}

// Replaces the file at filePath with the bytes in one step: the bytes go into a temporary file
// beside it, which is renamed over the target only once it is complete. Nothing half-written
// ever stays at filePath, and an old file stays whole when the write fails; `reason` then gets
// the system's words.
bool replaceFile(const QString &filePath, const QByteArray &bytes, QString *reason)
{
    if (!CheckedFileWrite::replaceWith(filePath, bytes, reason)) {
        qWarning() << "Failed to write file:" << filePath << *reason;
        return false;
    }
    reason->clear();
    return true;
}

// A whole-line finite number, surrounding white space allowed.
bool readFiniteBytes(QByteArrayView text, double *value)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

} // namespace

Exporter3DModel::Exporter3DModel(QObject *parent)
    : QObject(parent)
{}

Exporter3DModel::Exporter3DModel(INetworkClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{}

Exporter3DModel::~Exporter3DModel() = default;

int Exporter3DModel::objVertexNumber(QStringView reference, bool *ok)
{
    const qsizetype slash = reference.indexOf(u'/');
    return (slash >= 0 ? reference.left(slash) : reference).toInt(ok);
}

bool Exporter3DModel::readFiniteNumber(QStringView text, double *value)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

bool Exporter3DModel::downloadModel(const QString &uuid, ModelFormat format, QByteArray *data,
                                    QString *errorMessage)
{
    if (data)
        data->clear();
    if (errorMessage)
        errorMessage->clear();
    auto fail = [errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        return false;
    };

    if (uuid.isEmpty()) {
        qWarning() << "UUID is empty";
        return fail(ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "3D 模型的 UUID 为空")));
    }
    // The uuid comes from the components answer and goes into the request path: only the
    // characters of a real model uuid may pass, so it can never reach another path or host.
    if (!Model3DData::isValidUuid(uuid)) {
        qWarning() << "Refusing to download a 3D model with a malformed UUID:"
                   << uuid.left(kLoggedUuidLength);
        return fail(ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "3D 模型的 UUID 格式不对")));
    }

    RetryPolicy policy;
    policy.timeoutMs = kDownloadTimeoutMs;

    const bool step = format == ModelFormat::STEP;
    const QUrl url((step ? model3DStepUrlTemplate() : model3DObjUrlTemplate()).arg(uuid));
    const ResourceType type = step ? ResourceType::Model3DStep : ResourceType::Model3DObj;

    INetworkClient *client = m_client ? m_client : NetworkClient::instance();
    const NetworkResult result = client->getWaiting(
        url, type, policy,
        m_runPart.isEmpty() ? NetworkWait{m_runStop, {}, {}}
                            : NetworkWaitLines::model3D(
                                  m_runStop, m_runPart,
                                  step ? QStringLiteral("STEP") : QStringLiteral("OBJ"), url));
    if (result.success) {
        if (data)
            *data = result.data;
        return true;
    }

    // Made from the catalogue in the log's words; where a user reads it, the network's own
    // reason is said as every failure to reach the service is (exportMessageText). A model the
    // server does not have is said so: read as a fetch's "404", it would name a missing part.
    const QString reason =
        result.statusCode == 404
            ? ExportServiceMessages::text(QT_TRANSLATE_NOOP(
                  "ExportServiceMessages", "服务器上没有这个 3D 模型，HTTP 状态码 404"))
            : result.error;
    const QString message =
        ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "无法下载 3D 模型 %1（%2）：%3"))
            .arg(uuid, step ? QStringLiteral("STEP") : QStringLiteral("OBJ"), reason);
    qWarning().noquote() << message;
    return fail(message);
}

void Exporter3DModel::setRunWait(const RunStop &stop, const QString &part)
{
    m_runStop = stop;
    m_runPart = part;
}

bool Exporter3DModel::downloadObjModel(const QString &uuid, QByteArray *data, QString *errorMessage)
{
    return downloadModel(uuid, ModelFormat::OBJ, data, errorMessage);
}

bool Exporter3DModel::downloadStepModel(const QString &uuid, QByteArray *data,
                                        QString *errorMessage)
{
    return downloadModel(uuid, ModelFormat::STEP, data, errorMessage);
}

bool Exporter3DModel::exportToStep(const Model3DIr &model, const QString &filePath)
{
    return replaceFile(filePath, model.stepData, &m_lastWriteError);
}

bool Exporter3DModel::exportToWrl(const Model3DIr &model, const QString &filePath)
{
    return replaceFile(filePath, generateWrlContent(model, model.objText.toUtf8()).toUtf8(),
                       &m_lastWriteError);
}

bool Exporter3DModel::isValidObjData(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    const QString text = QString::fromUtf8(data);
    // A vertex line: "v" and at least three finite numbers. A face line: "f" and at least three
    // references, each to a vertex number other than 0 (negative numbers count from the end).
    auto goodVertex = [](const QList<QStringView> &tokens) {
        double value = 0.0;
        return tokens.size() >= 4 && tokens.at(0) == u"v" &&
               readFiniteNumber(tokens.at(1), &value) && readFiniteNumber(tokens.at(2), &value) &&
               readFiniteNumber(tokens.at(3), &value);
    };
    auto goodFace = [](const QList<QStringView> &tokens) {
        if (tokens.size() < 4 || tokens.at(0) != u"f")
            return false;
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            bool ok = false;
            if (objVertexNumber(tokens.at(i), &ok) == 0 || !ok)
                return false;
        }
        return true;
    };

    bool vertex = false;
    bool face = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QList<QStringView> tokens = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (!vertex && goodVertex(tokens))
            vertex = true;
        else if (!face && goodFace(tokens))
            face = true;
        if (vertex && face)
            return true;
    }
    return false;
}

bool Exporter3DModel::isValidStepData(const QByteArray &data)
{
    const QByteArray text = data.trimmed().toUpper();
    return text.startsWith("ISO-10303-21;") && text.contains("END-ISO-10303-21;");
}

bool Exporter3DModel::isValidWrlData(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    const QString text = QString::fromUtf8(data).trimmed();
    if (!text.startsWith(QLatin1String("#VRML V2.0")))
        return false;

    const QLatin1String pointMarker("point [");
    const QLatin1String indexMarker("coordIndex [");
    const qsizetype pointStart = text.indexOf(pointMarker);
    if (pointStart < 0)
        return false;
    const qsizetype pointEnd = text.indexOf(QLatin1Char(']'), pointStart + pointMarker.size());
    if (pointEnd < 0)
        return false;
    const qsizetype indexStart = text.indexOf(indexMarker);
    if (indexStart < 0)
        return false;
    const qsizetype indexEnd = text.indexOf(QLatin1Char(']'), indexStart + indexMarker.size());
    if (indexEnd < 0)
        return false;

    int numbers = 0;
    QRegularExpressionMatchIterator it =
        vrmlNumberPattern().globalMatch(text, pointStart + pointMarker.size());
    while (numbers < 9 && it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedEnd() > pointEnd)
            break;
        ++numbers;
    }
    if (numbers < 9)
        return false;

    const QStringView indices = QStringView(text).mid(indexStart + indexMarker.size(),
                                                      indexEnd - indexStart - indexMarker.size());
    return indices.contains(u"-1");
}

double Exporter3DModel::objMinZ(const QByteArray &data)
{
    double lowest = kNotFound;
    const QByteArrayView all(data);
    qsizetype lineStart = 0;
    while (lineStart < all.size()) {
        qsizetype lineEnd = all.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = all.size();
        const QByteArrayView line = all.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (!line.startsWith("v "))
            continue;

        // Fields end at runs of spaces; everything after the second run is the z value.
        int runs = 0;
        qsizetype i = 2;
        while (i < line.size() && runs < 2) {
            if (line.at(i) == ' ') {
                while (i < line.size() && line.at(i) == ' ')
                    ++i;
                ++runs;
            } else {
                ++i;
            }
        }
        double z = 0.0;
        if (runs == 2 && readFiniteBytes(line.sliced(i), &z))
            lowest = std::min(lowest, z / kUnitsPerMm);
    }
    return lowest;
}

double Exporter3DModel::wrlMinZ(const QByteArray &data)
{
    double lowest = kNotFound;
    if (data.isEmpty())
        return lowest;
    const QString text = QString::fromUtf8(data);
    const QLatin1String pointMarker("point [");
    bool inside = false;
    int counted = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        QStringView part;
        if (inside) {
            part = line;
        } else {
            const qsizetype marker = line.indexOf(pointMarker);
            if (marker < 0)
                continue;
            part = line.sliced(marker + pointMarker.size());
            inside = true;
            counted = 0;
        }
        const qsizetype close = part.indexOf(u']');
        if (close >= 0) {
            part = part.left(close);
            inside = false;
        }
        // The expression works on a QString; a copy of the part keeps offsets simple.
        const QString examined = part.toString();
        QRegularExpressionMatchIterator it = vrmlNumberPattern().globalMatch(examined);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            bool ok = false;
            const double number = match.capturedView().toDouble(&ok);
            if (!ok)
                continue;
            if (counted % 3 == 2 && std::isfinite(number))
                lowest = std::min(lowest, number * kUnitsPerMm);
            ++counted;
        }
    }
    return lowest;
}

} // namespace Corvane
