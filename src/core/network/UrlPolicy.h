#pragma once

#include "core/network/ResourceType.h"
#include "core/network/ServiceHosts.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Corvane {

// Which URLs the program may fetch: https only, no user information, and a host on the
// allow-list of the request's ResourceType (an entry admits itself and its subdomains).
// Generic requests may go to any host of any list; a value outside the known types gets no
// host at all. Every function is safe on any thread.
class UrlPolicy
{
public:
    // The allow-list of a type (empty for Generic and unknown values).
    static QSet<QString> allowedHosts(ResourceType type);

    // True when the URL may be fetched for the type. Otherwise false, with the reason written
    // through `reason` when it is not null.
    static bool validateUrl(const QUrl &url, ResourceType type, QString *reason = nullptr);

    // True when `host` equals an entry of `allowed` or ends with "." and an entry.
    // Case-sensitive; an empty host is never allowed.
    static bool hostAllowed(const QString &host, const QSet<QString> &allowed);

    // The host table the lists are built from.
    static ServiceHosts serviceHosts();
    // Replaces the host table (names are lower-cased). For tests, which point the roles at a
    // loopback server; the program itself never calls it. A role may only be given its real
    // host or a test host (isTestHost): any other table is refused with a warning, returns
    // false and leaves the table in use as it was, so that the call can never widen the
    // allow-lists to a real outside host.
    static bool setServiceHostsForTesting(const ServiceHosts &hosts);
    // A loopback address, "localhost", or a name under a top-level domain reserved for tests
    // (".localhost", ".test", ".invalid", ".example").
    static bool isTestHost(const QString &host);
    // Puts the real service hosts back.
    static void resetServiceHosts();
};

// An absolute https address for an image or datasheet address found in catalogue or EasyEDA
// data ("//host/x", "/path", a bare file name, a host without scheme...). Blank input gives an
// empty string; an address with another scheme (http included) is left as it is.
QString normalizeAssetUrl(const QString &url);

// normalizeAssetUrl for each entry, in order, without empty results and exact duplicates.
QStringList normalizeAssetUrls(const QStringList &urls);

} // namespace Corvane
