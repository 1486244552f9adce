/*
 * Tests the helpers of FileUtils that clean file names, convert between paths and URLs, and open
 * folders. The name tests compare exact results and also pass them through verifySafeName, which
 * states the rules any result must meet. The folder tests never reach a real desktop: init()
 * installs an opener that records each URL and answers with m_openerResult, and cleanup() takes it
 * out again. A test that wants a refusal changes that answer before it calls openFolder. Paths
 * that have to exist are made in temporary folders.
 */
#include "support/TestSupport.h"
#include "utils/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

using namespace Corvane;

namespace {

// Everything sanitizeFileName promises never to hand back.
void verifySafeName(const QString &original, const QString &name)
{
    // Both names are percent-encoded so that invisible characters show up in a failure message:
    // U+200B appears as %E2%80%8B. A failing check returns from this helper only, so a calling
    // loop goes on with its next input.
    const QString context = QStringLiteral("input %1 gave %2")
                                .arg(QString::fromLatin1(original.toUtf8().toPercentEncoding()),
                                     QString::fromLatin1(name.toUtf8().toPercentEncoding()));
    QVERIFY2(!name.isEmpty(), qPrintable(context));
    QVERIFY2(name != QLatin1String(".") && name != QLatin1String(".."), qPrintable(context));
    // trimmed() also strips Unicode blanks such as U+00A0 and U+3000, so these may not stand at
    // either end.
    QVERIFY2(name == name.trimmed(), qPrintable(context));
    for (const QChar c : name) {
        QVERIFY2(c.unicode() >= 0x20, qPrintable(context));
        QVERIFY2(!QStringLiteral("\\/:*?\"<>|").contains(c), qPrintable(context));
        QVERIFY2(c.unicode() != 0x200B && c.unicode() != 0x200C && c.unicode() != 0x200D &&
                     c.unicode() != 0xFEFF,
                 qPrintable(context));
    }
    // Covers what the explicit checks above leave out, such as DEL, C1 and the bidirectional
    // controls.
    QVERIFY2(FileUtils::forbiddenNameCharacters(name).isEmpty(), qPrintable(context));
    // Anchored at both ends, so only a whole name counts as reserved: CON fails, CON.txt passes.
    // Static, so that the pattern is built once for the many calls.
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
        QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!reserved.match(name).hasMatch(), qPrintable(context));
}

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees the URLs or
    // the answer of the one before.
    void init()
    {
        m_openedUrls.clear();
        m_openerResult = true;
        FileUtils::setFolderOpener([this](const QUrl &url) {
            m_openedUrls << url;
            return m_openerResult;
        });
    }

    // The installed opener captures this object, so it is removed after each row, also when the
    // row failed.
    void cleanup() { FileUtils::setFolderOpener({}); }

    void sanitizeFileName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // The result expected whenever nothing usable is left of the input.
        const QString unnamed = QStringLiteral("unnamed_component");

        QTest::addRow("plain name") << "STM32F103C8T6"
                                    << "STM32F103C8T6";
        QTest::addRow("path and colon") << "a/b:c"
                                        << "a_b_c";
        QTest::addRow("every replaced character") << "\\/:*?\"<>|"
                                                  << "_________";
        QTest::addRow("colon at the end") << "name:"
                                          << "name_";
        // The blanks go but the underscore put in for the colon counts as content, so this is not
        // an unnamed component.
        QTest::addRow("replacement survives trimming") << " : "
                                                       << "_";
        QTest::addRow("empty") << "" << unnamed;
        // Trimming has to follow the removal of zero-width characters. Trimming alone would stop
        // at the first U+200B, and removing the two afterwards would leave a single blank.
        QTest::addRow("blanks and zero-width spaces")
            << QStringLiteral("  \u200B \u200B ") << unnamed;
        QTest::addRow("zero-width characters inside")
            << QStringLiteral("a\u200Bb\u200Cc\u200Dd\uFEFFe") << "abcde";
        QTest::addRow("leading tab") << "\tR_0603"
                                     << "R_0603";
        QTest::addRow("control characters") << QStringLiteral("a\u0001b\u001Fc\nd") << "abcd";
        // Built from a QChar because this string has length 1, unlike the empty literal in the row
        // above.
        QTest::addRow("nul character only") << QString(QChar(0)) << unnamed;
        QTest::addRow("surrounding blanks") << "  lib  "
                                            << "lib";
        // Only blanks are trimmed at the ends, not dots.
        QTest::addRow("trailing dot stays") << "name."
                                            << "name.";
        QTest::addRow("DEL") << QStringLiteral("a\u007Fb") << QStringLiteral("ab");
        QTest::addRow("CJK text stays") << QStringLiteral("电阻 10k") << QStringLiteral("电阻 10k");
        // Reserved names match in any mix of cases, and the suffix leaves the case of the input
        // untouched.
        QTest::addRow("con") << "con"
                             << "con_safe";
        QTest::addRow("Lpt3") << "Lpt3"
                              << "Lpt3_safe";
        QTest::addRow("NUL") << "NUL"
                             << "NUL_safe";
        QTest::addRow("prn") << "prn"
                             << "prn_safe";
        QTest::addRow("aUx") << "aUx"
                             << "aUx_safe";
        QTest::addRow("COM1") << "COM1"
                              << "COM1_safe";
        QTest::addRow("com9") << "com9"
                              << "com9_safe";
        QTest::addRow("LPT9") << "LPT9"
                              << "LPT9_safe";
        // The reserved check must see the trimmed name. Tested before trimming, this input would
        // pass and then come out as con.
        QTest::addRow("reserved after trimming") << " con\t"
                                                 << "con_safe";
        // The same holds for removal: the name only becomes CON once U+200B is gone.
        QTest::addRow("reserved after removing zero-width")
            << QStringLiteral("C\u200BON") << "CON_safe";
        // From here to console: names that merely contain or resemble a reserved one stay
        // unchanged. A device number is one digit from 1 to 9, so COM10 and LPT0 are ordinary
        // names.
        QTest::addRow("CON.txt") << "CON.txt"
                                 << "CON.txt";
        QTest::addRow("COM10") << "COM10"
                               << "COM10";
        QTest::addRow("LPT0") << "LPT0"
                              << "LPT0";
        QTest::addRow("console") << "console"
                                 << "console";
        // A name made of dots alone is replaced as a whole, and that goes for three dots too,
        // though verifySafeName would accept them.
        QTest::addRow("dot") << "." << unnamed;
        QTest::addRow("dot dot") << ".." << unnamed;
        QTest::addRow("three dots") << "..." << unnamed;
        QTest::addRow("dot dot with blanks") << "  ..  " << unnamed;
        // The two dots only meet once the character between them is removed, so the check for dots
        // has to come after the removal.
        QTest::addRow("dot dot with zero-width space") << QStringLiteral(".\u200B.") << unnamed;
        QTest::addRow("dot dot with control character") << QStringLiteral(".\u0007.") << unnamed;
        // Replacing the slash leaves one plain name that no longer leads to a parent folder.
        QTest::addRow("parent path") << "../etc"
                                     << ".._etc";
        QTest::addRow("dot slash") << "./"
                                   << "._";
        QTest::addRow("hidden name stays") << ".lib"
                                           << ".lib";
        // The characters the command line refuses in a library name are dropped here.
        QTest::addRow("bidirectional override, marks and isolates")
            << QStringLiteral("\u202Eab\u200Ec\u2066d\u2069\u200F") << "abcd";
        QTest::addRow("C1") << QStringLiteral("a\u009Bb\u0080c\u0085") << "abc";
        // One rule for every format (Cf) and separator (Zl, Zp) character, also past U+FFFF.
        QTest::addRow("line and paragraph separators, Arabic letter mark")
            << QStringLiteral("a\u2028b\u2029c\u061Cd") << QStringLiteral("abcd");
        QTest::addRow("soft hyphen, word joiner, interlinear annotation")
            << QStringLiteral("x\u00ADy\u2060z\uFFF9w") << QStringLiteral("xyzw");
        // Each of these takes two UTF-16 units, and both have to go. Looking at single units would
        // find surrogates and not the format character.
        QTest::addRow("tag characters past U+FFFF")
            << QStringLiteral("lib\U000E0001\U000E0041") << QStringLiteral("lib");
        // A surrogate without its partner is no character and is dropped, while the whole pair in
        // the next row stays.
        QTest::addRow("half a surrogate pair")
            << QString(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
            << QStringLiteral("ab");
        // U+2065 lies directly before the removed U+2066. The blank U+3000 survives trimming
        // because the pictograph follows it.
        QTest::addRow("neighbours stay: spaces, letters, a pair past U+FFFF")
            << QStringLiteral("a\u00A0\u2065\u202F\u2070\u3000\U0001F600")
            << QStringLiteral("a\u00A0\u2065\u202F\u2070\u3000\U0001F600");
    }

    void forbiddenNameCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("characters");
        QTest::addRow("plain") << "Corvane" << QStringList();
        // A slash is not reported here, although sanitizeFileName replaces it with an underscore.
        // The two rules differ for such characters.
        QTest::addRow("CJK and a slash") << QStringLiteral("我的/库") << QStringList();
        // U+202E occurs twice in the name but is listed once, at its first place. QStringLiteral
        // takes its length from the array, so the closing U+0000 is part of the name.
        QTest::addRow("each once, in order") << QStringLiteral("\u202Ea\u0001\u202E\u009F\u0000")
                                             << QStringList{"U+202E", "U+0001", "U+009F", "U+0000"};
        QTest::addRow("bidirectional controls and C0, DEL, C1")
            << QStringLiteral("\u001F\u007F\u0080\u200E\u200F\u202A\u202E\u2066\u2069")
            << QStringList{"U+001F", "U+007F", "U+0080", "U+200E", "U+200F",
                           "U+202A", "U+202E", "U+2066", "U+2069"};
        QTest::addRow("separators, Arabic letter mark, zero-width space, byte order mark")
            << QStringLiteral("a\u2028b\u2029c\u061Cd\u200Be\uFEFF")
            << QStringList{"U+2028", "U+2029", "U+061C", "U+200B", "U+FEFF"};
        QTest::addRow("soft hyphen, joiners, word joiner")
            << QStringLiteral("\u00AD\u200C\u200D\u2060")
            << QStringList{"U+00AD", "U+200C", "U+200D", "U+2060"};
        // Code points are written with at least four hex digits and with more where needed, so
        // this pair gives one entry of five digits and not two surrogates.
        QTest::addRow("tag past U+FFFF, named by its code point")
            << QStringLiteral("a\U000E0001") << QStringList{"U+E0001"};
        QTest::addRow("half a surrogate pair") << QString(QChar(0xDC00)) << QStringList{"U+DC00"};
        QTest::addRow("spaces and pictographs pass")
            << QStringLiteral("a b\u00A0c\u3000\U0001F600") << QStringList();
    }

    // Ties the two functions together: what one reports, the other must remove.
    void forbiddenNameCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, characters);
        QCOMPARE(FileUtils::forbiddenNameCharacters(name), characters);
        // Whatever the rule names, the sanitizer removes.
        const QString sanitized = FileUtils::sanitizeFileName(name);
        for (const QString &character : characters) {
            // Drops the leading U+ and reads the rest as hex, so U+202E becomes 0x202E.
            const char32_t codePoint = character.mid(2).toUInt(nullptr, 16);
            // fromUcs4 gives one or two UTF-16 units, so a code point past U+FFFF is searched for
            // as its whole pair.
            QVERIFY(!sanitized.contains(QStringView(QChar::fromUcs4(codePoint))));
        }
        // Goes further than the loop: cleaning may not leave or bring in any other reported
        // character either.
        QVERIFY(FileUtils::forbiddenNameCharacters(sanitized).isEmpty());
    }

    void sanitizeFileName()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString result = FileUtils::sanitizeFileName(input);
        QCOMPARE(result, expected);
        verifySafeName(input, result);
    }

    // Every ASCII character and each invisible one, alone, repeated, and inside a name.
    void sanitizeFileNameNeverGivesAnUnsafeName()
    {
        // Takes 128 ASCII characters and six others in seven inputs each, 938 names in all. No
        // exact result is expected, only the rules of verifySafeName.
        QList<QChar> characters;
        for (ushort u = 0; u < 0x80; ++u) {
            characters << QChar(u);
        }
        // The last two are blanks that trimmed() strips, which matters when they stand at the end
        // of a name.
        characters << QChar(0x200B) << QChar(0x200C) << QChar(0x200D) << QChar(0xFEFF)
                   << QChar(0x00A0) << QChar(0x3000);
        for (const QChar c : characters) {
            // The shapes aim at the special cases: with a dot, the repeats give one, two and three
            // dots, and CON followed by a blank or a zero-width character comes down to the
            // reserved name.
            for (const QString &input :
                 {QString(c), QString(2, c), QString(3, c), QStringLiteral("a") + c + "b",
                  QStringLiteral(".") + c, c + QStringLiteral("."), QStringLiteral("CON") + c}) {
                verifySafeName(input, FileUtils::sanitizeFileName(input));
            }
        }
    }

    // Export workers sanitise names on their own threads.
    void sanitizeFileNameFromManyThreads()
    {
        QStringList inputs;
        for (int i = 0; i < 2000; ++i) {
            // Every input needs replacing, removing and trimming at once. For i = 0 the text ends
            // in con and a blank, and the result is lib_0_con.
            inputs << QStringLiteral("lib:%1/\u200B%2 ").arg(i).arg(i % 3 == 0 ? "con" : "x");
        }
        QStringList expected;
        for (const QString &input : inputs) {
            // Results from this one thread are the reference for the parallel run.
            expected << FileUtils::sanitizeFileName(input);
        }
        // blockingMapped waits for all results and keeps the input order, so the two lists can be
        // compared directly.
        const QStringList parallel = QtConcurrent::blockingMapped(
            inputs, [](const QString &input) { return FileUtils::sanitizeFileName(input); });
        QCOMPARE(parallel, expected);
    }

    // A null expectedLocalPath, as in the last row, means that the way back is not checked.
    void localPathToFileUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expectedUrl");
        QTest::addColumn<QString>("expectedLocalPath");

        QTest::addRow("empty") << ""
                               << ""
                               << "";
        QTest::addRow("absolute path") << "/home/user/out"
                                       << "file:///home/user/out"
                                       << "/home/user/out";
        QTest::addRow("blank and non-ASCII")
            << QStringLiteral("/tmp/my libs/电阻") << "file:///tmp/my%20libs/%E7%94%B5%E9%98%BB"
            << QStringLiteral("/tmp/my libs/电阻");
        // The input is a path and not encoded text, so its percent sign becomes %25 and 100%25
        // turns into 100%2525. Decoding once gives the path back.
        QTest::addRow("percent sign is a character of the path") << "/tmp/100%25"
                                                                 << "file:///tmp/100%2525"
                                                                 << "/tmp/100%25";
        // Left unescaped, the hash would start a URL fragment and cut the path short.
        QTest::addRow("hash is a character of the path") << "/tmp/a#b"
                                                         << "file:///tmp/a%23b"
                                                         << "/tmp/a#b";
        // Text that is a file URL already is not encoded a second time: %20 stays %20.
        QTest::addRow("already a file URL") << "file:///tmp/my%20libs"
                                            << "file:///tmp/my%20libs"
                                            << "/tmp/my libs";
        QTest::addRow("file URL in capitals") << "FILE:///tmp/x"
                                              << "file:///tmp/x"
                                              << "/tmp/x";
        // Two leading slashes name a host, which moves into the authority part of the URL and
        // comes back as the same prefix.
        QTest::addRow("network host") << "//server/share/lib"
                                      << "file://server/share/lib"
                                      << "//server/share/lib";
        // Parsed as a URL, the C before the colon would be taken for a scheme.
        QTest::addRow("drive letter is not a scheme") << "C:/Users/me/lib"
                                                      << "file:///C:/Users/me/lib" << QString();
    }

    void localPathToFileUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, expectedUrl);
        QFETCH(QString, expectedLocalPath);

        FileUtils utils;
        const QUrl url = utils.localPathToFileUrl(input);
        // Compared fully encoded, since the default form of toString() shows blanks and non-ASCII
        // letters decoded.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expectedUrl);
        // An empty path gives an empty URL, which has no scheme to check and leads nowhere.
        if (input.isEmpty()) {
            QVERIFY(url.isEmpty());
            return;
        }
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        // The dialog hands the URL back; it must lead to the same place (a drive letter
        // names no place on this platform).
        if (!expectedLocalPath.isNull()) {
            QCOMPARE(utils.urlToLocalPath(url), expectedLocalPath);
        }
    }

    // Anything but a valid file URL gives an empty string and not a guess at a path. That includes
    // a URL without a scheme, even though its text looks like a relative path.
    void urlToLocalPath_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("expected");

        QTest::addRow("file URL") << QUrl("file:///tmp/my%20libs/a.kicad_sym")
                                  << "/tmp/my libs/a.kicad_sym";
        QTest::addRow("scheme in capitals") << QUrl("FILE:///tmp/x") << "/tmp/x";
        QTest::addRow("web address") << QUrl("https://example.com/tmp/x") << "";
        QTest::addRow("resource") << QUrl("qrc:/qt/qml/Main.qml") << "";
        QTest::addRow("relative URL without scheme") << QUrl("tmp/x") << "";
        QTest::addRow("empty URL") << QUrl() << "";
        // The bracket is never closed, so the host cannot be parsed.
        QTest::addRow("invalid URL") << QUrl("file://[bad") << "";
    }

    void urlToLocalPath()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, expected);
        FileUtils utils;
        QCOMPARE(utils.urlToLocalPath(url), expected);
    }

    void toAbsolutePath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The working directory belongs to the whole process, so it is kept here and put back at
        // the end, before the temporary folder is removed.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Read back instead of taken from dir.path(), because the system may report the folder
        // under another spelling, for instance with symbolic links resolved.
        const QString root = QDir::currentPath();

        FileUtils utils;
        QCOMPARE(utils.toAbsolutePath(QString()), QString());
        // An absolute path is only tidied: the parent step, the double slash and the trailing
        // slash go, which leaves /tmp/b/c.
        QCOMPARE(utils.toAbsolutePath(QStringLiteral("/tmp/a/../b//c/")),
                 QStringLiteral("/tmp/b/c"));
        const Test::DebugMessages debug;
        // Has to come before the call. It also makes the message a requirement, as Qt Test fails
        // the test if it does not arrive.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^FileUtils::toAbsolutePath: Converting relative "
                                                "path \"sub/../out\" to \".*/out\"$"));
        // No folder named sub exists here, so the parent step is resolved in the text alone.
        QCOMPARE(utils.toAbsolutePath(QStringLiteral("sub/../out")), root + "/out");

        QVERIFY(QDir::setCurrent(previous));
    }

    // True for folders only: an existing regular file gives false, just like a missing path or an
    // empty one.
    void pathExists()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("file.txt"));
        // Opening for writing creates the file, so the check below meets a file that is really
        // there.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        FileUtils utils;
        QVERIFY(!utils.pathExists(QString()));
        QVERIFY(utils.pathExists(dir.path()));
        QVERIFY(!utils.pathExists(file.fileName()));
        QVERIFY(!utils.pathExists(dir.filePath("missing")));
    }

    void openFolderHandsExistingFolderToDesktop_data()
    {
        QTest::addColumn<bool>("desktopAccepts");
        QTest::addRow("desktop opens it") << true;
        QTest::addRow("desktop refuses") << false;
    }

    void openFolderHandsExistingFolderToDesktop()
    {
        QFETCH(bool, desktopAccepts);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The blank in the name shows that the path survives being turned into a URL.
        const QString folder = dir.filePath("my libs");
        QVERIFY(QDir().mkpath(folder));
        // init() has set this to true already, so the row's answer must be put in after it and
        // before the call.
        m_openerResult = desktopAccepts;

        if (!desktopAccepts) {
            // Registered for the refusing row only, because an expected message that never comes
            // is a failure.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^FileUtils::openFolderInFileManager: "
                                                    "Desktop services could not open: \".*\"$"));
        }
        FileUtils utils;
        // The slash added here must be gone from the recorded URL. The return value is the
        // desktop's own answer.
        QCOMPARE(utils.openFolder(folder + "/"), desktopAccepts);
        // Comparing the whole list also proves that the desktop was asked exactly once.
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QCOMPARE(m_openedUrls.first().toLocalFile(), folder);
    }

    void openFolderMakesRelativePathAbsolute()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("out/lib"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString expected = QDir::currentPath() + "/out/lib";

        FileUtils utils;
        const bool opened = utils.openFolder(QStringLiteral("out/./lib"));
        // Put back before the checks, so that a failing one cannot leave the process inside a
        // folder that is about to be removed.
        QVERIFY(QDir::setCurrent(previous));

        QVERIFY(opened);
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl::fromLocalFile(expected)});
    }

    // The rows name a kind and not a path, because the temporary folder is only made when the test
    // itself runs.
    void openFolderRefusesWhatIsNoFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning");
        QTest::addRow("empty path") << "empty"
                                    << "^FileUtils::openFolder: Path is empty$";
        // A regular file gets the same message as a missing path, since only folders count as
        // existing.
        QTest::addRow("regular file")
            << "file"
            << "^FileUtils::openFolder: Path does not exist: \".*/part.kicad_sym\"$";
        QTest::addRow("missing folder")
            << "missing"
            << "^FileUtils::openFolder: Path does not exist: \".*/missing\"$";
    }

    void openFolderRefusesWhatIsNoFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Stays empty for the kind called empty.
        QString path;
        if (kind == QLatin1String("file")) {
            path = dir.filePath("part.kicad_sym");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("missing")) {
            path = dir.filePath("missing");
        }

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        FileUtils utils;
        QVERIFY(!utils.openFolder(path));
        // The refusal has to come before the desktop is asked, not from its answer.
        QVERIFY(m_openedUrls.isEmpty());
        // Asking for a missing folder must not create it as a side effect.
        QVERIFY2(!QFileInfo::exists(dir.filePath("missing")), "openFolder created a folder");
    }

    // QML sees the helper through its meta-object only.
    void metaObjectOffersTheInvokables()
    {
        FileUtils utils;
        const QMetaObject *meta = utils.metaObject();
        QCOMPARE(meta->className(), "Corvane::FileUtils");
        QStringList invokables;
        // Starting at methodOffset() leaves out what is inherited from QObject.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            // Q_INVOKABLE functions have the type Method, so signals and slots are not collected.
            if (meta->method(i).methodType() == QMetaMethod::Method) {
                invokables << QString::fromLatin1(meta->method(i).name());
            }
        }
        // The list follows the order of declaration, so adding, renaming or moving an invokable in
        // the class means changing this line as well.
        QCOMPARE(invokables, (QStringList{"openFolder", "toAbsolutePath", "localPathToFileUrl",
                                          "urlToLocalPath", "pathExists"}));

        QString local;
        // Looks the method up by name and argument types at run time and returns false if nothing
        // matches. The object lives in this thread, so the call is direct and local is filled on
        // return.
        QVERIFY(QMetaObject::invokeMethod(&utils, "urlToLocalPath", Q_RETURN_ARG(QString, local),
                                          Q_ARG(QUrl, QUrl("file:///tmp/x"))));
        QCOMPARE(local, QStringLiteral("/tmp/x"));
    }

private:
    // The URLs handed to the opener in the current row, in order of the calls.
    QList<QUrl> m_openedUrls;
    // What the opener returns, which stands for the desktop accepting or refusing the folder.
    bool m_openerResult = true;
};

CORVANE_TEST_GUILESS_MAIN(TestFileUtils)
#include "tst_FileUtils.moc"
