#pragma once

#include <QString>
#include <QUrl>

namespace Corvane {

class CommandLineParser;

// The window's document in the embedded QML module "CorvaneUi".
inline const QString mainDocumentAddress =
    QStringLiteral("qrc:/qt/qml/CorvaneUi/src/ui/qml/Main.qml");

// Where the export targets of the window are listed.
inline const QString exportPluginsResource =
    QStringLiteral(":/qt/qml/CorvaneUi/src/resources/export_plugins.json");

// The graphical mode from the creation of the application object to its end: creates the
// long-lived services and view models in a fixed order, publishes them to the QML engine, loads
// `document` (its root object must be a Qt Quick window), runs the event loop and takes
// everything down again in a fixed order. Returns the exit code of the event loop, or -1 when
// the document yields no root object.
//
// Runs on the main thread before any application object exists; `argc` and `argv` must
// outlive the call.
int runGraphicalMode(int &argc, char **argv, const CommandLineParser &parser,
                     const QUrl &document = QUrl(mainDocumentAddress));

} // namespace Corvane
