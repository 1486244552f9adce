#pragma once

#include <QString>

namespace Corvane {

class ComponentService;

// The decision at the start of a part's request: serve it from the data already held, skip a
// request already running, load it from the component cache, or ask the EasyEDA service.
// Runs on the thread of the service.
class ComponentRequestCoordinator
{
public:
    static void start(ComponentService &service, const QString &componentId, bool fetch3DModel);
};

} // namespace Corvane
