#pragma once

#include "core/network/NetworkRequestProfile.h"
#include "utils/RunStop.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QString>

namespace Corvane {

class ComponentCacheService;
class INetworkClient;
struct DownloadDiagnostics;

// Fetches one preview image (slot 0 to 2) for an export worker: from the part's cache entry
// when it holds a valid one, else with one blocking request through the network client,
// checked and written back into the cache. Blocks its thread; never call it on the network
// thread.
class PreviewImageDownloadService
{
public:
    // A null client stands for the process-wide network client.
    explicit PreviewImageDownloadService(ComponentCacheService &service,
                                         INetworkClient *client = nullptr);

    // The image bytes, empty on any failure. `cancelFlag` (may be null) is non-zero once the
    // export was cancelled. Generation 0 stands for the cache's current generation.
    // A run's download waits as its `stop` says (NetworkWaitLines::previewImage).
    QByteArray download(const QString &lcscId, const QString &url, int index,
                        DownloadDiagnostics *diagnostics, const QAtomicInt *cancelFlag,
                        bool weakNetwork, quint64 generation, const RunStop &stop);

    // The request profile of preview-image downloads.
    static NetworkRequestProfile requestProfile();

private:
    ComponentCacheService &m_service;
    INetworkClient *m_client;
};

} // namespace Corvane
