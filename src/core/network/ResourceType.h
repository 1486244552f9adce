#pragma once

#include <QMetaType>

namespace Corvane {

// What an HTTP request fetches. The value selects the request's profile (time-outs, retries,
// queue priority, concurrency cap, size cap, see NetworkRequestProfile) and the host allow-list
// it must stay on (UrlPolicy). Results and statistics keep it as a plain int.
enum class ResourceType : int {
    ComponentInfo = 0, // component information
    CadData = 1,       // the EasyEDA components answer of one part
    ProductSearch = 2, // the catalogue product search
    PreviewImage = 3,  // a preview image
    Datasheet = 4,     // a datasheet
    Model3DObj = 5,    // a 3D model in OBJ form
    Model3DStep = 6,   // a 3D model in STEP form
    UpdateCheck = 7,   // the latest-release query of the update checker
    WorkerRequest = 8, // a request of a background worker
    Generic = 9,       // no type given; takes the ComponentInfo profile
};

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::ResourceType)
