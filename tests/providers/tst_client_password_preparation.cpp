// The verifier of a new client's password, prepared after a quiet period of 250 ms on the clock
// and handed out only for the exact text it was made from.
#include "providers/client_password_preparation.h"
#include "support/fake_clock.h"
#include "support/test_database.h"

#include <QTest>
#include <qcoro/qcorosignal.h>

namespace {

// A hasher that counts its calls and finishes only when told.
class CountingHasher : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    bool fail = false;
    ClientPasswordPreparation::Hasher hasher()
    {
        return [this](QString password) -> QCoro::Task<QString> {
            calls << password;
            co_await qCoro(this, &CountingHasher::release);
            if (fail)
                throw std::runtime_error("no worker");
            co_return QStringLiteral("verifier:") + password;
        };
    }
Q_SIGNALS:
    void release();
};

} // namespace

class tst_ClientPasswordPreparation : public QObject
{
    Q_OBJECT

    FakeClock m_clock;

    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return TestDatabase::wait(std::move(task));
    }

private Q_SLOTS:
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void typingWithinTheQuietPeriodHashesOnce()
    {
        CountingHasher counting;
        ClientPasswordPreparation preparation(counting.hasher());
        preparation.passwordChanged("abcdef");
        m_clock.advance(200);
        preparation.passwordChanged("abcdefg");
        m_clock.advance(200);
        QVERIFY(counting.calls.isEmpty());
        m_clock.advance(50);
        QCOMPARE(counting.calls, QStringList{"abcdefg"});
        // A selection change reports the same text: nothing restarts.
        preparation.passwordChanged("abcdefg");
        m_clock.advance(1000);
        QCOMPARE(counting.calls.size(), 1);
        Q_EMIT counting.release();
        QCOMPARE(wait(preparation.take("abcdefg")).value_or(QString()),
                 QString("verifier:abcdefg"));
    }

    void nothingPreparedBeforeTheTimerFires()
    {
        CountingHasher counting;
        ClientPasswordPreparation preparation(counting.hasher());
        preparation.passwordChanged("abcdef");
        QVERIFY(preparation.timerPending());
        QVERIFY(!wait(preparation.take("abcdef")));
        QVERIFY(counting.calls.isEmpty());
    }

    // A verifier of an earlier text is never handed out, also when the text changes while the
    // preparation runs.
    void earlierTextsAreNeverHandedOut()
    {
        CountingHasher counting;
        ClientPasswordPreparation preparation(counting.hasher());
        preparation.passwordChanged("first1");
        m_clock.advance(250);
        QVERIFY(!wait(preparation.take("second")));

        bool done = false;
        std::optional<QString> taken;
        auto taking = [&]() -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> t = preparation.take("first1");
            taken = co_await t;
            done = true;
        };
        taking();
        QVERIFY(!done);
        preparation.passwordChanged("first"); // shorter than 6: the preparation is dropped
        Q_EMIT counting.release();
        QTRY_VERIFY(done);
        QVERIFY(!taken);

        // The same six characters again are prepared anew.
        preparation.passwordChanged("first1");
        m_clock.advance(250);
        QCOMPARE(counting.calls, (QStringList{"first1", "first1"}));
        Q_EMIT counting.release();
        QCOMPARE(wait(preparation.take("first1")).value_or(QString()), QString("verifier:first1"));
    }

    void aFailedPreparationGivesNone()
    {
        CountingHasher counting;
        counting.fail = true;
        ClientPasswordPreparation preparation(counting.hasher());
        preparation.passwordChanged("abcdef");
        m_clock.advance(250);
        Q_EMIT counting.release();
        QVERIFY(!wait(preparation.take("abcdef")));
    }
};

QTEST_GUILESS_MAIN(tst_ClientPasswordPreparation)
#include "tst_client_password_preparation.moc"
