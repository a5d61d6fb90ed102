/*
 * Sends real requests through HttpTransport to servers on the loopback interface and checks what
 * comes back, what reached the server and which text the user would see. FakeService routes and
 * records parsed requests, while RawHttpServer lets a test write the exact bytes of an answer. The
 * helpers attempt and attemptPaced turn a response or a transport exception into one Outcome, so
 * either can be checked without a try block in the test. The extra trusted certificates and the
 * Clock instance are shared by the whole process: a test sets them before its request, and cleanup
 * resets them.
 */
#include "net/http_transport.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/raw_http_server.h"
#include "utils/service_reply.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Runs the request and answers either the response or the transport failure kind.
struct Outcome
{
    // After a finished attempt exactly one of response and failure is set. The text is filled only
    // along with failure.
    std::optional<HttpResponse> response;
    std::optional<HttpTransportException::Kind> failure;
    QString text;
};

// The parameters are taken by value because the coroutine outlives the call expression: a
// reference to a temporary URL or header map would dangle after the first suspension. The task
// starts running at once, which the timeout test relies on when it holds the task without awaiting
// it.
QCoro::Task<Outcome> attempt(QByteArray method, QUrl url, QMap<QString, QString> headers = {},
                             std::optional<QByteArray> body = std::nullopt)
{
    Outcome out;
    try {
        out.response = co_await HttpTransport::send(method, url, headers, body);
    } catch (const HttpTransportException &e) {
        // Only transport failures become an Outcome. An exception of another type stays in the
        // task and surfaces in the test that waits for it.
        out.failure = e.kind();
        out.text = QString::fromUtf8(e.what());
    }
    co_return out;
}

// A request whose answer the test writes by hand on the held connection, while it moves the
// clock; progress tells how much of the body the client has taken.
struct PacedCall
{
    // Becomes null by itself when the server side deletes the socket, for instance after the
    // client gave up, so a test can check it before writing.
    QPointer<QSslSocket> connection;
    // Running total of body bytes, overwritten at each progress report, not the size of the last
    // block.
    qint64 received = 0;
    // Optional so that the struct can exist first: the server's handler and the progress callback
    // both need its address before the request is started.
    std::optional<QCoro::Task<Outcome>> task;
};

// The progress callback keeps the raw pointer for as long as the request runs, so the PacedCall
// must stay at its address until the task has ended.
QCoro::Task<Outcome> attemptPaced(QUrl url, HttpTimeouts timeouts, PacedCall *call)
{
    Outcome out;
    try {
        out.response = co_await HttpTransport::send(
            "GET", url, {}, std::nullopt, timeouts, HttpTransport::MaxAnswerBytes,
            [call](qint64 received, qint64) { call->received = received; });
    } catch (const HttpTransportException &e) {
        out.failure = e.kind();
        out.text = QString::fromUtf8(e.what());
    }
    co_return out;
}

const QString kOffline = QString::fromUtf8(
    "شما آفلاین هستید. داده\u200Cهای محلی شما محفوظ است و پس از اتصال همگام می\u200Cشود؛ "
    "این بخش برای تکمیل درخواست به اینترنت نیاز دارد.");
const QString kConnectionError =
    QString::fromUtf8("خطا در اتصال به اینترنت. لطفاً اتصال خود را بررسی کنید و دوباره تلاش کنید.");

// Collects the CA of each server into one list and hands it over in a single call, so a test with
// two servers trusts both at once.
void trust(std::initializer_list<const RawHttpServer *> servers)
{
    QList<QSslCertificate> cas;
    for (const RawHttpServer *server : servers)
        cas.append(server->certificates().ca);
    HttpTransport::setExtraTrustedCaCertificates(cas);
}

// Finds a header in the raw request without regard to the case of its name. Splitting at the line
// feed leaves a carriage return at the end, which trimmed() removes along with the space after the
// colon: "authorization: Bearer x\r" gives "Bearer x". An absent header and an empty one both give
// an empty result.
QByteArray headerOf(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

} // namespace

class tst_HttpTransport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode moves Qt's writable standard locations away from the user's own, so a run leaves
    // real settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        // Certificates trusted by one test must not carry over: untrustedCertificateIsRefused
        // depends on starting with none.
        HttpTransport::clearExtraTrustedCa();
        // The fake clocks are locals of the tests that install them, so the pointer has to be
        // cleared before the next test runs. Doing it here also covers a test that returned early
        // from a failed check.
        Clock::setInstance(nullptr);
    }

    void trustedServiceAnswersAndRecordsRequest()
    {
        FakeService service;
        QVERIFY(service.isListening());
        QVERIFY(HttpTransport::setExtraTrustedCaFile(service.caCertificatePath()));
        // Status 418 checks that an error status still arrives as a response with its body; only a
        // failed exchange becomes an exception.
        service.on("PATCH", "/api/things/{id}",
                   [](const RecordedRequest &, const QStringList &captures) {
                       return FakeReply::json(QVariantMap{{"id", captures.value(0)}}, 418);
                   });

        // The path holds an escaped slash and the query the UTF-8 bytes D8 B4 of one Persian
        // letter. Both must arrive escaped as written: decoding %2F early would split "a/b" into
        // two segments and miss the route.
        QUrl url(service.baseUrl() + "/api/things/a%2Fb?x=1&y=%D8%B4");
        const Outcome out = QCoro::waitFor(
            attempt("PATCH", url, {{"Content-Type", "application/json"}, {"X-Test", "yes"}},
                    QByteArray("{\"a\":1}")));
        QVERIFY2(out.response.has_value(), qPrintable(out.text));
        QCOMPARE(out.response->status, 418);
        QCOMPARE(out.response->body, QByteArray("{\"id\":\"a/b\"}"));

        const RecordedRequest r = service.lastRequest();
        QCOMPARE(r.method, QByteArray("PATCH"));
        // The recorded path keeps its escape, while the captured value in the answer above is
        // decoded to "a/b".
        QCOMPARE(r.path, QString("/api/things/a%2Fb"));
        QCOMPARE(r.query.queryItemValue("x"), QString("1"));
        QCOMPARE(r.query.queryItemValue("y", QUrl::FullyDecoded), QString::fromUtf8("ش"));
        QCOMPARE(r.header("x-test"), QByteArray("yes"));
        QCOMPARE(r.jsonObject().value("a").toLongLong(), 1);
    }

    void untrustedCertificateIsRefused()
    {
        FakeService service;
        // The service's certificate is not trusted here, so the handshake fails before any HTTP is
        // sent.
        const Outcome out =
            QCoro::waitFor(attempt("GET", QUrl(service.baseUrl() + "/api/accountant/profile")));
        QVERIFY(!out.response.has_value());
        QCOMPARE(*out.failure, HttpTransportException::Kind::Tls);
        // The request never reached a handler.
        QVERIFY(service.requests().isEmpty());
    }

    void unreadableCaFileTrustsNothing()
    {
        QVERIFY(!HttpTransport::setExtraTrustedCaFile("/nonexistent/ca.pem"));
        QVERIFY(HttpTransport::extraTrustedCa().isEmpty());
    }

    void closedPortIsConnectionRefused()
    {
        const Outcome out = QCoro::waitFor(attempt(
            "GET",
            QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(FakeService::closedPort()))));
        // A refused connection has its own kind, apart from timeouts and TLS failures, and its
        // text contains the word "SocketException".
        QCOMPARE(*out.failure, HttpTransportException::Kind::ConnectionRefused);
        QVERIFY(out.text.contains("SocketException"));
    }

    void failureKindsGiveTheUserTheirText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");
        using Kind = HttpTransportException::Kind;
        // Goes through kindOf, so these rows check the mapping from Qt's socket error to a kind
        // together with the text that follows from it.
        auto of = [](QAbstractSocket::SocketError e) {
            return int(HttpTransportException::kindOf(e));
        };
        QTest::newRow("refused") << of(QAbstractSocket::ConnectionRefusedError)
                                 << "Connection refused" << kOffline;
        QTest::newRow("host not found")
            << of(QAbstractSocket::HostNotFoundError) << "Host not found" << kOffline;
        QTest::newRow("network unreachable")
            << of(QAbstractSocket::NetworkError) << "Network unreachable" << kOffline;
        QTest::newRow("tls") << of(QAbstractSocket::SslHandshakeFailedError) << "certificate"
                             << kConnectionError;
        QTest::newRow("closed early")
            << of(QAbstractSocket::RemoteHostClosedError) << "closed" << kConnectionError;
        // The last two rows name the kind directly, because they come from the transport's own
        // rules and not from a socket error.
        QTest::newRow("redirect elsewhere") << int(Kind::RedirectRefused) << "" << kOffline;
        QTest::newRow("too large") << int(Kind::TooLarge) << "" << kConnectionError;
    }
    void failureKindsGiveTheUserTheirText()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(QString, message);
        const HttpTransportException e(HttpTransportException::Kind(kind), detail);
        // The message is chosen from the exception's text alone, so the wording of what() is part
        // of the contract between the transport and ServiceReply.
        QCOMPARE(ServiceReply::friendlyNetworkMessage(QString::fromUtf8(e.what())), message);
    }

    // A request reaches the service once per call: a connection that drops after the
    // request was read fails the call and is never used to send it again.
    void droppedConnectionIsNeverResent_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<bool>("reset");
        QTest::newRow("POST, closed") << QByteArray("POST") << true << false;
        QTest::newRow("POST, reset") << QByteArray("POST") << true << true;
        QTest::newRow("POST without body, closed") << QByteArray("POST") << false << false;
        // HTTP counts DELETE and GET as idempotent and would permit an automatic retry. They are
        // listed so that the transport's stricter rule holds for them too.
        QTest::newRow("DELETE, reset") << QByteArray("DELETE") << false << true;
        QTest::newRow("GET, closed") << QByteArray("GET") << false << false;
    }
    void droppedConnectionIsNeverResent()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, withBody);
        QFETCH(bool, reset);
        RawHttpServer server;
        trust({&server});
        // A reset and an orderly close reach the client as different socket events, and both must
        // end the call in the same way.
        server.setHandler(reset ? RawHttpServer::resetAfterRequest()
                                : RawHttpServer::closeAfterRequest());
        const std::optional<QByteArray> body =
            withBody ? std::optional<QByteArray>("{\"ops\":[1]}") : std::nullopt;
        const Outcome out =
            QCoro::waitFor(attempt(method, QUrl(server.baseUrl() + "/api/sync/push"),
                                   {{"Content-Type", "application/json"}}, body));
        QVERIFY(!out.response.has_value());
        QCOMPARE(ServiceReply::friendlyNetworkMessage(out.text), kConnectionError);
        // Time for a resend to arrive, were there one.
        QTest::qWait(300);
        // A count of exactly one shows both that the request did arrive before the drop and that
        // it was not sent a second time.
        QCOMPARE(server.arrivals(), 1);
        QVERIFY(server.requests().first().startsWith(method + " /api/sync/push HTTP/1.1\r\n"));
        // The body follows the blank line in full, so the service could already have acted on the
        // request; this is why a resend would be wrong.
        if (withBody)
            QVERIFY(server.requests().first().endsWith("\r\n\r\n{\"ops\":[1]}"));
    }

    // Redirects stay with the origin the call was made to; elsewhere neither the token nor
    // the device id may go.
    void redirectsStayWithinTheOrigin_data()
    {
        // The ports are known only once the servers listen, so the rows hold placeholders that the
        // test fills in.
        QTest::addColumn<QString>("location"); // %A: port of the first server, %B: of the other
        QTest::addColumn<bool>("followed");
        QTest::newRow("same origin, relative") << "/api/next" << true;
        QTest::newRow("same origin, absolute") << "https://127.0.0.1:%A/api/next" << true;
        QTest::newRow("other port") << "https://127.0.0.1:%B/api/next" << false;
        // Both names lead to the same machine and port, yet the origin is compared by its host
        // name, so this counts as another origin.
        QTest::newRow("other host") << "https://localhost:%A/api/next" << false;
        QTest::newRow("other scheme") << "http://127.0.0.1:%A/api/next" << false;
    }
    void redirectsStayWithinTheOrigin()
    {
        QFETCH(QString, location);
        QFETCH(bool, followed);
        RawHttpServer first;
        RawHttpServer other;
        // Both servers are trusted, so a redirect to the other one cannot fail for its
        // certificate; only the origin rule can stop it.
        trust({&first, &other});
        location.replace("%A", QString::number(first.serverPort()))
            .replace("%B", QString::number(other.serverPort()));
        // Answers the start path with the redirect and any other path with a small JSON body. The
        // space after "/api/start" makes the comparison cover the whole path.
        first.setHandler([location](QSslSocket *socket, const QByteArray &request) {
            const QByteArray answer =
                request.startsWith("GET /api/start ")
                    ? "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                          "\r\nContent-Length: 0\r\n\r\n"
                    : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"n\":1}");
            RawHttpServer::respond(answer)(socket, request);
        });
        // The other server would answer normally, so a redirect followed by mistake would show up
        // as a success and as an arrival.
        other.setHandler(RawHttpServer::respond("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"));

        const Outcome out = QCoro::waitFor(attempt(
            "GET", QUrl(first.baseUrl() + "/api/start"),
            {{"Authorization", "Bearer secret-token"}, {"X-Accountant-Device-Id", "dev-1"}}));
        // Leaves time for a stray connection to the other server to show up before its arrivals
        // are counted.
        QTest::qWait(100);
        QCOMPARE(other.arrivals(), 0);
        if (followed) {
            QVERIFY2(out.response.has_value(), qPrintable(out.text));
            QCOMPARE(out.response->body, QByteArray("{\"n\":1}"));
            QCOMPARE(first.arrivals(), 2);
            // Within the origin the second request must carry the token again, or the redirected
            // call would arrive unauthenticated.
            QCOMPARE(headerOf(first.requests().last(), "Authorization"),
                     QByteArray("Bearer secret-token"));
            return;
        }
        QVERIFY(!out.response.has_value());
        QCOMPARE(*out.failure, HttpTransportException::Kind::RedirectRefused);
        QCOMPARE(ServiceReply::friendlyNetworkMessage(out.text), kOffline);
        // The first server saw the original request and nothing after it: the refusal came from
        // reading the Location header.
        QCOMPARE(first.arrivals(), 1);
    }

    // Answers past the size limit are refused from their declared length or as they stream
    // in, not buffered without end.
    void oversizedAnswersAreRefused_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("declared length") << "declared";
        QTest::newRow("streamed until close") << "close";
        QTest::newRow("streamed in chunks") << "chunked";
    }
    void oversizedAnswersAreRefused()
    {
        QFETCH(QString, shape);
        // Plain HTTP: the limit is the transport's, not the encryption's, and plain streams
        // fill the limit quickly.
        RawHttpServer server(false);
        if (shape == "declared") {
            // The head alone; the body would follow, and the connection stays open.
            server.setHandler([](QSslSocket *socket, const QByteArray &) {
                // The declared length is one byte over the limit and no body is sent, so the
                // refusal can only come from the header.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                              QByteArray::number(HttpTransport::MaxAnswerBytes + 1) + "\r\n\r\n");
            });
        } else {
            // The stream has no end of its own. If the limit were not enforced while reading, the
            // call would never finish.
            server.setHandler(server.streamEndlessly(shape == "chunked"));
        }
        const Outcome out = QCoro::waitFor(attempt("GET", QUrl(server.baseUrl() + "/api/big")));
        QVERIFY(!out.response.has_value());
        QCOMPARE(*out.failure, HttpTransportException::Kind::TooLarge);
        QCOMPARE(ServiceReply::friendlyNetworkMessage(out.text), kConnectionError);
        // The client stopped reading near the limit.
        QVERIFY(server.streamedBytes() < HttpTransport::MaxAnswerBytes + 16 * 1024 * 1024);
    }

    // Counterpart of the declared-length row above: a body of exactly MaxAnswerBytes is accepted,
    // one byte more is refused.
    void answerAtTheLimitIsTaken()
    {
        RawHttpServer server(false);
        const QByteArray body(HttpTransport::MaxAnswerBytes, 'x');
        server.setHandler(RawHttpServer::respond(
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
            body));
        const Outcome out = QCoro::waitFor(attempt("GET", QUrl(server.baseUrl() + "/api/big")));
        QVERIFY2(out.response.has_value(), qPrintable(out.text));
        QCOMPARE(out.response->body.size(), body.size());
    }

    // The framings a service may answer in.
    void answerFramings_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status"); // 0: the call fails
        QTest::addColumn<QByteArray>("body");
        // Chunks of four and three bytes join to {"a":1}. The extension after the semicolon and
        // the trailer after the zero chunk must be skipped and must not end up in the body.
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "4;x=y\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << 200 << QByteArray("{\"a\":1}");
        // With neither a length nor chunks, the closing of the connection marks the end of the
        // body, so here a close is a success.
        QTest::newRow("until close") << QByteArray("HTTP/1.1 201 Created\r\n\r\n{\"b\":2}") << 201
                                     << QByteArray("{\"b\":2}");
        // The 100 answer is only provisional, so the reader has to go on to the next head and
        // report 404.
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n"
                          "Content-Length: 2\r\n\r\n{}")
            << 404 << QByteArray("{}");
        // A 204 has no body by definition, so the answer is complete with its head.
        QTest::newRow("no content")
            << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << 204 << QByteArray();
        // Ten bytes are promised and two arrive. Unlike the row without a length, the close comes
        // too early here, and the partial body must not be returned.
        QTest::newRow("cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}") << 0 << QByteArray();
        // "zz" is not a hexadecimal chunk size, so the end of the body cannot be determined.
        QTest::newRow("broken chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << 0
            << QByteArray();
        QTest::newRow("no HTTP") << QByteArray("hello\r\n\r\n") << 0 << QByteArray();
    }
    void answerFramings()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        RawHttpServer server;
        trust({&server});
        server.setHandler(RawHttpServer::respond(raw));
        const Outcome out = QCoro::waitFor(attempt("GET", QUrl(server.baseUrl() + "/api/x")));
        // Zero is never a real HTTP status, so the rows use it to mark a failing call. All of them
        // end with the same general kind.
        if (status == 0) {
            QVERIFY(!out.response.has_value());
            QCOMPARE(*out.failure, HttpTransportException::Kind::Other);
            return;
        }
        QVERIFY2(out.response.has_value(), qPrintable(out.text));
        QCOMPARE(out.response->status, status);
        QCOMPARE(out.response->body, body);
    }

    // A successful answer's body goes to the call's sink as it comes and is not kept; a refusal's
    // body is kept for the caller; the size bound counts the sunk bytes; a sink that cannot take
    // a block ends the call.
    void sinkTakesASuccessfulBody_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("bound");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<int>("status"); // 0: the call fails
        QTest::addColumn<QByteArray>("sunk");
        QTest::addColumn<QByteArray>("kept");
        // Ten bytes repeated 300 times give 3000, matching the declared lengths below. A bound of
        // 4000 lets the body through, and 2999 is one byte too small.
        const QByteArray body = QByteArray("0123456789").repeated(300);
        QTest::newRow("declared length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body) << 4000
            << true << 200 << body << QByteArray();
        QTest::newRow("chunked")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n")
            << 4000 << true << 200 << QByteArray("{\"a\":1}") << QByteArray();
        QTest::newRow("until close") << QByteArray("HTTP/1.1 201 Created\r\n\r\n" + body) << 4000
                                     << true << 201 << body << QByteArray();
        // For a refusal the sink stays empty and the body lands in the response, so error text
        // never mixes with the data being collected.
        QTest::newRow("refusal kept for the caller")
            << QByteArray("HTTP/1.1 503 Busy\r\nContent-Length: 2\r\n\r\n{}") << 4000 << true
            << 503 << QByteArray() << QByteArray("{}");
        QTest::newRow("past the bound, declared")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body) << 2999
            << true << 0 << QByteArray() << QByteArray();
        // No length is declared, so the excess shows only as the bytes arrive, and some may have
        // reached the sink by then.
        QTest::newRow("past the bound, until close")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\n" + body) << 2999 << true << 0 << QByteArray()
            << QByteArray();
        QTest::newRow("sink cannot take it")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body) << 4000
            << false << 0 << QByteArray() << QByteArray();
    }
    void sinkTakesASuccessfulBody()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, bound);
        QFETCH(bool, accepts);
        QFETCH(int, status);
        QFETCH(QByteArray, sunk);
        QFETCH(QByteArray, kept);
        RawHttpServer server;
        trust({&server});
        server.setHandler(RawHttpServer::respond(raw));
        QByteArray taken;
        std::optional<HttpResponse> response;
        std::optional<HttpTransportException::Kind> failure;
        // The lambda is a coroutine that uses its captures by reference, so the closure itself
        // must outlive it. It is kept in a named local and waited for before the test goes on.
        auto call = [&]() -> QCoro::Task<void> {
            // Takes the bytes before it answers, so even the refusing row may leave some in taken.
            // Returning false tells the transport to stop.
            HttpTransport::BodySink sink = [&taken, accepts](QByteArrayView bytes) {
                taken += bytes;
                return accepts;
            };
            try {
                response = co_await HttpTransport::send(
                    "GET", QUrl(server.baseUrl() + "/api/pull"), {}, std::nullopt, HttpTimeouts{},
                    bound, {}, std::move(sink));
            } catch (const HttpTransportException &e) {
                failure = e.kind();
            }
        };
        QCoro::waitFor(call());
        if (status == 0) {
            QVERIFY(!response);
            // A failure with a willing sink must come from the bound; one with a refusing sink is
            // reported as the general kind.
            QCOMPARE(*failure, accepts ? HttpTransportException::Kind::TooLarge
                                       : HttpTransportException::Kind::Other);
            // What was delivered before the failure may be partial, so its content is not
            // compared; only the bound must hold for it.
            QVERIFY(taken.size() <= bound);
            return;
        }
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(taken, sunk);
        QCOMPARE(response->body, kept);
    }

    // Written out as it stands, the value would end its line and add a second header, X-Injected.
    // The call has to fail before anything is sent, hence the check for zero arrivals.
    void headerThatWouldSplitTheRequestIsRefused()
    {
        RawHttpServer server;
        trust({&server});
        const Outcome out = QCoro::waitFor(
            attempt("GET", QUrl(server.baseUrl() + "/api/x"), {{"X-Test", "a\r\nX-Injected: 1"}}));
        QVERIFY(!out.response.has_value());
        QTest::qWait(50);
        QCOMPARE(server.arrivals(), 0);
    }

    void stalledServiceTimesOutOnTheClock()
    {
        FakeClock clock;
        // The clock is installed before the request starts, so that the request's timeout is
        // measured on it and the test need not wait in real time.
        Clock::setInstance(&clock);
        FakeService service;
        HttpTransport::setExtraTrustedCaFile(service.caCertificatePath());
        service.on("GET", "/api/slow", FakeReply::stalled());

        auto task = attempt("GET", QUrl(service.baseUrl() + "/api/slow"));
        // Waits in real time until the service holds the request. Moving the clock earlier could
        // let the timeout fall while the client is still connecting.
        QTRY_COMPARE(service.stalledCount(), 1);
        // Stops one millisecond short of the bound, where the task must still be pending; the
        // single millisecond added below must end it.
        clock.advance(HttpTransport::DefaultTimeoutMs - 1);
        // Advancing the fake clock does not run the event loop, so a short real wait lets a
        // timeout that is due take effect.
        QTest::qWait(20);
        QVERIFY(!task.isReady());
        clock.advance(1);
        const Outcome out = QCoro::waitFor(std::move(task));
        QCOMPARE(*out.failure, HttpTransportException::Kind::TimedOut);
        QVERIFY(out.text.contains("SocketException"));
    }
    // Bytes that keep coming are never cut, however long the whole answer takes.
    void slowTrickleIsReadToTheEnd()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        RawHttpServer server;
        trust({&server});
        PacedCall call;
        server.setHandler([&call](QSslSocket *socket, const QByteArray &) {
            call.connection = socket;
        });
        // 400 steps of five bytes make a body of 2000 bytes, which is the length declared in the
        // head below.
        constexpr int kSteps = 400; // 5 bytes every 100 ms: 40 s in all
        call.task = attemptPaced(QUrl(server.baseUrl() + "/api/slow"), HttpTimeouts{}, &call);
        QTRY_VERIFY(call.connection);
        call.connection->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                               QByteArray::number(kSteps * 5) + "\r\n\r\n");
        for (int i = 1; i <= kSteps; ++i) {
            clock.advance(100);
            call.connection->write("abcde");
            // Each step's bytes are taken before the clock moves again.
            QDeadlineTimer deadline(5000);
            // Runs the event loop until the running total reaches this step's mark, for example 15
            // bytes after the third step. The deadline is in real time, so a stuck transfer fails
            // the check below and does not hang the test.
            while (call.received < qint64(i) * 5 && !deadline.hasExpired())
                QCoreApplication::processEvents();
            QCOMPARE(call.received, qint64(i) * 5);
        }
        const Outcome out = QCoro::waitFor(std::move(*call.task));
        QVERIFY2(!out.failure, qPrintable(out.text));
        QCOMPARE(out.response->body, QByteArray("abcde").repeated(kSteps));
    }

    void silenceIsBoundedWhereverItFalls_data()
    {
        QTest::addColumn<int>("bodyStartsAtMs"); // -1: no byte before the silence
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<bool>("timesOut");
        // The bounds under test: a first byte may take 120 s, a later gap 30 s.
        QTest::newRow("late first byte within its bound") << -1 << 119999 << false;
        QTest::newRow("no first byte within its bound") << -1 << 120000 << true;
        QTest::newRow("pause within the idle bound") << 0 << 29999 << false;
        QTest::newRow("silence past the idle bound") << 0 << 30000 << true;
        // The first byte came after the connection's 30 s check: the gap after it still has
        // 30 s, not what was left of the first byte's 120.
        QTest::newRow("silence past the idle bound after a late first byte")
            << 31000 << 30000 << true;
        // One millisecond less silence than in the row above, and the answer is read to its end.
        QTest::newRow("pause within the idle bound after a late first byte")
            << 31000 << 29999 << false;
    }
    void silenceIsBoundedWhereverItFalls()
    {
        QFETCH(int, bodyStartsAtMs);
        const bool bodyStarted = bodyStartsAtMs >= 0;
        QFETCH(int, silenceMs);
        QFETCH(bool, timesOut);
        FakeClock clock;
        Clock::setInstance(&clock);
        RawHttpServer server;
        trust({&server});
        PacedCall call;
        server.setHandler([&call](QSslSocket *socket, const QByteArray &) {
            call.connection = socket;
        });
        HttpTimeouts timeouts;
        // The bounds are set here and not left to the defaults, so the rows' numbers keep their
        // meaning if a default changes.
        timeouts.firstByteMs = 120000;
        timeouts.idleMs = 30000;
        call.task = attemptPaced(QUrl(server.baseUrl() + "/api/pull"), timeouts, &call);
        QTRY_VERIFY(call.connection);
        if (bodyStarted) {
            clock.advance(bodyStartsAtMs);
            QTest::qWait(20);
            // In the rows that start at 31000 ms, more time than the idle bound has passed without
            // a byte. The call must still be waiting, since the longer first-byte bound applies.
            QVERIFY(!call.task->isReady());
            call.connection->write("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nfour");
            // The client must have taken the four bytes before the clock moves on; otherwise the
            // silence would be measured from the wrong moment.
            QTRY_COMPARE(call.received, qint64(4));
        }
        clock.advance(silenceMs);
        QTest::qWait(20);
        // Checks both directions: a call that should time out has ended by now, and one that
        // should not is still pending.
        QCOMPARE(call.task->isReady(), timesOut);
        // After a timeout the connection may already be gone. If it is still there, the rest is
        // sent: "more" completes the eight declared bytes, or the whole answer follows when
        // nothing was sent before.
        if (call.connection) {
            call.connection->write(bodyStarted ? QByteArray("more")
                                               : "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n"
                                                 "fourmore");
        }
        const Outcome out = QCoro::waitFor(std::move(*call.task));
        if (timesOut) {
            QCOMPARE(*out.failure, HttpTransportException::Kind::TimedOut);
            // The text starts like that of other socket failures, so the user message derived from
            // it treats a timeout as a network problem.
            QVERIFY(out.text.startsWith("SocketException: Connection timed out"));
        } else {
            QVERIFY2(!out.failure, qPrintable(out.text));
            QCOMPARE(out.response->body, QByteArray("fourmore"));
        }
    }
};

// The transport's sockets need an event loop but no display, so the test runs on a
// QCoreApplication.
QTEST_GUILESS_MAIN(tst_HttpTransport)
#include "tst_http_transport.moc"
