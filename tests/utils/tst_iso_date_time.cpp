/*
 * Checks that IsoDateTime reads ISO 8601 texts into optional date-times and writes them back as
 * UTC stamps with three millisecond digits. Zoned texts are compared by their UTC stamp, so rows
 * with different offsets can be judged alike. Texts without a zone depend on the process time
 * zone, which is fixed before the first test runs. The current-time stamp is read through a
 * replaceable clock, so its expected value is a constant.
 */
#include "utils/iso_date_time.h"

#include "support/fake_clock.h"

#include <QTest>

class tst_IsoDateTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots; without a fixed zone the local midnight below would map to
    // a different UTC instant on each machine.
    void initTestCase() { qputenv("TZ", "Asia/Kabul"); }

    void parsesZonedTextsAsUtcInstants_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utcStamp");
        QTest::newRow("Z with millis") << "2026-03-20T19:30:00.000Z" << "2026-03-20T19:30:00.000Z";
        QTest::newRow("offset with colon") << "2026-03-21T00:00:00+04:30" << "2026-03-20T19:30:00.000Z";
        // Seconds and offset minutes are both left out: 10:00 at two hours behind UTC is 12:00
        // UTC.
        QTest::newRow("offset hours only") << "2026-03-21T10:00-02" << "2026-03-21T12:00:00.000Z";
        QTest::newRow("basic form without hyphens") << "20260321T101112Z" << "2026-03-21T10:11:12.000Z";
        QTest::newRow("blank separator, micros cut to millis") << "2026-03-21 10:11:12.123456Z"
                                                               << "2026-03-21T10:11:12.123Z";
        QTest::newRow("fraction of one digit") << "2026-03-21T10:11:12.5Z" << "2026-03-21T10:11:12.500Z";
    }
    void parsesZonedTextsAsUtcInstants()
    {
        QFETCH(QString, text);
        QFETCH(QString, utcStamp);
        const auto parsed = IsoDateTime::parse(text);
        QVERIFY(parsed.has_value());
        QVERIFY(IsoDateTime::hasZone(text));
        QCOMPARE(IsoDateTime::toUtcStamp(*parsed), utcStamp);
    }

    void readsTextsWithoutZoneAsLocalWallTime()
    {
        const auto parsed = IsoDateTime::parse("2026-03-21T00:00:00");
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        QCOMPARE(parsed->date(), QDate(2026, 3, 21));
        // Kabul is UTC+4:30 here, so local midnight is 19:30 UTC the day before.
        QCOMPARE(IsoDateTime::toUtcStamp(*parsed), QString("2026-03-20T19:30:00.000Z"));
        const auto dateOnly = IsoDateTime::parse("2026-03-21");
        QVERIFY(dateOnly.has_value());
        QCOMPARE(dateOnly->time(), QTime(0, 0));
        // The "-21" that ends a bare date must not be taken for a negative offset.
        QVERIFY(!IsoDateTime::hasZone("2026-03-21"));
    }

    void rejectsWhatIsNotADateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2026-13-01";
        QTest::newRow("31 February") << "2026-02-31";
        QTest::newRow("hour 25") << "2026-03-01T25:00Z";
        QTest::newRow("mixed hyphens") << "2026-0301";
        QTest::newRow("trailing text") << "2026-03-01T10:00Zx";
        // In a regular expression, $ also matches before a final line break, so this row demands a
        // match of the whole text.
        QTest::newRow("trailing line break") << "2026-03-01T10:00Z\n";
        QTest::newRow("slashes") << "2026/03/01";
    }
    void rejectsWhatIsNotADateTime()
    {
        QFETCH(QString, text);
        QVERIFY(!IsoDateTime::parse(text).has_value());
    }

    void nowStampFollowsTheClock()
    {
        // The 67 milliseconds must come out padded as ".067", not ".67".
        FakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 67), Qt::UTC));
        Clock::setInstance(&clock);
        QCOMPARE(IsoDateTime::nowStamp(), QString("2026-01-02T03:04:05.067Z"));
        Clock::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_IsoDateTime)
#include "tst_iso_date_time.moc"
