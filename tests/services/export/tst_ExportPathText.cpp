/*
 * Checks how a message is rewritten so that the user reads the final path of a file. Each row
 * pairs a raw text with the text to be shown, and one test passes the raw text through forUser
 * with /o/libs as the output folder. Later rows hold near misses that must come back unchanged.
 */
#include "services/export/ExportPathText.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QtTest>

using namespace Corvane;

// The texts of a run name the user's paths, not those of the run's staging or scratch folders.
class TestExportPathText : public QObject
{
    Q_OBJECT

private slots:
    void namesTheUsersPaths_data();
    void namesTheUsersPaths();
};

void TestExportPathText::namesTheUsersPaths_data()
{
    QTest::addColumn<QString>("text"); // %T: the system temp folder
    QTest::addColumn<QString>("shown");

    QTest::newRow("staged library")
        << "Existing symbol library cannot be read: /o/libs/.tmp/corvane-run-945fab/"
           "Corvane.kicad_sym (line 1: expected '(')"
        << "Existing symbol library cannot be read: /o/libs/Corvane.kicad_sym (line 1: "
           "expected '(')";
    // The path keeps its own start, /p/proj, and only the .tmp/corvane-run-0 step drops out; the
    // output folder /o/libs plays no part here.
    QTest::newRow("staged in a LibrePCB project")
        << "Cannot merge /p/proj/.tmp/corvane-run-0/Lib.lplib/pkg into /p/proj/library"
        << "Cannot merge /p/proj/Lib.lplib/pkg into /p/proj/library";
    // A scratch path says nothing of its destination, so everything up to and including the
    // numbered folder 1000 gives way to /o/libs.
    QTest::newRow("part written alone")
        << "Failed to write file: %T/corvane-parts-JVaJRY/1000/Corvane.pretty/R_0603.kicad_mod "
           "(No space left on device)"
        << "Failed to write file: /o/libs/Corvane.pretty/R_0603.kicad_mod (No space left on "
           "device)";
    QTest::newRow("both, twice")
        << "%T/corvane-parts-a1B2c3/0/L.c and /o/libs/.tmp/corvane-run-ff/L.c; "
           "%T/corvane-parts-a1B2c3/12/L.c"
        << "/o/libs/L.c and /o/libs/L.c; /o/libs/L.c";
    // What only looks like them stays.
    QTest::newRow("no path") << "cannot express pin 3 of U1"
                             << "cannot express pin 3 of U1";
    // Nothing follows the folder name, so there is no file whose final path could be shown.
    QTest::newRow("the staging folder itself")
        << "Failed to create temp path /o/libs/.tmp/corvane-run-ab12"
        << "Failed to create temp path /o/libs/.tmp/corvane-run-ab12";
    QTest::newRow("a user's file in .tmp") << "/o/libs/.tmp/corvane-run-notes.txt/a"
                                           << "/o/libs/.tmp/corvane-run-notes.txt/a";
    // The same folder name counts only directly under the system temp folder, and /home/u is not
    // that.
    QTest::newRow("scratch name outside the temp folder") << "/home/u/corvane-parts-JVaJRY/1/x"
                                                          << "/home/u/corvane-parts-JVaJRY/1/x";
}

void TestExportPathText::namesTheUsersPaths()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString temp = QDir::tempPath();
    // The temp folder differs between machines, so %T is filled in only here.
    QCOMPARE(ExportPathText::forUser(text.replace(QStringLiteral("%T"), temp),
                                     QStringLiteral("/o/libs")),
             shown);
}

CORVANE_TEST_GUILESS_MAIN(TestExportPathText)

#include "tst_ExportPathText.moc"
