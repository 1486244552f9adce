/*
 * Remembers, while a run is active, what CacheSafety found out about each cache root, in one
 * process-wide table guarded by a mutex. resolve looks the root up under the lock, runs compute
 * with the lock released, and locks again to store the result. Answers for invalid roots are kept
 * too, and stay until beginRun or endRun clears the table.
 */
#include "services/cache/CacheRootResolution.h"

#include "services/cache/CacheSafety.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

namespace {

struct Store
{
    QMutex mutex;
    bool active = false;
    QHash<QString, CacheRootResolution::Answer> answers;
};

Store &store()
{
    static Store instance;
    return instance;
}

} // namespace

void CacheRootResolution::beginRun()
{
    Store &s = store();
    QMutexLocker locker(&s.mutex);
    s.answers.clear();
    s.active = true;
}

void CacheRootResolution::endRun()
{
    Store &s = store();
    QMutexLocker locker(&s.mutex);
    s.answers.clear();
    s.active = false;
}

bool CacheRootResolution::isRunActive()
{
    Store &s = store();
    QMutexLocker locker(&s.mutex);
    return s.active;
}

CacheRootResolution::Answer CacheRootResolution::resolve(const QString &root)
{
    Store &s = store();
    // The key is the trimmed, cleaned text, so "/data/cache/" and " /data/cache" share one entry.
    const QString key = QDir::cleanPath(root.trimmed());
    {
        QMutexLocker locker(&s.mutex);
        if (!s.active)
            return compute(root);
        const auto found = s.answers.constFind(key);
        if (found != s.answers.cend())
            return *found;
    }
    const Answer answer = compute(root);
    // The run may have ended while compute ran unlocked, so active is tested again before anything
    // is stored.
    QMutexLocker locker(&s.mutex);
    if (s.active)
        s.answers.insert(key, answer);
    return answer;
}

CacheRootResolution::Answer CacheRootResolution::compute(const QString &root)
{
    Answer answer;
    answer.valid = CacheSafety::validateCachePath(root, &answer.normalized, nullptr);
    if (!answer.valid)
        return answer;
    answer.rootOwned = CacheSafety::hasValidMarker(answer.normalized, QStringLiteral("root"));
    answer.modelsOwned = answer.rootOwned && CacheSafety::hasOwnedModelDirectory(answer.normalized);
    return answer;
}

} // namespace Corvane
