// The backup container: byte layout against an independent AES-GCM/PBKDF2 computation,
// round trips, and refusal of foreign, damaged or wrongly keyed containers without output.
#include "security/backup_crypto_codec.h"
#include "support/task_watch.h"

#include <QtTest>

namespace {

// Non-ASCII on purpose: the key depends on how the text is turned into bytes, so an encoding other
// than UTF-8 would miss the known container.
const QString kPersianPassword = QStringLiteral("رمز پشتیبان من");
// 24 bytes, so the known container is 24 + 48 = 72 bytes long: magic at 0..3, salt at 4..19, nonce
// at 20..31, ciphertext at 32..55 and tag at 56..71. The offsets used below follow from this.
const QByteArray kPlain = QByteArrayLiteral("{\"format\":2,\"tables\":{}}");
// Made outside this code base (Python: hashlib.pbkdf2_hmac + cryptography's AESGCM) from
// the password above, salt 00..0f, nonce 10..1b and kPlain.
const QByteArray kKnownContainer = QByteArray::fromHex(
    "56424b31000102030405060708090a0b0c0d0e0f101112131415161718191a1b498a76ebe79ebc58f60fcf59"
    "bdb66e184c970a72b2bbaad53b4b17bec2e133f74cb6817f04cf10c7");

// Gives count consecutive byte values starting at from. seq(0, 16) is the salt 00..0f and seq(16,
// 12) the nonce 10..1b that the known container was made with; changing either breaks the
// comparison with it.
QByteArray seq(int from, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(char(from + i));
    return b;
}

} // namespace

// The fixed container pins the format from outside, so a mistake made alike in sealing and
// opening, which a round trip would not notice, still shows.
class TestBackupCryptoCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutMatchesIndependentImplementation()
    {
        // encryptWith takes the salt and nonce from the caller, which makes the result repeatable.
        // encrypt gives different ones on each call and could not be compared with fixed bytes.
        const QByteArray made =
            BackupCryptoCodec::encryptWith(kPlain, kPersianPassword, seq(0, 16), seq(16, 12));
        QCOMPARE(made.toHex(), kKnownContainer.toHex());
        QCOMPARE(made.size(), kPlain.size() + 48);
        BackupCryptoCodec codec;
        QCOMPARE(awaitTask(codec.decrypt(kKnownContainer, kPersianPassword)), kPlain);
    }

    // Sealed and opened a piece at a time, a container is the very one sealed whole; the tag
    // still fails for any changed byte, whatever the pieces, and a wrong password fails the
    // check before any opening.
    void piecewiseSealingAndOpeningMatchTheWholeContainer()
    {
        // The sealer and opener take a finished key, not a password, so the slow derivation is
        // done once here and serves each piece size and each damaged copy below.
        const QByteArray key = BackupCryptoCodec::deriveKey(kPersianPassword, seq(0, 16));
        // For the 24 bytes of kPlain, 1 gives 24 single-byte pieces, 7 gives 7, 7, 7 and a short
        // 3, and 4096 gives one piece holding the whole text.
        for (int piece : {1, 7, 4096}) {
            BackupSealer sealer(key, seq(0, 16), seq(16, 12));
            // The minimum cuts the last piece to what is left: with pieces of 7 the last starts at
            // 21 and holds 3 bytes. Without it append would read past the end of kPlain.
            for (qsizetype at = 0; at < kPlain.size(); at += piece)
                sealer.append(kPlain.constData() + at, std::min<qsizetype>(piece, kPlain.size() - at));
            QCOMPARE(sealer.finish().toHex(), kKnownContainer.toHex());

            BackupOpener opener(kKnownContainer, key);
            QByteArray plain;
            char buffer[4096];
            // A read of 0 bytes marks the end and stops the loop. The buffer is as large as the
            // largest piece, so raising a piece size above 4096 means enlarging it too.
            while (const qsizetype n = opener.read(buffer, piece))
                plain.append(buffer, n);
            QCOMPARE(plain, kPlain);
            // On an undamaged container finish must return without throwing; the damaged copies
            // below show the opposite case.
            opener.finish();
        }
        const int n = int(kKnownContainer.size()) - 48;
        // With n = 24 these are bytes 32 and 55, the ends of the ciphertext, and 71, the last byte
        // of the tag.
        for (int i : {32, 32 + n - 1, 47 + n}) {
            QByteArray damaged = kKnownContainer;
            damaged[i] = char(damaged[i] ^ 0x01);
            BackupOpener opener(damaged, key);
            char buffer[8];
            // 8 of the 24 bytes are read. Damage at 55 or 71 lies beyond them, so finish has to
            // take in the unread rest before it can judge the tag.
            opener.read(buffer, sizeof buffer); // a reader that stops early
            QVERIFY_THROWS_EXCEPTION(BackupAuthenticationException, opener.finish());
        }
        BackupCryptoCodec codec;
        QCOMPARE(awaitTask(codec.checkedKey(kKnownContainer, kPersianPassword)).toHex(), key.toHex());
        QVERIFY_THROWS_EXCEPTION(BackupAuthenticationException,
                                 awaitTask(codec.checkedKey(kKnownContainer, "wrong password!")));
    }

    // Each row holds the 32-byte key as 64 hex digits. The first two passwords differ by one
    // leading blank and must give unrelated keys, so trimming would fail the second row.
    void keyDerivationUsesUtf8BytesUntrimmed_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("expectedHex");
        // Python hashlib.pbkdf2_hmac("sha256", password, bytes(range(16)), 210000, 32).
        QTest::newRow("latin") << QStringLiteral("correct horse battery")
                               << QByteArray("770db2b558e8154abb8b8acab2fcd51a"
                                             "5957e86d5a125661ff8baeb5ece8c1eb");
        QTest::newRow("leading blank kept") << QStringLiteral(" correct horse battery")
                                            << QByteArray("53b861093dd76da4374e4a7102d69cd5"
                                                          "2269861e1d1191b427f63516caefd60d");
        QTest::newRow("persian") << kPersianPassword
                                 << QByteArray("bae8485409667efc368fbad39d132bef"
                                               "a0c9727b2df430d2c68b60ac24248d9f");
    }
    void keyDerivationUsesUtf8BytesUntrimmed()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, expectedHex);
        QCOMPARE(BackupCryptoCodec::deriveKey(password, seq(0, 16)).toHex(), expectedHex);
    }

    void roundTripsWithFreshSaltAndNonce_data()
    {
        QTest::addColumn<QByteArray>("plain");
        // An empty text still makes a full container of 48 bytes, which is also the shortest
        // length that can be opened.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("document") << kPlain;
        QTest::newRow("large") << QByteArray(300000, 'x');
    }
    void roundTripsWithFreshSaltAndNonce()
    {
        QFETCH(QByteArray, plain);
        BackupCryptoCodec codec;
        // Same text and same password twice, so a difference between the results can come from the
        // salt and nonce alone. GCM loses its protection when a nonce is used again under the same
        // key, hence the check that both change.
        const QByteArray a = awaitTask(codec.encrypt(plain, QStringLiteral("twelve chars")));
        const QByteArray b = awaitTask(codec.encrypt(plain, QStringLiteral("twelve chars")));
        QCOMPARE(a.size(), plain.size() + 48);
        QVERIFY(a.startsWith("VBK1"));
        QVERIFY(a.mid(4, 16) != b.mid(4, 16));   // salt
        QVERIFY(a.mid(20, 12) != b.mid(20, 12)); // nonce
        QCOMPARE(awaitTask(codec.decrypt(a, QStringLiteral("twelve chars"))), plain);
        QCOMPARE(awaitTask(codec.decrypt(b, QStringLiteral("twelve chars"))), plain);
    }

    // 47 bytes is one short of the smallest container. The other rows keep the full length and
    // spoil one byte of the magic, showing that it is compared exactly, including letter case and
    // version digit.
    void foreignOrShortContainerIsRefusedBeforeAnyWork_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("47 bytes") << kKnownContainer.left(47);
        QTest::newRow("empty") << QByteArray();
        QByteArray other = kKnownContainer;
        other[3] = '2';
        QTest::newRow("VBK2") << other;
        QByteArray lower = kKnownContainer;
        lower[0] = 'v';
        QTest::newRow("lower-case magic") << lower;
    }
    void foreignOrShortContainerIsRefusedBeforeAnyWork()
    {
        QFETCH(QByteArray, encoded);
        BackupCryptoCodec codec;
        try {
            // With the right password, a refusal can't be put down to the key. A different
            // exception type, such as the authentication one, isn't caught here and fails the
            // test.
            awaitTask(codec.decrypt(encoded, kPersianPassword)); // the right password
            QFAIL("decryption succeeded");
        } catch (const BackupFormatException &e) {
            QCOMPARE(e.message(), QStringLiteral("Unsupported backup format"));
            QCOMPARE(e.toString(),
                     QStringLiteral("BackupFormatException: Unsupported backup format"));
        }
    }

    void anyChangedByteOrWrongPasswordFailsAuthentication()
    {
        // Both ends of salt, nonce, ciphertext and tag, and a wrong or blank-padded password.
        QList<QPair<QByteArray, QString>> cases;
        // n = 24 gives the pairs 4 and 19, 20 and 31, 32 and 55, 56 and 71. The magic at 0..3 is
        // left out because a change there ends in BackupFormatException instead.
        const int n = int(kKnownContainer.size()) - 48;
        for (int i : {4, 19, 20, 31, 32, 32 + n - 1, 32 + n, 47 + n}) {
            QByteArray damaged = kKnownContainer;
            // Flipping one bit is sure to change the byte, whatever it held; writing a fixed value
            // might happen to match it.
            damaged[i] = char(damaged[i] ^ 0x01);
            cases.append({damaged, kPersianPassword});
        }
        cases.append({kKnownContainer, QStringLiteral("wrong password!")});
        cases.append({kKnownContainer, kPersianPassword + QLatin1Char(' ')});
        BackupCryptoCodec codec;
        for (const auto &[encoded, password] : cases) {
            // The task is watched rather than awaited so that its value and its error can be
            // looked at separately: a failed decryption must hand over no plaintext along with the
            // exception.
            auto watch = watchTask(codec.decrypt(encoded, password));
            settle(watch, 20000);
            QVERIFY(!watch->value.has_value());
            try {
                std::rethrow_exception(watch->error);
            } catch (const BackupAuthenticationException &e) {
                QVERIFY(e.toString().toLower().contains(QStringLiteral("authentication tag")));
            }
        }
    }

    void workRunsOffTheCallingThreadAndCallsOverlap()
    {
        // Were the key derivation run by the caller, the call would only return finished.
        BackupCryptoCodec codec;
        // Both calls are started before either is settled, and neither may be done yet. Different
        // texts and passwords would expose results or keys mixed up between the two.
        auto a = watchTask(codec.encrypt(QByteArray("first"), QStringLiteral("password one")));
        auto b = watchTask(codec.encrypt(QByteArray("second"), QStringLiteral("password two")));
        QVERIFY(!a->done);
        QVERIFY(!b->done);
        settle(a, 20000);
        settle(b, 20000);
        auto da = watchTask(codec.decrypt(a->get(), QStringLiteral("password one")));
        QVERIFY(!da->done);
        settle(da, 20000);
        QCOMPARE(da->get(), QByteArray("first"));
        QCOMPARE(awaitTask(codec.decrypt(b->get(), QStringLiteral("password two"))),
                 QByteArray("second"));
    }
};

QTEST_GUILESS_MAIN(TestBackupCryptoCodec)
#include "tst_backup_crypto_codec.moc"
