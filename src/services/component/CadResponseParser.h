#pragma once

#include "model/ComponentData.h"
#include "utils/RunStop.h"

#include <QJsonObject>
#include <QString>

namespace Corvane {

class INetworkClient;

// What the request road's background task hands back for one part.
struct CadFetchTaskResult
{
    QString componentId;  // the part number passed in, unchanged
    QJsonObject cadData;  // the answer's `result` object
    ComponentData data;   // the parsed record
    QString errorMessage; // the text of whichever step failed; empty on success
    bool success = false; // the request, the envelope and the parse all succeeded
};

// Fetches one part's EasyEDA components answer (a blocking GET of the CadData type), checks its
// envelope ("success", "code", "message", "result") and parses it with CadDataParser.
//
// `client` null means the process-wide NetworkClient, with the weak-network retry policy when
// the configuration asks for it. Blocks the calling thread for the whole exchange, so it runs
// on a worker thread, never on the network thread. Stateless: several may run at once. Every
// failure comes back in the result; nothing is logged or emitted.
//
// The fetch of a run waits as its `stop` says: past a second it names the part it waits for,
// and at the stop it ends, cancelled, saying what it left (NetworkWaitLines).
CadFetchTaskResult CadResponseParser(const QString &componentId, INetworkClient *client,
                                     const RunStop &stop);

} // namespace Corvane
