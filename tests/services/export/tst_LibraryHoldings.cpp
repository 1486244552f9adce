#include "export/core/TargetFormat.h"
#include "model/FootprintData.h"
#include "model/SymbolData.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/LibraryNameResolver.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <sys/stat.h>

using namespace Corvane;

class TestLibraryHoldings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesDecidedOnceForTheStages_data();
    void namesDecidedOnceForTheStages();
    void fifoInPlaceOfALibraryFileIsNotWaitedOn();

private:
    QSharedPointer<ComponentData> m_part;
};

void TestLibraryHoldings::initTestCase()
{
    for (const QString &id : Test::savedComponentIds()) {
        const QSharedPointer<ComponentData> part = Test::savedComponent(id);
        if (part && part->footprintData && part->symbolData) {
            m_part = part;
            break;
        }
    }
    QVERIFY2(m_part, "no saved answer with a footprint and a symbol");
}

// A FIFO where the symbol library or the model folder's manifest goes (put there after the run
// looked, which refuses one it sees) is read as no library: nothing waits for a writer that
// never comes, and the FIFOs stay as they are.
void TestLibraryHoldings::fifoInPlaceOfALibraryFileIsNotWaitedOn()
{
    QTemporaryDir output;
    ExportOptions options;
    options.outputPath = output.path();
    options.libName = QStringLiteral("Lib");
    options.targetFormat = int(TargetFormat::KiCad);
    options.exportModel3D = true;
    const QString library = output.filePath(QStringLiteral("Lib.kicad_sym"));
    const QString models = output.filePath(QStringLiteral("Lib.3dmodels"));
    const QString manifest = models + QStringLiteral("/manifest.json");
    QVERIFY(QDir().mkpath(models));
    QVERIFY(Test::writeFile(models + QStringLiteral("/part.wrl"), "#VRML V2.0 utf8\n"));
    for (const QString &path : {library, manifest})
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

    LibraryHoldings holdings(options);
    QVERIFY(!holdings.symbolLibrary());
    QVERIFY(!holdings.takeSymbolLibraryCopy());
    QVERIFY(holdings.symbolOwners().isEmpty());
    QVERIFY(holdings.modelFolder().shownFiles(QString()).isEmpty());
    for (const QString &path : {library, manifest}) {
        struct stat status = {};
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &status) == 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
}

void TestLibraryHoldings::namesDecidedOnceForTheStages_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("KiCad") << int(TargetFormat::KiCad);
    QTest::newRow("PADS") << int(TargetFormat::Pads);
}

// The symbol and footprint stages of a run ask for the names of the same parts at once: they are
// decided once (deciding builds every footprint of a shared name) and both stages get the same
// decision. Other parts, other data or options that decide otherwise get a decision of their own.
void TestLibraryHoldings::namesDecidedOnceForTheStages()
{
    QFETCH(int, format);
    QTemporaryDir output;
    ExportOptions options;
    options.outputPath = output.path();
    options.libName = QStringLiteral("Lib");
    options.targetFormat = format;
    LibraryHoldings holdings(options);

    // Two parts of one footprint name: their footprints are compared.
    QStringList ids;
    QMap<QString, QSharedPointer<ComponentData>> data;
    for (const QString &id : {QStringLiteral("C1"), QStringLiteral("C2")}) {
        auto part = QSharedPointer<ComponentData>::create(*m_part);
        ids << id;
        data.insert(id, part);
    }
    const auto decide = [&](const ExportOptions &asked, const QStringList &parts,
                            const QMap<QString, QSharedPointer<ComponentData>> &of) {
        return holdings.names(asked, parts, of);
    };
    QList<std::shared_ptr<const LibraryNameResolver>> stages = QtConcurrent::blockingMapped(
        QList<int>{0, 1}, [&](int) { return decide(options, ids, data); });
    QVERIFY(stages.at(0));
    QCOMPARE(stages.at(0), stages.at(1));
    QCOMPARE(stages.at(0)->footprintName(QStringLiteral("C2")), m_part->footprintData->info.name);

    const std::shared_ptr<const LibraryNameResolver> first = stages.at(0);
    QVERIFY(decide(options, ids.mid(0, 1), data) != first);
    QMap<QString, QSharedPointer<ComponentData>> copy; // the same parts, another map
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        copy.insert(it.key(), it.value());
    QVERIFY(decide(options, ids, copy) != first);
    const std::shared_ptr<const LibraryNameResolver> again = decide(options, ids, data);
    QVERIFY(again != first);
    QCOMPARE(decide(options, ids, data), again);
    // A KiCad run decides by what it may replace; the other targets by the parts alone.
    ExportOptions overwriting = options;
    overwriting.overwriteExistingFiles = !options.overwriteExistingFiles;
    QCOMPARE(decide(overwriting, ids, data) == again, format != int(TargetFormat::KiCad));
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryHoldings)
#include "tst_LibraryHoldings.moc"
