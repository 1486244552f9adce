#pragma once

#include "utils/RunStop.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// Horizon EDA's own Python module indexes a pool (pool.db) and registers it in the user's
// list of pools. Both steps run it in a child interpreter:
// - the program is CORVANE_HORIZON_PYTHON when set; else the first of /usr/bin/python3 (where
//   the distribution installs Horizon's module) and the python3 found on PATH (a pyenv, conda
//   or venv interpreter often comes first there) that imports the module. It is started
//   directly with an argument list (no shell); the script is passed as one argument and the
//   pool path as data (sys.argv[1]), never spliced into the code;
// - CORVANE_HORIZON_PYTHONPATH (trimmed, made absolute) goes in front of PYTHONPATH;
// - the child starts in a fresh empty folder with PYTHONSAFEPATH=1, so nothing in the
//   caller's working folder can be imported in place of Horizon's module;
// - it runs in a process group of its own, which is killed with it, and which the system kills
//   when this process ends however it ends (Linux);
// - it is waited for in short slices and killed on cancel or stop, or when it has been silent on
// its
//   standard output for runTimeoutMs: the update writes there as it reads the pool, so a pool
//   of many thousands of parts may take as long as it needs while a hung child is still
//   killed. Its standard output is read for that only; failures are told on standard error.
// Messages (each "Horizon: ...") go to the caller's list; the steps block the calling thread.

struct HorizonToolLimits
{
    explicit HorizonToolLimits(const RunStop &runStop)
        : stop(runStop)
    {}

    int startTimeoutMs = 5000;
    int runTimeoutMs = 120000; // without a sign of progress
    int killWaitMs = 30000;
    int sliceMs = 50;
    // Asked between slices; true kills the child and fails the step.
    std::function<bool()> cancelled;
    // The run's stop: the same as cancelled, and the wait is said through it once it has lasted a
    // second, and what was ended when it stops.
    RunStop stop;
};

// The child's environment: the given one with PYTHONPATH composed as above and
// PYTHONSAFEPATH set.
QProcessEnvironment horizonPythonEnvironment(const QProcessEnvironment &system);

// The interpreter the steps run, as above; empty when CORVANE_HORIZON_PYTHON is unset and no
// candidate imports Horizon's module. The interpreters are asked with `-c "import horizon"`;
// a positive answer is remembered for the rest of the process, as long as the interpreter's
// file (time and size) and its PYTHONPATH and PYTHONHOME stay the same.
// A probe gives up when `stop` is stopped (and counts as failed); it is said through it once it
// has lasted a second.
QString findHorizonPython(const QProcessEnvironment &system, const RunStop &stop);

// The refusal of a FIFO, a socket or a device among the files in which Horizon's module keeps
// its own settings (the pools it knows, its installation id) for a child of `environment`: the
// module would wait on it for good, and the run with it. Empty when there is none. The steps
// and checkHorizonPython refuse to start the module then.
QString horizonSettingsRefusal(const QProcessEnvironment &environment);

// Whether the interpreter of the steps imports Horizon's module; false with one message that
// names the interpreters tried and the setting (CORVANE_HORIZON_PYTHON) that names another.
bool checkHorizonPython(QStringList &messages, const RunStop &stop);

// Gives the staged pool at stagedPoolDir the identity of the pool that is to be committed at
// finalPoolDir: the "uuid" of the pool already there, else one made from the pool's name and
// the absolute final folder, so that pools of one name in two folders never share an
// identity while a pool keeps its identity in its own folder.
bool assignHorizonPoolIdentity(const QString &stagedPoolDir, const QString &finalPoolDir,
                               QStringList &messages);

// The scripts the two steps run (argument 1: the pool folder).
QString horizonUpdateScript();
QString horizonRegistrationScript();

// Runs one script on the pool at poolDir, labelled stepLabel in messages.
bool runHorizonPythonScript(const QString &poolDir, const QString &script, const QString &stepLabel,
                            QStringList &messages, const HorizonToolLimits &limits);

// Builds pool.db in the pool; fails when Horizon reports any file or pool error. The forms with
// a stop use the default limits.
bool updateHorizonPool(const QString &poolDir, QStringList &messages, const RunStop &stop);
bool updateHorizonPool(const QString &poolDir, QStringList &messages,
                       const HorizonToolLimits &limits);

// Adds the pool (with its pool.db) to Horizon's list of pools; refuses when another pool of
// the same identifier is registered at another path, or this path holds another pool.
bool registerHorizonPool(const QString &poolDir, QStringList &messages, const RunStop &stop);
bool registerHorizonPool(const QString &poolDir, QStringList &messages,
                         const HorizonToolLimits &limits);

} // namespace Corvane
