// The texts of the application window, the shell's dialogs, banner and update dialog and of the
// component list are finished in both catalogues:
// lupdate run over the window's documents finds no text, in any context, that a catalogue
// lacks or leaves unfinished, the Simplified Chinese catalogue keeps every source text, and the
// compiled English catalogue gives the English of the interface.

#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

const QStringList kContexts = {QStringLiteral("ConfirmDialog"),
                               QStringLiteral("DescriptionEditDialog"),
                               QStringLiteral("ExitDialog"),
                               QStringLiteral("MainWindow"),
                               QStringLiteral("Main"),
                               QStringLiteral("TitleBar"),
                               QStringLiteral("SliderDialogBase"),
                               QStringLiteral("ComponentListItem"),
                               QStringLiteral("ComponentPreviewPopup"),
                               QStringLiteral("ComponentToolbar"),
                               QStringLiteral("ExportResultsCard"),
                               QStringLiteral("ResultListItem")};

QString lupdateProgram()
{
    const QString inQt =
        QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    if (QFile::exists(inQt))
        return inQt;
    const QString besideQt =
        QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/lupdate");
    if (QFile::exists(besideQt))
        return besideQt;
    return QStandardPaths::findExecutable(QStringLiteral("lupdate"));
}

} // namespace

class TestShellTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextIsFinished();
    void englishOfTheInterface_data();
    void englishOfTheInterface();
};

void TestShellTranslations::initTestCase()
{
    // The catalogues are embedded in the library. This program calls nothing else of it, so
    // with the library shared the linker would leave it out and ":/i18n" would be empty:
    // registering them by name keeps it.
    Q_INIT_RESOURCE(corvane_lib_translations);
}

void TestShellTranslations::everyTextIsFinished()
{
    const QString lupdate = lupdateProgram();
    if (lupdate.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("lupdate is missing (qt6-l10n-tools)");
        QSKIP("lupdate is missing (qt6-l10n-tools)");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString found = dir.filePath(QStringLiteral("found.ts"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lupdate,
                  {QStringLiteral(CORVANE_SOURCE_DIR "/src/ui/qml"), QStringLiteral("-extensions"),
                   QStringLiteral("qml"), QStringLiteral("-ts"), found});
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());

    const Corvane::Test::TranslationCatalogue sources =
        Corvane::Test::readTranslationCatalogue(found);
    const Corvane::Test::TranslationCatalogue english = Corvane::Test::readProjectCatalogue("en");
    const Corvane::Test::TranslationCatalogue chinese =
        Corvane::Test::readProjectCatalogue("zh_CN");
    for (const auto *catalogue : {&sources, &english, &chinese})
        QVERIFY2(catalogue->error.isEmpty(), qPrintable(catalogue->error));

    int checked = 0;
    QStringList faults;
    // Every context the documents say a text in, also one of a document added later; the known
    // ones must be among them.
    QStringList contexts = sources.contexts.keys();
    contexts.sort();
    for (const QString &context : kContexts) {
        if (!contexts.contains(context))
            faults << QStringLiteral("no text found in the context ") + context;
    }
    for (const QString &context : std::as_const(contexts)) {
        const auto messages = sources.context(context);
        for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
            ++checked;
            const QString shown = context + QLatin1Char('\n') + it.key();
            if (!english.message(context, it.key()).finished)
                faults << QStringLiteral("not finished in English: ") + shown;
            const Corvane::Test::CatalogueMessage own = chinese.message(context, it.key());
            if (!own.finished)
                faults << QStringLiteral("not finished in Chinese: ") + shown;
            else if (own.translation != it.key())
                faults << QStringLiteral("Chinese differs from its source: ") + shown;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The dialogs alone hold over forty texts: lupdate really read the documents.
    QVERIFY2(checked >= 40, qPrintable(QString::number(checked)));
}

void TestShellTranslations::englishOfTheInterface_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *context, const char *source, const char *expected) {
        QTest::addRow("%s %s", context, expected)
            << QString::fromUtf8(context) << QString::fromUtf8(source)
            << QString::fromUtf8(expected);
    };
    row("SliderDialogBase", "对话框", "Dialog");
    row("ExitDialog", "关闭程序", "Close Program");
    row("ExitDialog", "记住我的选择", "Remember my choice");
    row("ExitDialog", "取消", "Cancel");
    // Without a system tray, the window is minimised.
    row("ExitDialog", "最小化窗口", "Minimize Window");
    row("ExitDialog", "您可以选择最小化窗口以保持后台运行，或者完全退出程序。",
        "You can minimize the window to keep the program running in the background, or exit it "
        "completely.");
    row("ConfirmDialog", "确定", "OK");
    row("DescriptionEditDialog", "留空则不导出描述", "Leave empty to skip description export");
    row("MainWindow", "发现新版本 %1", "New version %1 found");
    row("MainWindow", "GitHub 暂时限制了更新检查，请稍后重试。",
        "GitHub temporarily limited update checks. Please try again later.");
    row("MainWindow", "启动时自动检查", "Check Automatically at Startup");
    row("MainWindow", "缓存目录无法使用", "Cache Directory Unavailable");
    row("MainWindow", "重新选择", "Choose Again");
    row("MainWindow", "追加模式（不支持）", "Append (N/A)");
    // One word for each mode in the compact settings and the sidebar.
    row("MainWindow", "覆盖模式", "Overwrite Mode");
    row("MainWindow", "覆盖", "Overwrite");
    row("MainWindow", "完整覆盖", "Replace");
    row("MainWindow", "不支持重试，请重新导出", "Retry is not supported. Please export again.");
    row("MainWindow", "覆盖：重新生成完整库；当前目标不支持追加、更新或失败重试",
        "Only replacement is available; append, update, and retry are disabled.");
    // The application window, its title bar, header, input card and floating bar.
    row("Main", "Corvane - 元器件转换工具", "Corvane - Component Converter");
    row("Main", "确认退出", "Confirm Exit");
    row("Main", "转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？",
        "Conversion is in progress. Exiting will cancel the current conversion, but exported "
        "files will be preserved. Are you sure you want to exit?");
    row("Main", "强制退出", "Force Exit");
    row("Main", "继续转换", "Continue");
    row("TitleBar", "v%1", "v%1");
    row("MainWindow", "版本更新", "Updates");
    row("MainWindow", "将嘉立创EDA元器件转换为%1格式", "Convert LCSC EDA Components to %1 Format");
    row("MainWindow", "选择 BOM 文件", "Select BOM File");
    row("MainWindow", "选择输出目录", "Select Output Directory");
    row("MainWindow", "选择缓存目录", "Select Cache Directory");
    row("MainWindow", "元器件添加方式", "Component Input Method");
    row("MainWindow", "手动添加元器件", "Add Component Manually");
    row("MainWindow", "通过BOM表导入元器件", "Import Components from BOM");
    row("MainWindow", "输入LCSC元件编号 (例如: C2040)", "Enter LCSC Component ID (e.g., C2040)");
    row("MainWindow", "添加", "Add");
    row("MainWindow", "粘贴", "Paste");
    row("MainWindow", "点击选择 BOM 文件", "Click to Select BOM File");
    row("MainWindow", "文件已就绪", "File Ready");
    row("MainWindow", "支持格式: .xlsx, .csv, .txt", "Supported formats: .xlsx, .csv, .txt");
    row("MainWindow", "正在转换...", "Exporting...");
    row("MainWindow", "转换完成", "Conversion Complete");
    row("MainWindow", "打开目录", "Open Directory");
    row("MainWindow", "停止中", "Stopping");
    row("MainWindow", "停止", "Stop");
    row("MainWindow", "元器件已在列表中：%1", "Component already in the list: %1");
    row("MainWindow", "无效的LCSC元件编号：%1", "Invalid LCSC component ID: %1");
    row("MainWindow", "剪贴板中没有元器件编号", "No component IDs in the clipboard");
    row("MainWindow", "已添加 %1 个，跳过 %2 个", "Added %1, skipped %2");
    row("MainWindow", "打开导出目录失败，请检查导出路径是否存在。",
        "Failed to open the export folder. Please check that the export path exists.");
    row("ExportResultsCard", "失败 (%1)", "Failed (%1)");
    row("ResultListItem", "未启用", "Not Enabled");
    row("ResultListItem", "已复制", "Copied");
}

// Through the compiled catalogue that the program embeds.
void TestShellTranslations::englishOfTheInterface()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()),
             expected);
}

CORVANE_TEST_MAIN(TestShellTranslations)

#include "tst_ShellTranslations.moc"
