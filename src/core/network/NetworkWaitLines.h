#pragma once

#include "core/network/NetworkWait.h"

#include <QString>
#include <QUrl>

namespace Corvane {

// The waits of a run's fetches and downloads, each naming what it waits for: a part's CAD data
// (by its part number), the 3D model, datasheet or preview image of a part, from the host of its
// address.
//
// A wait that has lasted a second says so through the run's stop (NetworkWait), and at the stop
// says what it left; one that ends within the second says nothing. Of the waits going on at
// once in the process (a run fetches several parts at a time), one is said: while a said wait
// goes on the others keep quiet for good, so that a server that answers nobody gives one line,
// not one a part. Only a wait that said it waits says what it left.
class NetworkWaitLines
{
public:
    // The wait for the CAD data of `part` from `url`'s host.
    static NetworkWait cadData(const RunStop &stop, const QString &part, const QUrl &url);
    // The wait for the 3D model (`format`: "OBJ", "STEP") of `part` from `url`'s host.
    static NetworkWait model3D(const RunStop &stop, const QString &part, const QString &format,
                               const QUrl &url);
    // The wait for the datasheet of `part`, and for its preview image `index` (0 to 2).
    static NetworkWait datasheet(const RunStop &stop, const QString &part, const QUrl &url);
    static NetworkWait previewImage(const RunStop &stop, const QString &part, int index,
                                    const QUrl &url);
};

} // namespace Corvane
