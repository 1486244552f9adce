#pragma once

#include "export/core/LibraryExportItem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// One saved components answer of tests/fixtures/easyeda, converted as the export stage does.
struct FixtureComponent
{
    QString id; // "C2040"
    LibraryExportItem item;
};

// Every tests/fixtures/easyeda/C*.json, found at run time, in name order.
QList<FixtureComponent> loadFixtureComponents();

// The interpreter that has Horizon's module: CORVANE_HORIZON_PYTHON, else /usr/bin/python3
// (which the tests also put into CORVANE_HORIZON_PYTHON for the code under test).
QString horizonPython();

// Whether `import horizon` works in that interpreter; the reason in *why when not.
bool horizonModuleAvailable(QString *why = nullptr);

struct PythonRun
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a test-side script (argument list, no shell) in the Horizon interpreter.
PythonRun runHorizonPython(const QString &script, const QStringList &arguments,
                           int timeoutMs = 300000);

// A JSON file as an object; empty when unreadable.
QJsonObject readJsonObject(const QString &path);

} // namespace Corvane::Test

// Horizon's module is part of the set-up: a developer without it sees the test skipped, CI
// (CI=true) sees it fail.
#define REQUIRE_HORIZON_MODULE()                                                                   \
    do {                                                                                           \
        QString why;                                                                               \
        if (!Corvane::Test::horizonModuleAvailable(&why)) {                                        \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL(qPrintable("Horizon's Python module is missing (scripts/setup-debian.sh "    \
                                 "installs it): " +                                                \
                                 why));                                                            \
            QSKIP(qPrintable("Horizon's Python module is missing: " + why));                       \
        }                                                                                          \
    } while (false)
