#include "core/AppInfo.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace Corvane;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(AppInfo::organizationName);
    QCoreApplication::setOrganizationDomain(AppInfo::organizationDomain);
    QCoreApplication::setApplicationName(AppInfo::applicationName);
    QCoreApplication::setApplicationVersion(AppInfo::applicationVersion);

    QTextStream out(stdout);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--version")) ||
        arguments.contains(QStringLiteral("-v"))) {
        out << AppInfo::applicationName << ' ' << AppInfo::applicationVersion << Qt::endl;
        return 0;
    }
    out << AppInfo::applicationName << ' ' << AppInfo::applicationVersion << Qt::endl
        << "Usage: corvane [--version]" << Qt::endl;
    return 0;
}
