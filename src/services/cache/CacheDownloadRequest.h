#pragma once

#include "core/network/NetworkRequestProfile.h"
#include "core/network/NetworkResult.h"
#include "core/network/NetworkWait.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace Corvane {

class INetworkClient;
struct DownloadDiagnostics;

// What one download service supplies to the road they share (CacheDownloadRequest::run).
struct CacheDownloadSteps
{
    QString label; // "Datasheet", "Preview image": the subject of its log lines and errors
    NetworkRequestProfile profile;
    // The valid cached file, or nothing (a broken owned file goes to the trash); the service
    // takes the cache's disk lock around it.
    std::function<QByteArray()> readCached;
    // Whether downloaded bytes are what was asked for; may note what they turned out to be.
    std::function<bool(const QByteArray &)> acceptDownload;
    // Writes accepted bytes to the cache.
    std::function<void(const QByteArray &)> store;
    // How the run's download of the address waits (NetworkWaitLines).
    std::function<NetworkWait(const QUrl &address)> wait;
};

// What the cache's two download services share: their request profile, the cancellation test
// and the one blocking request they send.
class CacheDownloadRequest
{
public:
    // The row of the resource type with the downloads' own timing: 20000 ms time-out (the
    // larger `maxTimeoutMs` wins), 2 retries (3 on a weak network, which also doubles the
    // time-out), back-off from 2000 ms by a factor of 2, jitter 0.3.
    static NetworkRequestProfile profile(ResourceType type, const QString &name, int maxTimeoutMs);
    // Whether the caller's flag (may be null) says the export was cancelled.
    static bool isCancelled(const QAtomicInt *cancelFlag);
    // One blocking GET through the client, or through the process-wide one when it is null.
    // It waits as `wait` says of the address.
    static NetworkResult get(INetworkClient *client, const QString &url,
                             const NetworkRequestProfile &profile, bool weakNetwork,
                             const std::function<NetworkWait(const QUrl &address)> &wait);

    // The road of both download services: the cached file when it is valid, else (unless
    // cancelled) one request whose accepted bytes are stored and returned. Fills the
    // diagnostics either way; empty on failure or cancellation.
    static QByteArray run(const CacheDownloadSteps &steps, INetworkClient *client,
                          const QString &lcscId, const QString &url,
                          DownloadDiagnostics *diagnostics, const QAtomicInt *cancelFlag,
                          bool weakNetwork);
    // The bytes of a cached file when `valid` accepts them; a file that fails goes to the trash
    // when it is the cache's own (root is the cache root). For a caller that holds the disk lock.
    static QByteArray readValidFile(const QString &root, const QString &path,
                                    const std::function<bool(const QByteArray &)> &valid);
};

} // namespace Corvane
