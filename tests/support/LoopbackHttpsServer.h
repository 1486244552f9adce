#pragma once

#include "core/network/ServiceHosts.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <QUrl>

namespace Corvane::Test {

// One scripted answer of the loopback server.
struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // sent as given
    QByteArray body;
    int delayMs = 0;        // wait this long before answering
    int dripChunkBytes = 0; // above 0: send the body in pieces of this many bytes...
    int dripIntervalMs = 0; // ...with this pause between two pieces
    bool hang = false;      // never answer; the connection stays open until the client leaves
    // Answer only once the test calls LoopbackHttpsServer::releaseHeld for the path; the
    // request counts as in flight until then, however slow the machine.
    bool held = false;
    // False: no Content-Length; the body ends when the server closes the connection.
    bool declareLength = true;
    // Answer with a JSON description of the request (see RecordedRequest::toJson) instead of
    // `body`.
    bool echo = false;

    static HttpResponse json(const QByteArray &body, int status = 200);
    static HttpResponse text(int status, const QByteArray &body = QByteArray());
    static HttpResponse redirect(const QUrl &location, int status = 302);
    static HttpResponse echoRequest();
    static HttpResponse hangForever();

    HttpResponse &header(const QByteArray &name, const QByteArray &value);
    HttpResponse &delayed(int ms);
    HttpResponse &heldUntilReleased();
};

// A request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QString path;  // without the query
    QString query; // after "?", empty when there is none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer; // address and port of the client's end of the connection

    // Value of a header, name compared ignoring case; empty when missing.
    QByteArray header(const QByteArray &name) const;
    // {"method", "path", "query", "headers": {lower-case name: value}, "body"} as JSON text.
    QByteArray toJson() const;
};

// A real HTTPS server on the loopback interface for tests of the network code.
//
// It answers on its own thread, so tests may block or wait while it serves. Each path has a
// script of answers: the n-th request of the path gets the n-th answer, and the last answer
// repeats. Paths without a script get 404. Answers can be slow, dripped, hanging, held until the
// test releases them, redirects, gzip bodies with or without Content-Encoding, bodies with or
// without Content-Length, or an echo of the request. The server counts requests per path, how
// many are in flight (received, answer not yet fully sent) and the most that were in flight at
// once.
//
// Its certificate comes from a throwaway certificate authority made with the `openssl` command
// the first time a server starts in the process. Clients trust that authority only after
// trustTestCa(), which adds it to Qt's default TLS configuration of the test process; peer
// verification stays on. The certificate covers "localhost", 127.0.0.1 to 127.0.0.4
// and ::1, which loopbackHosts() spreads over the roles of the service host table.
class LoopbackHttpsServer
{
public:
    LoopbackHttpsServer();
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer &) = delete;
    LoopbackHttpsServer &operator=(const LoopbackHttpsServer &) = delete;

    // Makes the certificates if needed and listens on a free port of every loopback address.
    bool start(QString *error = nullptr);
    quint16 port() const { return m_port; }
    // "https://<host>:<port><pathAndQuery>".
    QUrl url(const QString &pathAndQuery, const QString &host = primaryHost()) const;

    void setRoute(const QString &path, const QList<HttpResponse> &script);
    void setRoute(const QString &path, const HttpResponse &response);
    // Forgets every script, counter and recorded request.
    void reset();
    // Answers the held requests of the path (see HttpResponse::held) and lets its later
    // requests through at once, until its route is set again.
    void releaseHeld(const QString &path);

    int requestCount(const QString &path) const;
    int inFlight(const QString &path) const;
    int maxInFlight(const QString &path) const;
    // The same over all paths.
    int totalInFlight() const;
    int totalMaxInFlight() const;
    QList<RecordedRequest> requests(const QString &path) const;

    // Adds the test authority to Qt's default TLS configuration of this process. Call once,
    // before the first request (initTestCase).
    static bool trustTestCa(QString *error = nullptr);
    static QSslCertificate testCaCertificate();

    // Loopback names for the roles of the service host table:
    // - primaryHost(), "127.0.0.4": every EasyEDA and LCSC role and the file and manufacturer
    //   hosts, so it is allowed for every type but UpdateCheck;
    // - secondaryHost(), "127.0.0.1": the EasyEDA module host only, a second allowed host for
    //   ComponentInfo, CadData, the 3D models and WorkerRequest;
    // - githubHost(), "127.0.0.2": both GitHub roles, allowed for UpdateCheck and WorkerRequest;
    // - unlistedHost(), "127.0.0.3": in no list at all.
    static ServiceHosts loopbackHosts();
    // Only address literals: a fresh machine may have no hosts file to resolve names with.
    static QString primaryHost() { return QStringLiteral("127.0.0.4"); }
    static QString secondaryHost() { return QStringLiteral("127.0.0.1"); }
    static QString githubHost() { return QStringLiteral("127.0.0.2"); }
    static QString unlistedHost() { return QStringLiteral("127.0.0.3"); }

private:
    class Worker;

    QThread m_thread;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
};

} // namespace Corvane::Test
