// The source folders stand on floors, lowest first: utils; core and model; import and bom;
// export; services; viewmodels and cli; main and ui. A file includes from its own floor and
// those below, never from one above, so that the floors make no loop and each may be built,
// read and tested on what lies below it alone.

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <optional>

using namespace Corvane;

namespace {

QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(CORVANE_SOURCE_DIR "/src"));
}

// The floor of each folder of src/ that holds code, 0 the lowest.
const QHash<QString, int> &floors()
{
    static const QHash<QString, int> table = [] {
        const QList<QStringList> lowestFirst{
            {QStringLiteral("utils")},
            {QStringLiteral("core"), QStringLiteral("model")},
            {QStringLiteral("import"), QStringLiteral("bom")},
            {QStringLiteral("export")},
            {QStringLiteral("services")},
            {QStringLiteral("viewmodels"), QStringLiteral("cli")},
            {QStringLiteral("main"), QStringLiteral("ui")},
        };
        QHash<QString, int> floorOf;
        for (int floor = 0; floor < lowestFirst.size(); ++floor) {
            for (const QString &folder : lowestFirst.at(floor))
                floorOf.insert(folder, floor);
        }
        return floorOf;
    }();
    return table;
}

// The folder of src/ that holds `path` (a path below src/, or one as an include names it from
// src/: "core/i18n/WriterMessages.h").
QString topFolder(const QString &path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

// The C++ files of src/, by their paths below it.
QStringList sourceFiles()
{
    QStringList files;
    const QDir root(sourceRoot());
    QDirIterator it(sourceRoot(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

// The folder of src/ whose file `name` includes (a path from src/, as the library's include
// path takes it, or one relative to the including file's folder); nothing for a file outside
// src/ (Qt, the system, generated files).
std::optional<QString> includedFolder(const QString &includer, const QString &name)
{
    const QDir root(sourceRoot());
    const QString fromRoot = QDir::cleanPath(name);
    if (floors().contains(topFolder(fromRoot)) && QFileInfo::exists(root.filePath(fromRoot)))
        return topFolder(fromRoot);
    const QString besides = QDir::cleanPath(QFileInfo(includer).path() + u'/' + name);
    if (!besides.startsWith(QStringLiteral("../")) && QFileInfo::exists(root.filePath(besides)))
        return topFolder(besides);
    return std::nullopt;
}

} // namespace

class TestIncludeFloors : public QObject
{
    Q_OBJECT

private slots:
    void everyFolderOfCodeIsOnAFloor();
    void everyIncludeRunsDown();
};

// A new folder of code is given its floor here, or its includes would go unchecked.
void TestIncludeFloors::everyFolderOfCodeIsOnAFloor()
{
    const QStringList files = sourceFiles();
    QVERIFY(files.size() > 100);
    QSet<QString> unplaced;
    for (const QString &file : files) {
        if (!floors().contains(topFolder(file)))
            unplaced.insert(topFolder(file));
    }
    QVERIFY2(unplaced.isEmpty(),
             qPrintable(QStringList(unplaced.cbegin(), unplaced.cend()).join(QLatin1String(", "))));
}

void TestIncludeFloors::everyIncludeRunsDown()
{
    static const QRegularExpression include(
        QStringLiteral("^[ \\t]*#[ \\t]*include[ \\t]*[<\"]([^>\"]+)[>\"]"),
        QRegularExpression::MultilineOption);
    const QDir root(sourceRoot());
    QStringList upward;
    int checked = 0;
    for (const QString &file : sourceFiles()) {
        const int own = floors().value(topFolder(file), -1);
        QFile source(root.filePath(file));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
        const QString text = QString::fromUtf8(source.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            const std::optional<QString> folder = includedFolder(file, name);
            if (!folder)
                continue;
            ++checked;
            if (floors().value(*folder) > own)
                upward << file + QStringLiteral(" includes ") + name;
        }
    }
    // The files of the project include one another in their thousands: a check that finds
    // only a few has lost its way.
    QVERIFY2(checked > 1000, qPrintable(QString::number(checked)));
    QVERIFY2(upward.isEmpty(), qPrintable(upward.join(u'\n')));
}

CORVANE_TEST_GUILESS_MAIN(TestIncludeFloors)

#include "tst_IncludeFloors.moc"
