#include "export/core/ExporterFactory.h"
#include "export/core/IrNumberCheck.h"
#include "export/package/ExporterOrcadSymbol.h"
#include "support/FixtureComponents.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/XmlElements.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <limits>

using namespace Corvane;
using Test::XmlElement;

namespace {

SymbolIr box(const QString &name = QStringLiteral("BOX"))
{
    SymbolIr symbol;
    symbol.name = name;
    symbol.designatorPrefix = "U";
    symbol.footprintName = "SOIC-8";
    IrSymbolRectangle rectangle;
    rectangle.x0 = -2.54;
    rectangle.y0 = -5.08;
    rectangle.x1 = 2.54;
    rectangle.y1 = 5.08;
    symbol.rectangles << rectangle;
    return symbol;
}

QMap<QString, QString> defnOf(const QList<XmlElement> &elements, const QString &parent,
                              int index = 0)
{
    const QList<XmlElement> found = Test::xmlElementsAt(elements, parent + "/Defn");
    return index < found.size() ? found.at(index).attributes : QMap<QString, QString>();
}

QString xmllint()
{
    return QStandardPaths::findExecutable(QStringLiteral("xmllint"));
}

} // namespace

class TestExporterOrcadSymbol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mils_data();
    void mils();
    void pinTypes();
    void factoryGivesSymbolsOnly();
    void boxAndDisplayProperties();
    void emptySymbolGetsTheDefaultBox();
    void pinHotPointIsTheConnectionPoint_data();
    void pinHotPointIsTheConnectionPoint();
    void polylinesBecomeLines();
    void documentStructure();
    void refusals_data();
    void refusals();
    void writeFailuresAreReported();
    void everyFixture();
    void pullFormTakesEachSymbolOnce();
    void refusedPullLeavesTheFileAlone_data();
    void refusedPullLeavesTheFileAlone();
    void checkMatchesWritingAlone();
    void xmllintAcceptsEveryFile();

private:
    QTemporaryDir m_dir;
    QStringList m_written; // files the cases above wrote, for xmllint
};

void TestExporterOrcadSymbol::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(m_dir.isValid());
}

void TestExporterOrcadSymbol::mils_data()
{
    QTest::addColumn<double>("millimetres");
    QTest::addColumn<qint64>("mils");
    QTest::addRow("2.54") << 2.54 << qint64(100);
    QTest::addRow("-0.0127") << -0.0127 << qint64(-1);
    QTest::addRow("0.0127") << 0.0127 << qint64(1);
    QTest::addRow("zero") << 0.0 << qint64(0);
    QTest::addRow("1.27") << 1.27 << qint64(50);
    QTest::addRow("just under half") << 0.006 << qint64(0);
}

void TestExporterOrcadSymbol::mils()
{
    QFETCH(double, millimetres);
    QFETCH(qint64, mils);
    QCOMPARE(ExporterOrcadSymbol::mils(millimetres), mils);
}

void TestExporterOrcadSymbol::pinTypes()
{
    const int expected[] = {4, 0, 1, 2, 4, 5, 3, 6};
    for (int type = 0; type < 8; ++type)
        QCOMPARE(ExporterOrcadSymbol::pinType(static_cast<IrPinElectricalType>(type)),
                 expected[type]);
}

void TestExporterOrcadSymbol::factoryGivesSymbolsOnly()
{
    QVERIFY(createFootprintExporter(TargetFormat::Orcad) == nullptr);
    const auto exporter = createSymbolExporter(TargetFormat::Orcad);
    QVERIFY(exporter);
    QCOMPARE(exporter->fileExtension(), QStringLiteral(".xml"));
    QVERIFY(!exporter->isDirectoryOutput());
    QVERIFY(exporter->takeAuxiliaryFiles().isEmpty());
}

void TestExporterOrcadSymbol::boxAndDisplayProperties()
{
    ExporterOrcadSymbol exporter;
    const QString path = m_dir.filePath("box.xml");
    QVERIFY(exporter.exportSymbolLibrary({box()}, "Lib", path, false, false, QString()));
    QVERIFY(exporter.diagnostics().isEmpty());
    const QList<XmlElement> elements = Test::readXmlFile(path);
    const QList<XmlElement> lines = Test::xmlElementsAt(elements, "NormalView/Line/Defn");
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first().attributeOrder,
             QList<QString>({"lineStyle", "lineWidth", "x1", "x2", "y1", "y2"}));
    QCOMPARE(lines.first().attributes.value("x1"), QStringLiteral("-100"));
    QCOMPARE(lines.first().attributes.value("x2"), QStringLiteral("100"));
    QCOMPARE(lines.first().attributes.value("y1"), QStringLiteral("-200"));
    QCOMPARE(lines.at(1).attributes.value("y2"), QStringLiteral("200"));
    QCOMPARE(
        defnOf(elements, "SymbolBBox"),
        (QMap<QString, QString>{{"x1", "-100"}, {"x2", "100"}, {"y1", "-200"}, {"y2", "200"}}));
    const QMap<QString, QString> reference = defnOf(elements, "SymbolDisplayProp", 0);
    QCOMPARE(reference.value("name"), QStringLiteral("Part Reference"));
    QCOMPARE(reference.value("locX"), QStringLiteral("0"));
    QCOMPARE(reference.value("locY"), QStringLiteral("300"));
    const QMap<QString, QString> value = defnOf(elements, "SymbolDisplayProp", 1);
    QCOMPARE(value.value("name"), QStringLiteral("Value"));
    QCOMPARE(value.value("locY"), QStringLiteral("-300"));
    QCOMPARE(defnOf(elements, "Lib").value("name"), QStringLiteral("Lib"));

    // A description names the library instead.
    QVERIFY(exporter.exportSymbolLibrary({box()}, "Lib", path, false, false, "My parts"));
    QCOMPARE(defnOf(Test::readXmlFile(path), "Lib").value("name"), QStringLiteral("My parts"));
}

void TestExporterOrcadSymbol::emptySymbolGetsTheDefaultBox()
{
    SymbolIr symbol;
    symbol.name = "EMPTY";
    IrSymbolRectangle nowhere;
    nowhere.x0 = qQNaN();
    nowhere.y0 = qInf();
    nowhere.x1 = qQNaN();
    nowhere.y1 = 0;
    symbol.rectangles << nowhere;
    const QRectF bounds = ExporterOrcadSymbol::symbolBounds(symbol);
    QCOMPARE(bounds, QRectF(-1.27, -1.27, 2.54, 2.54));
    ExporterOrcadSymbol exporter;
    const QString path = m_dir.filePath("empty.xml");
    symbol.rectangles.clear();
    QVERIFY(exporter.exportSymbolLibrary({symbol}, "Lib", path, false, false, QString()));
    QCOMPARE(defnOf(Test::readXmlFile(path), "SymbolBBox"),
             (QMap<QString, QString>{{"x1", "-50"}, {"x2", "50"}, {"y1", "-50"}, {"y2", "50"}}));
}

void TestExporterOrcadSymbol::pinHotPointIsTheConnectionPoint_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("hot");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("leftPointing");
    QTest::addColumn<QString>("rightPointing");
    // A pin at (-7.62, 2.54) mm, 2.54 mm long: the wire connects at its outer end, the pin
    // line runs from the body to it.
    QTest::addRow("pointing left") << 1 << QPoint(-300, 100) << QPoint(-200, 100) << "1"
                                   << "0";
    QTest::addRow("pointing right") << 0 << QPoint(-300, 100) << QPoint(-400, 100) << "0"
                                    << "1";
    QTest::addRow("pointing up") << 2 << QPoint(-300, 100) << QPoint(-300, 0) << "0"
                                 << "0";
    QTest::addRow("pointing down") << 3 << QPoint(-300, 100) << QPoint(-300, 200) << "0"
                                   << "0";
}

void TestExporterOrcadSymbol::pinHotPointIsTheConnectionPoint()
{
    QFETCH(int, direction);
    QFETCH(QPoint, hot);
    QFETCH(QPoint, start);
    QFETCH(QString, leftPointing);
    QFETCH(QString, rightPointing);
    SymbolIr symbol = box();
    symbol.pins << Test::irPin("IN", "3", -7.62, 2.54, static_cast<IrPinDirection>(direction));
    symbol.pins.first().electricalType = IrPinElectricalType::Input;
    symbol.pins.first().sourceDot = true;
    ExporterOrcadSymbol exporter;
    const QString path = m_dir.filePath("pin.xml");
    QVERIFY(exporter.exportSymbolLibrary({symbol}, "Lib", path, false, false, QString()));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    const XmlElement scalar = Test::xmlElementsAt(elements, "SymbolPinScalar/Defn").first();
    QCOMPARE(scalar.attributeOrder, QList<QString>({"hotptX", "hotptY", "name", "position",
                                                    "startX", "startY", "type", "visible"}));
    QCOMPARE(scalar.attributes.value("hotptX"), QString::number(hot.x()));
    QCOMPARE(scalar.attributes.value("hotptY"), QString::number(hot.y()));
    QCOMPARE(scalar.attributes.value("startX"), QString::number(start.x()));
    QCOMPARE(scalar.attributes.value("startY"), QString::number(start.y()));
    QCOMPARE(scalar.attributes.value("type"), QStringLiteral("0"));
    QCOMPARE(defnOf(elements, "IsLeftPointing").value("val"), leftPointing);
    QCOMPARE(defnOf(elements, "IsRightPointing").value("val"), rightPointing);
    QCOMPARE(defnOf(elements, "IsDot").value("val"), QStringLiteral("1"));
    QCOMPARE(defnOf(elements, "IsClock").value("val"), QStringLiteral("0"));
    QCOMPARE(defnOf(elements, "IsNoConnect").value("val"), QStringLiteral("0"));
    // The flags follow the pin scalar as its siblings.
    QStringList view;
    for (const XmlElement &element : elements) {
        if (element.path.endsWith("NormalView/" + element.name) && element.name != "Defn")
            view << element.name;
    }
    QCOMPARE(view.mid(view.indexOf("SymbolPinScalar")),
             QStringList({"SymbolPinScalar", "IsLong", "IsClock", "IsDot", "IsLeftPointing",
                          "IsRightPointing", "IsNetStyle", "IsNoConnect", "IsGlobal",
                          "IsNumberVisible"}));
    // Both ends of the pin are inside the box.
    const QMap<QString, QString> bbox = defnOf(elements, "SymbolBBox");
    QVERIFY(bbox.value("x1").toInt() <= std::min(hot.x(), start.x()));
    QVERIFY(bbox.value("y2").toInt() >= std::max(hot.y(), start.y()));
}

void TestExporterOrcadSymbol::polylinesBecomeLines()
{
    SymbolIr symbol = box();
    IrSymbolPolyline polyline;
    polyline.points << QPointF(0, 0) << QPointF(2.54, 0) << QPointF(2.54, 2.54);
    symbol.polylines << polyline;
    ExporterOrcadSymbol exporter;
    const QString path = m_dir.filePath("polyline.xml");
    QVERIFY(exporter.exportSymbolLibrary({symbol}, "Lib", path, false, false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"OrCAD Capture XML 符号 BOX 的折线当前降级为线段"}));
    QCOMPARE(Test::xmlElementsAt(Test::readXmlFile(path), "NormalView/Line").size(), 4 + 2);
}

void TestExporterOrcadSymbol::documentStructure()
{
    SymbolIr two = box("DUAL");
    two.partCount = 2;
    two.pins << Test::irPin("A", "1", -5.08, 0, IrPinDirection::Left)
             << Test::irPin("B", "7", 5.08, 0, IrPinDirection::Right);
    two.pins[1].partIndex = 1;
    ExporterOrcadSymbol exporter;
    const QString path = m_dir.filePath("structure.xml");
    QVERIFY(exporter.exportSymbolLibrary({box(), two}, "Lib", path, false, false, QString()));
    const QByteArray bytes = Test::readFile(path);
    QVERIFY(
        bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Lib "));
    QVERIFY(!bytes.contains('\r'));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    const XmlElement lib = elements.first();
    // Namespace declarations are no attributes to the reader: look at the text.
    QVERIFY(bytes.contains("<Lib xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xsi:noNamespaceSchemaLocation=\"olb.xsd\">"));
    QCOMPARE(lib.attributes.value("xsi:noNamespaceSchemaLocation"), QStringLiteral("olb.xsd"));
    QStringList top;
    for (const XmlElement &element : elements) {
        if (element.path.count('/') == 1)
            top << element.name;
    }
    QCOMPARE(top, QStringList({"Defn", "DefaultValues", "Package", "Package"}));
    QCOMPARE(defnOf(elements, "DefaultPartFieldMapping").value("val"),
             QStringLiteral("PCB Footprint"));
    const QMap<QString, QString> package = defnOf(elements, "Package", 1);
    QCOMPARE(package.value("isHomogeneous"), QStringLiteral("0"));
    QCOMPARE(package.value("pcbFootprint"), QStringLiteral("SOIC-8"));
    QCOMPARE(package.value("refdesPrefix"), QStringLiteral("U"));
    QCOMPARE(defnOf(elements, "Package", 0).value("isHomogeneous"), QStringLiteral("1"));
    // All pins of both parts in the one view, and numbered in the physical part.
    QCOMPARE(Test::xmlElementsAt(elements, "SymbolPinScalar").size(), 2);
    const QList<XmlElement> numbers = Test::xmlElementsAt(elements, "PinNumber/Defn");
    QCOMPARE(numbers.size(), 2);
    QCOMPARE(numbers.at(1).attributes,
             (QMap<QString, QString>{{"number", "7"}, {"position", "1"}}));
    m_written << path;
}

void TestExporterOrcadSymbol::refusals_data()
{
    QTest::addColumn<QList<SymbolIr>>("symbols");
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("message");
    const QString path = m_dir.filePath("refused.xml");
    QTest::addRow("append") << QList<SymbolIr>({box()}) << true << false
                            << "OrCAD Capture XML 当前只支持完整重写，不支持追加或更新：" + path;
    QTest::addRow("update") << QList<SymbolIr>({box()}) << false << true
                            << "OrCAD Capture XML 当前只支持完整重写，不支持追加或更新：" + path;
    QTest::addRow("no symbol") << QList<SymbolIr>() << false << false
                               << "OrCAD Capture XML 没有可导出的符号";
    QTest::addRow("blank name") << QList<SymbolIr>({box("  ")}) << false << false
                                << "OrCAD Capture XML 符号名称为空";
    QTest::addRow("names differ in case and blanks")
        << QList<SymbolIr>({box("U1"), box(" u1")}) << false << false
        << "OrCAD Capture XML 符号名称冲突：u1";
    SymbolIr unnamed = box();
    unnamed.pins << Test::irPin("", "1", 0, 0, IrPinDirection::Left);
    QTest::addRow("pin without name") << QList<SymbolIr>({unnamed}) << false << false
                                      << "OrCAD Capture XML 符号 BOX 存在非法引脚字段：";
    SymbolIr negative = box();
    negative.pins << Test::irPin("A", "1", 0, 0, IrPinDirection::Left, -1);
    QTest::addRow("negative length") << QList<SymbolIr>({negative}) << false << false
                                     << "OrCAD Capture XML 符号 BOX 存在非法引脚字段：A";
    SymbolIr text = box();
    text.texts << IrSymbolText();
    QTest::addRow("text")
        << QList<SymbolIr>({box("OK"), text}) << false << false
        << "OrCAD Capture XML 符号 BOX 含当前 writer 未实现的图元，已拒绝静默丢失";
    SymbolIr circle = box();
    circle.circles << IrSymbolCircle();
    QTest::addRow("circle")
        << QList<SymbolIr>({circle}) << false << false
        << "OrCAD Capture XML 符号 BOX 含当前 writer 未实现的图元，已拒绝静默丢失";
    SymbolIr point = box();
    IrSymbolPolyline polyline;
    polyline.points << QPointF(0, 0);
    point.polylines << polyline;
    QTest::addRow("polyline of one point") << QList<SymbolIr>({point}) << false << false
                                           << "OrCAD Capture XML 符号 BOX 的折线点数不足";
    SymbolIr polygon = box();
    polyline.points << QPointF(1, 0) << QPointF(1, 1);
    polygon.polygons << polyline;
    QTest::addRow("polygon") << QList<SymbolIr>({polygon}) << false << false
                             << "OrCAD Capture XML 暂不写入多边形填充，符号 BOX 已拒绝导出";
}

void TestExporterOrcadSymbol::refusals()
{
    QFETCH(QList<SymbolIr>, symbols);
    QFETCH(bool, append);
    QFETCH(bool, update);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("refused.xml");
    QFile::remove(path);
    ExporterOrcadSymbol exporter;
    QVERIFY(!exporter.exportSymbolLibrary(symbols, "Lib", path, append, update, QString()));
    QCOMPARE(exporter.diagnostics().last(), message);
    QVERIFY(!QFile::exists(path));
}

void TestExporterOrcadSymbol::writeFailuresAreReported()
{
    ExporterOrcadSymbol exporter;
    const QString folder = m_dir.filePath("folder.xml");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!exporter.exportSymbolLibrary({box()}, "Lib", folder, false, false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"OrCAD Capture XML 无法写入文件：" + folder + " (Is a directory)"}));
    if (!QFile::exists("/dev/full"))
        QSKIP("/dev/full is missing");
    QVERIFY(!exporter.exportSymbolLibrary({box()}, "Lib", "/dev/full", false, false, QString()));
    QCOMPARE(
        exporter.diagnostics(),
        QStringList({"OrCAD Capture XML 写入过程中发生错误：/dev/full (No space left on device)"}));
}

void TestExporterOrcadSymbol::everyFixture()
{
    // Each saved answer's symbol is written (and well-formed, and reads back) or refused with
    // one of the writer's messages; most EasyEDA symbols carry texts, which are refused.
    const QStringList answers = Test::componentAnswers();
    QVERIFY(!answers.isEmpty());
    QStringList written;
    QStringList refused;
    for (const QString &answer : answers) {
        const SymbolIr symbol = Test::componentItem(answer).symbol;
        ExporterOrcadSymbol exporter;
        const QString path = m_dir.filePath(answer + ".xml");
        if (!exporter.exportSymbol(symbol, path)) {
            QVERIFY(exporter.diagnostics().last().startsWith("OrCAD Capture XML "));
            refused << answer + ": " + exporter.diagnostics().last();
            continue;
        }
        written << answer;
        QList<XmlElement> elements;
        QString error;
        QVERIFY2(Test::readXmlElements(Test::readFile(path), elements, &error), qPrintable(error));
        QCOMPARE(Test::xmlElementsAt(elements, "SymbolPinScalar").size(), symbol.pins.size());
        m_written << path;
    }
    qInfo().noquote() << "Written:" << written.join(", ") << "\nRefused:\n" + refused.join('\n');
    QVERIFY(written.size() >= 3);
}

void TestExporterOrcadSymbol::pullFormTakesEachSymbolOnce()
{
    // A library of every saved answer the writer accepts, and a symbol whose polyline is
    // downgraded (a warning): taken one at a time, each symbol is asked for once, in order, and
    // the file and diagnostics are those of the list form, the warnings those of the checks.
    QList<SymbolIr> symbols;
    QStringList names;
    ExporterOrcadSymbol checker;
    QSet<QString> seen;
    for (const QString &answer : Test::componentAnswers()) {
        const SymbolIr symbol = Test::componentItem(answer).symbol;
        if (!checker.checkSymbol(symbol).accepted ||
            seen.contains(symbol.name.trimmed().toCaseFolded()))
            continue;
        seen.insert(symbol.name.trimmed().toCaseFolded());
        symbols << symbol;
        names << symbol.name.trimmed();
    }
    QVERIFY(symbols.size() >= 3);
    SymbolIr bent = box(QStringLiteral("BENT"));
    IrSymbolPolyline polyline;
    polyline.points << QPointF(0, 0) << QPointF(1, 0) << QPointF(1, 1);
    bent.polylines << polyline;
    symbols.insert(1, bent);
    names.insert(1, QStringLiteral("BENT"));
    QStringList expectedNotes;
    for (const SymbolIr &symbol : std::as_const(symbols))
        expectedNotes << checker.checkSymbol(symbol).notes;

    const QString listed = m_dir.filePath("listed.xml");
    const QString pulled = m_dir.filePath("pulled.xml");
    ExporterOrcadSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary(symbols, "Lib", listed, false, false, QString()));
    const QStringList listedNotes = exporter.diagnostics();
    QList<qsizetype> asked;
    const auto symbolAt = [&](qsizetype i) {
        asked << i;
        return symbols.at(i);
    };
    QVERIFY(exporter.exportSymbolLibraryFrom(symbols.size(), symbolAt, "Lib", pulled, false, false,
                                             QString()));
    QList<qsizetype> once;
    for (qsizetype i = 0; i < symbols.size(); ++i)
        once << i;
    QCOMPARE(asked, once);
    QCOMPARE(Test::readFile(pulled), Test::readFile(listed));
    QCOMPARE(exporter.diagnostics(), listedNotes);
    QCOMPARE(exporter.diagnostics(), expectedNotes);
    QVERIFY(expectedNotes.contains("OrCAD Capture XML 符号 BENT 的折线当前降级为线段"));

    QStringList packages;
    for (const XmlElement &defn : Test::xmlElementsAt(Test::readXmlFile(pulled), "Package/Defn"))
        packages << defn.attributes.value("name");
    QCOMPARE(packages, names);
    m_written << pulled;
}

void TestExporterOrcadSymbol::refusedPullLeavesTheFileAlone_data()
{
    QTest::addColumn<QList<SymbolIr>>("symbols");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("notes");
    SymbolIr text = box("TEXT");
    text.texts << IrSymbolText();
    SymbolIr broken = box("BROKEN");
    broken.pins << Test::irPin("A", "1", std::numeric_limits<double>::quiet_NaN(), 0,
                               IrPinDirection::Left);
    const QString notFinite = nonFiniteSymbolRefusal(QStringLiteral("OrCAD"), broken);
    QVERIFY(!notFinite.isEmpty());
    SymbolIr bent = box("BENT");
    IrSymbolPolyline polyline;
    polyline.points << QPointF(0, 0) << QPointF(1, 0);
    bent.polylines << polyline;
    QTest::addRow("clash after many") << QList<SymbolIr>({box("A"), bent, box("C"), box("a")})
                                      << "OrCAD Capture XML 符号名称冲突：a" << 2;
    QTest::addRow("unwritable graphic last")
        << QList<SymbolIr>({box("A"), bent, text})
        << "OrCAD Capture XML 符号 TEXT 含当前 writer 未实现的图元，已拒绝静默丢失" << 2;
    // A number that is not finite is the reason given wherever it is, alone, even after a
    // symbol that is refused for another reason.
    QTest::addRow("not finite after a refusal")
        << QList<SymbolIr>({bent, text, box("C"), broken}) << notFinite << 1;
    QTest::addRow("not finite last") << QList<SymbolIr>({box("A"), bent, broken}) << notFinite << 1;
}

void TestExporterOrcadSymbol::refusedPullLeavesTheFileAlone()
{
    QFETCH(QList<SymbolIr>, symbols);
    QFETCH(QString, message);
    QFETCH(int, notes);
    const QString path = m_dir.filePath("kept.xml");
    const QByteArray before("<Lib>an earlier library</Lib>\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(before), before.size());
    }
    QList<qsizetype> asked;
    const auto symbolAt = [&](qsizetype i) {
        asked << i;
        return symbols.at(i);
    };
    ExporterOrcadSymbol exporter;
    QVERIFY(!exporter.exportSymbolLibraryFrom(symbols.size(), symbolAt, "Lib", path, false, false,
                                              QString()));
    QCOMPARE(exporter.diagnostics().last(), message);
    QCOMPARE(exporter.diagnostics().size(), notes);
    QVERIFY(asked.size() <= symbols.size());
    for (qsizetype i = 0; i < asked.size(); ++i)
        QCOMPARE(asked.at(i), i);
    QCOMPARE(Test::readFile(path), before);
    // The list form gives the same answer.
    QVERIFY(!exporter.exportSymbolLibrary(symbols, "Lib", path, false, false, QString()));
    QCOMPARE(exporter.diagnostics().last(), message);
    QCOMPARE(exporter.diagnostics().size(), notes);
    QCOMPARE(Test::readFile(path), before);
}

void TestExporterOrcadSymbol::checkMatchesWritingAlone()
{
    // Every way a symbol is refused or warned about, and every saved answer: the check gives
    // the verdict and all the diagnostics of a library of the symbol alone, also when one
    // writer is asked from several threads at once.
    QList<SymbolIr> symbols{box(), box("  ")};
    SymbolIr bent = box("BENT");
    IrSymbolPolyline polyline;
    polyline.points << QPointF(0, 0);
    SymbolIr point = box("POINT");
    point.polylines << polyline;
    polyline.points << QPointF(1, 0) << QPointF(1, 1);
    bent.polylines << polyline << polyline;
    SymbolIr polygon = bent;
    polygon.polygons << polyline;
    SymbolIr text = bent;
    text.texts << IrSymbolText();
    SymbolIr negative = box("NEGATIVE");
    negative.pins << Test::irPin("A", "1", 0, 0, IrPinDirection::Left, -1);
    SymbolIr unnumbered = box("UNNUMBERED");
    unnumbered.pins << Test::irPin("A", "", 0, 0, IrPinDirection::Left);
    SymbolIr broken = bent;
    broken.pins << Test::irPin("A", "1", 0, std::numeric_limits<double>::infinity(),
                               IrPinDirection::Left);
    symbols << bent << point << polygon << text << negative << unnumbered << broken;
    for (const QString &answer : Test::componentAnswers())
        symbols << Test::componentItem(answer).symbol;

    const ExporterOrcadSymbol checker;
    QList<PartCheck> serial;
    int refused = 0;
    for (const SymbolIr &symbol : std::as_const(symbols)) {
        ExporterOrcadSymbol writer;
        const QString path = m_dir.filePath("alone.xml");
        QFile::remove(path);
        const bool written = writer.exportSymbol(symbol, path);
        const PartCheck check = checker.checkSymbol(symbol);
        QVERIFY2(check.accepted == written, qPrintable(symbol.name));
        QCOMPARE(check.notes, writer.diagnostics());
        QCOMPARE(QFile::exists(path), written);
        refused += written ? 0 : 1;
        serial << check;
    }
    QVERIFY(refused >= 7);

    QList<SymbolIr> many;
    for (int round = 0; round < 8; ++round)
        many << symbols;
    const QList<PartCheck> parallel = QtConcurrent::blockingMapped(
        many, [&checker](const SymbolIr &symbol) { return checker.checkSymbol(symbol); });
    QCOMPARE(parallel.size(), many.size());
    for (qsizetype i = 0; i < parallel.size(); ++i) {
        const PartCheck &expected = serial.at(i % symbols.size());
        QCOMPARE(parallel.at(i).accepted, expected.accepted);
        QCOMPARE(parallel.at(i).notes, expected.notes);
    }
}

void TestExporterOrcadSymbol::xmllintAcceptsEveryFile()
{
    // A missing reader skips the test on a developer's machine but fails it in CI.
    if (xmllint().isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("xmllint is missing; scripts/setup-debian.sh installs it");
        QSKIP("xmllint is not installed (scripts/setup-debian.sh installs it)");
    }
    QVERIFY(m_written.size() >= 4);
    for (const QString &path : std::as_const(m_written)) {
        QProcess lint;
        lint.setProcessChannelMode(QProcess::MergedChannels);
        lint.start(xmllint(), {"--noout", path});
        QVERIFY(lint.waitForFinished(60000));
        QVERIFY2(lint.exitCode() == 0, qPrintable(path + ": " + lint.readAll()));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestExporterOrcadSymbol)
#include "tst_ExporterOrcadSymbol.moc"
