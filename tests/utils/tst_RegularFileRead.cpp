#include "utils/RegularFileRead.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Corvane;

Q_DECLARE_METATYPE(Corvane::RegularFileRead::Outcome)
Q_DECLARE_METATYPE(Corvane::RegularFileRead::Links)
Q_DECLARE_METATYPE(Corvane::RegularFileRead::Kind)

// Reading a file that anyone may have put in place: whatever is no regular file of the bound
// is refused at once, on the opened file itself, and never read. A FIFO never holds the read up:
// each row ends because the read refuses, not after a time-out.
class TestRegularFileRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsOnlyARegularFileOfItsBound_data();
    void readsOnlyARegularFileOfItsBound();
    void endsAreReadWithoutWhatLiesBetween();

private:
    // Makes `kind` at `path`: "file" (`content`), "fifo", "socket", "folder", "zero" (a link to
    // /dev/zero), "link" (a link to a file holding `content`), "dangling" (a link to nothing).
    bool make(const QString &path, const QString &kind, const QByteArray &content);

    QTemporaryDir m_dir;
};

void TestRegularFileRead::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

bool TestRegularFileRead::make(const QString &path, const QString &kind, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("dangling"))
        return QFile::link(path + QStringLiteral(".nothing"), path);
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    const QString target = kind == QLatin1String("link") ? path + QStringLiteral(".target") : path;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return kind != QLatin1String("link") || QFile::link(target, path);
}

void TestRegularFileRead::readsOnlyARegularFileOfItsBound_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<RegularFileRead::Links>("links");
    QTest::addColumn<RegularFileRead::Outcome>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<RegularFileRead::Kind>("standing"); // what stands there, when refused

    using Kind = RegularFileRead::Kind;
    using Outcome = RegularFileRead::Outcome;
    const auto refuse = RegularFileRead::Links::Refuse;
    const auto follow = RegularFileRead::Links::Follow;
    QTest::addRow("a file") << "file" << QByteArray("{}") << qint64(2) << refuse << Outcome::Read
                            << "" << Kind::None;
    QTest::addRow("an empty file")
        << "file" << QByteArray() << qint64(2) << refuse << Outcome::Read << "" << Kind::None;
    QTest::addRow("one byte past the bound")
        << "file" << QByteArray("{ }") << qint64(2) << refuse << Outcome::TooLarge
        << "3 bytes, more than the bound of 2 bytes" << Kind::None;
    QTest::addRow("nothing there")
        << "none" << QByteArray() << qint64(2) << refuse << Outcome::Missing << "" << Kind::None;
    QTest::addRow("a FIFO") << "fifo" << QByteArray() << qint64(1024) << refuse
                            << Outcome::NotRegularFile << "a FIFO, not a regular file"
                            << Kind::Fifo;
    QTest::addRow("a socket") << "socket" << QByteArray() << qint64(1024) << refuse
                              << Outcome::NotRegularFile << "a socket, not a regular file"
                              << Kind::Socket;
    QTest::addRow("a folder") << "folder" << QByteArray() << qint64(1024) << refuse
                              << Outcome::NotRegularFile << "a folder, not a regular file"
                              << Kind::Folder;
    QTest::addRow("a link to /dev/zero")
        << "zero" << QByteArray() << qint64(1024) << refuse << Outcome::NotRegularFile
        << "a symbolic link, not a regular file" << Kind::SymbolicLink;
    QTest::addRow("a link to /dev/zero, links followed")
        << "zero" << QByteArray() << qint64(1024) << follow << Outcome::NotRegularFile
        << "a character device, not a regular file" << Kind::CharacterDevice;
    QTest::addRow("a link to a file")
        << "link" << QByteArray("{}") << qint64(1024) << refuse << Outcome::NotRegularFile
        << "a symbolic link, not a regular file" << Kind::SymbolicLink;
    QTest::addRow("a link to a file, links followed")
        << "link" << QByteArray("{}") << qint64(1024) << follow << Outcome::Read << ""
        << Kind::None;
    QTest::addRow("a link to nothing")
        << "dangling" << QByteArray() << qint64(1024) << refuse << Outcome::NotRegularFile
        << "a symbolic link, not a regular file" << Kind::SymbolicLink;
    QTest::addRow("a link to nothing, links followed")
        << "dangling" << QByteArray() << qint64(1024) << follow << Outcome::Missing << ""
        << Kind::None;
}

void TestRegularFileRead::readsOnlyARegularFileOfItsBound()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(qint64, bound);
    QFETCH(RegularFileRead::Links, links);
    QFETCH(RegularFileRead::Outcome, outcome);
    QFETCH(QString, reason);
    QFETCH(RegularFileRead::Kind, standing);
    const QString path =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
    if (kind != QLatin1String("none"))
        QVERIFY(make(path, kind, content));

    const RegularFileRead read = RegularFileRead::whole(path, bound, links);
    QCOMPARE(read.outcome, outcome);
    QCOMPARE(read.reason, reason);
    QCOMPARE(read.bytes, outcome == RegularFileRead::Outcome::Read ? content : QByteArray());
    QCOMPARE(read.ok(), outcome == RegularFileRead::Outcome::Read);
    QCOMPARE(read.kind, standing);
    // The ends go through the same checks.
    QCOMPARE(RegularFileRead::ends(path, bound, 1, links).outcome, outcome);
    // Looked at without an open, through links: only what a read could wait on is named.
    using Kind = RegularFileRead::Kind;
    const Kind waiting = kind == QLatin1String("fifo")     ? Kind::Fifo
                         : kind == QLatin1String("socket") ? Kind::Socket
                         : kind == QLatin1String("zero")   ? Kind::CharacterDevice
                                                           : Kind::None;
    QCOMPARE(RegularFileRead::waitingKindAt(QFile::encodeName(path)), waiting);
    // And what stands there, looked at without an open, as the read names it.
    QCOMPARE(RegularFileRead::kindAt(QFile::encodeName(path), links), standing);
    // So does the open for a reader of its own: the file it reads through is the one checked,
    // and waits for its reads as a file opened for reading does.
    QFile file;
    const RegularFileRead opened = RegularFileRead::open(path, bound, &file, links);
    QCOMPARE(opened.outcome, outcome);
    QCOMPARE(opened.kind, standing);
    QCOMPARE(file.isOpen(), opened.ok());
    QVERIFY(opened.bytes.isEmpty());
    if (opened.ok()) {
        QCOMPARE(opened.size, qint64(content.size()));
        QCOMPARE(::fcntl(file.handle(), F_GETFL) & O_NONBLOCK, 0);
        QCOMPARE(file.readAll(), content);
    }
}

void TestRegularFileRead::endsAreReadWithoutWhatLiesBetween()
{
    const QString path = m_dir.filePath(QStringLiteral("ends"));
    QVERIFY(make(path, QStringLiteral("file"), QByteArray("{\"a\": 1}")));
    RegularFileRead ends = RegularFileRead::ends(path, 100, 3);
    QVERIFY(ends.ok());
    QCOMPARE(ends.bytes, QByteArray("{\"a"));
    QCOMPARE(ends.tail, QByteArray(" 1}"));
    QCOMPARE(ends.size, qint64(8));
    ends = RegularFileRead::ends(path, 100, 64);
    QCOMPARE(ends.bytes, QByteArray("{\"a\": 1}"));
    QCOMPARE(ends.tail, ends.bytes);
    // A file past the bound is refused without reading its ends.
    QCOMPARE(RegularFileRead::ends(path, 7, 3).outcome, RegularFileRead::Outcome::TooLarge);
}

CORVANE_TEST_GUILESS_MAIN(TestRegularFileRead)
#include "tst_RegularFileRead.moc"
