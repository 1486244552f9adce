/*
 * Checks, on real files in a temporary folder, the functions that find a LibrePCB project or
 * workspace, name a library in it, copy folder trees and put a run's elements into a project
 * library, plus the hooks for Horizon pool tooling. Each test builds small trees below the folder
 * that init() makes, calls a function on them, then compares a snapshot of the resulting tree or
 * the returned path. Failure cases also look at the reported reason and at what must have stayed
 * unchanged. The Horizon hooks are state outside the test object, so the test that sets them
 * clears them again at its end.
 */
#include "services/export/LibraryInstallation.h"
#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/RawNameFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

// Qt Test runs init() before each test function and again before each data row, so a row starts
// from the same tree whatever the one before it wrote.
class TestLibraryInstallation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void projectDirectory_data();
    void projectDirectory();
    void workspaceRootWithinFiveLevels();
    void workspaceLibraryNames_data();
    void workspaceLibraryNames();
    void copyTree();
    void copyTreeCarriesNamesThatAreNotText();
    void mergeKeepsTheProjectsElements();
    void elementsAreAddedToTheLibraryAsItIs();
    void elementNamesOutsideTheLibraryAreRefused_data();
    void elementNamesOutsideTheLibraryAreRefused();
    void horizonToolingDefaultsToNotAvailable();

private:
    // Needs m_dir, so it can be used from init() onwards but not in the _data() functions; that is
    // why the rows hold relative paths.
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    std::unique_ptr<Test::RawTemporaryDir> m_dir;
};

void TestLibraryInstallation::init()
{
    // The project marker, a library folder in both spellings, an unrelated folder and a plain file
    // are the cases projectDirectory() asks about. "library" and "Library" are two folders here,
    // which takes a file system that tells case apart.
    m_dir = std::make_unique<Test::RawTemporaryDir>();
    QVERIFY(Test::writeTree(m_dir->path(), {{"p/.librepcb-project", "1"},
                                            {"p/library/sub/", {}},
                                            {"p/Library/", {}},
                                            {"p/other/", {}},
                                            {"p/file.txt", "x"}}));
}

// A project is found from its own folder, from its direct "library" folder or from a file beside
// the marker. The search does not simply climb: p/other lies right inside the project and still
// gives nothing, as does p/library/sub.
void TestLibraryInstallation::projectDirectory_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("found");
    QTest::addRow("the project") << "p" << true;
    QTest::addRow("its library folder") << "p/library" << true;
    QTest::addRow("below the library folder") << "p/library/sub" << false;
    QTest::addRow("case differs") << "p/Library" << false;
    QTest::addRow("another folder") << "p/other" << false;
    QTest::addRow("a file in the project") << "p/file.txt" << true;
}

void TestLibraryInstallation::projectDirectory()
{
    QFETCH(QString, output);
    QFETCH(bool, found);
    // An empty string is the answer for "no project", so a row that expects none compares with
    // QString().
    QCOMPARE(findLibrePcbProjectDirectory(path(output)), found ? path("p") : QString());
}

void TestLibraryInstallation::workspaceRootWithinFiveLevels()
{
    QVERIFY(Test::writeTree(
        path("ws"),
        {{"data/libraries/", {}}, {"projects/1/2/3/4/5/", {}}, {"projects/1/2/3/4/5/6/", {}}}));
    // From projects/1/2/3/4 the steps up are 3, 2, 1, projects, ws: five, the last one allowed.
    // One folder deeper, ws is six steps away and the result is empty. The root itself counts as
    // zero steps.
    QCOMPARE(findLibrePcbWorkspaceRoot(path("ws/projects/1/2/3/4")), path("ws"));
    QVERIFY(findLibrePcbWorkspaceRoot(path("ws/projects/1/2/3/4/5")).isEmpty());
    QCOMPARE(findLibrePcbWorkspaceRoot(path("ws")), path("ws"));
}

void TestLibraryInstallation::workspaceLibraryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("library");
    QTest::addRow("plain") << "Lib"
                           << "Lib.lplib";
    // Blanks around the name are dropped and just the last path component is kept, so "
    // ../a/b/Parts " cannot lead out of the local libraries folder.
    QTest::addRow("blanks and folders") << "  ../a/b/Parts "
                                        << "Parts.lplib";
    // The suffix is recognised whatever its case and left as typed, so no second .lplib is
    // appended.
    QTest::addRow("suffix in capitals") << "Parts.LPLIB"
                                        << "Parts.LPLIB";
    QTest::addRow("empty") << ""
                           << "Corvane.lplib";
    // ".." is a last component too, but names no library; it gets the same fallback name as an
    // empty one.
    QTest::addRow("dot dot") << ".."
                             << "Corvane.lplib";
}

void TestLibraryInstallation::workspaceLibraryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, library);
    QCOMPARE(resolveLibrePcbLibraryPaths("/ws", name), "/ws/data/libraries/local/" + library);
}

void TestLibraryInstallation::copyTree()
{
    // A missing source counts as success and creates no target, so callers need not check for the
    // source first.
    QVERIFY(copyDirectoryTree(path("missing"), path("copy")));
    QVERIFY(!QFileInfo::exists(path("copy")));
    QVERIFY(Test::writeTree(path("src"), {{"a", "a"}, {".hidden/b", "b"}}));
    // The target exists already: "a" is overwritten, "kept" has no counterpart in the source and
    // survives, and the hidden folder is copied along.
    QVERIFY(Test::writeTree(path("copy"), {{"a", "old"}, {"kept", "k"}}));
    QVERIFY(copyDirectoryTree(path("src"), path("copy")));
    QCOMPARE(snapshotTree(path("copy")).value("a"), QByteArray("a"));
    QCOMPARE(snapshotTree(path("copy")).value(".hidden/b"), QByteArray("b"));
    QCOMPARE(snapshotTree(path("copy")).value("kept"), QByteArray("k"));
    // The link points back to the folder being copied, and the copy reports failure.
    QVERIFY(QFile::link(path("src"), path("src/.hidden/loop")));
    QVERIFY(!copyDirectoryTree(path("src"), path("copy2")));
}

// Every entry is copied under its own name, whatever bytes it holds; one that cannot be copied
// (a pipe) stops the copy, named as it is written.
void TestLibraryInstallation::copyTreeCarriesNamesThatAreNotText()
{
    using Test::RawNameFiles;
    // Paths are built as bytes because a lone 0xE9 or 0xFF is not valid UTF-8 and would not
    // survive a round trip through QString.
    const QByteArray source = QFile::encodeName(path("src"));
    QVERIFY(QDir().mkpath(path("src")));
    QVERIFY(RawNameFiles::writeFile(source + "/user\xe9.txt", "mine"));
    QVERIFY(RawNameFiles::makeFolder(source + "/pkg\xff"));
    QVERIFY(RawNameFiles::writeFile(source + "/pkg\xff/\xe9.lp", "element"));
    QString reason;
    QVERIFY2(copyDirectoryTree(path("src"), path("copy"), &reason), qPrintable(reason));
    QCOMPARE(RawNameFiles::tree(QFile::encodeName(path("copy"))), RawNameFiles::tree(source));

    // Made after the first copy has been compared, since the pipe makes any copy of this source
    // fail. The reason shows the odd byte as the text \xe9, and endsWith() leaves out the
    // temporary folder's varying path.
    QVERIFY(::mkfifo((source + "/pipe\xe9").constData(), 0600) == 0);
    QVERIFY(!copyDirectoryTree(path("src"), path("copy2"), &reason));
    QVERIFY2(reason.endsWith(
                 QStringLiteral("/src/pipe\\xe9 is no file, folder or link and cannot be copied")),
             qPrintable(reason));
}

// On a shared name the staged element wins here: sym/same ends up as "new same".
// elementsAreAddedToTheLibraryAsItIs() expects the opposite of addLibrePcbElements(). The staged
// library.lp and cat/ are absent from the result, as they are not among the merged elements.
void TestLibraryInstallation::mergeKeepsTheProjectsElements()
{
    QVERIFY(Test::writeTree(path("staged"), {{"cmp/new/c.lp", "new"},
                                             {"sym/same/s.lp", "new same"},
                                             {"library.lp", "lib"},
                                             {"cat/x.lp", "category"}}));
    QVERIFY(
        Test::writeTree(path("project"), {{"cmp/old/c.lp", "old"}, {"sym/same/s.lp", "old same"}}));
    QVERIFY(mergeLibrePcbProjectLibrary(path("staged"), path("project"), path("merged")));
    const QMap<QString, QByteArray> expected{{"cmp/", {}},
                                             {"cmp/new/", {}},
                                             {"cmp/new/c.lp", "new"},
                                             {"cmp/old/", {}},
                                             {"cmp/old/c.lp", "old"},
                                             {"sym/", {}},
                                             {"sym/same/", {}},
                                             {"sym/same/s.lp", "new same"}};
    QCOMPARE(snapshotTree(path("merged")), expected);
    // Without a project library the merge holds the elements only.
    QVERIFY(mergeLibrePcbProjectLibrary(path("staged"), path("none"), path("merged2")));
    QVERIFY(QFileInfo(path("merged2/cmp/new/c.lp")).isFile());
}

void TestLibraryInstallation::elementsAreAddedToTheLibraryAsItIs()
{
    QVERIFY(Test::writeTree(path("staged"), {{"cmp/a/c.lp", "run's a"},
                                             {"sym/same/s.lp", "run's same"},
                                             {"pkg/p/package.lp", "run's p"},
                                             {"library.lp", "lib"}}));
    const QStringList elements = librePcbElementsOf(path("staged"));
    // Elements are given as "kind/name" in sorted order; library.lp lies at the top and is not
    // one.
    QCOMPARE(elements, (QStringList{"cmp/a", "pkg/p", "sym/same"}));
    // The library as another run left it: its own elements, one of the same name.
    QVERIFY(Test::writeTree(path("project"),
                            {{"cmp/b/c.lp", "other's b"}, {"sym/same/s.lp", "other's same"}}));
    // sym/same is there already, but cmp/a and pkg/p are missing, and the check asks for all of
    // them.
    QVERIFY(!holdsLibrePcbElements(path("project"), elements));
    bool added = false;
    QString reason;
    QVERIFY2(addLibrePcbElements(path("staged"), path("project"), elements, &added, &reason),
             qPrintable(reason));
    QVERIFY(added);
    const QMap<QString, QByteArray> expected{{"cmp/", {}},
                                             {"cmp/a/", {}},
                                             {"cmp/a/c.lp", "run's a"},
                                             {"cmp/b/", {}},
                                             {"cmp/b/c.lp", "other's b"},
                                             {"pkg/", {}},
                                             {"pkg/p/", {}},
                                             {"pkg/p/package.lp", "run's p"},
                                             {"sym/", {}},
                                             {"sym/same/", {}},
                                             {"sym/same/s.lp", "other's same"}};
    QCOMPARE(snapshotTree(path("project")), expected);
    // True although sym/same still has the other run's content: elements are matched by name, not
    // by what their files hold.
    QVERIFY(holdsLibrePcbElements(path("project"), elements));
    // Nothing is left beside the library; a second time adds nothing.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"p", "project", "staged"}));
    // The return value says that the library holds the elements, the flag whether this call
    // changed it; a repeat therefore returns true with added false.
    QVERIFY(addLibrePcbElements(path("staged"), path("project"), elements, &added, &reason));
    QVERIFY(!added);
    QCOMPARE(snapshotTree(path("project")), expected);
}

// Each name leads to something that exists in the staged tree, so a refusal comes from the form of
// the name and not from a missing source. "cmp/.." would mean the library folder itself, "cmp" a
// whole kind.
void TestLibraryInstallation::elementNamesOutsideTheLibraryAreRefused_data()
{
    QTest::addColumn<QString>("element");
    QTest::addRow("another folder") << "cat/a";
    QTest::addRow("up") << "cmp/..";
    QTest::addRow("deeper") << "cmp/a/b";
    QTest::addRow("no element") << "cmp";
}

void TestLibraryInstallation::elementNamesOutsideTheLibraryAreRefused()
{
    QFETCH(QString, element);
    QVERIFY(Test::writeTree(path("staged"), {{"cat/a/x.lp", "x"}, {"cmp/a/b/c.lp", "c"}}));
    QVERIFY(Test::writeTree(path("project"), {{"cmp/old/c.lp", "old"}}));
    const QMap<QString, QByteArray> before = snapshotTree(path("project"));
    // Starts as true so that the later check proves the refused call cleared it.
    bool added = true;
    QString reason;
    QVERIFY(!addLibrePcbElements(path("staged"), path("project"), {element}, &added, &reason));
    QVERIFY(!added);
    QVERIFY(reason.contains(element));
    QCOMPARE(snapshotTree(path("project")), before);
}

void TestLibraryInstallation::horizonToolingDefaultsToNotAvailable()
{
    QStringList notes;
    QVERIFY(!updateHorizonPoolThroughTooling(path("pool"), notes, RunStop::make()));
    QVERIFY(!registerHorizonPoolThroughTooling(path("pool"), notes, RunStop::make()));
    // Without tooling each call fails but leaves a note, which gives two after both calls.
    QCOMPARE(notes.size(), 2);
    // Just the update hook is set; the empty second one keeps registration unavailable, so the
    // hooks work independently of each other.
    setHorizonPoolTooling({[](const QString &, QStringList &n) {
                               n << "updated";
                               return true;
                           },
                           {}});
    notes.clear();
    QVERIFY(updateHorizonPoolThroughTooling(path("pool"), notes, RunStop::make()));
    QVERIFY(!registerHorizonPoolThroughTooling(path("pool"), notes, RunStop::make()));
    QCOMPARE(notes.first(), QString("updated"));
    // Puts the default back, as the hooks would otherwise outlive this test.
    setHorizonPoolTooling({});
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryInstallation)

#include "tst_LibraryInstallation.moc"
