// Every document of the window loads clean: each .qml file under src/ui/qml, found at run time,
// is created offscreen inside a host item from the module's resources, once with every context
// property of the start-up set to null and once with the real view models. A QML error or any
// warning while it is created and while its first queued work runs fails the case.

#include "support/TestSupport.h"
#include "support/UiTestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace Corvane::Test;

namespace {

const QString kModuleRoot = QStringLiteral("qrc:/qt/qml/CorvaneUi/");

// Messages of warning level and above, from whichever thread, while a document is under test.
QMutex g_messagesMutex;
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

void collectMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&g_messagesMutex);
        g_messages.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Source path relative to the project root, for every document of the interface.
QStringList interfaceDocuments()
{
    const QString root = QStringLiteral(CORVANE_SOURCE_DIR);
    QStringList documents;
    QDirIterator it(root + QStringLiteral("/src/ui/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        documents.append(QDir(root).relativeFilePath(it.next()));
    documents.sort();
    return documents;
}

bool isSingleton(const QString &sourcePath)
{
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression pragma(QStringLiteral("^\\s*pragma\\s+Singleton\\b"),
                                           QRegularExpression::MultilineOption);
    return pragma.match(QString::fromUtf8(file.readAll())).hasMatch();
}

} // namespace

class TestQmlDocumentsLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentLoads_data();
    void documentLoads();

private:
    std::unique_ptr<UiTestEnvironment> m_environment;
};

void TestQmlDocumentsLoad::initTestCase()
{
    m_environment = std::make_unique<UiTestEnvironment>();
    QString error;
    QVERIFY2(m_environment->start(&error), qPrintable(error));
    QVERIFY(!interfaceDocuments().isEmpty());
}

void TestQmlDocumentsLoad::cleanupTestCase()
{
    m_environment.reset();
}

void TestQmlDocumentsLoad::documentLoads_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("realObjects");
    for (const QString &document : interfaceDocuments()) {
        QTest::addRow("null %s", qPrintable(document)) << document << false;
        QTest::addRow("real %s", qPrintable(document)) << document << true;
    }
}

void TestQmlDocumentsLoad::documentLoads()
{
    QFETCH(QString, document);
    QFETCH(bool, realObjects);

    const QUrl url(kModuleRoot + document);
    QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()),
             qPrintable(document + QStringLiteral(" is not in the module's resources")));

    {
        QMutexLocker lock(&g_messagesMutex);
        g_messages.clear();
    }
    g_previousHandler = qInstallMessageHandler(collectMessages);

    QStringList engineWarnings;
    {
        QQuickWindow hostWindow;
        hostWindow.resize(1200, 800);
        QQuickItem host(hostWindow.contentItem());
        host.setSize(QSizeF(1200, 800));

        QQmlEngine engine;
        engine.setOutputWarningsToStandardError(false);
        connect(&engine, &QQmlEngine::warnings, this, [&engineWarnings](const auto &warnings) {
            for (const QQmlError &warning : warnings)
                engineWarnings.append(warning.toString());
        });
        if (realObjects)
            m_environment->publishTo(&engine);
        else
            UiTestEnvironment::publishNullTo(&engine);

        // A singleton cannot be created by itself: a host document reads it through its folder.
        QQmlComponent component(&engine);
        const QString source = QStringLiteral(CORVANE_SOURCE_DIR "/") + document;
        if (isSingleton(source)) {
            const QString folder = url.toString().section(QLatin1Char('/'), 0, -2);
            const QString type = QFileInfo(document).baseName();
            component.setData(QStringLiteral("import QtQuick\nimport \"%1\"\nItem { property "
                                             "var singleton: %2 }\n")
                                  .arg(folder, type)
                                  .toUtf8(),
                              QUrl(folder + QStringLiteral("/SingletonHost.qml")));
        } else {
            component.loadUrl(url);
        }
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));

        std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
        QVERIFY2(object, qPrintable(component.errorString()));
        if (auto *item = qobject_cast<QQuickItem *>(object.get()))
            item->setParentItem(&host);
        component.completeCreate();
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        hostWindow.show();

        // Work the document queued for the next turns (Qt.callLater, zero timers) runs too.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
        object.reset();
        QCoreApplication::processEvents();
    }

    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    QStringList messages;
    {
        QMutexLocker lock(&g_messagesMutex);
        messages = g_messages;
    }
    QVERIFY2(engineWarnings.isEmpty(), qPrintable(engineWarnings.join(QLatin1Char('\n'))));
    // The offscreen platform cannot raise a window; the window raises itself when it shows.
    messages.removeAll(QStringLiteral("This plugin does not support raise()"));
    if (document == QLatin1String("src/ui/qml/Main.qml") && !realObjects) {
        // Without a configuration service the window cannot be placed: the start-up gives up
        // after its retries and says so, once.
        const QString startupError =
            QStringLiteral("WindowStartupManager: 依赖在 20 次重试后仍未就绪, window= true "
                           "configService= false persistenceManager= true");
        QCOMPARE(messages.count(startupError), 1);
        messages.removeAll(startupError);
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
}

CORVANE_TEST_MAIN(TestQmlDocumentsLoad)

#include "tst_QmlDocumentsLoad.moc"
