// Peak memory and time of reading the largest list files and CSV BOMs the console accepts (just
// under the 32 MiB bound), and of a workbook whose sheet holds 200,000 rows with long
// descriptions (about 92 MB of XML, past the size of the parts a workbook reader takes whole),
// one case a child process so that each peak is its own. The file of a case is written first; a
// child then reads it as `convert batch` and `convert bom` do.
//
// Usage: bench_ListFileReading [cases]
//   cases  comma-separated case names, default all: blank, invalid, repeated, bom, distinct,
//          workbook
//
// Exits 1 when a case other than "distinct" needs more than 4 times the file's size above the
// memory the process had before reading (the workbook, streamed: more than 64 MiB, whatever the
// size of its sheet). "distinct" (a list of millions of different part numbers, each kept for
// the run) is reported only: those part numbers are the run's input.

#include "bom/BomParser.h"
#include "bom/LineFileReader.h"
#include "cli/BatchConverter.h"
#include "support/BomWorkbooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace Corvane;

namespace {

struct Case
{
    const char *name;
    const char *suffix;
    // The file's content, made once up to just under the size bound.
    std::function<QByteArray()> content;
    bool bounded;
};

QByteArray repeatUpTo(const QByteArray &unit, qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes);
    while (out.size() + unit.size() <= bytes)
        out += unit;
    return out;
}

constexpr qint64 kFileBytes = LineFileReader::MaxFileBytes - 1024;

QList<Case> cases()
{
    return {
        {"blank", "txt", [] { return repeatUpTo("\n", kFileBytes); }, true},
        {"invalid", "txt", [] { return repeatUpTo("x\n", kFileBytes); }, true},
        {"repeated", "txt", [] { return repeatUpTo("C2040\n", kFileBytes); }, true},
        {"bom", "csv",
         [] {
             QByteArray out;
             out.reserve(kFileBytes);
             for (int row = 0;; ++row) {
                 const QByteArray line = "R" + QByteArray::number(row) +
                                         ",\"Resistor 10k, 1%\",0402 12\" reel,C" +
                                         QByteArray::number(25744 + row % 1000) + "\n";
                 if (out.size() + line.size() > kFileBytes)
                     return out;
                 out += line;
             }
         },
         true},
        {"distinct", "txt",
         [] {
             QByteArray out;
             out.reserve(kFileBytes);
             for (qint64 id = 1000000;; ++id) {
                 const QByteArray line = "C" + QByteArray::number(id) + "\n";
                 if (out.size() + line.size() > kFileBytes)
                     return out;
                 out += line;
             }
         },
         false},
        // Written by writeCase(): the rows of its one sheet.
        {"workbook", "xlsx",
         [] {
             QByteArray rows;
             for (int row = 1; row <= 200000; ++row) {
                 const QByteArray r = QByteArray::number(row);
                 rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>R" + r +
                         "</t></is></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" +
                         QByteArray("Resistor thick film 10k 1% 0402 row " + r + " ").repeated(9) +
                         "</t></is></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>C" +
                         QByteArray::number(25744 + row % 1000) + "</t></is></c></row>";
             }
             return rows;
         },
         true},
    };
}

qint64 peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString casePath(const Case &c, const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(c.name) + QLatin1Char('.') +
           QLatin1String(c.suffix);
}

// Runs in the parent, before the child is made: the content is freed again, so the child starts
// with no more than the parent had.
bool writeCase(const Case &c, const QString &folder)
{
    const QByteArray content = c.content();
    if (QLatin1String(c.suffix) == QLatin1String("xlsx"))
        return Test::writeWorkbookPackage(casePath(c, folder),
                                          {Test::PackageSheet(QStringLiteral("BOM"), content)});
    QFile file(casePath(c, folder));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs in the child: reads the file; prints one line of figures.
int runCase(const Case &c, const QString &folder)
{
    const QString path = casePath(c, folder);
    const qint64 before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    qsizetype found = 0;
    const bool workbook = QLatin1String(c.suffix) == QLatin1String("xlsx");
    if (QLatin1String(c.suffix) == QLatin1String("csv") || workbook) {
        BomParser parser;
        found = parser.parse(path).size();
    } else {
        QString error;
        found = BatchConverter::readComponentListFile(path, &error).ids.size();
    }
    const qint64 ms = timer.elapsed();
    const qint64 fileKiB = QFile(path).size() / 1024;
    const qint64 usedKiB = peakKiB() - before;
    const qint64 boundKiB = workbook ? 64 * 1024 : 4 * fileKiB;
    const bool within = !c.bounded || usedKiB <= boundKiB;
    std::printf("%-9s file %6lld KiB  %8lld ms  peak above start %8lld KiB (%.1f× the file)  "
                "%lld part numbers  %s\n",
                c.name, static_cast<long long>(fileKiB), static_cast<long long>(ms),
                static_cast<long long>(usedKiB), double(usedKiB) / double(qMax<qint64>(1, fileKiB)),
                static_cast<long long>(found), c.bounded ? (within ? "ok" : "PAST BOUND") : "");
    std::fflush(stdout); // the child ends with _exit(), which flushes nothing
    return within ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    const QStringList wanted =
        argc > 1 ? QString::fromLocal8Bit(argv[1]).split(QLatin1Char(',')) : QStringList();
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    int status = 0;
    for (const Case &c : cases()) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(c.name)))
            continue;
        if (!writeCase(c, folder.path())) {
            std::printf("%-9s could not be written\n", c.name);
            return 2;
        }
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(runCase(c, folder.path()));
        int childStatus = 0;
        if (child < 0 || waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus)) {
            std::printf("%-9s did not finish\n", c.name);
            status = 1;
            continue;
        }
        if (WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return status;
}
