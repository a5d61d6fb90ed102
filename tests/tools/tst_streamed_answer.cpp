#include "net/http_transport.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/task_watch.h"
#include "utils/json_codec.h"

#include <QSslSocket>
#include <QTest>

#include <memory>

// Answers the test service makes in pieces (the development service's pull of a whole ledger):
// on the wire the same bytes as the whole answer, made only as the line takes them, cut off when
// they do not add up to the length they declared; and a pull answers exactly the log after the
// revision asked for, wherever its pieces fall.
namespace {

// The body, cut at these sizes in turn (the last one repeats); counts what it handed out.
std::function<QByteArray()> cutInto(QByteArray body, QList<qsizetype> sizes,
                                    std::shared_ptr<qint64> made = std::make_shared<qint64>())
{
    return [body, sizes, made, next = qsizetype(0), at = qsizetype(0)]() mutable {
        const qsizetype size = sizes.at(std::min(next++, sizes.size() - 1));
        const QByteArray piece = body.mid(at, size);
        at += piece.size();
        *made += piece.size();
        return piece;
    };
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// A raw TLS connection to the service, so the test sees every byte of the answer, head included.
class RawClient
{
public:
    explicit RawClient(FakeService &service, qint64 readBufferBytes = 0)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({service.certificates().ca});
        m_socket.setSslConfiguration(tls);
        m_socket.setReadBufferSize(readBufferBytes);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.port());
    }

    bool ask(const QByteArray &path)
    {
        if (!QTest::qWaitFor([this] { return m_socket.isEncrypted(); }, 5000))
            return false;
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        return true;
    }

    // Reads until the head and the body it declares have come, or the connection ends.
    QByteArray answer()
    {
        QTest::qWaitFor(
            [this] {
                m_bytes += m_socket.readAll();
                return whole() || m_socket.state() != QAbstractSocket::ConnectedState;
            },
            20000);
        m_bytes += m_socket.readAll();
        return m_bytes;
    }

    QSslSocket &socket() { return m_socket; }

private:
    bool whole() const
    {
        const qsizetype end = m_bytes.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const qsizetype at = m_bytes.indexOf("Content-Length: ");
        const qint64 length =
            at < 0 ? -1 : m_bytes.mid(at + 16, m_bytes.indexOf("\r\n", at) - at - 16).toLongLong();
        return length >= 0 && m_bytes.size() - (end + 4) >= length;
    }

    QSslSocket m_socket;
    QByteArray m_bytes;
};

} // namespace

class tst_StreamedAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The same status line, head and body as the answer given whole, however it is cut.
    void piecesMakeTheWholeAnswerOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("empty") << QByteArray() << QList<qsizetype>{64} << 200
                               << QByteArray("application/json");
        QTest::newRow("one piece") << QByteArray("{\"ok\":true}") << QList<qsizetype>{4096} << 200
                                   << QByteArray("application/json");
        QTest::newRow("uneven pieces, another status")
            << pattern(100000) << QList<qsizetype>{1, 7, 65536, 3} << 404
            << QByteArray("text/html");
        QTest::newRow("more than the socket queues")
            << pattern(5 * 1024 * 1024) << QList<qsizetype>{256 * 1024} << 200
            << QByteArray("application/json");
    }
    void piecesMakeTheWholeAnswerOnTheWire()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<qsizetype>, sizes);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        FakeService service;
        service.on("GET", "/whole", FakeReply::raw(body, status, contentType));
        service.on("GET", "/pieces", [&](const RecordedRequest &, const QStringList &) {
            return FakeReply::inPieces(body.size(), cutInto(body, sizes), status, contentType);
        });

        RawClient whole(service);
        QVERIFY(whole.ask("/whole"));
        const QByteArray expected = whole.answer();
        QVERIFY2(expected.endsWith("\r\n\r\n" + body), expected.left(200).constData());
        RawClient pieces(service);
        QVERIFY(pieces.ask("/pieces"));
        const QByteArray got = pieces.answer();
        QCOMPARE(got.size(), expected.size());
        QVERIFY2(got == expected, got.left(200).constData());
    }

    // A client must never take a short or overlong body for the whole answer: the connection
    // is cut before the declared length is reached.
    void piecesThatMissTheirLengthCutTheConnection_data()
    {
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("shorter") << qint64(3000 + 10) << QList<qsizetype>{1000};
        QTest::newRow("longer, inside a piece") << qint64(3000 - 10) << QList<qsizetype>{1000};
        QTest::newRow("longer, by a piece past the length")
            << qint64(2000) << QList<qsizetype>{1000};
        QTest::newRow("a body where none was declared") << qint64(0) << QList<qsizetype>{1000};
    }
    void piecesThatMissTheirLengthCutTheConnection()
    {
        QFETCH(qint64, declared);
        QFETCH(QList<qsizetype>, sizes);
        FakeService service;
        service.useAsApiHost();
        const QByteArray body = pattern(3000);
        service.on("GET", "/pieces", [&](const RecordedRequest &, const QStringList &) {
            return FakeReply::inPieces(declared, cutInto(body, sizes));
        });
        const auto call =
            watchTask(HttpTransport::send("GET", QUrl(service.baseUrl() + "/pieces"), {}));
        settle(call, 10000);
        QVERIFY_THROWS_EXCEPTION(HttpTransportException, call->get());
    }

    // The next piece is made only as the line takes the last: a client that reads slowly holds
    // the service to a little more than the socket's own buffers, and still gets all of it.
    void piecesAreMadeAsTheLineTakesThem()
    {
        const qsizetype size = 32 * 1024 * 1024;
        const QByteArray body = pattern(size);
        auto made = std::make_shared<qint64>(0);
        FakeService service;
        service.on("GET", "/pieces", [&](const RecordedRequest &, const QStringList &) {
            return FakeReply::inPieces(size, cutInto(body, {64 * 1024}, made));
        });
        RawClient client(service, 64 * 1024);
        QVERIFY(client.ask("/pieces"));
        QTRY_VERIFY_WITH_TIMEOUT(client.socket().bytesAvailable() > 0, 10000);
        QTest::qWait(300);
        QVERIFY2(*made < size / 2, qPrintable(QString::number(*made)));
        client.socket().setReadBufferSize(0);
        const QByteArray answer = client.answer();
        QVERIFY(answer.endsWith("\r\n\r\n" + body));
        QCOMPARE(*made, qint64(size));
    }

    // Whatever revision a device asks from, the pull answers the log's entries after it, in
    // order, each once, then the log's revision: the answer the log's encodings make joined.
    void pullAnswersTheLogAfterTheRevision_data()
    {
        QTest::addColumn<qlonglong>("since");
        QTest::newRow("from the start") << qlonglong(0);
        QTest::newRow("from before the start") << qlonglong(-3);
        QTest::newRow("after the first entry") << qlonglong(1);
        QTest::newRow("from the middle") << qlonglong(777);
        QTest::newRow("all but the last") << qlonglong(1499);
        QTest::newRow("up to date") << qlonglong(1500);
        QTest::newRow("ahead of the log") << qlonglong(1600);
    }
    void pullAnswersTheLogAfterTheRevision()
    {
        QFETCH(qlonglong, since);
        FakeService service;
        service.useAsApiHost();
        FakeSyncLog log(service);
        const QString ws = service.addAccountant("0700000077", "secret1");
        // 1,500 entries of about 700 bytes: the answer spans several pieces.
        for (int i = 1; i <= 1500; ++i) {
            log.append(
                ws, {{"op_id", QStringLiteral("op-%1").arg(i)},
                     {"ws_id", ws},
                     {"entity", "client"},
                     {"entity_id", QStringLiteral("c-%1").arg(i)},
                     {"change_type", "create"},
                     {"device_id", "other"},
                     {"payload", QVariantMap{{"full_name", QString(600, QChar(u'ن'))}, {"n", i}}},
                     {"client_rev", 1}});
        }
        const QMap<QString, QString> headers{{"Content-Type", "application/json"},
                                             {"Authorization", "Bearer " + service.issueToken(ws)}};
        const QByteArray request = JsonCodec::encode(
            QVariantMap{{"ws_id", ws}, {"device_id", "new"}, {"last_server_rev", since}});
        const auto call = watchTask(
            HttpTransport::send("POST", QUrl(service.baseUrl() + "/api/sync/pull"), headers,
                                request, HttpTransport::DefaultTimeoutMs, 64LL * 1024 * 1024));
        settle(call, 20000);
        const HttpResponse answer = call->get();
        QCOMPARE(answer.status, 200);

        QByteArray expected = "{\"ops\":[";
        QStringList expectedIds;
        for (const FakeSyncLog::Entry &entry : log.entries(ws)) {
            if (entry.rev <= since)
                continue;
            if (!expectedIds.isEmpty())
                expected += ',';
            expected += entry.wire;
            expectedIds << entry.op.value("op_id").toString();
        }
        expected += "],\"server_rev\":1500}";
        const QVariantMap decoded = JsonCodec::decodeObject(answer.body);
        QStringList ids;
        for (const QVariant &op : decoded.value("ops").toList())
            ids << op.toMap().value("op_id").toString();
        QCOMPARE(ids, expectedIds);
        QCOMPARE(decoded.value("server_rev").toLongLong(), 1500);
        QVERIFY(answer.body == expected);
    }
};

QTEST_MAIN(tst_StreamedAnswer)
#include "tst_streamed_answer.moc"
