#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/FolderOpenWatch.h"
#include "support/KicadLibraryLoad.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

// Parts converted one run after the other into one KiCad library with their 3D models, through
// the console program: a part whose model has the title of a model already in the library's
// 3D model folder never replaces that file by another model. The same model is shared; another
// model gets a file of its own, and the part's footprint links to that file. kicad-cli reads
// the footprints, and every model a footprint links to is there and is its own part's model
// (byte for byte the file a run of that part alone writes).

namespace {

const QString kReal = QStringLiteral("C6186"); // AMS1117-3.3 with its SOT-223 model
// The same answer with another model of the same title (the OBJ of an inductor).
const QString kOtherModel = QStringLiteral("C9300001");
// The same answer under another part number: the same footprint, the same model.
const QString kSameModel = QStringLiteral("C9300002");
const QByteArray kRealModelUuid("e80246a9471445bfb635be848806a22e");
const QByteArray kOtherModelUuid("a7f84688c5004aa68dbcbddc99bd5473");

QString fileText(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

// The footprint the symbol of `part` links to, without the library nickname.
QString footprintOf(const QString &symbolFile, const QString &part)
{
    const QString symbols = fileText(symbolFile);
    static const QRegularExpression symbolStart(QStringLiteral("\\n  \\(symbol \"[^\"]+\""));
    QList<qsizetype> starts;
    for (auto it = symbolStart.globalMatch(symbols); it.hasNext();)
        starts << it.next().capturedStart();
    starts << symbols.size();
    static const QRegularExpression footprint(
        QStringLiteral("\\(property\\s+\"Footprint\"\\s+\"[^\":]*:([^\"]*)\""));
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        const QString body = symbols.mid(starts.at(i), starts.at(i + 1) - starts.at(i));
        const QRegularExpression owner(
            QStringLiteral("\\(property\\s+\"LCSC Part\"\\s+\"%1\"").arg(part));
        if (owner.match(body).hasMatch())
            return footprint.match(body).captured(1);
    }
    return QString();
}

// The model files a footprint file links to, as absolute paths.
QStringList modelsOf(const QString &footprintFile)
{
    QStringList files;
    static const QRegularExpression model(QStringLiteral("\\(model \"([^\"]+)\""));
    const QString folder = QFileInfo(footprintFile).absolutePath();
    for (auto it = model.globalMatch(fileText(footprintFile)); it.hasNext();)
        files << QDir::cleanPath(folder + QLatin1Char('/') + it.next().captured(1));
    return files;
}

} // namespace

class TestModel3DFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void anotherModelOfTheTitleKeepsItsFile_data();
    void anotherModelOfTheTitleKeepsItsFile();
    void everyTargetWithModelFilesKeepsThem_data();
    void everyTargetWithModelFilesKeepsThem();
    void handMadeFootprintReplacedIsSaid_data();
    void handMadeFootprintReplacedIsSaid();
    void handMadeModelReplacedIsSaid_data();
    void handMadeModelReplacedIsSaid();
    void handMadeSymbolReplacedIsSaid_data();
    void handMadeSymbolReplacedIsSaid();
    void onePartOpensOnlyItsOwnFootprints_data();
    void onePartOpensOnlyItsOwnFootprints();

private:
    ChildRun convert(const QString &part, const QString &output, const QString &home,
                     const QStringList &extra = {});
    // A user's file at `own`, replaced by a conversion of the real part into `output` in
    // `language`: the conversion's line, `line` with %1 the part and %2 `name`, names the file
    // the user's bytes were kept as, below `home` and outside the output. That file; empty
    // when a check failed.
    QString keptByConversion(const QString &output, const QString &home, const QString &language,
                             const QString &line, const QString &name);
    // A second conversion says no line matching `line` (of keptByConversion) again, and the
    // file `kept` still holds `handMade`.
    void notSaidAgain(const QString &output, const QString &home, const QString &language,
                      const QString &line, const QString &name, const QString &kept,
                      const QByteArray &handMade);
    // The model file of the real part alone, by its name.
    QString m_realModelName;
    // The model files the footprint of `part` links to in the library "M" of `output`.
    QStringList linkedModels(const QString &output, const QString &part);

    QTemporaryDir m_root;
    QString m_cache;
    // Per part: the bytes of each model file (by extension) that a run of the part alone
    // writes.
    QHash<QString, QHash<QString, QByteArray>> m_ownModels;
    QString m_footprint; // the footprint and symbol names of the real part
    QString m_symbol;
};

void TestModel3DFolder::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    const QByteArray answer = readFile(fixturePath(QStringLiteral("easyeda/C6186.json")));
    const QByteArray obj = readFile(fixturePath(QStringLiteral("easyeda/C6186.obj")));
    const QByteArray otherObj = readFile(fixturePath(QStringLiteral("easyeda/C1027.obj")));
    QVERIFY(answer.contains(kRealModelUuid) && !obj.isEmpty() && !otherObj.isEmpty());
    QVERIFY(writeFile(answers + QStringLiteral("/C6186.json"), answer));
    QVERIFY(writeFile(answers + QStringLiteral("/C6186.obj"), obj));
    QByteArray other = answer;
    other.replace(kReal.toUtf8(), kOtherModel.toUtf8());
    other.replace(kRealModelUuid, kOtherModelUuid);
    QVERIFY(writeFile(answers + QLatin1Char('/') + kOtherModel + QStringLiteral(".json"), other));
    QVERIFY(writeFile(answers + QLatin1Char('/') + kOtherModel + QStringLiteral(".obj"), otherObj));
    QByteArray same = answer;
    same.replace(kReal.toUtf8(), kSameModel.toUtf8());
    QVERIFY(writeFile(answers + QLatin1Char('/') + kSameModel + QStringLiteral(".json"), same));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));

    // Each part alone: the model files that are its own.
    for (const QString &part : {kReal, kOtherModel, kSameModel}) {
        const QString out = m_root.filePath(QStringLiteral("alone-") + part);
        const ChildRun run = convert(part, out, m_root.filePath(QStringLiteral("home-alone")));
        QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
        const QStringList files = linkedModels(out, part);
        QVERIFY2(!files.isEmpty(), qPrintable(part));
        if (part == kReal)
            m_realModelName = QFileInfo(files.first()).fileName();
        for (const QString &file : files) {
            const QByteArray bytes = readFile(file);
            QVERIFY2(!bytes.isEmpty(), qPrintable(file));
            m_ownModels[part].insert(QFileInfo(file).suffix(), bytes);
        }
    }
    const QString alone = m_root.filePath(QStringLiteral("alone-") + kReal);
    m_footprint = footprintOf(alone + QStringLiteral("/M.kicad_sym"), kReal);
    const QRegularExpression symbol(QStringLiteral("\\n  \\(symbol \"([^\"]+)\""));
    m_symbol = symbol.match(fileText(alone + QStringLiteral("/M.kicad_sym"))).captured(1);
    QVERIFY(!m_footprint.isEmpty() && !m_symbol.isEmpty());
    QVERIFY(m_ownModels.value(kReal) != m_ownModels.value(kOtherModel));
    QCOMPARE(m_ownModels.value(kReal), m_ownModels.value(kSameModel));
}

ChildRun TestModel3DFolder::convert(const QString &part, const QString &output, const QString &home,
                                    const QStringList &extra)
{
    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = QStringList{QStringLiteral("convert"),
                                QStringLiteral("component"),
                                QStringLiteral("-c"),
                                part,
                                QStringLiteral("-o"),
                                output,
                                QStringLiteral("--lib-name"),
                                QStringLiteral("M"),
                                QStringLiteral("--3d-model"),
                                QStringLiteral("--cache-dir"),
                                m_cache} +
                    extra;
    run.environment = consoleEnvironment(home);
    run.timeoutMs = 600000;
    return runProgram(run);
}

QString TestModel3DFolder::keptByConversion(const QString &output, const QString &home,
                                            const QString &language, const QString &line,
                                            const QString &name)
{
    const ChildRun run = convert(kReal, output, home, {QStringLiteral("--language"), language});
    if (!run.finished || run.exitCode != 0) {
        QTest::qFail(run.standardOutput + run.standardError, __FILE__, __LINE__);
        return QString();
    }
    const QString shown = converterLines(run.standardOutput);
    const QRegularExpressionMatch match =
        QRegularExpression(line.arg(kReal, QRegularExpression::escape(name)),
                           QRegularExpression::MultilineOption)
            .match(shown);
    const QString kept = match.captured(1);
    if (!match.hasMatch() || !kept.startsWith(home + QLatin1Char('/')) ||
        kept.startsWith(output + QLatin1Char('/'))) {
        QTest::qFail(qPrintable(shown), __FILE__, __LINE__);
        return QString();
    }
    return kept;
}

void TestModel3DFolder::notSaidAgain(const QString &output, const QString &home,
                                     const QString &language, const QString &line,
                                     const QString &name, const QString &kept,
                                     const QByteArray &handMade)
{
    const ChildRun again = convert(kReal, output, home, {QStringLiteral("--language"), language});
    QVERIFY2(again.finished && again.exitCode == 0, again.standardOutput + again.standardError);
    const QRegularExpression said(line.arg(kReal, QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    QVERIFY2(!said.match(converterLines(again.standardOutput)).hasMatch(),
             again.standardOutput.constData());
    QCOMPARE(readFile(kept), handMade);
}

QStringList TestModel3DFolder::linkedModels(const QString &output, const QString &part)
{
    const QString footprint = footprintOf(output + QStringLiteral("/M.kicad_sym"), part);
    if (footprint.isEmpty())
        return {};
    return modelsOf(output + QStringLiteral("/M.pretty/") + footprint +
                    QStringLiteral(".kicad_mod"));
}

void TestModel3DFolder::anotherModelOfTheTitleKeepsItsFile_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("keptLine"); // the console's line for the other model, by its part

    const QString chinese =
        QStringLiteral("%1：3D 模型 %2 属于另一个元器件，已保留；本元器件的模型写为 %3");
    const QString english = QStringLiteral(
        "%1: the 3D model %2 belongs to another part and is kept; this part's model is written "
        "as %3");
    QTest::addRow("default") << QStringList() << "en" << english;
    QTest::addRow("default, Chinese") << QStringList() << "zh_CN" << chinese;
    QTest::addRow("no overwrite") << QStringList{QStringLiteral("--no-overwrite")} << "en"
                                  << english;
    QTest::addRow("update") << QStringList{QStringLiteral("--update-mode")} << "en" << english;
}

void TestModel3DFolder::anotherModelOfTheTitleKeepsItsFile()
{
    QFETCH(QStringList, mode);
    QFETCH(QString, language);
    QFETCH(QString, keptLine);
    CORVANE_REQUIRE_KICAD();
    const QString out = m_root.filePath(QStringLiteral("shared-") + QTest::currentDataTag());
    const QString home = m_root.filePath(QStringLiteral("home-") + QTest::currentDataTag());
    ChildRun run = convert(kReal, out, home);
    QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    const QStringList realFiles = linkedModels(out, kReal);
    QCOMPARE(realFiles.size(), 1);
    const QString realStem = QFileInfo(realFiles.first()).completeBaseName();
    QVERIFY2(realStem.startsWith(QLatin1String("SOT-223-4P")), qPrintable(realStem));
    const QByteArray firstManifest = readFile(out + QStringLiteral("/M.3dmodels/manifest.json"));
    QVERIFY(!firstManifest.isEmpty());

    // The same model under another part number, then another model of the same title, then
    // both again: every run in the mode of the row.
    for (const QString &part : {kSameModel, kOtherModel, kSameModel, kOtherModel}) {
        run = convert(part, out, home, mode + QStringList{QStringLiteral("--language"), language});
        QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
        if (part == kOtherModel) {
            const QString shown = converterLines(run.standardOutput);
            const QString line =
                keptLine.arg(kOtherModel, realStem, realStem + QLatin1Char('_') + kOtherModel);
            // Every mode says it: without overwriting too, the other model's own file is new.
            QVERIFY2(shown.contains(line), qPrintable(shown));
            // The footprint of the other model is renamed, and the console says so.
            if (language == QLatin1String("en"))
                QVERIFY2(shown.contains(QStringLiteral("%1: the library holds another footprint "
                                                       "%2; written as %2_%1\n")
                                            .arg(kOtherModel, m_footprint)),
                         qPrintable(shown));
        } else if (language == QLatin1String("en")) {
            const QString shown = converterLines(run.standardOutput);
            QVERIFY2(
                shown.contains(QStringLiteral("%1: symbol name %2 is taken; written as %2_%1\n")
                                   .arg(kSameModel, m_symbol)),
                qPrintable(shown));
        }
    }

    // The first part's footprint still shows its own model, from the same files.
    QCOMPARE(linkedModels(out, kReal), realFiles);
    for (const QString &part : {kReal, kSameModel, kOtherModel}) {
        const QStringList files = linkedModels(out, part);
        for (const QString &file : files) {
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QVERIFY2(readFile(file) == m_ownModels.value(part).value(QFileInfo(file).suffix()),
                     qPrintable(part + QStringLiteral(" links ") + file));
        }
        // Every part has its model, without overwriting too: a new file replaces nothing.
        QCOMPARE(files.size(), 1);
    }
    // The same model is shared: its part uses the first part's footprint and files.
    QCOMPARE(footprintOf(out + QStringLiteral("/M.kicad_sym"), kSameModel),
             footprintOf(out + QStringLiteral("/M.kicad_sym"), kReal));
    // The other model is in files of its own, and its footprint is its own too.
    const QString otherFootprint = footprintOf(out + QStringLiteral("/M.kicad_sym"), kOtherModel);
    QVERIFY2(otherFootprint.endsWith(QLatin1Char('_') + kOtherModel), qPrintable(otherFootprint));
    const QStringList otherFiles = linkedModels(out, kOtherModel);
    QCOMPARE(otherFiles.size(), 1);
    QCOMPARE(QFileInfo(otherFiles.first()).fileName(),
             realStem + QLatin1Char('_') + kOtherModel + QStringLiteral(".wrl"));
    // Without overwriting, the manifest of the first run is not replaced either.
    if (mode.contains(QStringLiteral("--no-overwrite")))
        QCOMPARE(readFile(out + QStringLiteral("/M.3dmodels/manifest.json")), firstManifest);
    QStringList expected{QStringLiteral("manifest.json"), realStem + QStringLiteral(".wrl"),
                         realStem + QLatin1Char('_') + kOtherModel + QStringLiteral(".wrl")};
    expected.sort();
    QCOMPARE(QDir(out + QStringLiteral("/M.3dmodels")).entryList(QDir::Files, QDir::Name),
             expected);

    QString log;
    QVERIFY2(kicadLibrarySvgCount(out, QStringLiteral("M"), &log) > 0, qPrintable(log));
}

void TestModel3DFolder::everyTargetWithModelFilesKeepsThem_data()
{
    QTest::addColumn<QString>("target");
    // Targets whose models are files of the 3D model folder beside the library, and that take
    // this part's symbol (the PADS, P-CAD, CADSTAR and OrCAD writers refuse its graphics).
    for (const char *target : {"xpedition", "eagle"})
        QTest::addRow("%s", target) << QString::fromLatin1(target);
}

// Without footprint links to tell whose a model file is, the folder's manifest does: the
// other model of the same title is written beside the first part's, which stays as it was.
void TestModel3DFolder::everyTargetWithModelFilesKeepsThem()
{
    QFETCH(QString, target);
    const QString out = m_root.filePath(QStringLiteral("target-") + target);
    const QString home = m_root.filePath(QStringLiteral("home-target"));
    const QStringList format{QStringLiteral("--target-format"), target};
    for (const QString &part : {kReal, kOtherModel, kSameModel}) {
        const ChildRun run = convert(part, out, home, format);
        QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    }
    const QString folder = out + QStringLiteral("/M.3dmodels/");
    const QString stem = QFileInfo(m_realModelName).completeBaseName();
    const QString other = stem + QLatin1Char('_') + kOtherModel + QStringLiteral(".wrl");
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.wrl")}, QDir::Files, QDir::Name),
             (QStringList{m_realModelName, other}));
    QVERIFY(readFile(folder + m_realModelName) ==
            m_ownModels.value(kReal).value(QStringLiteral("wrl")));
    QVERIFY(readFile(folder + other) ==
            m_ownModels.value(kOtherModel).value(QStringLiteral("wrl")));
}

void TestModel3DFolder::handMadeFootprintReplacedIsSaid_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");
    QTest::addRow("English") << "en"
                             << "^%1: replaced footprint %2 of the library, which no symbol of "
                                "it uses; the earlier one is kept for three days in (/.+) \\(or "
                                "until three newer backups of the library are made\\)$";
    QTest::addRow("Chinese") << "zh_CN"
                             << "^%1：已替换库中没有符号使用的封装 %2；原来的封装在 (/.+) "
                                "中保留三天（或直到该库有三个更新的备份）$";
}

// A footprint of the name that the user made (no symbol of the library names it) is replaced
// in the default mode, and the console says so in a line of its own that names the file the
// user's bytes were kept as: among the backups, outside the output, and still there after the
// next start, which prunes the backups, and its run, which replaces the library's footprint
// again.
void TestModel3DFolder::handMadeFootprintReplacedIsSaid()
{
    QFETCH(QString, language);
    QFETCH(QString, line);
    CORVANE_REQUIRE_KICAD();
    const QString out = m_root.filePath(QStringLiteral("hand-made-") + language);
    const QString home = m_root.filePath(QStringLiteral("home-hand-made-") + language);
    const QString own =
        out + QStringLiteral("/M.pretty/") + m_footprint + QStringLiteral(".kicad_mod");
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    const QByteArray handMade = QStringLiteral("(footprint \"%1\" (version 20221018) "
                                               "(generator \"hand\") (layer \"F.Cu\")\n"
                                               "  (pad \"1\" smd rect (at 0 0) (size 1 1) "
                                               "(layers \"F.Cu\"))\n)\n")
                                    .arg(m_footprint)
                                    .toUtf8();
    QVERIFY(writeFile(own, handMade));
    const QString kept = keptByConversion(out, home, language, line, m_footprint);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!fileText(own).contains(QStringLiteral("(generator \"hand\")")));
    QCOMPARE(linkedModels(out, kReal).size(), 1);
    QCOMPARE(readFile(kept), handMade);
    notSaidAgain(out, home, language, line, m_footprint, kept, handMade);
}

void TestModel3DFolder::handMadeModelReplacedIsSaid_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");
    QTest::addRow("English") << "en"
                             << "^%1: replaced the 3D model %2 of the library, which belongs to "
                                "no part; the earlier file is kept for three days in (/.+) \\(or "
                                "until three newer backups of the library are made\\)$";
    QTest::addRow("Chinese") << "zh_CN"
                             << "^%1：已替换库中不属于任何元器件的 3D 模型 %2；原来的文件在 (/.+) "
                                "中保留三天（或直到该库有三个更新的备份）$";
}

// A model file of the name that belongs to no part (no manifest names it, no footprint links to
// it) and holds another model is the user's: replaced in the default mode, as a footprint of no
// symbol is, and the console says so, naming the file the user's bytes were kept as. The next
// run, whose manifest gives the file to the part, says nothing of it.
void TestModel3DFolder::handMadeModelReplacedIsSaid()
{
    QFETCH(QString, language);
    QFETCH(QString, line);
    const QString out = m_root.filePath(QStringLiteral("hand-made-model-") + language);
    const QString home = m_root.filePath(QStringLiteral("home-hand-made-model-") + language);
    const QString own = out + QStringLiteral("/M.3dmodels/") + m_realModelName;
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    const QByteArray handMade("#VRML V2.0 utf8\n# made by hand\n");
    QVERIFY(writeFile(own, handMade));
    const QString kept = keptByConversion(out, home, language, line, m_realModelName);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readFile(own), m_ownModels.value(kReal).value(QFileInfo(own).suffix()));
    QCOMPARE(readFile(kept), handMade);
    notSaidAgain(out, home, language, line, m_realModelName, kept, handMade);
}

void TestModel3DFolder::handMadeSymbolReplacedIsSaid_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");
    QTest::addRow("English") << "en"
                             << "^%1: replaced symbol %2 of the library, which belongs to no part; "
                                "the earlier library is kept for three days in (/.+) \\(or until "
                                "three newer backups of it are made\\)$";
    QTest::addRow("Chinese") << "zh_CN"
                             << "^%1：已替换库中不属于任何元器件的符号 %2；原来的库在 (/.+) "
                                "中保留三天（或直到它有三个更新的备份）$";
}

// A symbol of the name that the user made (it carries no part number) is replaced in the
// default mode, as a footprint of no symbol is: the console says so, naming the file the
// library as the user had it was kept as.
void TestModel3DFolder::handMadeSymbolReplacedIsSaid()
{
    QFETCH(QString, language);
    QFETCH(QString, line);
    const QString out = m_root.filePath(QStringLiteral("hand-made-symbol-") + language);
    const QString home = m_root.filePath(QStringLiteral("home-hand-made-symbol-") + language);
    const QString library = out + QStringLiteral("/M.kicad_sym");
    QVERIFY(QDir().mkpath(out));
    const QByteArray handMade =
        QStringLiteral("(kicad_symbol_lib (version 20211014) (generator hand)\n"
                       "  (symbol \"%1\" (in_bom yes) (on_board yes)\n"
                       "    (property \"Reference\" \"U\" (id 0) (at 0 0 0)\n"
                       "      (effects (font (size 1.27 1.27))))\n"
                       "    (property \"Value\" \"%1\" (id 1) (at 0 0 0)\n"
                       "      (effects (font (size 1.27 1.27))))\n"
                       "    (property \"Note\" \"hand\" (id 2) (at 0 0 0)\n"
                       "      (effects (font (size 1.27 1.27))))\n"
                       "  )\n)\n")
            .arg(m_symbol)
            .toUtf8();
    QVERIFY(writeFile(library, handMade));
    const QString kept = keptByConversion(out, home, language, line, m_symbol);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!fileText(library).contains(QStringLiteral("\"hand\"")));
    QVERIFY(!footprintOf(library, kReal).isEmpty());
    QCOMPARE(readFile(kept), handMade);
}

void TestModel3DFolder::onePartOpensOnlyItsOwnFootprints_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addRow("default") << QStringList();
    QTest::addRow("no overwrite") << QStringList{QStringLiteral("--no-overwrite")};
    QTest::addRow("update") << QStringList{QStringLiteral("--update-mode")};
}

// A library of many footprints, each linking a model file of its own: a run of one part with
// its model opens no footprint file of the library but its own part's, whether the model is new
// to the folder or the folder has it already (shared), as the kernel counts the opens. Only a
// file of the model's name that holds another model, and that the folder's manifest gives to no
// other part, makes the run read the footprints (to learn whose the file is): it then keeps the
// file of the part whose footprint links to it.
void TestModel3DFolder::onePartOpensOnlyItsOwnFootprints()
{
    QFETCH(QStringList, mode);
    const QString out = m_root.filePath(QStringLiteral("opens-") + QTest::currentDataTag());
    const QString home = m_root.filePath(QStringLiteral("home-opens"));
    const QString pretty = out + QStringLiteral("/M.pretty");
    const QString models = out + QStringLiteral("/M.3dmodels");
    QVERIFY(QDir().mkpath(pretty) && QDir().mkpath(models));
    constexpr int kOthers = 150;
    for (int i = 0; i < kOthers; ++i) {
        const QString name = QStringLiteral("Other_%1").arg(i);
        QVERIFY(writeFile(pretty + QLatin1Char('/') + name + QStringLiteral(".kicad_mod"),
                          QStringLiteral("(footprint \"%1\" (version 20221018) (generator \"hand\")"
                                         " (layer \"F.Cu\")\n"
                                         "  (pad \"1\" smd rect (at 0 0) (size 1 1) "
                                         "(layers \"F.Cu\"))\n"
                                         "  (model \"../M.3dmodels/%1.wrl\")\n)\n")
                              .arg(name)
                              .toUtf8()));
        QVERIFY(writeFile(models + QLatin1Char('/') + name + QStringLiteral(".wrl"),
                          "#VRML V2.0 utf8\n"));
    }
    const QString own = m_footprint + QStringLiteral(".kicad_mod");
    const auto opensOf = [&](const QString &part, QHash<QString, int> *opens) {
        Test::FolderOpenWatch watch(pretty);
        QVERIFY2(watch.isValid(), qPrintable(watch.error()));
        const ChildRun run = convert(part, out, home, mode);
        QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
        bool complete = false;
        *opens = watch.opens(&complete);
        QVERIFY(complete);
    };

    // A new model, then the same model under another part number (sharing the footprint, which
    // the run reads to compare).
    for (const QString &part : {kReal, kSameModel}) {
        QHash<QString, int> opens;
        opensOf(part, &opens);
        if (QTest::currentTestFailed())
            return;
        QStringList strangers = opens.keys();
        strangers.removeAll(own);
        QVERIFY2(strangers.isEmpty(),
                 qPrintable(QStringLiteral("%1 opens %2 footprints of the library, such as %3")
                                .arg(part)
                                .arg(strangers.size())
                                .arg(strangers.mid(0, 3).join(QStringLiteral(", ")))));
        QCOMPARE(linkedModels(out, part), QStringList{models + QLatin1Char('/') + m_realModelName});
    }
    // The watch sees an open of the library's footprint.
    {
        Test::FolderOpenWatch watch(pretty);
        QVERIFY(!readFile(pretty + QLatin1Char('/') + own).isEmpty());
        QCOMPARE(watch.opens().value(own), 1);
    }

    // Without the manifest, another model of the same title: the footprints tell that the file
    // is the first parts'.
    QVERIFY(QFile::remove(models + QStringLiteral("/manifest.json")));
    QHash<QString, int> opens;
    opensOf(kOtherModel, &opens);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(opens.size() > kOthers, qPrintable(QString::number(opens.size())));
    QVERIFY(readFile(models + QLatin1Char('/') + m_realModelName) ==
            m_ownModels.value(kReal).value(QStringLiteral("wrl")));
    const QStringList otherFiles = linkedModels(out, kOtherModel);
    QCOMPARE(otherFiles.size(), 1);
    QVERIFY(otherFiles.first() != models + QLatin1Char('/') + m_realModelName);
    QVERIFY(readFile(otherFiles.first()) ==
            m_ownModels.value(kOtherModel).value(QStringLiteral("wrl")));
}

CORVANE_TEST_GUILESS_MAIN(TestModel3DFolder)
#include "tst_Model3DFolder.moc"
