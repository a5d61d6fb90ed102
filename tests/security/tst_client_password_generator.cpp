// First passwords of new clients: six characters of the 57-character alphabet, each equally
// likely, over a secure random source.
#include "security/client_password_generator.h"

#include <QSet>
#include <QTest>

// generate takes an optional byte source. The tests with a scripted source make the mapping from
// bytes to characters exact, where the default source can only be checked loosely.
class tst_ClientPasswordGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 26 capitals, 26 small letters and 10 digits make 62; without the five look-alikes 57 remain.
    // The set drops duplicates, so its size also proves that no character occurs twice.
    void alphabetLeavesOutLookAlikes()
    {
        const QString &letters = ClientPasswordGenerator::alphabet();
        QCOMPARE(letters.size(), 57);
        QCOMPARE(QSet<QChar>(letters.begin(), letters.end()).size(), 57);
        for (QChar c : QStringLiteral("IOl01"))
            QVERIFY2(!letters.contains(c), qPrintable(QString(c)));
        QVERIFY(letters.contains(u'o'));
        QVERIFY(letters.startsWith("ABCDEFGH") && letters.endsWith("23456789"));
    }

    void passwordsUseTheAlphabet()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString password = ClientPasswordGenerator::generate();
            QCOMPARE(password.size(), 6);
            for (QChar c : password)
                QVERIFY(ClientPasswordGenerator::alphabet().contains(c));
            seen.insert(password);
        }
        // There are 57^6, about 34 billion, passwords, so even one repeat in 200 is very unlikely.
        // The bound still tolerates nine.
        QVERIFY(seen.size() > 190);
    }

    // Bytes from 228 up would favour the first 28 characters; they are drawn again.
    void highBytesAreDrawnAgain()
    {
        // 255, 228 and 230 are skipped. The rest map by remainder: 0 to 0, 56 to 56, 57 to 0, 227
        // to 56, 113 to 56 and 114 to 0. That fills six characters and leaves 200 over.
        QList<unsigned char> stream{255, 228, 0, 56, 57, 227, 230, 113, 114, 200};
        int next = 0;
        auto source = [&](unsigned char *buffer, int size) {
            // Zeros follow once the list is used up, so the test holds however many bytes the
            // generator asks for at a time.
            for (int i = 0; i < size; ++i)
                buffer[i] = next < stream.size() ? stream.at(next++) : 0;
        };
        const QString &a = ClientPasswordGenerator::alphabet();
        const QString expected = QString(a.at(0)) + a.at(56) + a.at(0) + a.at(227 % 57) +
                                 a.at(113 % 57) + a.at(114 % 57);
        QCOMPARE(ClientPasswordGenerator::generate(source), expected);
    }

    // Every byte value below the limit maps to a character, four values to each.
    void eachCharacterIsEquallyLikely()
    {
        QHash<QChar, int> counts;
        // 228 is 4 * 57, so each character gets four values: 0, 57, 114 and 171 all give the first
        // one. A constant source repeats one character six times, so counting the first is enough.
        for (int value = 0; value < 228; ++value) {
            auto source = [value](unsigned char *buffer, int size) {
                memset(buffer, value, size_t(size));
            };
            const QString password = ClientPasswordGenerator::generate(source);
            QCOMPARE(password, QString(6, password.at(0)));
            counts[password.at(0)]++;
        }
        QCOMPARE(counts.size(), 57);
        for (int count : counts)
            QCOMPARE(count, 4);
    }
};

QTEST_GUILESS_MAIN(tst_ClientPasswordGenerator)
#include "tst_client_password_generator.moc"
