#include "core/AppConstants.h"

#include "core/network/UrlPolicy.h"

namespace Corvane {

namespace {

QString httpsAddress(const QString &host, const QString &pathAndQuery)
{
    // An IPv6 literal (a loopback table may use "::1") needs brackets in an address.
    QString authority = host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        authority = QLatin1Char('[') + host + QLatin1Char(']');
    const int port = UrlPolicy::serviceHosts().port;
    if (port > 0)
        authority += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("https://") + authority + pathAndQuery;
}

} // namespace

QString easyedaComponentsUrlTemplate()
{
    return httpsAddress(UrlPolicy::serviceHosts().easyedaDomain,
                        QStringLiteral("/api/products/%1/components?version=6.5.51"));
}

QString model3DObjUrlTemplate()
{
    return httpsAddress(UrlPolicy::serviceHosts().easyedaModuleHost, QStringLiteral("/3dmodel/%1"));
}

QString model3DStepUrlTemplate()
{
    return httpsAddress(UrlPolicy::serviceHosts().easyedaModuleHost,
                        QStringLiteral("/Rm2TnWb8ZcEu5YpLg9HoVf3S/%1"));
}

} // namespace Corvane
