/*
 * Fills component caches with synthetic parts and runs a program as a measured child process.
 * Saved answers are read from the fixtures, copied under new part numbers, parsed again and stored
 * through one batch, which has to be committed before the cache is waited on. The run side forks,
 * gives the child a home of its own, and collects time, memory and I/O counts around the moment it
 * is reaped. The folder helpers walk a directory tree to total its bytes or to digest its files,
 * so that two trees can be compared.
 */
#include "BenchmarkRuns.h"

#include "model/Model3DData.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "services/component/CadDataParser.h"
#include "support/ConsoleProgram.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Corvane::Test {

namespace {

// One saved answer: its components "result", and the OBJ model beside it, if any.
struct SavedAnswer
{
    QString source;
    QJsonObject result;
    QByteArray obj;
};

// Every C*.json of the fixtures that is a successful answer and parses.
QList<SavedAnswer> savedAnswers()
{
    // Sorting by name fixes the order of the answers, and with it which answer the i-th stored
    // part is made from.
    const QDir dir(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda"));
    QList<SavedAnswer> answers;
    for (const QString &name :
         dir.entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject envelope = QJsonDocument::fromJson(readFile(dir.filePath(name))).object();
        const QJsonObject result = envelope.value(QLatin1String("result")).toObject();
        if (!envelope.value(QLatin1String("success")).toBool() || result.isEmpty())
            continue;
        const QString source = QFileInfo(name).completeBaseName();
        // Answers that do not parse are dropped here, so that a caller taking them in turn by
        // index does not keep landing on an unusable one.
        if (!CadDataParser(source, result).success)
            continue;
        const QString objPath = dir.filePath(source + QStringLiteral(".obj"));
        answers.append(
            {source, result, QFileInfo::exists(objPath) ? readFile(objPath) : QByteArray()});
    }
    return answers;
}

// The value at `key` of the object at `path` inside `root`, set to `value` when present.
void setNested(QJsonObject &root, const QStringList &path, const QString &key, const QString &value)
{
    // The path is used up, so `root` is now the object that holds the key. A key that is absent is
    // not created, which keeps the shape of the saved answer.
    if (path.isEmpty()) {
        if (root.contains(key))
            root.insert(key, value);
        return;
    }
    if (!root.value(path.first()).isObject())
        return;
    // QJsonObject hands out its children as copies, so the changed child must be put back into its
    // parent after the recursion, at each level of the path.
    QJsonObject child = root.value(path.first()).toObject();
    setNested(child, path.mid(1), key, value);
    root.insert(path.first(), child);
}

QString stringAt(const QJsonObject &root, const QStringList &path, const QString &key)
{
    // A missing step turns into an empty object and a missing key into an empty string, so no step
    // needs a check.
    QJsonObject object = root;
    for (const QString &step : path)
        object = object.value(step).toObject();
    return object.value(key).toString();
}

// The answer as part `part`: its part number fields, and its symbol and footprint names made
// its own with the part number as suffix.
QJsonObject answerAs(const QJsonObject &result, const QString &part)
{
    // The copy shares its data with `result` until the first write, so the saved answer stays as
    // it was and can serve for further parts. With part "C8000001" a title "ABC" becomes
    // "ABC_C8000001". Where a name is absent, stringAt() gives "" and setNested() then drops the
    // suffixed value instead of adding a field.
    QJsonObject copy = result;
    const QString suffix = QLatin1Char('_') + part;
    const QStringList head{QStringLiteral("dataStr"), QStringLiteral("head"),
                           QStringLiteral("c_para")};
    const QStringList packageHead{QStringLiteral("packageDetail"), QStringLiteral("dataStr"),
                                  QStringLiteral("head"), QStringLiteral("c_para")};
    setNested(copy, {QStringLiteral("lcsc")}, QStringLiteral("number"), part);
    setNested(copy, head, QStringLiteral("Supplier Part"), part);
    setNested(copy, {}, QStringLiteral("title"),
              copy.value(QLatin1String("title")).toString() + suffix);
    setNested(copy, head, QStringLiteral("name"),
              stringAt(copy, head, QStringLiteral("name")) + suffix);
    setNested(copy, head, QStringLiteral("package"),
              stringAt(copy, head, QStringLiteral("package")) + suffix);
    setNested(copy, {QStringLiteral("packageDetail")}, QStringLiteral("title"),
              stringAt(copy, {QStringLiteral("packageDetail")}, QStringLiteral("title")) + suffix);
    setNested(copy, packageHead, QStringLiteral("package"),
              stringAt(copy, packageHead, QStringLiteral("package")) + suffix);
    return copy;
}

// The answer with the model uuid of its footprint's 3D outline set to `uuid`.
QJsonObject withModelUuid(const QJsonObject &result, const QString &uuid)
{
    QJsonObject copy = result;
    QJsonObject package = copy.value(QLatin1String("packageDetail")).toObject();
    QJsonObject dataStr = package.value(QLatin1String("dataStr")).toObject();
    QJsonArray shapes = dataStr.value(QLatin1String("shape")).toArray();
    // The loop does not stop at the first hit: each node marked as a 3D outline gets the uuid,
    // while other shapes keep their exact text.
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const QString shape = shapes.at(i).toString();
        if (!shape.startsWith(QLatin1String("SVGNODE~")))
            continue;
        // The prefix "SVGNODE~" is 8 characters long; what follows it is a JSON object kept as a
        // string, so it is parsed, changed and written back behind the same prefix.
        QJsonObject node = QJsonDocument::fromJson(shape.mid(8).toUtf8()).object();
        QJsonObject attrs = node.value(QLatin1String("attrs")).toObject();
        if (attrs.value(QLatin1String("c_etype")).toString() != QLatin1String("outline3D"))
            continue;
        attrs.insert(QStringLiteral("uuid"), uuid);
        node.insert(QStringLiteral("attrs"), attrs);
        shapes.replace(i, QStringLiteral("SVGNODE~") + QString::fromUtf8(QJsonDocument(node).toJson(
                                                           QJsonDocument::Compact)));
    }
    // The nested objects are copies, so they are put back from the inside out: shapes into
    // dataStr, dataStr into the package, the package into the answer.
    dataStr.insert(QStringLiteral("shape"), shapes);
    package.insert(QStringLiteral("dataStr"), dataStr);
    copy.insert(QStringLiteral("packageDetail"), package);
    return copy;
}

// The small saved OBJ models, in name order.
QList<QByteArray> smallSavedModels()
{
    QList<QByteArray> models;
    for (const char *name : {"C1027.obj", "C3116.obj"})
        models << readFile(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda/") +
                           QLatin1String(name));
    return models;
}

// Seconds and microseconds joined into one number: 2 s and 500000 us give 2.5.
double seconds(const timeval &value)
{
    return double(value.tv_sec) + double(value.tv_usec) / 1e6;
}

// The "rchar" and "wchar" counts of a child that has exited and is not yet reaped.
void readIoCounts(pid_t pid, RunFigures &figures)
{
    // The proc entry lasts only until the child is reaped, so this has to run before wait4(). If
    // it cannot be opened, both counts stay 0.
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            figures.readBytes = line.mid(6).trimmed().toLongLong();
        else if (line.startsWith("wchar:"))
            figures.writtenBytes = line.mid(6).trimmed().toLongLong();
    }
}

} // namespace

QByteArray benchProgram()
{
    const QByteArray chosen = qgetenv("CORVANE_BENCH_PROGRAM");
    return chosen.isEmpty() ? ownProgram() : chosen;
}

QByteArray ownProgram()
{
    return QFile::encodeName(corvaneExecutable());
}

QStringList storeCachedParts(const QString &root, int count, int firstPartNumber, double *seconds,
                             CachedModels models)
{
    // The fixtures are read and the cache is opened before the timer starts, so that neither is
    // part of the time reported. On either early return `seconds` is left untouched.
    const QList<QByteArray> ownModels = smallSavedModels();
    const QList<SavedAnswer> answers = savedAnswers();
    if (answers.isEmpty()) {
        std::fprintf(stderr, "No saved answer parses in the fixtures\n");
        return {};
    }
    ComponentCacheService cache;
    QString error;
    if (!cache.setCacheDirectory(root, false, &error)) {
        std::fprintf(stderr, "The cache refuses %s: %s\n", qPrintable(root), qPrintable(error));
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    // One batch, as a parts list is stored: the disk syncs are shared by many parts.
    ComponentCacheStoreBatch batch(cache);
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const SavedAnswer &answer = answers.at(i % answers.size());
        // The number follows the loop index, not the count of stored parts, so a part that is
        // skipped leaves a gap in the numbering.
        const QString part = QStringLiteral("C%1").arg(firstPartNumber + i);
        QJsonObject result = answerAs(answer.result, part);
        QByteArray obj = answer.obj;
        // The model is picked by the answer's index, not by `i`, because copies of one answer keep
        // its model uuid and must agree on the bytes. With 5 answers and 2 models, parts 2 and 7
        // both use answer 2 and model 0; `i` alone would give part 7 model 1.
        if (models == CachedModels::SharedForAll && obj.isEmpty())
            obj = ownModels.at((i % answers.size()) % ownModels.size());
        if (models == CachedModels::OwnEach) {
            // Hashing the part number gives 32 hex digits that are the same on every run. The uuid
            // is put into the answer before parsing, so that the parsed component and the stored
            // model agree on it.
            const QString uuid = QString::fromLatin1(
                QCryptographicHash::hash(part.toUtf8(), QCryptographicHash::Md5).toHex());
            result = withModelUuid(result, uuid);
            // A line starting with "#" is a comment in OBJ, so the bytes become unique while the
            // geometry stays that of the small model.
            obj = ownModels.at(i % ownModels.size()) + "\n# " + part.toUtf8() + '\n';
        }
        const CadParseResult parsed = CadDataParser(part, result);
        if (!parsed.success)
            continue;
        const quint64 generation = cache.cacheGeneration();
        if (!batch.saveComponent(part, parsed.data, generation, true,
                                 QJsonDocument(parsed.cadData).toJson(QJsonDocument::Compact)))
            continue;
        // The uuid comes from the parsed data, not from the answer, so the model is filed under
        // the name the stored component refers to. Without a model or a valid uuid only the
        // component is stored.
        const QString uuid = parsed.data.model3DData ? parsed.data.model3DData->uuid : QString();
        if (!obj.isEmpty() && Model3DData::isValidUuid(uuid))
            batch.saveModel3D(uuid, obj, QStringLiteral("obj"), generation);
        parts << part;
    }
    // The clock is read after the commit and after the wait for pending saves, so the time covers
    // that work and not just the handing over of the parts.
    batch.commit();
    cache.waitForPendingSaves();
    if (seconds != nullptr)
        *seconds = timer.nsecsElapsed() / 1e9;
    return parts;
}

bool storeUnusedModels(const QString &root, int count)
{
    ComponentCacheService cache;
    QString error;
    if (!cache.setCacheDirectory(root, false, &error)) {
        std::fprintf(stderr, "The cache refuses %s: %s\n", qPrintable(root), qPrintable(error));
        return false;
    }
    ComponentCacheStoreBatch batch(cache);
    for (int i = 0; i < count; ++i) {
        // Only the z value of the third vertex changes with `i`, which is enough to give each
        // model other bytes.
        const QByteArray obj = QByteArrayLiteral("v 0 0 0\nv 1 0 0\nv 0 1 ") +
                               QByteArray::number(i) + QByteArrayLiteral("\nf 1 2 3\n");
        // The index is padded with zeros to ten digits, so 42 gives "unused0000000042".
        const QString uuid = QStringLiteral("unused%1").arg(i, 10, 10, QLatin1Char('0'));
        if (!batch.saveModel3D(uuid, obj, QStringLiteral("obj"), 0))
            return false;
        // Committed in steps, as runs of parts store them.
        if (i % 2000 == 1999)
            batch.commit();
    }
    // Takes what the steps left over: with a count of 5000 the loop commits after indexes 1999 and
    // 3999, and the last 1000 models are committed here.
    batch.commit();
    return true;
}

QMap<QString, QByteArray> folderDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    // Keys are relative to the folder, so the maps of two folders in different places are equal
    // when their files match.
    const QDir base(folder);
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        QFile file(files.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        digests.insert(base.relativeFilePath(files.filePath()), hash.result().toHex());
    }
    return digests;
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        // Adds up file lengths, not the disk blocks they occupy.
        total += files.fileInfo().size();
    }
    return total;
}

RunFigures runProgram(const QStringList &arguments, const QString &workDir, const QString &logPath,
                      const QByteArray &program)
{
    RunFigures figures;
    // The pointers in `argv` lead into these byte arrays, so the list is filled completely first
    // and must stay alive and unchanged until execv().
    std::vector<QByteArray> storage;
    storage.push_back(program.isEmpty() ? benchProgram() : program);
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    // execv() finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const QByteArray dir = workDir.toLocal8Bit();
    const QByteArray log = logPath.toLocal8Bit();

    QElapsedTimer timer;
    timer.start();
    // From here two processes run this function. If the fork fails, the caller gets the defaults:
    // not ok, and exit code -1.
    const pid_t pid = fork();
    if (pid < 0)
        return figures;
    // The child leaves only through execv() or _exit(). A plain return or exit() would carry on
    // with the benchmark or run its exit handlers a second time. Code 126 means the setup failed,
    // 127 that the program could not be started.
    if (pid == 0) {
        if (chdir(dir.constData()) != 0)
            _exit(126);
        setenv("HOME", dir.constData(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").constData(), 1);
        setenv("XDG_DATA_HOME", (dir + "/.local/share").constData(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/.cache").constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Opening with "w" empties an old log; stderr then joins with "a", so the second opening
        // does not empty it again. A relative log path is resolved in the work folder, because
        // chdir() has already happened.
        if (!freopen(log.constData(), "w", stdout) || !freopen(log.constData(), "a", stderr))
            _exit(126);
        // No search through PATH takes place, and a relative program path counts from the work
        // folder.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The child's input and output counts are read while it is a zombie, then it is reaped.
    siginfo_t info{};
    // WNOWAIT leaves the child to be collected by wait4() below. If this wait fails, the I/O
    // counts stay 0 and the other figures are still taken.
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0)
        readIoCounts(pid, figures);
    int status = 0;
    rusage usage{};
    // wait4() reports the usage of this one child, with the descendants it waited for.
    // RUSAGE_CHILDREN would mix in earlier runs.
    if (wait4(pid, &status, 0, &usage) != pid)
        return figures;
    figures.wallS = timer.nsecsElapsed() / 1e9;
    figures.cpuS = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    figures.peakMb = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    // A death by signal is mapped as shells do it: signal 9 gives 137, which cannot pass for
    // success.
    figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    figures.ok = figures.exitCode == 0;
    return figures;
}

int availableProcessors()
{
    // Counts the processors in the affinity mask, so a process pinned to two of them gets 2 on a
    // larger machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : -1;
}

} // namespace Corvane::Test
