#pragma once

#include <QString>

namespace Corvane {

// The sixteen host names the program talks to, one per role, in lower case. The defaults are
// the real service hosts; UrlPolicy builds every allow-list from the table in use. Tests swap
// the table (UrlPolicy::setServiceHostsForTesting) to point the roles at a loopback server.
struct ServiceHosts
{
    // EasyEDA: the main domain answers the components request, the module host serves 3D
    // models; the China domain, its professional-edition host (product search) and image host.
    QString easyedaDomain = QStringLiteral("easyeda.com");
    QString easyedaModuleHost = QStringLiteral("modules.easyeda.com");
    QString easyedaChinaDomain = QStringLiteral("lceda.cn");
    QString edaProductHost = QStringLiteral("pro.lceda.cn");
    QString easyedaImageHost = QStringLiteral("image.lceda.cn");
    // LCSC catalogue: the domain, its www host, and the search, product-page, image and
    // attachment (datasheet) hosts of the Chinese site.
    QString lcscDomain = QStringLiteral("lcsc.com");
    QString lcscWebHost = QStringLiteral("www.lcsc.com");
    QString lcscSearchHost = QStringLiteral("so.szlcsc.com");
    QString lcscItemHost = QStringLiteral("item.szlcsc.com");
    QString lcscImageHost = QStringLiteral("alimg.szlcsc.com");
    QString lcscAttachmentHost = QStringLiteral("atta.szlcsc.com");
    // External file host for images, datasheets and 3D models.
    QString sharedFileHost = QStringLiteral("file.elecfans.com");
    // Manufacturer sites that datasheet links point to.
    QString firstManufacturerSite = QStringLiteral("www.ti.com");
    QString secondManufacturerSite = QStringLiteral("www.kingbright-europe.de");
    // GitHub web site and REST API (update check).
    QString githubWebHost = QStringLiteral("github.com");
    QString githubApiHost = QStringLiteral("api.github.com");

    // Port put into the service addresses the program builds itself (AppConstants); -1 keeps
    // the https default. Only a loopback table for tests sets it.
    int port = -1;
};

} // namespace Corvane
