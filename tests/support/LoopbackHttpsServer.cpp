// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "LoopbackHttpsServer.h"

#include "core/ProcessThreads.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QSharedPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace Corvane::Test {

namespace {

// The throwaway certificate authority and the server certificate it signed, made once per
// process with the openssl command (in a folder that goes once they are read).
struct TestPki
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey key;
    // Empty on success; callers check it before they use the certificates.
    QString error;
};

// Runs in `dir`, so the bare file names in the arguments land there. The channels are merged
// because openssl reports its faults on standard error, and that text goes into the message.
bool runOpenssl(const QString &dir, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot run openssl: %1").arg(process.errorString());
        return false;
    }
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.value(0), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// Builds on three openssl runs, each needing files of the ones before: a self-signed authority, a
// server key with its signing request, and the signature over that request. The && chain stops at
// the first failure, whose message becomes the error. The result is returned even then, with
// `error` set.
TestPki *makePki()
{
    auto *pki = new TestPki;
    const QTemporaryDir made;
    const QString dir = made.path();
    QString error;
    // Shared by both key-making runs. -nodes leaves the key files unencrypted, so that they can be
    // read back without a passphrase.
    const QStringList ecKey{
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(dir + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly)) {
        pki->error = QStringLiteral("cannot write the certificate extensions");
        return pki;
    }
    // Clients compare the host they asked for with subjectAltName, so a test that uses another
    // loopback address or name must have it listed here, or its handshakes fail.
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,IP:127.0.0.4,IP:"
              "::1\n");
    // Flushes the extensions to disk before openssl reads them.
    ext.close();

    const bool ok =
        runOpenssl(dir,
                   QStringList{QStringLiteral("req"), QStringLiteral("-x509")}
                       << ecKey
                       << QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                      QStringLiteral("-out"), QStringLiteral("ca.crt"),
                                      QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"),
                                      QStringLiteral("/CN=Corvane throwaway test CA"),
                                      QStringLiteral("-addext"),
                                      QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                      QStringLiteral("-addext"),
                                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                   &error) &&
        runOpenssl(dir,
                   QStringList{QStringLiteral("req")}
                       << ecKey
                       << QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                      QStringLiteral("-out"), QStringLiteral("server.csr"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                   &error) &&
        runOpenssl(dir,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                    QStringLiteral("server.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                   &error);
    if (!ok) {
        pki->error = error;
        return pki;
    }
    pki->ca = QSslCertificate(readFile(dir + QStringLiteral("/ca.crt")), QSsl::Pem);
    pki->server = QSslCertificate(readFile(dir + QStringLiteral("/server.crt")), QSsl::Pem);
    pki->key = QSslKey(readFile(dir + QStringLiteral("/server.key")), QSsl::Ec, QSsl::Pem);
    if (pki->ca.isNull() || pki->server.isNull() || pki->key.isNull())
        pki->error = QStringLiteral("the generated certificates could not be read");
    return pki;
}

// The static is initialised once even when the server thread and a test thread arrive together;
// the later one waits. A failure is kept as well, so it is not tried again within the process.
const TestPki &pki()
{
    static const TestPki *instance = makePki(); // lives until the process ends
    return *instance;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

} // namespace

// Lives on the server thread; everything but the counters is touched there only.
class LoopbackHttpsServer::Worker : public QObject
{
public:
    // What is known of one path. `served` indexes `script`, whose last answer repeats: with two
    // answers, the third request gets the second one again.
    struct PathRecord
    {
        QList<HttpResponse> script;
        int served = 0;
        int inFlight = 0;
        int maxInFlight = 0;
        QList<RecordedRequest> requests;
        bool released = false; // held answers of the path go out at once
    };

    // The socket is a QPointer because the client may hang up before the release; it then reads as
    // null and the answer is dropped.
    struct HeldAnswer
    {
        QPointer<QSslSocket> socket;
        HttpResponse response;
        RecordedRequest request;
    };

    // A connection answers one request at a time. While `responding` is set, further bytes just
    // gather in `buffer`, and finishResponse() takes them up.
    struct Connection
    {
        QByteArray buffer;
        bool responding = false;
        QString inFlightPath; // set while a request of the connection is being answered
    };

    // Must run on the server thread, because the QSslServer made here belongs to the thread that
    // creates it. Returns the port, or 0 with `error` filled.
    quint16 listen(QString *error)
    {
        const TestPki &certificates = pki();
        if (!certificates.error.isEmpty()) {
            *error = certificates.error;
            return 0;
        }
        m_server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificates.server);
        configuration.setPrivateKey(certificates.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
        // The worker reads and writes HTTP/1.1 alone, so a client must not settle on HTTP/2 during
        // the handshake.
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        m_server->setSslConfiguration(configuration);
        // This signal comes once a connection lies in the pending queue, where acceptConnections()
        // looks for it; newConnection does not promise that.
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, this,
                         [this] { acceptConnections(); });
        // No port is given, so the system picks a free one and servers can run side by side. Any
        // listens on IPv4 and IPv6; the second attempt serves machines where that fails.
        if (!m_server->listen(QHostAddress::Any) && !m_server->listen(QHostAddress::AnyIPv4)) {
            *error = m_server->errorString();
            return 0;
        }
        return m_server->serverPort();
    }

    void shutDown()
    {
        // The keys are copied and the table emptied first, and each socket is disconnected from
        // the worker before abort(), so that its disconnected signal does not lead into
        // dropConnection() while it is being deleted here. Deleting the sockets also cancels
        // delayed and dripped answers, whose timers have them as context.
        const QList<QSslSocket *> sockets = m_connections.keys();
        m_connections.clear();
        for (QSslSocket *socket : sockets) {
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
        if (m_server)
            m_server->close();
    }

    void releaseHeld(const QString &path)
    {
        {
            QMutexLocker locker(&mutex);
            paths[path].released = true;
        }
        // The lock is gone by now, and has to be: an answer without delay runs through to
        // leaveFlight(), which locks the same non-recursive mutex. No request can slip in between,
        // as requests are processed on this thread too.
        const QList<HeldAnswer> waiting = m_held.take(path);
        for (const HeldAnswer &held : waiting) {
            if (held.socket)
                answerAfterDelay(held.socket, held.response, held.request);
        }
    }

    mutable QMutex mutex; // guards paths and the totals
    QHash<QString, PathRecord> paths;
    int totalInFlight = 0;
    int totalMaxInFlight = 0;

private:
    void acceptConnections()
    {
        // Empties the queue, since several connections may be waiting by the time this runs.
        while (m_server->hasPendingConnections()) {
            auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection());
            if (!socket)
                continue;
            m_connections.insert(socket, Connection());
            QObject::connect(socket, &QIODevice::readyRead, this, [this, socket] {
                auto it = m_connections.find(socket);
                if (it == m_connections.end())
                    return;
                it->buffer += socket->readAll();
                processBuffer(socket);
            });
            QObject::connect(socket, &QAbstractSocket::disconnected, this,
                             [this, socket] { dropConnection(socket); });
            // Bytes that arrived before readyRead was connected would not be announced again, so
            // they are taken here.
            if (socket->bytesAvailable() > 0) {
                m_connections[socket].buffer += socket->readAll();
                processBuffer(socket);
            }
        }
    }

    // Ends the count of a request whose answer was not finished, such as a hanging or held one the
    // client gave up on. An empty inFlightPath means there is nothing left to count down. The
    // socket is deleted later because this runs inside its own signal.
    void dropConnection(QSslSocket *socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        if (!it->inFlightPath.isEmpty())
            leaveFlight(it->inFlightPath);
        m_connections.erase(it);
        socket->deleteLater();
    }

    // Takes the mutex itself, so callers must not hold it.
    void leaveFlight(const QString &path)
    {
        QMutexLocker locker(&mutex);
        PathRecord &record = paths[path];
        record.inFlight = qMax(0, record.inFlight - 1);
        totalInFlight = qMax(0, totalInFlight - 1);
    }

    // Takes one whole request off the buffer and starts its answer. If the head or body is
    // incomplete it returns with the buffer untouched, and the next readyRead parses it again from
    // the start.
    void processBuffer(QSslSocket *socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || it->responding)
            return;
        const qsizetype headEnd = it->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split at the line feed; the trimming below removes the carriage return.
        const QList<QByteArray> lines = it->buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.method = requestLine.value(0);
        request.peer = socket->peerAddress().toString() + QLatin1Char(':') +
                       QString::number(socket->peerPort());
        const QByteArray target = requestLine.value(1);
        // "/a?x=1" gives the path "/a" and the query "x=1". Percent escapes are not decoded, so a
        // route must be set in the form the client sends.
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
        // Stays 0 when the request names no length, which then counts as having no body.
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": a head ending at 100 with a length of 20 needs 124
        // bytes.
        const qsizetype total = headEnd + 4 + contentLength;
        if (it->buffer.size() < total)
            return; // the body is still on its way
        request.body = it->buffer.mid(headEnd + 4, contentLength);
        // Whatever follows is the start of the next request on this connection and stays in the
        // buffer.
        it->buffer.remove(0, total);

        HttpResponse response = HttpResponse::text(404, "no route");
        bool hold = false;
        {
            QMutexLocker locker(&mutex);
            // Creates the record if the path has no route, so a request answered with 404 is
            // counted and recorded too.
            PathRecord &record = paths[request.path];
            if (!record.script.isEmpty())
                response =
                    record.script.at(qMin<qsizetype>(record.served, record.script.size() - 1));
            // After releaseHeld() the path stays open: later held answers are sent without waiting
            // until the route is set anew or the server is reset.
            hold = response.held && !record.released;
            ++record.served;
            // Counted before the answer starts, so delayed, held and hanging requests are in
            // flight as well. Two overlapping requests raise the maximum to 2, and it stays there
            // after both end.
            ++record.inFlight;
            record.maxInFlight = qMax(record.maxInFlight, record.inFlight);
            ++totalInFlight;
            totalMaxInFlight = qMax(totalMaxInFlight, totalInFlight);
            record.requests.append(request);
        }
        // Set before answering, because an answer without delay can finish within this call, and
        // finishResponse() clears both again.
        it->responding = true;
        it->inFlightPath = request.path;
        // `responding` stays set, so later requests on this connection wait too; the count goes
        // down when the client disconnects.
        if (response.hang)
            return;
        if (hold) {
            m_held[request.path].append(
                HeldAnswer{QPointer<QSslSocket>(socket), response, request});
            return;
        }
        answerAfterDelay(socket, response, request);
    }

    // Without a delay the answer is written before this returns, so callers must not hold the
    // mutex. With one, the lambda carries its own copies, and the timer dies with the socket.
    void answerAfterDelay(QSslSocket *socket, const HttpResponse &response,
                          const RecordedRequest &request)
    {
        QPointer<QSslSocket> guard(socket);
        auto answer = [this, guard, response, request] {
            if (guard)
                writeResponse(guard, response, request);
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, answer);
        else
            answer();
    }

    void writeResponse(QSslSocket *socket, const HttpResponse &response,
                       const RecordedRequest &request)
    {
        // An echo body depends on the request, so it is made only now; its length is therefore
        // known for the header below.
        const QByteArray body = response.echo ? request.toJson() : response.body;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        for (const auto &header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        // Without a declared length the client learns where the body ends from the closing of the
        // connection, which finishResponse() brings about.
        if (response.declareLength)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        else
            head += "Connection: close\r\n";
        head += "\r\n";

        if (response.dripChunkBytes > 0 && !body.isEmpty()) {
            socket->write(head);
            auto shared = QSharedPointer<QByteArray>::create(body);
            dripFrom(socket, shared, 0, response);
            return;
        }
        socket->write(head + body);
        finishResponse(socket, response);
    }

    // Sends one chunk now and the rest by timer. Ten bytes in chunks of 4 go out at offsets 0, 4
    // and 8, the last with 2 bytes, as mid() stops at the end; the next offset, 12, ends the
    // answer after two intervals.
    void dripFrom(QSslSocket *socket, QSharedPointer<QByteArray> body, qsizetype offset,
                  const HttpResponse &response)
    {
        socket->write(body->mid(offset, response.dripChunkBytes));
        const qsizetype next = offset + response.dripChunkBytes;
        if (next >= body->size()) {
            finishResponse(socket, response);
            return;
        }
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(response.dripIntervalMs, socket, [this, guard, body, next, response] {
            if (guard)
                dripFrom(guard, body, next, response);
        });
    }

    // Common end of whole and dripped answers. The connection may be gone already, and
    // dropConnection() has then done the counting.
    void finishResponse(QSslSocket *socket, const HttpResponse &response)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        if (!it->inFlightPath.isEmpty())
            leaveFlight(it->inFlightPath);
        // Cleared so that a later disconnect does not count the same request down twice.
        it->inFlightPath.clear();
        // Must precede processBuffer(), which returns at once while an answer is under way.
        it->responding = false;
        if (!response.declareLength) {
            // Closes after the bytes still waiting have been written, unlike abort().
            socket->disconnectFromHost();
            return;
        }
        processBuffer(socket); // a further request may be waiting on this connection
    }

    QSslServer *m_server = nullptr;
    QHash<QSslSocket *, Connection> m_connections;
    QHash<QString, QList<HeldAnswer>> m_held; // by path, in arrival order
};

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return response;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return response;
}

HttpResponse HttpResponse::redirect(const QUrl &location, int status)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), location.toEncoded()));
    return response;
}

// The empty body is a placeholder: writeResponse() puts the request's JSON in its place, while
// status 200 and the JSON content type hold.
HttpResponse HttpResponse::echoRequest()
{
    HttpResponse response = json(QByteArray());
    response.echo = true;
    return response;
}

HttpResponse HttpResponse::hangForever()
{
    HttpResponse response;
    response.hang = true;
    return response;
}

// Returns the object itself, so that calls can be chained. A repeated name adds a second header
// line instead of replacing the first.
HttpResponse &HttpResponse::header(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

HttpResponse &HttpResponse::delayed(int ms)
{
    delayMs = ms;
    return *this;
}

HttpResponse &HttpResponse::heldUntilReleased()
{
    held = true;
    return *this;
}

// Compares names without regard to case and returns the first match. An absent header and one with
// an empty value both give an empty result.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

// Header names become lower case here, so tests can look them up in one spelling. Of repeated
// headers the last value remains, whereas header() returns the first.
QByteArray RecordedRequest::toJson() const
{
    QJsonObject headerObject;
    for (const auto &entry : headers)
        headerObject.insert(QString::fromLatin1(entry.first.toLower()),
                            QString::fromLatin1(entry.second));
    QJsonObject object{{QStringLiteral("method"), QString::fromLatin1(method)},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("query"), query},
                       {QStringLiteral("headers"), headerObject},
                       {QStringLiteral("body"), QString::fromUtf8(body)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

LoopbackHttpsServer::LoopbackHttpsServer()
{
    m_thread.setObjectName(QStringLiteral("LoopbackHttpsServer"));
    ProcessThreads::waitAtExitFor(m_thread.objectName());
    m_worker = new Worker;
    // The worker has no parent, as moveToThread() requires. From here on its slots, timers and
    // sockets run on the server thread, and the calls below reach it through that thread's event
    // loop.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

// The server, its sockets and their timers must be destroyed on the thread they live on, so the
// worker is deleted there. The call blocks until that is done; only then may the event loop stop.
// Called from the server thread itself it would wait forever.
LoopbackHttpsServer::~LoopbackHttpsServer()
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->shutDown();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

// The lambda can write to these locals by reference because the call blocks until it has run. The
// first start in a process may also wait for the certificates to be made. On success `error` is
// set to an empty text.
bool LoopbackHttpsServer::start(QString *error)
{
    QString reason;
    quint16 port = 0;
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, &port, &reason] { port = worker->listen(&reason); },
        Qt::BlockingQueuedConnection);
    m_port = port;
    if (error)
        *error = reason;
    return port != 0;
}

QUrl LoopbackHttpsServer::url(const QString &pathAndQuery, const QString &host) const
{
    return QUrl(QStringLiteral("https://%1:%2%3")
                    .arg(host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + host + QLatin1Char(']')
                             : host)
                    .arg(m_port)
                    .arg(pathAndQuery));
}

// Restarts the script from its first answer but keeps the recorded requests and counts. Answers
// already held keep their old content and still wait for releaseHeld().
void LoopbackHttpsServer::setRoute(const QString &path, const QList<HttpResponse> &script)
{
    QMutexLocker locker(&m_worker->mutex);
    Worker::PathRecord &record = m_worker->paths[path];
    record.script = script;
    record.served = 0;
    record.released = false;
}

void LoopbackHttpsServer::setRoute(const QString &path, const HttpResponse &response)
{
    setRoute(path, QList<HttpResponse>{response});
}

// Forgets routes, recorded requests and path maxima, so each path answers 404 until it is set
// again. Answers already held are not dropped.
void LoopbackHttpsServer::reset()
{
    QMutexLocker locker(&m_worker->mutex);
    // Keep the in-flight counts of answers still being sent, so that they end at zero.
    for (Worker::PathRecord &record : m_worker->paths) {
        const int inFlight = record.inFlight;
        record = Worker::PathRecord();
        record.inFlight = inFlight;
    }
    // Starts the new maximum from what is still running: with 3 requests in flight it begins at 3,
    // not 0.
    m_worker->totalMaxInFlight = m_worker->totalInFlight;
}

// Blocks until the worker has gone through the waiting answers; those with a delay or dripped in
// chunks are still being sent afterwards. It also opens the path for held answers to come.
void LoopbackHttpsServer::releaseHeld(const QString &path)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, path] { worker->releaseHeld(path); }, Qt::BlockingQueuedConnection);
}

// Counts requests received in full, whether or not they have been answered. value() returns an
// empty record for an unknown path without adding one.
int LoopbackHttpsServer::requestCount(const QString &path) const
{
    QMutexLocker locker(&m_worker->mutex);
    return int(m_worker->paths.value(path).requests.size());
}

int LoopbackHttpsServer::inFlight(const QString &path) const
{
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->paths.value(path).inFlight;
}

int LoopbackHttpsServer::maxInFlight(const QString &path) const
{
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->paths.value(path).maxInFlight;
}

int LoopbackHttpsServer::totalInFlight() const
{
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->totalInFlight;
}

int LoopbackHttpsServer::totalMaxInFlight() const
{
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->totalMaxInFlight;
}

QList<RecordedRequest> LoopbackHttpsServer::requests(const QString &path) const
{
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->paths.value(path).requests;
}

// Changes the default configuration of the whole process, so it has to run before the clients
// under test take their configuration from it; those made earlier do not know the authority.
bool LoopbackHttpsServer::trustTestCa(QString *error)
{
    const TestPki &certificates = pki();
    if (!certificates.error.isEmpty()) {
        if (error)
            *error = certificates.error;
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificates.ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

// Null when openssl could not make the certificates; the reason comes from trustTestCa() or
// start().
QSslCertificate LoopbackHttpsServer::testCaCertificate()
{
    return pki().ca;
}

// Gives most roles the primary host, and the module and GitHub roles hosts of their own. A field
// added to ServiceHosts has to be added here too, or it keeps the value that type gives it.
ServiceHosts LoopbackHttpsServer::loopbackHosts()
{
    ServiceHosts hosts;
    const QString primary = primaryHost();
    for (QString *role :
         {&hosts.easyedaDomain, &hosts.easyedaChinaDomain, &hosts.edaProductHost,
          &hosts.easyedaImageHost, &hosts.lcscDomain, &hosts.lcscWebHost, &hosts.lcscSearchHost,
          &hosts.lcscItemHost, &hosts.lcscImageHost, &hosts.lcscAttachmentHost,
          &hosts.sharedFileHost, &hosts.firstManufacturerSite, &hosts.secondManufacturerSite}) {
        *role = primary;
    }
    hosts.easyedaModuleHost = secondaryHost();
    hosts.githubWebHost = githubHost();
    hosts.githubApiHost = githubHost();
    return hosts;
}

} // namespace Corvane::Test
