#pragma once

#include <QString>

namespace Corvane {

class ComponentCacheService;

// Switches the component cache to a new root: validates and claims it, optionally migrates
// the old root's entries, switches over, drops everything captured against the old root and
// heals the new one. Built on the stack for one call.
class CacheDirectoryCoordinator
{
public:
    explicit CacheDirectoryCoordinator(ComponentCacheService &service);

    // On failure the text goes to `error` (when given) and to cacheMaintenanceWarning, and the
    // service keeps its root. Once a changed target has been claimed the generation has moved
    // on, even when a later step fails.
    bool setDirectory(const QString &path, bool migrate, QString *error);

private:
    bool fail(const QString &text, QString *error);

    ComponentCacheService &m_service;
};

} // namespace Corvane
