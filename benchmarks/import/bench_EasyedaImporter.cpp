// Speed of the EasyEDA import: every saved components answer, symbol and footprint, many
// rounds; then the 565-pad BGA alone. Run by hand: ./bench_EasyedaImporter [rounds]
//
// Log messages are formatted as in the application but dropped instead of written, so the
// figures measure the import and not the terminal.

#include "import/EasyedaImporter.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <limits>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Imports symbol and footprint of one answer; returns the pad count so that nothing is
// optimised away.
qsizetype importOnce(const QJsonObject &result)
{
    const auto symbol = EasyedaImporter::importSymbolData(result);
    const auto footprint = EasyedaImporter::importFootprintData(result);
    return symbol->pins.size() + footprint->pads.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    const QList<Test::FixtureAnswer> answers = Test::loadFixtureAnswers();
    if (answers.isEmpty()) {
        out << "No components answers found below " << CORVANE_TEST_FIXTURES_DIR << Qt::endl;
        return 1;
    }
    qInstallMessageHandler(dropMessage);

    qsizetype checksum = 0;
    for (const Test::FixtureAnswer &answer : answers) // warm-up
        checksum += importOnce(answer.result);

    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const Test::FixtureAnswer &answer : answers)
            checksum += importOnce(answer.result);
    }
    const qint64 allNs = timer.nsecsElapsed();
    const double components = double(rounds) * double(answers.size());

    const auto bga =
        std::find_if(answers.cbegin(), answers.cend(), [](const Test::FixtureAnswer &a) {
            return a.id == QLatin1String("C2943786");
        });
    double bgaMs = -1.0;
    if (bga != answers.cend()) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            timer.restart();
            checksum += importOnce(bga->result);
            best = std::min(best, timer.nsecsElapsed());
        }
        bgaMs = double(best) / 1e6;
    }

    out << "Answers: " << answers.size() << ", rounds: " << rounds << Qt::endl;
    out << "All answers: " << QString::number(components / (double(allNs) / 1e9), 'f', 1)
        << " components per second (" << QString::number(double(allNs) / 1e6 / components, 'f', 3)
        << " ms per component, symbol and footprint)" << Qt::endl;
    if (bgaMs >= 0.0)
        out << "C2943786 (BGA, 565 pads, 8 units) alone: " << QString::number(bgaMs, 'f', 3)
            << " ms (best of " << rounds << ")" << Qt::endl;
    out << "Checksum: " << checksum << Qt::endl;
    return 0;
}
