/*
 * Parses Qt .ts files into hash maps keyed by context and source text, then checks the two shipped
 * catalogues in two ways: against a table of expected wordings, and against the texts a fresh
 * lupdate run extracts. Qt Test runs initTestCase first, which fills both member maps; the tests
 * only read them. The file lupdate writes goes through the same parser, so its keys can be looked
 * up directly in the shipped catalogues.
 */
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Corvane::Test;

// The texts of the window's own documents (the application window, the main window, the title
// bar and the header) in the two catalogues: every one finished, the English as written for the
// window, and nothing that lupdate finds in the documents missing from either catalogue.
class TestWindowTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textIsFinishedInBothCatalogues_data();
    void textIsFinishedInBothCatalogues();
    void lupdateFindsNoNewText();

private:
    // A default-built entry is unfinished, so QHash::value() on an absent key gives the same
    // verdict as an entry awaiting translation.
    struct Entry
    {
        QString translation;
        bool finished = false;
    };
    using Catalogue = QHash<QString, Entry>; // key: context + '\n' + source

    // Writes *error only on failure and never clears it, so the caller passes in an empty string
    // and tests it afterwards.
    static Catalogue readCatalogue(const QString &path, QString *error);

    Catalogue m_english;
    Catalogue m_chinese;
};

namespace {

// The first line break ends the context: "Main" and "确认退出" give "Main\n确认退出". A source may hold
// further line breaks of its own.
QString key(const QString &context, const QString &source)
{
    return context + QLatin1Char('\n') + source;
}

const QStringList &windowDocuments()
{
    // Paths are relative to the source root. lupdate uses a QML file's base name as the context of
    // its qsTr texts, so TitleBar.qml yields "TitleBar".
    static const QStringList documents = {
        QStringLiteral("src/ui/qml/Main.qml"),
        QStringLiteral("src/ui/qml/MainWindow.qml"),
        QStringLiteral("src/ui/qml/components/TitleBar.qml"),
        QStringLiteral("src/ui/qml/components/HeaderSection.qml"),
        QStringLiteral("src/ui/qml/components/WindowController.qml"),
        QStringLiteral("src/ui/qml/components/WindowPersistenceManager.qml"),
        QStringLiteral("src/ui/qml/components/WindowStartupManager.qml"),
        QStringLiteral("src/ui/qml/components/WindowResizeHandles.qml")};
    return documents;
}

} // namespace

TestWindowTranslations::Catalogue TestWindowTranslations::readCatalogue(const QString &path,
                                                                        QString *error)
{
    Catalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    // Both outlive a loop pass: a .ts file names the context once before its messages, and each
    // source precedes its translation.
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read before readElementText(), which moves the reader on to
            // the end tag, where there are no attributes.
            const bool unfinished =
                xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            // By default readElementText() raises an error on a child element, so a plural message
            // with numerusform children would fail the whole read.
            const QString translation = xml.readElementText();
            // A repeated key replaces the earlier entry, so messages that differ only in their
            // disambiguation comment share one entry, the last one read.
            catalogue.insert(key(context, source),
                             {translation, !unfinished && !translation.isEmpty()});
        }
    }
    // A parse error also makes atEnd() true, so the loop stops there and the entries read so far
    // are still returned.
    if (xml.hasError())
        *error = xml.errorString();
    return catalogue;
}

void TestWindowTranslations::initTestCase()
{
    // One string serves both reads: the first check leaves the function unless it is still empty.
    QString error;
    const QDir i18n(QStringLiteral(CORVANE_SOURCE_DIR "/i18n"));
    m_english = readCatalogue(i18n.filePath(QStringLiteral("translations_corvane_en.ts")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_chinese =
        readCatalogue(i18n.filePath(QStringLiteral("translations_corvane_zh_CN.ts")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestWindowTranslations::textIsFinishedInBothCatalogues_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");

    const struct
    {
        const char *context;
        const char *source;
        const char *english;
    } texts[] = {
        {"Main", "Corvane - 元器件转换工具", "Corvane - Component Converter"},
        {"Main", "确认退出", "Confirm Exit"},
        {"Main", "转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？",
         "Conversion is in progress. Exiting will cancel the current conversion, but exported "
         "files will be preserved. Are you sure you want to exit?"},
        {"Main", "强制退出", "Force Exit"},
        {"Main", "继续转换", "Continue"},
        {"TitleBar", "v%1", "v%1"},
        {"MainWindow", "版本更新", "Updates"},
        {"MainWindow", "将嘉立创EDA元器件转换为KiCad格式",
         "Convert LCSC EDA Components to KiCad Format"},
        {"MainWindow", "选择 BOM 文件", "Select BOM File"},
        {"MainWindow", "选择输出目录", "Select Output Directory"},
        {"MainWindow", "选择缓存目录", "Select Cache Directory"},
        {"MainWindow", "元器件添加方式", "Component Input Method"},
        {"MainWindow", "手动添加元器件", "Add Component Manually"},
        {"MainWindow", "通过BOM表导入元器件", "Import Components from BOM"},
        {"MainWindow", "输入LCSC元件编号 (例如: C2040)", "Enter LCSC Component ID (e.g., C2040)"},
        {"MainWindow", "添加", "Add"},
        {"MainWindow", "粘贴", "Paste"},
        {"MainWindow", "点击选择 BOM 文件", "Click to Select BOM File"},
        {"MainWindow", "文件已就绪", "File Ready"},
        {"MainWindow", "支持格式: .xlsx, .csv, .txt", "Supported formats: .xlsx, .csv, .txt"},
        {"MainWindow", "正在转换...", "Exporting..."},
        {"MainWindow", "转换完成", "Conversion Complete"},
        {"MainWindow", "打开目录", "Open Directory"},
        {"MainWindow", "停止中", "Stopping"},
        {"MainWindow", "停止", "Stop"},
        {"MainWindow", "元器件已在列表中：%1", "Component already in the list: %1"},
        {"MainWindow", "无效的LCSC元件编号：%1", "Invalid LCSC component ID: %1"},
        {"MainWindow", "剪贴板中没有元器件编号", "No component IDs in the clipboard"},
        {"MainWindow", "已添加 %1 个，跳过 %2 个", "Added %1, skipped %2"},
        {"MainWindow", "打开导出目录失败，请检查导出路径是否存在。",
         "Failed to open the export folder. Please check that the export path exists."},
    };
    for (const auto &text : texts) {
        // The English text names the row, as in "Main: Confirm Exit". It is passed as an argument,
        // so the %1 in "v%1" is not taken for a format specifier.
        QTest::addRow("%s: %s", text.context, text.english)
            << QString::fromUtf8(text.context) << QString::fromUtf8(text.source)
            << QString::fromUtf8(text.english);
    }
}

void TestWindowTranslations::textIsFinishedInBothCatalogues()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);

    const Entry en = m_english.value(key(context, source));
    // Checked before the wording, so an absent text is reported as unfinished rather than as a
    // mismatch with an empty string.
    QVERIFY2(en.finished, "not finished in the English catalogue");
    QCOMPARE(en.translation, english);
    const Entry zh = m_chinese.value(key(context, source));
    QVERIFY2(zh.finished, "not finished in the Chinese catalogue");
    // The source texts are themselves Chinese, so this catalogue has to repeat each one unchanged.
    QCOMPARE(zh.translation, source);
}

void TestWindowTranslations::lupdateFindsNoNewText()
{
    // Given explicit folders, findExecutable() searches those alone and not PATH.
    const QString lupdate = QStandardPaths::findExecutable(
        QStringLiteral("lupdate"),
        {QStringLiteral("/usr/lib/qt6/bin"), QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/bin")});
    QVERIFY2(!lupdate.isEmpty(), "lupdate (qt6-l10n-tools) is missing");

    // In a new folder found.ts does not exist yet, so lupdate has no older entries to merge and
    // writes just what it extracts now.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString found = folder.filePath(QStringLiteral("found.ts"));
    QStringList arguments;
    for (const QString &document : windowDocuments())
        arguments << QStringLiteral(CORVANE_SOURCE_DIR "/") + document;
    arguments << QStringLiteral("-locations") << QStringLiteral("none")
              << QStringLiteral("-source-language") << QStringLiteral("zh_CN")
              << QStringLiteral("-ts") << found;
    QProcess process;
    process.start(lupdate, arguments);
    // Also false when the process could not be started.
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    QString error;
    const Catalogue texts = readCatalogue(found, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without this floor, a run that extracted nothing would leave the loop below with nothing to
    // report, and the test would pass.
    QVERIFY(texts.size() >= 30);
    QStringList missing;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString text = QString(it.key()).replace(QLatin1Char('\n'), QLatin1String(": "));
        // Only the keys of the extracted texts matter; their own translations are still empty. A
        // text lacking in both catalogues is listed twice, once for each language.
        if (!m_english.value(it.key()).finished)
            missing << QStringLiteral("en %1").arg(text);
        if (!m_chinese.value(it.key()).finished)
            missing << QStringLiteral("zh_CN %1").arg(text);
    }
    // QHash iterates in no fixed order; sorting keeps the failure message the same between runs
    // and groups it by language.
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

CORVANE_TEST_MAIN(TestWindowTranslations)
#include "tst_WindowTranslations.moc"
