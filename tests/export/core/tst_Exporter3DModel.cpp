/*
 * Tests the 3D model exporter in three parts: downloading, writing files, and the static functions
 * that check OBJ, STEP and VRML bytes or read their lowest Z. Most download tests hand the
 * exporter a recording client, so its requests can be inspected without a network; the language
 * test runs the real client against a local HTTPS server. Host names come from the table in
 * UrlPolicy, which tests share, so it is reset before and after each test along with a temporary
 * folder. A test with a _data partner runs once per row, and an expected warning is announced
 * before the call that logs it.
 */
#include "core/network/INetworkClient.h"
#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "export/core/ExportMessageText.h"
#include "export/core/Exporter3DModel.h"

#include "support/InstalledCatalogue.h"
#include "support/LanguageWords.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace Corvane;

namespace {

// Result of the lowest-Z functions when the data holds no usable vertex. A caller has to compare
// against it before using the number as a height.
constexpr double kNotFound = std::numeric_limits<double>::max();
// 32 lower-case hex digits, a form the exporter accepts. The language test also relies on it: its
// pattern for technical words removes runs of exactly 32 such digits from a message.
const QString kUuid = QStringLiteral("e80246a9471445bfb635be848806a22e");

// Stands in for the network client: records every request and answers with one prepared result.
class RecordingClient : public INetworkClient
{
public:
    // What a caller asked for. The body of a POST and the stop object are not kept, so a test
    // cannot check them here.
    struct Request
    {
        QUrl url;
        ResourceType type = ResourceType::Generic;
        RetryPolicy policy;
    };

    // Returned as it stands at the moment of the call, so a test may change it between two
    // downloads on the same client.
    NetworkResult answer;
    QList<Request> requests;

    // The one overload that records; the other get and both post overloads end here, so one call
    // by the exporter makes one entry whichever it uses.
    NetworkResult get(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                      const RunStop &) override
    {
        requests.append({url, type, policy});
        return answer;
    }
    // A caller that names no kind is recorded as Generic, so a test comparing the type notices
    // when the exporter leaves it out.
    NetworkResult get(const QUrl &url, const RetryPolicy &policy, const RunStop &stop) override
    {
        return get(url, ResourceType::Generic, policy, stop);
    }
    // Recorded just like a GET: the list does not show which method was used.
    NetworkResult post(const QUrl &url, const QByteArray &, ResourceType type,
                       const RetryPolicy &policy, const RunStop &stop) override
    {
        return get(url, type, policy, stop);
    }
    NetworkResult post(const QUrl &url, const QByteArray &, const RetryPolicy &policy,
                       const RunStop &stop) override
    {
        return get(url, ResourceType::Generic, policy, stop);
    }
    // Nothing is recorded and no request object comes back, so this client serves only code that
    // uses the blocking calls.
    AsyncNetworkRequest *getAsync(const QUrl &, ResourceType, const RetryPolicy &) override
    {
        return nullptr;
    }
    AsyncNetworkRequest *postAsync(const QUrl &, const QByteArray &, ResourceType,
                                   const RetryPolicy &) override
    {
        return nullptr;
    }
    NetworkRuntimeStats runtimeStats() const override { return {}; }
    QString runtimeStatsText() const override { return {}; }
};

NetworkResult succeeded(const QByteArray &body)
{
    NetworkResult result;
    result.success = true;
    result.statusCode = 200;
    result.data = body;
    return result;
}

// Gives empty bytes both for an empty file and for one that cannot be opened. Where empty content
// is the expected result, the caller has to check separately that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Opening with WriteOnly truncates an existing file. A short write counts as failure, so a test
// does not go on with half a fixture.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A STEP file with the bytes a careless writer would change: CR LF line ends, a NUL, bytes
// that are not UTF-8, no final line end.
QByteArray stepBytes()
{
    // The middle part needs its explicit length: built from the pointer alone, QByteArray would
    // stop at the leading NUL and be empty. It also stands apart from the last part because a hex
    // escape takes in all hex digits that follow, so the E of ENDSEC would be read as part of
    // \xfe.
    return QByteArray("ISO-10303-21;\r\nHEADER;\r\nFILE_NAME('\xe4\xf6\xfc.step');\r\n"
                      "ENDSEC;\r\nDATA;\r\n#1=CARTESIAN_POINT('',(0.,0.,0.));\r\n") +
           QByteArray("\0\xff\xfe", 3) + QByteArray("ENDSEC;\r\nEND-ISO-10303-21;");
}

} // namespace

// Downloads, STEP and VRML files, and the plausibility checks of the 3D model exporter.
class TestExporter3DModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadsGoToTheModelHostOnTheirKind_data();
    void downloadsGoToTheModelHostOnTheirKind();
    void downloadsFollowTheHostTable();
    void refusedUuidMakesNoRequest_data();
    void refusedUuidMakesNoRequest();
    void failedDownloadExplainsItself();
    void failedDownloadIsSaidInTheLanguage_data();
    void failedDownloadIsSaidInTheLanguage();
    void modelMissingOnTheServerIsNoMissingPart();
    void downloadAcceptsNullOutputs();

    void stepBytesPassThroughUnchanged_data();
    void stepBytesPassThroughUnchanged();
    void failedWriteReportsFailure_data();
    void failedWriteReportsFailure();

    void objValidation_data();
    void objValidation();
    void stepValidation_data();
    void stepValidation();
    void wrlValidation_data();
    void wrlValidation();
    void objLowestZ_data();
    void objLowestZ();
    void wrlLowestZ_data();
    void wrlLowestZ();

    void modelFormatIsRegistered();

private:
    // Usable only between init() and cleanup(), since m_dir is null outside them.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Hidden entries are included so that a temporary file with a leading dot would show up too.
    // Sorting by name lets tests compare against a fixed list.
    QStringList folderEntries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir; // a fresh folder for every test function and row
};

void TestExporter3DModel::init()
{
    // The host table outlives a single test, so each one starts from the default hosts whatever
    // ran before it.
    UrlPolicy::resetServiceHosts();
    m_dir = std::make_unique<QTemporaryDir>();
    // When this fails, Qt Test skips the test function, so no test works with an unusable folder.
    QVERIFY(m_dir->isValid());
}

void TestExporter3DModel::cleanup()
{
    // Qt Test calls cleanup() also after a failed test, whose QVERIFY returns early. That is why
    // tests that change the hosts do not restore them at their own end.
    UrlPolicy::resetServiceHosts();
    m_dir.reset();
}

void TestExporter3DModel::downloadsGoToTheModelHostOnTheirKind_data()
{
    QTest::addColumn<Exporter3DModel::ModelFormat>("format");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ResourceType>("type");

    QTest::addRow("OBJ") << Exporter3DModel::ModelFormat::OBJ << "/3dmodel/" + kUuid
                         << ResourceType::Model3DObj;
    QTest::addRow("STEP") << Exporter3DModel::ModelFormat::STEP
                          << "/Rm2TnWb8ZcEu5YpLg9HoVf3S/" + kUuid << ResourceType::Model3DStep;
}

// Checks one download from the request to the outputs, then repeats it through the shorthand for
// the same format and compares the two requests.
void TestExporter3DModel::downloadsGoToTheModelHostOnTheirKind()
{
    QFETCH(Exporter3DModel::ModelFormat, format);
    QFETCH(QString, path);
    QFETCH(ResourceType, type);

    RecordingClient client;
    client.answer = succeeded(stepBytes()); // any bytes: the download does not judge them
    Exporter3DModel exporter(&client);

    // Both outputs start with old text: success has to replace the data and also clear the error,
    // not just leave it alone.
    QByteArray data("left over");
    QString error("left over");
    QVERIFY(exporter.downloadModel(kUuid, format, &data, &error));
    QCOMPARE(data, stepBytes());
    QVERIFY(error.isEmpty());

    QCOMPARE(client.requests.size(), 1);
    const RecordingClient::Request &request = client.requests.first();
    QCOMPARE(request.url.scheme(), QStringLiteral("https"));
    // The expected host is read from the table, so the test holds when the default host changes.
    // The paths are spelled out in the rows because they differ by format.
    QCOMPARE(request.url.host(), UrlPolicy::serviceHosts().easyedaModuleHost);
    QCOMPARE(request.url.path(), path);
    QVERIFY(!request.url.hasQuery());
    QCOMPARE(request.type, type);
    // The real client is not in play here, so the policy is asked directly whether it would let
    // this URL through for the recorded type.
    QString reason;
    QVERIFY2(UrlPolicy::validateUrl(request.url, request.type, &reason), qPrintable(reason));

    // The default retries with a longer time-out: models are large.
    QCOMPARE(request.policy.maxRetries, 3);
    QCOMPARE(request.policy.timeoutMs, 60000);
    QCOMPARE(request.policy.jitter, 0.2);
    // One delay for each of the three retries, doubling from 1 to 4 seconds. The status list that
    // follows has no 404: asking again does not bring a missing model.
    QCOMPARE(request.policy.delaysMs, (QList<int>{1000, 2000, 4000}));
    QCOMPARE(request.policy.retryableHttpStatus, (QList<int>{429, 500, 502, 503, 504}));

    // The two shorthands ask for the same.
    RecordingClient again;
    // Any success will do, as only the recorded request matters in this part.
    again.answer = succeeded("x");
    Exporter3DModel shorthand(&again);
    QVERIFY(format == Exporter3DModel::ModelFormat::STEP
                ? shorthand.downloadStepModel(kUuid, &data, &error)
                : shorthand.downloadObjModel(kUuid, &data, &error));
    QCOMPARE(again.requests.size(), 1);
    QCOMPARE(again.requests.first().url, request.url);
    QCOMPARE(again.requests.first().type, type);
}

void TestExporter3DModel::downloadsFollowTheHostTable()
{
    // Has to come before the downloads, because their URLs must take the host from the changed
    // table. No server is started: the recording client answers.
    UrlPolicy::setServiceHostsForTesting(Test::LoopbackHttpsServer::loopbackHosts());
    RecordingClient client;
    client.answer = succeeded("v 1 2 3");
    Exporter3DModel exporter(&client);
    QVERIFY(exporter.downloadObjModel(kUuid, nullptr, nullptr));
    QVERIFY(exporter.downloadStepModel(kUuid, nullptr, nullptr));

    QCOMPARE(client.requests.size(), 2);
    for (const RecordingClient::Request &request : std::as_const(client.requests)) {
        // Models are asked from the secondary loopback host. The URL policy must follow the same
        // table, or it would refuse the very URLs the exporter builds from it.
        QCOMPARE(request.url.host(), Test::LoopbackHttpsServer::secondaryHost());
        QVERIFY(UrlPolicy::validateUrl(request.url, request.type));
    }
}

// Only a string without characters counts as empty. A single blank is malformed, and so is a good
// UUID with a blank before it, which shows that the text is judged as given and not trimmed first.
void TestExporter3DModel::refusedUuidMakesNoRequest_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("expectedError");

    const QString empty = QStringLiteral("UUID is empty");
    const QString malformed = QStringLiteral("UUID is malformed");
    QTest::addRow("empty") << QString() << empty;
    QTest::addRow("blank") << " " << malformed;
    QTest::addRow("padded") << " " + kUuid << malformed;
    // Put into the URL unescaped, this and the next rows would climb out of the model folder, add
    // a path segment, or start a query or a fragment.
    QTest::addRow("parent folder") << "../../api/x" << malformed;
    QTest::addRow("slash") << "abc/def" << malformed;
    QTest::addRow("query") << "abc?x=1" << malformed;
    QTest::addRow("fragment") << "abc#x" << malformed;
    QTest::addRow("escaped dots") << "%2e%2e" << malformed;
    QTest::addRow("other host") << "@example.org" << malformed;
    QTest::addRow("line break") << "abc\r\nHost: x" << malformed;
    // Unicode counts this character as a letter, so a check built on QChar::isLetter() would let
    // it pass; the accepted set has to be narrower.
    QTest::addRow("non-ASCII letter") << QStringLiteral("abc\u00e9") << malformed;
    // Refused for its length alone: the letter a also occurs in kUuid, which is accepted with 32
    // characters.
    QTest::addRow("65 characters") << QString(65, QLatin1Char('a')) << malformed;
}

void TestExporter3DModel::refusedUuidMakesNoRequest()
{
    QFETCH(QString, uuid);
    QFETCH(QString, expectedError);

    for (auto format : {Exporter3DModel::ModelFormat::OBJ, Exporter3DModel::ModelFormat::STEP}) {
        RecordingClient client;
        // The answer is a success on purpose: if a request went out after all, the download would
        // return true and the test would fail at once.
        client.answer = succeeded("should never be read");
        Exporter3DModel exporter(&client);
        QByteArray data("left over");
        QString error;
        // Has to stand before the call. Qt Test also fails the test when an announced message
        // never arrives, so this line checks that the refusal is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("UUID")));
        QVERIFY(!exporter.downloadModel(uuid, format, &data, &error));
        QCOMPARE(error, expectedError);
        // The refusal comes before any request, yet the old data is cleared all the same, so a
        // caller cannot take it for a model.
        QVERIFY(data.isEmpty());
        QVERIFY(client.requests.isEmpty());
    }
}

void TestExporter3DModel::failedDownloadExplainsItself()
{
    RecordingClient client;
    client.answer.success = false;
    client.answer.statusCode = 503;
    client.answer.error = QStringLiteral("Service Unavailable");
    // A failed answer may still carry a body. It must not reach the caller's data, which is
    // checked to be empty below.
    client.answer.data = "<html>busy</html>";
    Exporter3DModel exporter(&client);

    QByteArray data("left over");
    QString error;
    // The message is made of the UUID, the format in brackets and the client's own error text. The
    // same text goes to the log and to the error output, so one string serves both checks.
    const QString expected = "Download failed for " + kUuid + " (STEP): Service Unavailable";
    QTest::ignoreMessage(QtWarningMsg, qPrintable(expected));
    QVERIFY(!exporter.downloadStepModel(kUuid, &data, &error));
    QCOMPARE(error, expected);
    QVERIFY(data.isEmpty());

    // The second download reuses the error variable that still holds the STEP message, so finding
    // (OBJ) in it afterwards proves it was replaced.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable("Download failed for " + kUuid + " (OBJ): Service Unavailable"));
    QVERIFY(!exporter.downloadObjModel(kUuid, &data, &error));
    QVERIFY(error.contains(QLatin1String("(OBJ)")));
    // One request for each download, although 503 is a status to retry: repeating is left to the
    // client, which gets the retry policy along with the request.
    QCOMPARE(client.requests.size(), 2);
}

void TestExporter3DModel::failedDownloadIsSaidInTheLanguage_data()
{
    QTest::addColumn<Exporter3DModel::ModelFormat>("format");
    QTest::addColumn<Test::HttpResponse>("answer"); // to every request of the model
    QTest::addColumn<bool>("closedPort");           // nothing listens where the model is asked
    QTest::addColumn<QString>("told"); // a word the English text holds: the status, the kind

    using Test::HttpResponse;
    const auto obj = Exporter3DModel::ModelFormat::OBJ;
    // The statuses the service gives, those retried (429 and 5xx) included.
    for (const int status : {400, 401, 403, 404, 410, 429, 500, 503}) {
        // The status is also the word to look for, so the row for 404 expects "404" in the
        // message, even though that status gets a wording of its own.
        QTest::addRow("HTTP %d, OBJ", status)
            << obj << HttpResponse::text(status, "no") << false << QString::number(status);
    }
    QTest::addRow("HTTP 403, STEP")
        << Exporter3DModel::ModelFormat::STEP << HttpResponse::text(403, "no") << false << "403";
    // The header promises gzip while the body is plain text, so the transfer succeeds with status
    // 200 and only the decoding fails.
    HttpResponse broken = HttpResponse::text(200, "said to be gzip, and no gzip at all");
    broken.header("Content-Encoding", "gzip");
    QTest::addRow("broken gzip") << obj << broken << false << "decompressed";
    // The target host is not in the table of allowed hosts, so the client must stop at the
    // redirect and not follow it.
    QTest::addRow("refused redirect")
        << obj
        << HttpResponse::redirect(
               QUrl(QStringLiteral("https://%1/x").arg(Test::LoopbackHttpsServer::unlistedHost())))
        << false << "Redirect";
    // The default response is never sent, as this row points the model host at a port without a
    // listener.
    QTest::addRow("connection refused") << obj << HttpResponse() << true << "refused";
}

// A 3D model the server refuses, or that cannot be had for another reason of the network, is
// said in the language of the moment, as the window's badge and the console say it: the
// message, the server's status and the network's own reason; only Qt's words for the failed
// transfer are kept as they are, after them.
void TestExporter3DModel::failedDownloadIsSaidInTheLanguage()
{
    QFETCH(Exporter3DModel::ModelFormat, format);
    QFETCH(Test::HttpResponse, answer);
    QFETCH(bool, closedPort);
    QFETCH(QString, told);

    QString error;
    // The certificate of the local server is signed by a test authority, so that one has to be
    // trusted before the client connects.
    QVERIFY2(Test::LoopbackHttpsServer::trustTestCa(&error), qPrintable(error));
    Test::LoopbackHttpsServer server;
    QVERIFY2(server.start(&error), qPrintable(error));
    ServiceHosts hosts = Test::LoopbackHttpsServer::loopbackHosts();
    // The port is known only after start(), so the table is completed here and set after that.
    hosts.port = server.port();
    if (closedPort) {
        // Listening without a port number makes the system pick a free one. The listener is gone
        // at the end of this block, so the port number kept in the hosts leads to a refused
        // connection, while the test server goes on running unasked.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress(Test::LoopbackHttpsServer::secondaryHost())));
        hosts.port = closed.serverPort();
    }
    UrlPolicy::setServiceHostsForTesting(hosts);
    const bool step = format == Exporter3DModel::ModelFormat::STEP;
    // The route has to match the path the exporter asks for, which depends on the format just as
    // in the rows of the first download test.
    server.setRoute((step ? "/Rm2TnWb8ZcEu5YpLg9HoVf3S/" : "/3dmodel/") + kUuid, answer);

    NetworkClient client;
    Exporter3DModel exporter(static_cast<INetworkClient *>(&client));
    QVERIFY(!exporter.downloadModel(kUuid, format, nullptr, &error));
    QVERIFY2(error.contains(told), qPrintable(error));

    // Qt's words for the transfer, English in either language, are the one technical part.
    static const QRegularExpression qtWords(
        QStringLiteral("Error transferring https://\\S+ - server replied: [A-Za-z ]*[A-Za-z]|"
                       "Host requires authentication|Connection refused|"
                       "\\b[0-9a-f]{32}\\b|\\b(?:OBJ|STEP|HTTP|3D|gzip)\\b"));
    // The error was made once, before a catalogue was installed. It must therefore be translated
    // when it is shown, and both languages are tried on the same text: each round looks for words
    // left over from the other language.
    for (const char *name : {"en", "zh_CN"}) {
        const QString language = QString::fromLatin1(name);
        // Has to exist before exportMessageText() is called. It lives for one round of the loop,
        // so it is destroyed before the next language gets its own.
        const Test::InstalledCatalogue catalogue(language);
        QVERIFY(catalogue.installed());
        QString shown = exportMessageText(error);
        // A status number must survive the translation, while words such as "refused" are
        // translated and so cannot be looked for in both languages.
        if (told.front().isDigit())
            QVERIFY2(shown.contains(told), qPrintable(shown));
        shown.remove(qtWords);
        QVERIFY2(Test::otherLanguageWordsOf(shown, language).isEmpty(),
                 qPrintable(language + QStringLiteral(": ") + exportMessageText(error)));
    }
}

// A model the server does not have (HTTP 404) is no missing part: its reason says so, in the
// log's words and where a user reads it.
void TestExporter3DModel::modelMissingOnTheServerIsNoMissingPart()
{
    // Status and error text both name the 404, and the expected message repeats none of the
    // transfer text. With other failures, such as the 503 above, the client's text is passed on
    // instead.
    RecordingClient client;
    client.answer.success = false;
    client.answer.statusCode = 404;
    client.answer.error =
        QStringLiteral("HTTP 404: Error transferring - server replied: Not Found");
    Exporter3DModel exporter(&client);

    QString error;
    const QString expected = "Download failed for " + kUuid +
                             " (STEP): the server has no such 3D model, HTTP status 404";
    QTest::ignoreMessage(QtWarningMsg, qPrintable(expected));
    QVERIFY(!exporter.downloadStepModel(kUuid, nullptr, &error));
    QCOMPARE(error, expected);
    // "3D" and "404" are expected whatever the language of the message. The Chinese phrase that
    // must be absent says that the component does not exist, which would blame the part and not
    // its model.
    const QString shown = exportMessageText(error);
    QVERIFY2(shown.contains(QStringLiteral("3D")) && shown.contains(QStringLiteral("404")) &&
                 !shown.contains(QStringLiteral("元器件不存在")),
             qPrintable(shown));
}

// Takes three ways through a download with both outputs null: success, a failed answer and a
// refused UUID. The result then has to be told by the return value and the log alone.
void TestExporter3DModel::downloadAcceptsNullOutputs()
{
    RecordingClient client;
    client.answer = succeeded("v 1 2 3");
    Exporter3DModel exporter(&client);
    QVERIFY(exporter.downloadObjModel(kUuid, nullptr, nullptr));

    client.answer.success = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Download failed")));
    QVERIFY(!exporter.downloadObjModel(kUuid, nullptr, nullptr));
    QTest::ignoreMessage(QtWarningMsg, "UUID is empty");
    QVERIFY(!exporter.downloadObjModel(QString(), nullptr, nullptr));
    // Three calls but two requests: the empty UUID is refused before the client is asked.
    QCOMPARE(client.requests.size(), 2);
}

void TestExporter3DModel::stepBytesPassThroughUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("oldContent");

    QTest::addRow("new file") << stepBytes() << QByteArray();
    QTest::addRow("replaces a longer file")
        << stepBytes() << QByteArray(4096, 'x'); // no tail of the old file may remain
    // Old content is present here so that leaving the file untouched would be noticed: "old" has
    // to become a file of length zero.
    QTest::addRow("empty bytes still make the file") << QByteArray() << QByteArray("old");
}

void TestExporter3DModel::stepBytesPassThroughUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, oldContent);

    const QString target = path(QStringLiteral("C6186.step"));
    QFile::remove(target);
    if (!oldContent.isEmpty())
        QVERIFY(writeFile(target, oldContent));

    Model3DIr model;
    model.stepData = bytes;
    model.objText = QStringLiteral("v 1 2 3\nf 1 1 1\n"); // not read for STEP
    // Made without a network client, as writing a file needs none.
    Exporter3DModel exporter;
    QVERIFY(exporter.exportToStep(model, target));
    // Needed for the row with empty bytes: readFile() returns the same empty result for a missing
    // file, so the comparison below would pass without it.
    QVERIFY(QFile::exists(target));
    QCOMPARE(readFile(target), bytes);
    // Nothing but the target is left in the folder.
    QCOMPARE(folderEntries(), QStringList{"C6186.step"});
}

void TestExporter3DModel::failedWriteReportsFailure_data()
{
    QTest::addColumn<bool>("vrml");
    QTest::addColumn<QString>("where");

    // Tests may run as root, who may write anywhere: only impossible paths fail for sure.
    QTest::addRow("VRML below a regular file") << true << "file";
    QTest::addRow("STEP below a regular file") << false << "file";
    QTest::addRow("VRML over a folder") << true << "folder";
    QTest::addRow("STEP over a folder") << false << "folder";
    QTest::addRow("VRML in a missing folder") << true << "missing";
}

// Sets up a regular file and a folder, aims the export at a path that cannot be written, and then
// checks that both are as before. Each row makes the two of them, so the final folder listing is
// the same for all.
void TestExporter3DModel::failedWriteReportsFailure()
{
    QFETCH(bool, vrml);
    QFETCH(QString, where);

    const QString blocker = path(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, "a regular file"));
    // A folder whose name looks like a model file, so only its being a folder can make the write
    // fail.
    const QString folder = path(QStringLiteral("existing.wrl"));
    QVERIFY(QDir().mkpath(folder));

    QString target;
    if (where == QLatin1String("file"))
        target = blocker + QStringLiteral("/model.wrl");
    else if (where == QLatin1String("folder"))
        target = folder;
    else
        target = path(QStringLiteral("no/such/folder/model.wrl"));

    Model3DIr model;
    model.objText = QStringLiteral("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    model.stepData = stepBytes();
    Exporter3DModel exporter;
    // The export may fail on opening the file or on writing it, depending on the kind of path, so
    // either wording is accepted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^Failed to (open file for writing|write file):")));
    QVERIFY(!(vrml ? exporter.exportToWrl(model, target) : exporter.exportToStep(model, target)));

    // Nothing was lost or left behind.
    QCOMPARE(readFile(blocker), QByteArray("a regular file"));
    // The folder must not be replaced by a file, nor may a partly written model be left inside it.
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(folder).isEmpty());
    // A missing parent folder is an error for the exporter: it must not create "no" on the way to
    // the target.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("no"))));
    // An export that writes to a temporary file beside the target would show here if it left that
    // file behind.
    QCOMPARE(folderEntries(), (QStringList{"blocker", "existing.wrl"}));
}

// Data is valid with at least one good vertex line and one good face line, in either order; bad
// lines are passed over. References are not matched against the vertices: "v 1 2 3" with "f 1 2 3"
// passes although vertices 2 and 3 do not exist.
void TestExporter3DModel::objValidation_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");

    QTest::addRow("empty") << QByteArray() << false;
    QTest::addRow("vertex and face") << QByteArray("v 1 2 3\nf 1 2 3\n") << true;
    QTest::addRow("face before vertex, CR LF, indented")
        << QByteArray("  f 1 2 3\r\n\tv 1 2 3\r\n") << true;
    QTest::addRow("EasyEDA face form") << QByteArray("v 1 2 3\nf 1// 2// 3//\n") << true;
    QTest::addRow("texture and normal references")
        << QByteArray("v 1 2 3\nf 1/1 2/2 3/3\n") << true;
    // Negative references count back from the latest vertex in OBJ, so a minus sign is allowed.
    // Index 0 refers to nothing, as counting starts at 1, and is refused below.
    QTest::addRow("relative references") << QByteArray("v 1 2 3\nf -1 -2 -3\n") << true;
    QTest::addRow("vertices only") << QByteArray("v 1 2 3\nv 4 5 6\nv 7 8 9\n") << false;
    QTest::addRow("faces only") << QByteArray("f 1 2 3\n") << false;
    QTest::addRow("index 0") << QByteArray("v 1 2 3\nf 0 1 2\n") << false;
    QTest::addRow("two references") << QByteArray("v 1 2 3\nf 1 2\n") << false;
    QTest::addRow("reference not a number") << QByteArray("v 1 2 3\nf 1 a 2\n") << false;
    QTest::addRow("infinite coordinate") << QByteArray("v 1 inf 3\nf 1 2 3\n") << false;
    QTest::addRow("NaN coordinate") << QByteArray("v nan 2 3\nf 1 2 3\n") << false;
    QTest::addRow("word coordinate") << QByteArray("v 1 2 z\nf 1 2 3\n") << false;
    QTest::addRow("two coordinates") << QByteArray("v 1 2\nf 1 2 3\n") << false;
    QTest::addRow("keyword case") << QByteArray("V 1 2 3\nF 1 2 3\n") << false;
    QTest::addRow("normal is no vertex") << QByteArray("vn 1 2 3\nf 1 2 3\n") << false;
    // The first vertex is infinite and the first face uses index 0, so both are skipped; "v 1 2 3"
    // and "f 1 2 3" remain, which is one good line of each kind.
    QTest::addRow("one good line among bad")
        << QByteArray("v 1 inf 3\nv 1 2 3\nf 0 1 2\nf 1 2 3\n") << true;
    QTest::addRow("HTML error page") << QByteArray("<html><body>404</body></html>") << false;
}

// Called on the class, without an exporter object, as are the STEP and VRML checks and both
// lowest-Z functions.
void TestExporter3DModel::objValidation()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    QCOMPARE(Exporter3DModel::isValidObjData(data), valid);
}

void TestExporter3DModel::stepValidation_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");

    QTest::addRow("empty") << QByteArray() << false;
    // The end marker comes after a NUL byte, so the search has to run over the whole length and
    // may not treat the data as a C string.
    QTest::addRow("binary STEP") << stepBytes() << true;
    QTest::addRow("leading blank lines, lower case")
        << QByteArray("\n\n  iso-10303-21;\nheader;\nend-iso-10303-21;\n") << true;
    QTest::addRow("no end marker") << QByteArray("ISO-10303-21;\nDATA;\n") << false;
    // This text contains "ISO-10303-21;" as its own tail, so merely searching for both markers
    // would accept it. The opening marker has to be the first thing after white space, which also
    // rules out the next row.
    QTest::addRow("end marker only") << QByteArray("END-ISO-10303-21;") << false;
    QTest::addRow("text before the header")
        << QByteArray("junk ISO-10303-21;\nEND-ISO-10303-21;") << false;
    QTest::addRow("JSON error") << QByteArray("{\"success\":false}") << false;
}

void TestExporter3DModel::stepValidation()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    QCOMPARE(Exporter3DModel::isValidStepData(data), valid);
}

void TestExporter3DModel::wrlValidation_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");

    // The smallest accepted content: three points, thus nine numbers, and one triangle closed by
    // -1. Rows put different headers before it, so only the header decides their result.
    const QByteArray points = "point [ 0 0 0, 1 0 0, 0 1 0 ]\ncoordIndex [ 0 1 2 -1 ]\n";
    QTest::addRow("empty") << QByteArray() << false;
    QTest::addRow("minimal") << "#VRML V2.0 utf8\n" + points << true;
    QTest::addRow("leading white space") << "\n  #VRML V2.0 utf8\n" + points << true;
    // The first list holds 3 numbers and the second 9. Because only the first is counted, the data
    // fails in spite of the complete second list.
    QTest::addRow("only the first point list counts")
        << QByteArray("#VRML V2.0 utf8\npoint [ 1 2 3 ]\npoint [ 0 0 0, 1 0 0, 0 1 0 ]\n"
                      "coordIndex [ 0 1 2 -1 ]\n")
        << false;
    // Signs, a missing digit before or after the point and exponents all have to be read as one
    // number each, or the count would not come to nine.
    QTest::addRow("nine numbers with exponents")
        << QByteArray("#VRML V2.0 utf8\npoint [ -1e-3 +2 .5, 1.E2 0 0, 7 8 9e+1 ]\n"
                      "coordIndex [ 0 1 2 -1 ]\n")
        << true;
    // Six numbers in place of nine, with the header and the closing -1 in order, so the count
    // alone makes it fail.
    QTest::addRow("two points") << QByteArray("#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0 ]\n"
                                              "coordIndex [ 0 1 0 -1 ]\n")
                                << false;
    QTest::addRow("no -1") << QByteArray("#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 0 1 0 ]\n"
                                         "coordIndex [ 0 1 2 ]\n")
                           << false;
    QTest::addRow("version 1.0") << "#VRML V1.0 ascii\n" + points << false;
    QTest::addRow("header case") << "#vrml V2.0 utf8\n" + points << false;
    // Nine numbers are there, but the bracket after them is missing. This check is stricter than
    // wrlMinZ(), which reads an unclosed list up to the end of the data.
    QTest::addRow("point list not closed")
        << QByteArray("#VRML V2.0 utf8\ncoordIndex [ 0 1 2 -1 \npoint [ 0 0 0 1 0 0 0 1 0\n")
        << false;
    QTest::addRow("no coordIndex")
        << QByteArray("#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 0 1 0 ]\n") << false;
}

void TestExporter3DModel::wrlValidation()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    QCOMPARE(Exporter3DModel::isValidWrlData(data), valid);
}

// The expected value is the smallest z divided by 2.54: of 5.08, -5.08 and 2.54 the second wins
// and gives -2.0.
void TestExporter3DModel::objLowestZ_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("expected");

    QTest::addRow("empty") << QByteArray() << kNotFound;
    QTest::addRow("one vertex") << QByteArray("v 1 2 -2.54") << -1.0;
    QTest::addRow("smallest of several, CR LF")
        << QByteArray("v 0 0 5.08\r\nv 1 1 -5.08\r\nv 2 2 2.54\r\n") << -2.0;
    // A vertex line needs exactly three coordinates here, so one with a fourth value is skipped
    // just like one with two.
    QTest::addRow("four fields") << QByteArray("v 1 2 3 4") << kNotFound;
    QTest::addRow("two fields") << QByteArray("v 1 2") << kNotFound;
    // The bad line is skipped and does not end the search: the next vertex still gives 2.54 / 2.54
    // = 1.0.
    QTest::addRow("not a number") << QByteArray("v 1 2 low\nv 0 0 2.54") << 1.0;
    QTest::addRow("infinite") << QByteArray("v 1 2 -inf\nv 0 0 2.54") << 1.0;
    // The -9 in the other two lines would be the lowest value if a line were accepted for starting
    // with v or for having three numbers.
    QTest::addRow("normals and faces are no vertices")
        << QByteArray("vn 0 0 -9\nf 1 2 -9\nv 0 0 0") << 0.0;
    QTest::addRow("runs of spaces") << QByteArray("v 1   2    -7.62  ") << -3.0;
}

void TestExporter3DModel::objLowestZ()
{
    QFETCH(QByteArray, data);
    QFETCH(double, expected);
    const double z = Exporter3DModel::objMinZ(data);
    // The sentinel is checked on its own. Other results get an absolute tolerance, which leaves
    // room for rounding in the division even where 0.0 is expected.
    if (expected == kNotFound)
        QCOMPARE(z, kNotFound);
    else
        QVERIFY2(qAbs(z - expected) < 1e-12, qPrintable(QString::number(z)));
}

// VRML goes the other way from OBJ: the smallest z is multiplied by 2.54, so -1 gives -2.54 and -3
// gives -7.62.
void TestExporter3DModel::wrlLowestZ_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("expected");

    QTest::addRow("empty") << QByteArray() << kNotFound;
    QTest::addRow("two points") << QByteArray("point [ 1 2 -1, 4 5 6 ]") << -2.54;
    QTest::addRow("list over several lines")
        << QByteArray("Shape {\n  point [\n    1 2 3,\n    4 5 -2,\n  ]\n}\n") << -5.08;
    // The first list gives z = 1. The second is read across its line break as 9, 9, -1, so its z
    // is -1, the smaller of the two, and the result is -2.54.
    QTest::addRow("every list counts, counting restarts")
        << QByteArray("point [ 0 0 1 ]\npoint [ 9\n 9 -1 ]\n") << -2.54;
    // Neither the -100 after the bracket nor the -1 in coordIndex is a z value, so the 1 inside
    // the list remains and gives 2.54.
    QTest::addRow("numbers after the list do not count")
        << QByteArray("point [ 0 0 1 ] 0 0 -100\ncoordIndex [ 0 0 -1 ]\n") << 2.54;
    QTest::addRow("unclosed list runs to the end")
        << QByteArray("point [ 0 0 1,\n0 0 2,\n0 0 -3") << -7.62;
    QTest::addRow("no point list") << QByteArray("coordIndex [ 0 1 -2 ]") << kNotFound;
}

void TestExporter3DModel::wrlLowestZ()
{
    QFETCH(QByteArray, data);
    QFETCH(double, expected);
    const double z = Exporter3DModel::wrlMinZ(data);
    if (expected == kNotFound)
        QCOMPARE(z, kNotFound);
    else
        QVERIFY2(qAbs(z - expected) < 1e-12, qPrintable(QString::number(z)));
}

// Pins the full type name and the numbers of both formats, so that renaming or reordering the enum
// does not go unnoticed. keyToValue() returns -1 for an unknown key, so a lost name fails too.
void TestExporter3DModel::modelFormatIsRegistered()
{
    const QMetaType type = QMetaType::fromType<Exporter3DModel::ModelFormat>();
    QCOMPARE(QByteArray(type.name()), QByteArray("Corvane::Exporter3DModel::ModelFormat"));
    const QMetaEnum formats = QMetaEnum::fromType<Exporter3DModel::ModelFormat>();
    QCOMPARE(formats.keyToValue("OBJ"), 0);
    QCOMPARE(formats.keyToValue("STEP"), 1);
}

// The test class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to
// be included below, after the class definition.
CORVANE_TEST_GUILESS_MAIN(TestExporter3DModel)
#include "tst_Exporter3DModel.moc"
