#include "export/kicad/ExporterSymbol.h"
#include "export/kicad/KicadLibraryCopy.h"
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "utils/ContentHash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

namespace {

// A user's library: a symbol on one line, one with units and a stray top-level unit of it, a
// derived symbol before its parent, and a top-level list of another kind.
const QByteArray kUserLibrary =
    "(kicad_symbol_lib\n"
    "  (version 20231120)\n"
    "  (generator \"kicad_symbol_editor\")\n"
    "  (generator_version \"8.0\")\n"
    "  (symbol \"Zeta\" (in_bom yes) (property \"Value\" \"Zeta\" (at 0 0 0)))\n"
    "  (symbol \"R1\"\n"
    "    (property \"Value\" \"old R1\" (at 0 0 0))\n"
    "    (symbol \"R1_1_1\"\n"
    "      (rectangle (start 0 0) (end 1 1))\n"
    "    )\n"
    "  )\n"
    "  (symbol \"R1_2_1\"\n"
    "    (polyline (pts (xy 0 0) (xy 1 1)))\n"
    "  )\n"
    "\n"
    "  (symbol \"Alpha\"\n"
    "    (property \"ki_description\" \"3.3V ((LDO) \\\"x\\\"\" (at 0 0 0))\n"
    "  )\n"
    ")\n";

const QByteArray kDerivedFirst = "(kicad_symbol_lib\n"
                                 "  (version 20231120)\n"
                                 "  (symbol \"Child\" (extends \"Parent\"))\n"
                                 "  (symbol \"Parent\" (property \"Value\" \"P\" (at 0 0 0)))\n"
                                 ")\n";

const QByteArray kOneLine = "(kicad_symbol_lib (version 20211014) (generator x) (symbol \"A\" "
                            "(property \"Value\" \"A\" (at 0 0 0))) (symbol \"B\" (in_bom yes)))";

// A library of `count` symbols of about 4 KB each: several of the pieces it is read in.
QByteArray largeLibrary(int count)
{
    QByteArray text = "(kicad_symbol_lib\n  (version 20211014)\n  (generator Corvane)\n";
    const QByteArray drawing = "    (polyline (pts (xy 0 0) (xy 1 1)))\n";
    for (int i = 0; i < count; ++i) {
        text += "  (symbol \"S" + QByteArray::number(i) + "\"\n";
        text += "    (property \"LCSC Part\" \"C" + QByteArray::number(i) + "\" (at 0 0 0))\n";
        text += drawing.repeated(100);
        text += "  )\n";
    }
    return text + ")\n";
}

} // namespace

class TestKicadLibraryCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void mergedInTheCopyAsFromTheLibrary_data();
    void mergedInTheCopyAsFromTheLibrary();
    void aCopyOfAnotherHeaderIsNotUsed();

private:
    // Reads the library at `path` into `index`, copying its blocks; the copy.
    std::shared_ptr<KicadLibraryCopy> readWithCopy(const QString &path,
                                                   std::shared_ptr<KicadSymbolLibraryReader> index);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKicadLibraryCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

std::shared_ptr<KicadLibraryCopy>
TestKicadLibraryCopy::readWithCopy(const QString &path,
                                   std::shared_ptr<KicadSymbolLibraryReader> index)
{
    auto copy = std::make_shared<KicadLibraryCopy>(m_dir->path());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    QByteArray header;
    const bool read = index->read(file, [&](const QByteArray &text) {
        if (header.isEmpty())
            header = ExporterSymbol::mergedHeader(index->version()).toUtf8();
        return copy->add(header, text);
    });
    return read ? copy : nullptr;
}

void TestKicadLibraryCopy::mergedInTheCopyAsFromTheLibrary_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("update");

    QTest::addRow("a new symbol") << kUserLibrary << QStringList{"New"} << false;
    QTest::addRow("a symbol replaced with its units")
        << kUserLibrary << QStringList{"R1", "New"} << true;
    QTest::addRow("the first symbol replaced") << kUserLibrary << QStringList{"Zeta"} << true;
    QTest::addRow("carriage returns")
        << QByteArray(kUserLibrary).replace("\n", "\r\n") << QStringList{"New"} << false;
    QTest::addRow("a derived symbol before its parent")
        << kDerivedFirst << QStringList{"New"} << false;
    QTest::addRow("blocks that share their lines") << kOneLine << QStringList{"New"} << false;
    QTest::addRow("several read pieces") << largeLibrary(1000) << QStringList{"New"} << false;
    QTest::addRow("several read pieces, one replaced near the end")
        << largeLibrary(1000) << QStringList{"S990"} << true;
}

// A merge finished in the copy made as the index was read writes the same bytes as a merge
// that copies from the library, and hashes what it wrote.
void TestKicadLibraryCopy::mergedInTheCopyAsFromTheLibrary()
{
    QFETCH(QByteArray, library);
    QFETCH(QStringList, names);
    QFETCH(bool, update);
    const QString source = m_dir->filePath("source.kicad_sym");
    QVERIFY(Test::writeFile(source, library));
    QList<SymbolIr> symbols;
    for (const QString &name : names)
        symbols << Test::onePinSymbol(name);

    ExporterSymbol plain;
    plain.setMergeSource(source);
    const QString plainPath = m_dir->filePath("plain.kicad_sym");
    QVERIFY(plain.exportSymbolLibrary(symbols, "lib", plainPath, true, update, QString()));

    auto index = std::make_shared<KicadSymbolLibraryReader>();
    const std::shared_ptr<KicadLibraryCopy> copy = readWithCopy(source, index);
    QVERIFY(copy);
    QVERIFY(copy->isValid());
    ExporterSymbol copying;
    copying.setMergeSource(source, index, copy);
    const QString copiedPath = m_dir->filePath("copied.kicad_sym");
    QVERIFY(copying.exportSymbolLibrary(symbols, "lib", copiedPath, true, update, QString()));
    QVERIFY(!copy->isValid()); // used up: the merge was finished in it

    const QByteArray expected = Test::readFile(plainPath);
    QCOMPARE(Test::readFile(copiedPath), expected);
    QCOMPARE(copying.writtenFile().size, expected.size());
    QCOMPARE(copying.writtenFile().hash, ContentHash::hash(expected));
    QCOMPARE(plain.writtenFile().hash, ContentHash::hash(expected));
    // Nothing but the library is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The copy starts with the header of the version read; a merge that writes another keeps
// away from it.
void TestKicadLibraryCopy::aCopyOfAnotherHeaderIsNotUsed()
{
    const QString source = m_dir->filePath("source.kicad_sym");
    QVERIFY(Test::writeFile(source, kUserLibrary));
    auto index = std::make_shared<KicadSymbolLibraryReader>();
    const std::shared_ptr<KicadLibraryCopy> copy = readWithCopy(source, index);
    QVERIFY(copy && copy->isValid());
    QCOMPARE(copy->listCount(), 5);
    QCOMPARE(copy->header(), ExporterSymbol::mergedHeader("20231120").toUtf8());
    // The library changes after the read: the index no longer describes it.
    QVERIFY(Test::writeFile(source, kOneLine));
    ExporterSymbol exporter;
    exporter.setMergeSource(source, index, copy);
    const QString output = m_dir->filePath("out.kicad_sym");
    QVERIFY(exporter.exportSymbolLibrary({Test::onePinSymbol("New")}, "lib", output, true, false,
                                         QString()));
    QVERIFY(copy->isValid()); // not used
    const QByteArray merged = Test::readFile(output);
    QVERIFY(merged.startsWith(ExporterSymbol::mergedHeader("20211014").toUtf8()));
    QVERIFY(merged.contains("(symbol \"B\""));
    QVERIFY(!merged.contains("Zeta"));
}

CORVANE_TEST_GUILESS_MAIN(TestKicadLibraryCopy)
#include "tst_KicadLibraryCopy.moc"
