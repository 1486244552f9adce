/*
 * Starts the test program again as a child that stops in the middle of a cache trim, and steers it
 * over pipes. The scenario and the root travel in environment variables; the child's hook prints
 * "held", blocks on standard input and, once a line arrives, prints what it finds. The parent
 * calls waitUntilHeld() first and then letGo() or kill(), while m_said gathers the child's output
 * across those calls.
 */
#include "support/CacheLockHolder.h"

#include "services/cache/CacheProcessLock.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "support/ChildProcess.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <cstdio>
#include <iostream>
#include <string>

namespace Corvane::Test {

namespace {

constexpr char kRootVariable[] = "CORVANE_TEST_CACHE_ROOT";
constexpr int kChildTimeoutMs = 60000;

} // namespace

int CacheLockHolder::holdScenario()
{
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(qEnvironmentVariable(kRootVariable), false, nullptr))
        return 2;
    const QString folder = cache.componentCacheDir(QStringLiteral("C2040"));
    CacheProcessLock::setHook([folder](const char *event, const QString &root) {
        if (std::string(event) != "taken")
            return;
        if (!CacheSafety::isOwnedCacheRoot(root))
            std::printf("unmarked\n");
        std::printf("held\n");
        // Standard output is a pipe here and so fully buffered: without the flush the parent would
        // wait for a line the child still keeps.
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        std::printf("%s\n", QFileInfo::exists(folder) ? "written" : "clean");
        std::fflush(stdout);
    });
    cache.trimDiskCache(true);
    return 0;
}

CacheLockHolder::CacheLockHolder(const QString &root, const QProcessEnvironment &added)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    keepSanitizerPreload(environment);
    // A preload given keeps the sanitizer's runtime first itself.
    environment.insert(added);
    // Inserted last, so that neither the inherited environment nor `added` can replace the
    // scenario or the root.
    environment.insert(QString::fromLatin1(childScenarioVariable), QString::fromLatin1(kScenario));
    environment.insert(QString::fromLatin1(kRootVariable), root);
    m_child.setProcessEnvironment(environment);
    m_child.setProcessChannelMode(QProcess::SeparateChannels);
    m_child.start(ownExecutable(), {});
}

CacheLockHolder::~CacheLockHolder()
{
    if (m_child.state() != QProcess::NotRunning)
        kill();
}

bool CacheLockHolder::waitUntilHeld()
{
    if (!m_child.waitForStarted(kChildTimeoutMs))
        return false;
    // Output may arrive in pieces, so it is gathered and searched as a whole; a child that ends
    // early ends the loop.
    while (!m_said.contains("held\n") && m_child.state() == QProcess::Running) {
        m_child.waitForReadyRead(1000);
        m_said += m_child.readAllStandardOutput();
    }
    m_said += m_child.readAllStandardOutput();
    return m_said.contains("held\n");
}

QByteArray CacheLockHolder::letGo()
{
    m_child.write("go\n");
    if (!m_child.waitForBytesWritten(kChildTimeoutMs))
        return QByteArray();
    m_child.closeWriteChannel();
    if (!m_child.waitForFinished(kChildTimeoutMs) || m_child.exitStatus() != QProcess::NormalExit ||
        m_child.exitCode() != 0)
        return QByteArray();
    m_said += m_child.readAllStandardOutput();
    // 5 is the length of "held\n": from "unmarked\nheld\nclean\n" the caller gets "clean\n".
    return m_said.mid(m_said.indexOf("held\n") + 5);
}

bool CacheLockHolder::kill()
{
    m_child.kill();
    return m_child.waitForFinished(kChildTimeoutMs);
}

} // namespace Corvane::Test
