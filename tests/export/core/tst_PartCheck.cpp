#include "export/core/ExporterFactory.h"
#include "export/core/TargetFormat.h"
#include "support/FixtureComponents.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <cmath>
#include <limits>

using namespace Corvane;

// A writer that can check a part without writing it must give, for every part, the answer a
// library of that part alone gives when it is written: the stage trusts the check in place of
// the write when it looks for the parts a refused library cannot hold. Every writer that
// offers checks is held to this over every saved answer and a few broken forms of them.
class TestPartCheck : public QObject
{
    Q_OBJECT

private slots:
    void checkAgreesWithWritingThePartAlone_data();
    void checkAgreesWithWritingThePartAlone();
    void checksRunTogether_data();
    void checksRunTogether();
    void partsLeftOutAreWrittenAsIfAbsent_data();
    void partsLeftOutAreWrittenAsIfAbsent();
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char *const kTargets[] = {"kicad", "altium",  "xpedition", "allegro",  "pads",   "eagle",
                                "pcad",  "cadstar", "orcad",     "librepcb", "horizon"};

// The reason the stage reports for a refusal: the last diagnostic that says something.
QString reasonOf(const QStringList &notes)
{
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    }
    return QString();
}

// The answer, and the broken forms a run can meet: a part without a name, a pin and a pad off
// every grid, a pad of a shape and at an angle few formats can carry, two pins of one number,
// a pin that no pad carries.
QList<QPair<QString, LibraryExportItem>> variantsOf(const LibraryExportItem &item)
{
    QList<QPair<QString, LibraryExportItem>> variants{{QStringLiteral("as saved"), item}};
    LibraryExportItem unnamed = item;
    unnamed.symbol.name.clear();
    unnamed.footprint.name.clear();
    variants.append({QStringLiteral("no name"), unnamed});
    if (!item.symbol.pins.isEmpty() || !item.footprint.pads.isEmpty()) {
        LibraryExportItem broken = item;
        if (!broken.symbol.pins.isEmpty())
            broken.symbol.pins[0].x = kNaN;
        if (!broken.footprint.pads.isEmpty())
            broken.footprint.pads[0].x = kNaN;
        variants.append({QStringLiteral("not a number"), broken});
    }
    if (!item.footprint.pads.isEmpty()) {
        LibraryExportItem odd = item;
        odd.footprint.pads[0].shape = IrPadShape::Trapezoid;
        odd.footprint.pads[0].rotation = 30.0;
        variants.append({QStringLiteral("odd pad"), odd});
    }
    if (item.symbol.pins.size() > 1) {
        LibraryExportItem doubled = item;
        doubled.symbol.pins[1].designator = doubled.symbol.pins[0].designator;
        doubled.symbol.pins[1].partIndex = doubled.symbol.pins[0].partIndex;
        variants.append({QStringLiteral("doubled pin number"), doubled});
    }
    if (!item.symbol.pins.isEmpty()) {
        LibraryExportItem unmatched = item;
        unmatched.symbol.pins[0].designator += QStringLiteral("-NC");
        variants.append({QStringLiteral("pin without pad"), unmatched});
    }
    return variants;
}

struct Outcome
{
    bool accepted = false;
    QString reason;
};

QString libraryPath(const QTemporaryDir &folder, const QString &extension)
{
    return folder.filePath(QStringLiteral("Probe") + extension);
}

void compare(const QString &what, const PartCheck &checked, const Outcome &written)
{
    const QString context =
        what + QStringLiteral(": written ") +
        (written.accepted ? QStringLiteral("accepted") : written.reason) +
        QStringLiteral(", checked ") +
        (checked.accepted ? QStringLiteral("accepted") : reasonOf(checked.notes));
    QVERIFY2(checked.accepted == written.accepted, qPrintable(context));
    if (!written.accepted)
        QVERIFY2(reasonOf(checked.notes) == written.reason, qPrintable(context));
}

// The files below `folder`, each made comparable: its ids and times (random or of the moment)
// replaced, the whole set in order of content (a folder may be named by an id).
QStringList writtenFiles(const QString &folder)
{
    static const QRegularExpression moments(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|"
                       "\\d{4}[-.]\\d{2}[-.]\\d{2}[T .]\\d{2}[:.]\\d{2}[:.]\\d{2}(\\.\\d+)?Z?"));
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files << QString::fromUtf8(file.readAll()).replace(moments, QStringLiteral("*"));
    }
    files.sort();
    return files;
}

// The writers of a target, to check with, and what they check.
struct Checkers
{
    explicit Checkers(int target)
        : symbols(createSymbolExporter(target))
        , parts(createFootprintExporter(target))
        , checksSymbols(symbols && symbols->canCheckSymbols())
        , checksParts(parts && parts->canCheckParts())
    {}
    std::unique_ptr<ISymbolExporter> symbols;
    std::unique_ptr<IFootprintExporter> parts;
    bool checksSymbols = false;
    bool checksParts = false;
};

} // namespace

void TestPartCheck::checkAgreesWithWritingThePartAlone_data()
{
    QTest::addColumn<int>("target");
    for (int target = 0; target < int(std::size(kTargets)); ++target)
        QTest::addRow("%s", kTargets[target]) << target;
}

void TestPartCheck::checkAgreesWithWritingThePartAlone()
{
    QFETCH(int, target);
    const Checkers checkers(target);
    // A combined writer checks its symbols alone through its second interface.
    const auto *combinedSymbols = dynamic_cast<const ISymbolExporter *>(checkers.parts.get());
    if (!checkers.checksSymbols && !checkers.checksParts)
        return; // this writer finds refusals by writing: nothing to hold it to
    const QStringList answers = Test::componentAnswers();
    QVERIFY(!answers.isEmpty());
    int refusals = 0;
    for (const QString &answer : answers) {
        for (const auto &[form, item] : variantsOf(Test::componentItem(answer))) {
            const QString what =
                QFileInfo(answer).baseName() + QStringLiteral(" (") + form + QStringLiteral(")");
            if (checkers.checksSymbols) {
                QTemporaryDir folder;
                QVERIFY(folder.isValid());
                const std::unique_ptr<ISymbolExporter> writer = createSymbolExporter(target);
                Outcome written;
                written.accepted = writer->exportSymbolLibrary(
                    {item.symbol}, QStringLiteral("Probe"),
                    libraryPath(folder, writer->fileExtension()), false, false, QString());
                written.reason = reasonOf(writer->diagnostics());
                refusals += written.accepted ? 0 : 1;
                compare(what + QStringLiteral(", symbol"),
                        checkers.symbols->checkSymbol(item.symbol), written);
                if (QTest::currentTestFailed())
                    return;
            }
            if (!checkers.checksParts)
                continue;
            {
                QTemporaryDir folder;
                QVERIFY(folder.isValid());
                const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
                Outcome written;
                written.accepted = writer->exportFootprintLibrary(
                    {item.footprint}, QStringLiteral("Probe"),
                    libraryPath(folder, writer->fileExtension()), false, false, QString(),
                    QString(), false, folder.path());
                written.reason = reasonOf(writer->diagnostics());
                refusals += written.accepted ? 0 : 1;
                compare(what + QStringLiteral(", footprint"),
                        checkers.parts->checkFootprint(item.footprint, false, false, false,
                                                       folder.path()),
                        written);
                if (QTest::currentTestFailed())
                    return;
            }
            if (combinedSymbols == nullptr)
                continue;
            {
                QTemporaryDir folder;
                QVERIFY(folder.isValid());
                const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
                Outcome written;
                written.accepted = writer->exportFullLibrary(
                    {item}, QStringLiteral("Probe"), libraryPath(folder, writer->fileExtension()),
                    false, folder.path());
                written.reason = reasonOf(writer->diagnostics());
                refusals += written.accepted ? 0 : 1;
                compare(what + QStringLiteral(", whole part"),
                        checkers.parts->checkFullItem(item, false, folder.path()), written);
                if (QTest::currentTestFailed())
                    return;
            }
            {
                QTemporaryDir folder;
                QVERIFY(folder.isValid());
                const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
                auto *symbols = dynamic_cast<ISymbolExporter *>(writer.get());
                QVERIFY(symbols != nullptr);
                Outcome written;
                written.accepted = symbols->exportSymbolLibrary(
                    {item.symbol}, QStringLiteral("Probe"),
                    libraryPath(folder, writer->fileExtension()), false, false, QString());
                written.reason = reasonOf(symbols->diagnostics());
                refusals += written.accepted ? 0 : 1;
                compare(what + QStringLiteral(", symbol of a combined library"),
                        combinedSymbols->checkSymbol(item.symbol), written);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
    // The broken forms are refused by every writer: the refusal paths were compared too.
    QVERIFY(refusals > 0);
}

void TestPartCheck::checksRunTogether_data()
{
    checkAgreesWithWritingThePartAlone_data();
}

void TestPartCheck::checksRunTogether()
{
    // The stage checks the parts of a library on several threads at once, with one writer:
    // together they must give what each gives alone.
    QFETCH(int, target);
    const Checkers checkers(target);
    if (!checkers.checksSymbols && !checkers.checksParts)
        return; // this writer finds refusals by writing: nothing to hold it to
    QList<LibraryExportItem> items;
    for (const QString &answer : Test::componentAnswers()) {
        for (const auto &variant : variantsOf(Test::componentItem(answer)))
            items.append(variant.second);
    }
    QVERIFY(!items.isEmpty());
    const auto verdicts = [&](const LibraryExportItem &item) {
        QList<PartCheck> all;
        if (checkers.checksSymbols)
            all.append(checkers.symbols->checkSymbol(item.symbol));
        if (checkers.checksParts) {
            all.append(
                checkers.parts->checkFootprint(item.footprint, false, false, false, QString()));
            all.append(checkers.parts->checkFullItem(item, false, QString()));
        }
        return all;
    };
    QList<QList<PartCheck>> alone;
    for (const LibraryExportItem &item : std::as_const(items))
        alone.append(verdicts(item));
    // Each item several times over, so that threads check the same parts at once.
    QList<qsizetype> rows;
    for (int round = 0; round < 4; ++round) {
        for (qsizetype i = 0; i < items.size(); ++i)
            rows.append(i);
    }
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const QList<QList<PartCheck>> together = QtConcurrent::blockingMapped(
        &pool, rows, [&](qsizetype i) { return verdicts(items.at(i)); });
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QList<PartCheck> &expected = alone.at(rows.at(k));
        const QList<PartCheck> &got = together.at(k);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype j = 0; j < got.size(); ++j) {
            QCOMPARE(got.at(j).accepted, expected.at(j).accepted);
            QCOMPARE(got.at(j).notes, expected.at(j).notes);
        }
    }
}

void TestPartCheck::partsLeftOutAreWrittenAsIfAbsent_data()
{
    checkAgreesWithWritingThePartAlone_data();
}

// A writer that checks parts writes a library of several parts in one pass, leaving out the
// parts the stage's checks refused as it comes to them (setPartsLeftOut, setSymbolsLeftOut): it
// asks about each part once, in order, never asks for a part left out, and writes what it
// writes for a library of the other parts alone (its notes included).
void TestPartCheck::partsLeftOutAreWrittenAsIfAbsent()
{
    QFETCH(int, target);
    const Checkers checkers(target);
    if (!checkers.checksSymbols && !checkers.checksParts)
        return; // this writer finds refusals by writing: nothing to hold it to
    const auto *combinedSymbols = dynamic_cast<const ISymbolExporter *>(checkers.parts.get());
    QList<LibraryExportItem> all;
    for (const QString &answer : Test::componentAnswers())
        all.append(Test::componentItem(answer));
    // The parts a library of this kind accepts, every second of them left out.
    const auto accepted = [&](const auto &accepts) {
        QList<LibraryExportItem> items;
        for (const LibraryExportItem &item : std::as_const(all)) {
            if (accepts(item))
                items.append(item);
        }
        return items;
    };
    const auto leftOut = [](qsizetype i) { return i % 2 == 1; };
    const auto othersOf = [&](const QList<LibraryExportItem> &items) {
        QList<LibraryExportItem> others;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!leftOut(i))
                others.append(items.at(i));
        }
        return others;
    };
    // The writer's questions: "?i" whether part i is left out, "i" the part itself.
    QStringList asked;
    const auto ask = [&](qsizetype i) {
        asked << QStringLiteral("?%1").arg(i);
        return leftOut(i);
    };
    // Writes `whole` of `count` parts in one pass with every second left out and `alone` from
    // the others; compares what they wrote and what the first asked.
    const auto compareWrites = [&](const QString &what, qsizetype count, const auto &whole,
                                   const auto &alone) {
        QVERIFY2(count > 2, qPrintable(what + QStringLiteral(": too few parts accepted")));
        QStringList expected;
        for (qsizetype i = 0; i < count; ++i) {
            expected << QStringLiteral("?%1").arg(i);
            if (!leftOut(i))
                expected << QString::number(i);
        }
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        asked.clear();
        const auto [wholeWritten, wholeNotes] = whole(first.path());
        const auto [aloneWritten, aloneNotes] = alone(second.path());
        QVERIFY2(asked == expected, qPrintable(what + QStringLiteral(": ") + asked.join(' ')));
        QVERIFY2(wholeWritten && aloneWritten, qPrintable(what));
        // A note may name the folder written into.
        QCOMPARE(
            QStringList(wholeNotes).replaceInStrings(first.path(), QStringLiteral("<folder>")),
            QStringList(aloneNotes).replaceInStrings(second.path(), QStringLiteral("<folder>")));
        QCOMPARE(writtenFiles(first.path()), writtenFiles(second.path()));
    };
    const auto path = [](const QString &folder, const auto &writer) {
        return QDir(folder).filePath(QStringLiteral("Probe") + writer->fileExtension());
    };
    // The symbols of a symbol writer, or of a combined one.
    const auto compareSymbols = [&](const QString &what, const ISymbolExporter &checker,
                                    const auto &make) {
        const QList<LibraryExportItem> items = accepted([&](const LibraryExportItem &item) {
            return checker.checkSymbol(item.symbol).accepted;
        });
        compareWrites(
            what, items.size(),
            [&](const QString &folder) {
                const auto holder = make();
                ISymbolExporter *writer = holder.second;
                writer->setSymbolsLeftOut(ask);
                const bool written = writer->exportSymbolLibraryFrom(
                    items.size(),
                    [&](qsizetype i) {
                        asked << QString::number(i);
                        return items.at(i).symbol;
                    },
                    QStringLiteral("Probe"), path(folder, writer), false, false, QString());
                return std::make_pair(written, writer->diagnostics());
            },
            [&](const QString &folder) {
                const auto holder = make();
                ISymbolExporter *writer = holder.second;
                QList<SymbolIr> symbols;
                for (const LibraryExportItem &item : othersOf(items))
                    symbols.append(item.symbol);
                const bool written =
                    writer->exportSymbolLibrary(symbols, QStringLiteral("Probe"),
                                                path(folder, writer), false, false, QString());
                return std::make_pair(written, writer->diagnostics());
            });
    };
    if (checkers.checksSymbols) {
        compareSymbols(QStringLiteral("symbols"), *checkers.symbols, [&] {
            std::shared_ptr<ISymbolExporter> writer = createSymbolExporter(target);
            return std::make_pair(writer, writer.get());
        });
    }
    if (!checkers.checksParts)
        return;
    const QList<LibraryExportItem> footprints = accepted([&](const LibraryExportItem &item) {
        return checkers.parts->checkFootprint(item.footprint, false, false, false, QString())
            .accepted;
    });
    compareWrites(
        QStringLiteral("footprints"), footprints.size(),
        [&](const QString &folder) {
            const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
            writer->setPartsLeftOut(ask);
            const bool written = writer->exportFootprintLibraryFrom(
                footprints.size(),
                [&](qsizetype i) {
                    asked << QString::number(i);
                    return footprints.at(i).footprint;
                },
                QStringLiteral("Probe"), path(folder, writer), false, false, QString(), QString(),
                false, folder);
            return std::make_pair(written, writer->diagnostics());
        },
        [&](const QString &folder) {
            const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
            QList<FootprintIr> list;
            for (const LibraryExportItem &item : othersOf(footprints))
                list.append(item.footprint);
            const bool written =
                writer->exportFootprintLibrary(list, QStringLiteral("Probe"), path(folder, writer),
                                               false, false, QString(), QString(), false, folder);
            return std::make_pair(written, writer->diagnostics());
        });
    if (combinedSymbols == nullptr)
        return;
    const QList<LibraryExportItem> parts = accepted([&](const LibraryExportItem &item) {
        return checkers.parts->checkFullItem(item, false, QString()).accepted;
    });
    compareWrites(
        QStringLiteral("whole parts"), parts.size(),
        [&](const QString &folder) {
            const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
            writer->setPartsLeftOut(ask);
            const bool written = writer->exportFullLibraryFrom(
                parts.size(),
                [&](qsizetype i) {
                    asked << QString::number(i);
                    return parts.at(i);
                },
                QStringLiteral("Probe"), path(folder, writer), false, folder);
            return std::make_pair(written, writer->diagnostics());
        },
        [&](const QString &folder) {
            const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
            const bool written = writer->exportFullLibrary(othersOf(parts), QStringLiteral("Probe"),
                                                           path(folder, writer), false, folder);
            return std::make_pair(written, writer->diagnostics());
        });
    compareSymbols(QStringLiteral("symbols of a combined library"), *combinedSymbols, [&] {
        std::shared_ptr<IFootprintExporter> writer = createFootprintExporter(target);
        return std::make_pair(writer, dynamic_cast<ISymbolExporter *>(writer.get()));
    });
}

CORVANE_TEST_GUILESS_MAIN(TestPartCheck)
#include "tst_PartCheck.moc"
