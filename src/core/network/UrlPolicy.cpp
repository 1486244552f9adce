/*
 * Decides which hosts a request may reach, and completes partial asset addresses into full https
 * ones. buildLists expands a table of host names into one set per resource type plus a union for
 * Generic, and the result lives in one process-wide state behind a read-write lock. validateUrl
 * works on copies taken under that lock, while setServiceHostsForTesting checks a new table first
 * and then swaps all lists at once. normalizeAssetUrl takes its hosts from the same table but does
 * not check its result against the lists.
 */
#include "core/network/UrlPolicy.h"

#include "core/network/NetworkMessages.h"

#include <QDebug>
#include <QHostAddress>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <array>

namespace Corvane {

namespace {

// Sizes byType and bounds the index in allowedHosts. buildLists indexes the array unchecked, so a
// type with a value above 9 needs this raised first.
constexpr int kKnownTypes = 10; // ResourceType 0 to 9

// The allow-lists of one host table, built once whenever the table changes.
struct AllowLists
{
    ServiceHosts hosts;
    std::array<QSet<QString>, kKnownTypes> byType; // Generic (9) stays empty
    QSet<QString> everyHost;                       // what Generic requests may reach
};

// Works on its own copy and leaves the port as it is. A new host field must be added here and to
// the names list in setServiceHostsForTesting, or it would be neither lower-cased nor checked
// there.
ServiceHosts lowerCased(ServiceHosts h)
{
    for (QString *name :
         {&h.easyedaDomain, &h.easyedaModuleHost, &h.easyedaChinaDomain, &h.edaProductHost,
          &h.easyedaImageHost, &h.lcscDomain, &h.lcscWebHost, &h.lcscSearchHost, &h.lcscItemHost,
          &h.lcscImageHost, &h.lcscAttachmentHost, &h.sharedFileHost, &h.firstManufacturerSite,
          &h.secondManufacturerSite, &h.githubWebHost, &h.githubApiHost}) {
        *name = name->trimmed().toLower();
    }
    return h;
}

AllowLists buildLists(const ServiceHosts &table)
{
    AllowLists lists;
    lists.hosts = lowerCased(table);
    const ServiceHosts &h = lists.hosts;
    using T = ResourceType;
    auto set = [&lists](T type, const QSet<QString> &hosts) {
        lists.byType[static_cast<int>(type)] = hosts;
    };

    const QSet<QString> easyeda{h.easyedaDomain, h.easyedaModuleHost, h.easyedaChinaDomain};
    set(T::ComponentInfo, easyeda);
    set(T::CadData, easyeda);
    set(T::ProductSearch,
        {h.lcscDomain, h.lcscWebHost, h.lcscSearchHost, h.lcscItemHost, h.edaProductHost});
    set(T::PreviewImage,
        {h.easyedaImageHost, h.sharedFileHost, h.lcscImageHost, h.lcscWebHost, h.lcscDomain});
    set(T::Datasheet,
        {h.sharedFileHost, h.easyedaImageHost, h.lcscDomain, h.lcscWebHost, h.lcscItemHost,
         h.lcscAttachmentHost, h.firstManufacturerSite, h.secondManufacturerSite});
    const QSet<QString> models{h.easyedaModuleHost, h.easyedaDomain, h.easyedaChinaDomain,
                               h.sharedFileHost};
    set(T::Model3DObj, models);
    set(T::Model3DStep, models);
    set(T::UpdateCheck, {h.githubWebHost, h.githubApiHost});
    set(T::WorkerRequest,
        {h.easyedaDomain, h.easyedaModuleHost, h.easyedaChinaDomain, h.edaProductHost,
         h.easyedaImageHost, h.lcscDomain, h.lcscWebHost, h.lcscSearchHost, h.lcscItemHost,
         h.lcscImageHost, h.sharedFileHost, h.githubWebHost, h.githubApiHost});

    // CadData and Model3DStep are left out because they share their sets with ComponentInfo and
    // Model3DObj, which are united here.
    for (T type : {T::ComponentInfo, T::ProductSearch, T::PreviewImage, T::Datasheet, T::Model3DObj,
                   T::UpdateCheck, T::WorkerRequest}) {
        lists.everyHost.unite(lists.byType[static_cast<int>(type)]);
    }
    // An unset role must never admit anything (hostAllowed refuses empty hosts anyway).
    for (QSet<QString> &hosts : lists.byType)
        hosts.remove(QString());
    lists.everyHost.remove(QString());
    return lists;
}

// The lock guards the lists. They start out built from the default table, so lookups work before
// any table has been set.
struct PolicyState
{
    QReadWriteLock lock;
    AllowLists lists = buildLists(ServiceHosts());
};

// A function-local static is built on first use, and the language makes that initialisation
// thread-safe.
PolicyState &state()
{
    static PolicyState instance;
    return instance;
}

// The copy lets callers search the lists after the lock is released, unaffected by a later swap of
// the table.
AllowLists currentLists()
{
    PolicyState &s = state();
    QReadLocker locker(&s.lock);
    return s.lists; // implicitly shared copies
}

} // namespace

// Gives an empty set for Generic as well as for values outside 0 to 9; validateUrl therefore
// handles Generic before it calls this.
QSet<QString> UrlPolicy::allowedHosts(ResourceType type)
{
    const int index = static_cast<int>(type);
    if (index < 0 || index >= kKnownTypes)
        return {};
    PolicyState &s = state();
    QReadLocker locker(&s.lock);
    return s.lists.byType[index];
}

// Checks run in order: validity, scheme, credentials, host. The first failure writes its text to
// reason, which may be null and is left untouched when the URL is accepted.
bool UrlPolicy::validateUrl(const QUrl &url, ResourceType type, QString *reason)
{
    auto refuse = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };

    if (!url.isValid())
        return refuse(NetworkMessages::text(QT_TRANSLATE_NOOP("NetworkMessages", "地址无效：%1"))
                          .arg(url.toString()));

    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https"))
        return refuse(NetworkMessages::text(
                          QT_TRANSLATE_NOOP("NetworkMessages", "地址必须使用 https，而不是：%1"))
                          .arg(scheme));

    // Credentials in an address would be sent to whoever answers it and end up in logs.
    if (!url.userInfo().isEmpty())
        return refuse(
            NetworkMessages::text(QT_TRANSLATE_NOOP("NetworkMessages", "地址不得含有用户信息")));

    // Lower-cased because the lists are, and the set lookup is case-sensitive.
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const int index = static_cast<int>(type);

    if (type == ResourceType::Generic) {
        if (!hostAllowed(host, currentLists().everyHost)) {
            return refuse(
                NetworkMessages::text(
                    QT_TRANSLATE_NOOP("NetworkMessages", "地址的主机“%1”不在任何已知的允许列表中"))
                    .arg(host));
        }
        return true;
    }

    // A type without a list of its own (a value outside 0 to 9) reaches no host at all.
    const QSet<QString> allowed = allowedHosts(type);
    if (!hostAllowed(host, allowed)) {
        // The two-argument form of arg fills both places in one pass, so a "%2" inside the host
        // text would not be replaced by the type number.
        return refuse(
            NetworkMessages::text(
                QT_TRANSLATE_NOOP("NetworkMessages", "地址的主机“%1”不允许用于资源类型 %2"))
                .arg(host, QString::number(index)));
    }
    return true;
}

// Expects a lower-case host. An entry also admits its subdomains.
bool UrlPolicy::hostAllowed(const QString &host, const QSet<QString> &allowed)
{
    if (host.isEmpty())
        return false;
    if (allowed.contains(host))
        return true;
    for (const QString &entry : allowed) {
        // The added dot keeps the match on a label boundary: "lcsc.com" admits "img.lcsc.com" but
        // not "szlcsc.com".
        if (!entry.isEmpty() && host.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

ServiceHosts UrlPolicy::serviceHosts()
{
    return currentLists().hosts;
}

// All or nothing: one refused name returns false and leaves the table in use unchanged.
bool UrlPolicy::setServiceHostsForTesting(const ServiceHosts &hosts)
{
    const ServiceHosts wanted = lowerCased(hosts);
    const ServiceHosts real;
    const auto names = [](const ServiceHosts &h) {
        return QStringList{h.easyedaDomain,         h.easyedaModuleHost,      h.easyedaChinaDomain,
                           h.edaProductHost,        h.easyedaImageHost,       h.lcscDomain,
                           h.lcscWebHost,           h.lcscSearchHost,         h.lcscItemHost,
                           h.lcscImageHost,         h.lcscAttachmentHost,     h.sharedFileHost,
                           h.firstManufacturerSite, h.secondManufacturerSite, h.githubWebHost,
                           h.githubApiHost};
    };
    const QStringList wantedNames = names(wanted);
    const QStringList realNames = names(real);
    for (qsizetype i = 0; i < wantedNames.size(); ++i) {
        // Names are compared role by role, so a real host is accepted only in its own role;
        // "github.com" given as lcscDomain is refused. An empty name is refused too.
        if (wantedNames.at(i) != realNames.at(i) && !isTestHost(wantedNames.at(i))) {
            qWarning().noquote() << "UrlPolicy: refused a host table naming" << wantedNames.at(i)
                                 << "(only loopback and reserved test names may replace a host)";
            return false;
        }
    }
    // Built before the lock is taken, so readers wait only for the move.
    AllowLists lists = buildLists(hosts);
    PolicyState &s = state();
    QWriteLocker locker(&s.lock);
    s.lists = std::move(lists);
    return true;
}

bool UrlPolicy::isTestHost(const QString &host)
{
    const QString name = host.trimmed().toLower();
    if (name.isEmpty())
        return false;
    QString literal = name;
    if (literal.startsWith(QLatin1Char('[')) && literal.endsWith(QLatin1Char(']')))
        literal = literal.mid(1, literal.size() - 2);
    const QHostAddress address(literal);
    if (!address.isNull())
        return address.isLoopback();
    // Names reserved for tests and local use, which never reach a public host.
    if (name == QLatin1String("localhost"))
        return true;
    for (const char *reserved : {".localhost", ".test", ".invalid", ".example"}) {
        // The size test demands a label before the suffix: "a.test" passes, a bare ".test" does
        // not.
        if (name.endsWith(QLatin1String(reserved)) && name.size() > int(qstrlen(reserved)))
            return true;
    }
    return false;
}

void UrlPolicy::resetServiceHosts()
{
    // The default table passes the check because each name equals the real one in its role.
    setServiceHostsForTesting(ServiceHosts());
}

QString normalizeAssetUrl(const QString &url)
{
    QString text = url.trimmed();
    if (text.isEmpty())
        return QString();

    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    const QString &imageHost = hosts.easyedaImageHost;
    const QString &fileHost = hosts.sharedFileHost;
    const QString https = QStringLiteral("https://");
    const QString slash = QStringLiteral("/");

    // The slash on both sides makes the whole first segment match, so a longer name that merely
    // begins with the host is not taken for it.
    auto startsWithHostPath = [&text](const QString &host) {
        return text.startsWith(QLatin1Char('/') + host + QLatin1Char('/'));
    };

    // The order of the branches matters: "//" and the known first segments must be tried before
    // the plain leading slash, which would put the image host in front of them.
    if (text.startsWith(QLatin1String("//"))) {
        text.prepend(QStringLiteral("https:"));
    } else if (startsWithHostPath(imageHost) || startsWithHostPath(fileHost) ||
               startsWithHostPath(hosts.lcscWebHost)) {
        text = https + text.mid(1);
    } else if (text.startsWith(QLatin1String("/web1/")) ||
               text.startsWith(QLatin1String("/M00/"))) {
        text = https + fileHost + slash + text.mid(1);
    } else if (text.startsWith(QLatin1Char('/'))) {
        text = https + imageHost + slash + text.mid(1);
    } else if (text.contains(hosts.lcscImageHost)) {
        if (!text.startsWith(QLatin1String("http")))
            text.prepend(https);
    } else if (!text.contains(QLatin1String("://"))) {
        text = https + imageHost + slash + text;
    }

    // Repair a doubled image host, whether it arrived so or was added above.
    const QString single = https + imageHost + slash;
    text.replace(https + imageHost + QStringLiteral("//") + imageHost + slash, single);
    // Changes http to https only for a doubled host; other complete http addresses keep their
    // scheme, which validateUrl refuses.
    text.replace(QStringLiteral("http://") + imageHost + QStringLiteral("//") + imageHost + slash,
                 single);
    text.replace(https + imageHost + slash + imageHost + slash, single);
    return text;
}

QStringList normalizeAssetUrls(const QStringList &urls)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &url : urls) {
        const QString normalized = normalizeAssetUrl(url);
        if (normalized.isEmpty() || seen.contains(normalized))
            continue;
        seen.insert(normalized);
        result.append(normalized);
    }
    return result;
}

} // namespace Corvane
