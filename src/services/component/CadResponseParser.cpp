/*
 * Requests one part's CAD answer, checks it layer by layer and hands the envelope to
 * CadDataParser. The checks run from the outside in: the transport, the JSON, the envelope's
 * success flag, then the presence of a result. The first one that fails sets the error text and
 * returns, so the later steps can rely on what was checked before them.
 */
#include "services/component/CadResponseParser.h"

#include "core/AppConstants.h"
#include "core/config/ConfigService.h"
#include "core/i18n/WriterMessages.h"
#include "core/network/INetworkClient.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/NetworkWaitLines.h"
#include "core/network/RetryPolicy.h"
#include "services/component/CadDataParser.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

namespace Corvane {

CadFetchTaskResult CadResponseParser(const QString &componentId, INetworkClient *client,
                                     const RunStop &stop)
{
    CadFetchTaskResult outcome;
    outcome.componentId = componentId;

    // A client passed in switches the weak-network policy off, and the configuration is then not
    // even read.
    const bool weakNetwork = !client && ConfigService::instance()->getWeakNetworkSupport();
    const RetryPolicy policy =
        RetryPolicy::fromProfile(NetworkRequestProfile::cadData(), weakNetwork);
    const QUrl url(easyedaComponentsUrlTemplate().arg(componentId));
    INetworkClient *network = client ? client : NetworkClient::instance();
    const NetworkResult reply =
        network->getWaiting(url, ResourceType::CadData, policy,
                            NetworkWaitLines::cadData(stop, componentId.toUpper(), url));

    if (!reply.success) {
        outcome.errorMessage =
            reply.error.isEmpty()
                ? CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages", "CAD 数据请求失败"))
                : reply.error;
        return outcome;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.data, &parseError);
    // Valid JSON is not enough: an answer such as [] parses without error but is no object, and is
    // refused here too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        outcome.errorMessage =
            CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages", "无法解析 CAD 数据应答的 JSON"));
        return outcome;
    }
    const QJsonObject envelope = document.object();

    // An envelope without "success" passes. One that has it must hold the boolean true: QJsonValue
    // compares types as well, so 1 or "true" counts as a failure.
    if (envelope.contains(QLatin1String("success")) &&
        envelope.value(QLatin1String("success")) != QJsonValue(true)) {
        // toInt() converts numbers only, so a code sent as the string "404" reads as 0 and takes
        // the general branch below.
        const int code = envelope.value(QLatin1String("code")).toInt(0);
        const QString message = envelope.value(QLatin1String("message")).toString();
        if (code == 404) {
            outcome.errorMessage =
                QCoreApplication::translate("CadResponseParser", "元器件不存在（404）");
        } else {
            outcome.errorMessage =
                message.isEmpty()
                    ? CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages", "API 返回了失败"))
                    : message;
        }
        return outcome;
    }

    // value() gives Undefined for a missing key, so a missing result and an explicit null end with
    // the same text.
    const QJsonValue result = envelope.value(QLatin1String("result"));
    if (result.isUndefined() || result.isNull()) {
        outcome.errorMessage =
            CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages", "API 应答缺少结果字段"));
        return outcome;
    }
    // Catches {} only. A result of another type, such as [], goes on to CadDataParser, where
    // toObject() makes it empty and it fails there with the same text.
    if (result.isObject() && result.toObject().isEmpty()) {
        outcome.errorMessage =
            CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages", "CAD 数据为空"));
        return outcome;
    }

    // The whole envelope is passed, since CadDataParser takes "result" out of it itself. On
    // failure its cadData and data are still at their defaults, so copying them before the check
    // is harmless.
    const CadParseResult parsed = CadDataParser(componentId, envelope);
    outcome.cadData = parsed.cadData;
    outcome.data = parsed.data;
    if (parsed.success)
        outcome.success = true;
    else
        outcome.errorMessage = parsed.errorMessage;
    return outcome;
}

} // namespace Corvane
