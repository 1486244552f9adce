#include "export/altium/ExporterAltiumFootprint.h"
#include "export/altium/ExporterAltiumSymbol.h"
#include "support/AsciiExportFixtures.h"
#include "support/CompoundFileReader.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Corvane;
using Corvane::Test::FixturePart;

// The bytes of the .PcbLib and .SchLib libraries of a fixed set of saved answers, pinned by a
// digest of every stream: a change of the writers that is meant to leave the files alone (a
// faster encoder, another order of work) must leave every byte of every stream as it was. The
// set holds every answer of the fixtures at the time the digests were taken, plus a footprint
// with an embedded STEP model, a part with a long name (section keys) and a pin off the grid
// (pin fractions), so that every stream a library of the program's parts can hold is in it.
// The fields that change from run to run are blanked: the library's path, date and time in the
// board record, the random id of the .SchLib header. A change meant to alter the files updates
// the digests below, and says why.

namespace {

const QStringList kAnswers = {
    "C12084",  "C131337", "C136720", "C14663",   "C14877",   "C15464",
    "C165948", "C2040",   "C25744",  "C2848306", "C2943786", "C2961147",
    "C309274", "C46749",  "C590337", "C6186",    "C7728",    "C8545",
};

const QByteArray kPcbLibDigest = "b494e4c3e7a443d5a4bd95c4edf00f94c99577c5b986f8bfbeb3cc41d9fae008";
const QByteArray kSchLibDigest = "6ceef7396ca55197d9940f2e77fbb6d93c18abe6d28f93fa9e76155ff423e89d";

// The stream with its run-dependent fields blanked.
QByteArray steady(const QString &path, QByteArray bytes)
{
    static const QList<QRegularExpression> fields = {
        QRegularExpression(QStringLiteral("FILENAME=[^|]*")),
        QRegularExpression(QStringLiteral("\\|DATE=[^|]*")),
        QRegularExpression(QStringLiteral("\\|TIME=[^|]*")),
        QRegularExpression(QStringLiteral("\\|UniqueID=[A-Z]{8}\\|")),
    };
    if (path != QLatin1String("Library/Data") && path != QLatin1String("FileHeader"))
        return bytes;
    // The board record's block begins with its length, which follows the fields' lengths.
    if (path == QLatin1String("Library/Data"))
        bytes.remove(0, 4);
    // Latin-1 keeps one character a byte, so the match positions are byte offsets.
    QString text = QString::fromLatin1(bytes);
    for (const QRegularExpression &field : fields) {
        const QRegularExpressionMatch match = field.match(text);
        if (match.hasMatch())
            text.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("#"));
    }
    return text.toLatin1();
}

// SHA-256 over the storages and, in path order, every stream's path, size and steady bytes.
QByteArray libraryDigest(const QString &path, QString *error)
{
    const Test::CompoundFileContent content = Test::readWithOlefile(path);
    if (!content.ok) {
        *error = content.error;
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &storage : content.storages)
        hash.addData(storage.toUtf8() + '\0');
    for (auto it = content.streams.cbegin(); it != content.streams.cend(); ++it) {
        const QByteArray bytes = steady(it.key(), it.value());
        char size[8];
        qToLittleEndian<quint64>(quint64(bytes.size()), size);
        hash.addData(it.key().toUtf8() + '\0');
        hash.addData(QByteArrayView(size, 8));
        hash.addData(bytes);
    }
    return hash.result().toHex();
}

} // namespace

class TestAltiumLibraryBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void librariesKeepTheirBytes();

private:
    QList<FixturePart> m_parts;
    QTemporaryDir m_dir;
};

void TestAltiumLibraryBytes::initTestCase()
{
    REQUIRE_COMPOUND_READERS();
    QVERIFY(m_dir.isValid());
    for (const QString &id : kAnswers) {
        const FixturePart part = Test::loadFixturePart(id);
        QVERIFY2(!part.id.isEmpty(), qPrintable("the answer " + id + " is missing"));
        m_parts.append(part);
    }
    // A footprint with an embedded STEP model (the Models storage) and a part whose name is
    // longer than a storage name (the SectionKeys streams).
    FixturePart modelled = m_parts.first();
    modelled.footprint.name += QStringLiteral("_STEP");
    modelled.symbol.name += QStringLiteral("_STEP");
    Model3DIr model;
    model.name = QStringLiteral("body.step");
    model.offsetZ = 0.25;
    model.rotationZ = 90.0;
    for (int i = 0; i < 300; ++i)
        model.stepData += QByteArray("#") + QByteArray::number(i) + "=CARTESIAN_POINT('',(" +
                          QByteArray::number(i * 0.5) + ",0.,1.));\n";
    modelled.footprint.models = {model};
    m_parts.append(modelled);
    FixturePart named = m_parts.at(1);
    named.footprint.name = QStringLiteral("A_footprint_name_longer_than_a_storage_name");
    named.symbol.name = QStringLiteral("A_symbol_name_longer_than_a_storage_name");
    // A pin off the 10-mil grid (the PinFrac stream).
    QVERIFY(!named.symbol.pins.isEmpty());
    named.symbol.pins[0].x += 0.01;
    m_parts.append(named);
}

void TestAltiumLibraryBytes::librariesKeepTheirBytes()
{
    const QString pcbLib = m_dir.filePath(QStringLiteral("Bench.PcbLib"));
    const QString schLib = m_dir.filePath(QStringLiteral("Bench.SchLib"));
    ExporterAltiumFootprint footprints;
    QVERIFY2(footprints.exportFootprintLibraryFrom(
                 m_parts.size(), [this](qsizetype i) { return m_parts.at(i).footprint; },
                 QStringLiteral("Bench"), pcbLib, false, true, QString(), QString(), false,
                 QString()),
             qPrintable(footprints.diagnostics().join(u'\n')));
    ExporterAltiumSymbol symbols;
    QVERIFY2(symbols.exportSymbolLibraryFrom(
                 m_parts.size(), [this](qsizetype i) { return m_parts.at(i).symbol; },
                 QStringLiteral("Bench"), schLib, false, false, QString()),
             qPrintable(symbols.diagnostics().join(u'\n')));

    QString error;
    const QByteArray pcbDigest = libraryDigest(pcbLib, &error);
    QVERIFY2(!pcbDigest.isEmpty(), qPrintable(error));
    const QByteArray schDigest = libraryDigest(schLib, &error);
    QVERIFY2(!schDigest.isEmpty(), qPrintable(error));
    QCOMPARE(pcbDigest, kPcbLibDigest);
    QCOMPARE(schDigest, kSchLibDigest);
}

CORVANE_TEST_GUILESS_MAIN(TestAltiumLibraryBytes)
#include "tst_AltiumLibraryBytes.moc"
