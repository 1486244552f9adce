/*
 * Turns calls from QML into routes on the environment's loopback server, keyed by request path.
 * Part answers sit under componentsPath(part), the same key componentRequests() counts by. Preview
 * scripting can span two calls: servePreviews() may leave images held and notes their paths in
 * m_heldImagePaths, and releasePreviews() lets them go. Files for tests go into numbered folders
 * below one temporary root that lives as long as the helper.
 */
#include "ComponentListTestHelper.h"

#include "support/ServiceTestData.h"
#include "support/UiTestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>

namespace Corvane::Test {

namespace {

const QString kSearchPath = QStringLiteral("/api/v2/eda/product/search");

} // namespace

ComponentListTestHelper::ComponentListTestHelper(UiTestEnvironment *environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{}

void ComponentListTestHelper::serveParts(const QStringList &parts)
{
    for (const QString &part : parts) {
        m_environment->server().setRoute(
            componentsPath(part), HttpResponse::json(savedAnswer(part + QStringLiteral(".json"))));
    }
}

void ComponentListTestHelper::serveNotFound(const QString &part)
{
    m_environment->server().setRoute(
        componentsPath(part),
        HttpResponse::json(savedAnswer(QStringLiteral("not-found-C911202.json"))));
}

void ComponentListTestHelper::serveHttpError(const QString &part, int status)
{
    m_environment->server().setRoute(componentsPath(part), HttpResponse::text(status));
}

void ComponentListTestHelper::holdPart(const QString &part)
{
    m_environment->server().setRoute(componentsPath(part), HttpResponse::hangForever());
}

void ComponentListTestHelper::servePreviews(const QStringList &parts, bool held)
{
    const QString origin = m_environment->services().origin();
    QJsonArray products;
    for (const QString &part : parts) {
        const QJsonObject product = savedProductAs(part, origin);
        products.append(product);
        const QStringList paths = imagePathsOf(product);
        for (int i = 0; i < paths.size(); ++i) {
            // The index restarts at 0 for each part, so every product's first image is
            // testJpeg(0), its second testJpeg(1).
            HttpResponse image = HttpResponse::json(testJpeg(i));
            if (held) {
                image.heldUntilReleased();
                // releasePreviews() takes no arguments and finds the images to release through
                // this list alone.
                m_heldImagePaths << paths.at(i);
            }
            m_environment->server().setRoute(paths.at(i), image);
        }
    }
    // kSearchPath names no part, so a single answer has to carry the products of all the parts; it
    // is set once the loop has filled the array.
    m_environment->server().setRoute(kSearchPath,
                                     HttpResponse::json(productSearchAnswer(products)));
}

void ComponentListTestHelper::releasePreviews()
{
    for (const QString &path : std::as_const(m_heldImagePaths))
        m_environment->server().releaseHeld(path);
    m_heldImagePaths.clear();
}

void ComponentListTestHelper::resetServer()
{
    m_environment->server().reset();
}

int ComponentListTestHelper::componentRequests(const QString &part) const
{
    return m_environment->server().requestCount(componentsPath(part));
}

QString ComponentListTestHelper::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void ComponentListTestHelper::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString ComponentListTestHelper::temporaryFolder()
{
    // Counting up before use names the folders "1", "2" and so on, so no two calls share one.
    const QString path = m_temporaryRoot.filePath(QString::number(++m_folderCount));
    QDir().mkpath(path);
    return path;
}

QString ComponentListTestHelper::writeTemporaryFile(const QString &name, const QString &content)
{
    const QString path = temporaryFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // Empty content is fine: write() then returns 0, and only a negative result is an error. A
    // failure just warns, and the path is returned all the same.
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0)
        qWarning("Cannot write %s", qPrintable(path));
    return path;
}

} // namespace Corvane::Test
