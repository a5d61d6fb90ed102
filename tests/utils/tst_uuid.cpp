/*
 * Checks the shape of generated identifiers and the order of the time-based ones. A fake clock is
 * installed as the global one for the time-based tests, so the timestamp is known and can be moved
 * back.
 */
#include "utils/uuid.h"

#include "support/fake_clock.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class tst_Uuid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void v7CarriesVersionVariantAndTime()
    {
        FakeClock clock(QDateTime::fromMSecsSinceEpoch(0x0192'3456'789aLL, Qt::UTC));
        Clock::setInstance(&clock);
        const QString id = Uuid::v7();
        // Reset before the checks, because a failing QVERIFY returns at once and would leave the
        // global clock pointing at a destroyed local object.
        Clock::setInstance(nullptr);
        static const QRegularExpression shape(
            "^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
        // The 48-bit millisecond time fills the first twelve hex digits, which the first dash
        // splits after eight.
        QVERIFY(id.startsWith("01923456-789a-"));
    }

    void v7StaysOrderedWithinOneMillisecondAndWhenTheClockStepsBack()
    {
        FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
        Clock::setInstance(&clock);
        QStringList ids;
        for (int i = 0; i < 5000; ++i)
            ids << Uuid::v7(); // far more than fit in one millisecond's counter
        // The next ten identifiers must still sort after the 5000 earlier ones, although the clock
        // now reads a minute less.
        clock.setNow(clock.nowUtc().addSecs(-60));
        for (int i = 0; i < 10; ++i)
            ids << Uuid::v7();
        Clock::setInstance(nullptr);
        // Plain string order is enough because the identifiers have a fixed width and use
        // lower-case hex digits.
        for (int i = 1; i < ids.size(); ++i)
            QVERIFY2(ids[i - 1] < ids[i], qPrintable(ids[i - 1] + " !< " + ids[i]));
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    }

    void v4IsRandomWithVersionBits()
    {
        static const QRegularExpression shape(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        const QString a = Uuid::v4();
        QVERIFY(shape.match(a).hasMatch());
        QVERIFY(a != Uuid::v4());
    }
};

QTEST_GUILESS_MAIN(tst_Uuid)
#include "tst_uuid.moc"
