#pragma once

namespace Corvane {

// The end of every program of ours (the console, the window, the sample cache tool and the
// test programs), called at the end of main while the application object still exists, once
// the services are deleted. Ends the work that runs beside the main thread in the order its
// parts depend on each other, waiting for each without a time limit:
// - the CAD fetches still queued are dropped, so that none starts a request;
// - the process's network closes (NetworkClient::closeForProcess): every live request is
//   cancelled, which wakes a fetch blocked on one, and the network thread is joined; a
//   request made from then on fails at once;
// - the running fetches and the tasks of Qt's global pool (cache saves and reads, part loads,
//   debug dumps) are joined: they use the cache, the network client and the logger;
// - the thread that refreshes the lock files held without advisory locks is joined
//   (CommitLockRefresher); it runs only while such a lock is held;
// - the logger takes Qt's messages no more, writes what its appenders hold and joins their
//   writer threads;
// - the stopped threads that hold OpenSSL's thread-local state (the network's, and the test
//   server's) have left the process (waitForStoppedThreads).
// Static objects (the logger, the component cache, the fetch pool) are destroyed after main
// returns: no thread of ours uses them then. May be called again; a later call finds nothing
// left to do.
void endBackgroundWork();

// The parts of endBackgroundWork, for a caller that logs between them: the fetches, the network,
// the global pool and the lock refresher; then the logger.
void endWorkerThreads();
void endLogging();

// Waits until the stopped threads registered with ProcessThreads have left the process: a
// stopped QThread still runs the destructors of its thread-local data for a moment, and OpenSSL's
// exit handler must not run beside them. A thread still there after `timeoutMs` is named on
// standard error. The window calls it once its application object is gone.
void waitForStoppedThreads(int timeoutMs = 10000);

} // namespace Corvane
