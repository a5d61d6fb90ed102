/*
 * Checks password hashing from the raw key derivation up to the stored verifier text, which has
 * four fields joined by "$": scheme, iteration count, salt and digest, the last two in base64url
 * without padding. Derivation is held against outside values, and fresh hashes are parsed and
 * verified again. The refused texts are mostly a good verifier with one spot changed, so each
 * reaches the check it is meant for; parse reports the reason by exception, while verify answers
 * false for the same text. The background hashing needs a running event loop to deliver its
 * result.
 */
#include "security/client_password_hasher.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Computed independently (Python hashlib.pbkdf2_hmac) for the password "Kabul-۱۴۰۳" and the
// salt bytes 0..15.
const QString kKnownVerifier = QStringLiteral("pbkdf2_sha256$210000$AAECAwQFBgcICQoLDA0ODw$"
                                              "1O3vL_3qCUhZqir3vwUNHbDwWFv0ptiz4yNS7QicrwA");

// Works on its own copy, so the caller's salt or digest stays intact for the next row. The index
// must lie inside the text; the length doesn't change.
QString replaced(QString text, int index, QChar c)
{
    text[index] = c;
    return text;
}

} // namespace

class tst_ClientPasswordHasher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deriveMatchesPublishedVectors()
    {
        // RFC 7914 section 11 and the common PBKDF2-HMAC-SHA-256 test vectors.
        QCOMPARE(ClientPasswordHasher::derive("password", "salt", 1, 32).toHex(),
                 QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
        // 4096 rounds exercise the repeated part of the derivation, which a single round would
        // leave untested.
        QCOMPARE(ClientPasswordHasher::derive("password", "salt", 4096, 32).toHex(),
                 QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
        // 64 bytes take two SHA-256 blocks of 32. The comparison covers the first 32 hex digits,
        // that is 16 bytes of the first block.
        QCOMPARE(ClientPasswordHasher::derive("passwd", "salt", 1, 64).toHex().left(32),
                 QByteArray("55ac046e56e3089fec1691c22544b605"));
    }

    void knownVerifierVerifies()
    {
        QCOMPARE(ClientPasswordHasher::parse(kKnownVerifier).salt(),
                 QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
        QVERIFY(ClientPasswordHasher::verify(u"Kabul-۱۴۰۳"_qs, kKnownVerifier));
        // Persian and Latin digits are different characters and so different passwords; nothing
        // converts one into the other before hashing.
        QVERIFY(!ClientPasswordHasher::verify(u"Kabul-1403"_qs, kKnownVerifier));
        // One more character makes the digest field 44 long. verify must answer false here and not
        // let the parse exception out.
        QVERIFY(!ClientPasswordHasher::verify(u"Kabul-۱۴۰۳"_qs, kKnownVerifier + "A"));
    }

    void hashGivesFreshCanonicalVerifiers()
    {
        const QString a = ClientPasswordHasher::hash("secret");
        const QString b = ClientPasswordHasher::hash("secret");
        QVERIFY(a != b);
        for (const QString &v : {a, b}) {
            // 13 for the scheme, 6 for the count, 22 for a 16-byte salt, 43 for a 32-byte digest
            // and three "$" make 87.
            QCOMPARE(v.size(), 87);
            QVERIFY(v.startsWith("pbkdf2_sha256$210000$"));
            const auto parsed = ClientPasswordHasher::parse(v);
            // Encoding the parsed parts again must give the same text, the property that the "not
            // canonical" refusals rest on.
            QCOMPARE(parsed.encoded(), v);
            QCOMPARE(parsed.iterations(), 210000);
            QVERIFY(ClientPasswordHasher::verify("secret", v));
        }
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ClientPasswordHasher::hash(QString()));
    }

    void hashInBackgroundRunsOffTheCallingThread()
    {
        QString result;
        // The coroutine reads its captures through the closure, so the closure must
        // outlive every suspension.
        const auto body = [&]() -> QCoro::Task<void> {
            result = co_await ClientPasswordHasher::hashInBackground("pin-123456");
        };
        auto task = body();
        // The wait runs the event loop, which lets the coroutine resume after its background work.
        // An empty result can stand for "not yet" because a verifier is never empty.
        QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty(), 20000);
        QVERIFY(ClientPasswordHasher::verify("pin-123456", result));

        bool failed = false;
        const auto failingBody = [&]() -> QCoro::Task<void> {
            try {
                // The refusal of an empty password has to come through co_await with its type
                // kept, just as the direct call throws it.
                co_await ClientPasswordHasher::hashInBackground(QString());
            } catch (const std::invalid_argument &) {
                failed = true;
            }
        };
        auto failing = failingBody();
        QTRY_VERIFY_WITH_TIMEOUT(failed, 20000);
    }

    void refusedVerifiers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString salt = "AAECAwQFBgcICQoLDA0ODw";
        const QString digest = "1O3vL_3qCUhZqir3vwUNHbDwWFv0ptiz4yNS7QicrwA";
        const QString head = "pbkdf2_sha256$210000$";
        // The extra "$" makes five fields where four are expected, so the text is refused for its
        // shape although the first four are good.
        QTest::newRow("five fields") << kKnownVerifier + "$x"
                                     << "Unsupported client password hash format.";
        QTest::newRow("other scheme") << "pbkdf2_sha512$210000$" + salt + "$" + digest
                                      << "Unsupported client password hash format.";
        QTest::newRow("other iteration count") << "pbkdf2_sha256$100000$" + salt + "$" + digest
                                               << "Unsupported PBKDF2 iteration count.";
        QTest::newRow("iterations not a number")
            << "pbkdf2_sha256$lots$" + salt + "$" + digest << "Unsupported PBKDF2 iteration count.";
        // 0210000 and, in the next row, +210000 both read as the number 210000 and pass the count
        // check. They are refused for their spelling, so one credential has one text.
        QTest::newRow("leading zero") << "pbkdf2_sha256$0210000$" + salt + "$" + digest
                                      << "Client password hash is not canonical.";
        QTest::newRow("plus sign") << "pbkdf2_sha256$+210000$" + salt + "$" + digest
                                   << "Client password hash is not canonical.";
        // Two "=" are the correct padding for 22 characters, yet the format does without padding
        // and refuses them.
        QTest::newRow("padding in salt")
            << head + salt + "==$" + digest << "PBKDF2 salt is not canonical base64url.";
        QTest::newRow("empty digest") << head + salt + "$"
                                      << "PBKDF2 digest is not canonical base64url.";
        // "/" belongs to the standard base64 alphabet; base64url writes "_" in its place.
        QTest::newRow("standard alphabet") << head + salt + "$" + replaced(digest, 3, '/')
                                           << "PBKDF2 digest is not valid base64url.";
        // 41 characters leave one over after groups of four. Its 6 bits can't fill a byte, so no
        // data encodes to that length.
        QTest::newRow("impossible length")
            << head + salt + "$" + digest.left(41) << "PBKDF2 digest is not valid base64url.";
        // 20 characters are sound base64url but decode to 15 bytes, so the size check refuses
        // them, not the decoder.
        QTest::newRow("short salt")
            << head + salt.left(20) + "$" + digest << "Invalid PBKDF2 credential dimensions.";
        // "w" and "x" decode to the same final byte; only "w" is the canonical spelling.
        QTest::newRow("stray bits in salt") << head + replaced(salt, 21, 'x') + "$" + digest
                                            << "Client password hash is not canonical.";
        // 43 characters carry 258 bits for 256 bits of digest. Turning the final A into B changes
        // one of the two spare bits and leaves the decoded bytes the same.
        QTest::newRow("stray bits in digest") << head + salt + "$" + replaced(digest, 42, 'B')
                                              << "Client password hash is not canonical.";
    }
    void refusedVerifiers()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            ClientPasswordHasher::parse(text);
            QFAIL("accepted");
        } catch (const ClientPasswordHashFormatException &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // A login check can pass a damaged stored text to verify without catching anything: it
        // counts as a password that doesn't match.
        QVERIFY(!ClientPasswordHasher::verify("anything", text));
    }

    void formatChecksSaltThenDigest()
    {
        try {
            // The digest comes first in the argument list but both are the wrong size here, so the
            // message shows that the salt is checked first. The second call has a good salt and
            // reaches the digest check.
            ClientPasswordHasher::format(QByteArray(5, 'd'), QByteArray(15, 's'));
            QFAIL("accepted");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString(e.what()), QString("PBKDF2 salt must contain exactly 16 bytes."));
        }
        try {
            ClientPasswordHasher::format(QByteArray(31, 'd'), QByteArray(16, 's'));
            QFAIL("accepted");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString(e.what()), QString("PBKDF2 digest must contain exactly 32 bytes."));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ClientPasswordHasher)
#include "tst_client_password_hasher.moc"
