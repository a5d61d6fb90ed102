// One form of a date, a moment and a named day in each language, whatever the computer's
// locale says.
#include "utils/display_dates.h"

#include <QLocale>
#include <QTest>

using DisplayDates::Calendar;

class tst_DisplayDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeForms_data()
    {
        QTest::addColumn<TextLanguage>("language");
        QTest::addColumn<Calendar>("calendar");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("named");
        QTest::newRow("english") << TextLanguage::English << Calendar::Solar << "1405/09/24"
                                 << "1405/09/24 - 07:05" << "24 Qaws 1405";
        QTest::newRow("dari") << TextLanguage::Dari << Calendar::Solar
                              << QString::fromUtf8("۱۴۰۵/۰۹/۲۴")
                              << QString::fromUtf8("۱۴۰۵/۰۹/۲۴ - ۰۷:۰۵")
                              << QString::fromUtf8("۲۴ قوس ۱۴۰۵");
        // Pashto names its months its own way, not as Dari does.
        QTest::newRow("pashto") << TextLanguage::Pashto << Calendar::Solar
                                << QString::fromUtf8("۱۴۰۵/۰۹/۲۴")
                                << QString::fromUtf8("۱۴۰۵/۰۹/۲۴ - ۰۷:۰۵")
                                << QString::fromUtf8("۲۴ لیندۍ ۱۴۰۵");
        QTest::newRow("english gregorian") << TextLanguage::English << Calendar::Gregorian
                                           << "2026/12/15" << "2026/12/15 - 07:05"
                                           << "15 December 2026";
        QTest::newRow("dari gregorian") << TextLanguage::Dari << Calendar::Gregorian
                                        << QString::fromUtf8("۲۰۲۶/۱۲/۱۵")
                                        << QString::fromUtf8("۲۰۲۶/۱۲/۱۵ - ۰۷:۰۵")
                                        << QString::fromUtf8("۱۵ دسامبر ۲۰۲۶");
    }
    void threeForms()
    {
        QFETCH(TextLanguage, language);
        QFETCH(Calendar, calendar);
        QFETCH(QString, date);
        QFETCH(QString, moment);
        QFETCH(QString, named);
        // The computer's locale is American: its "12/15/26, 7:05 AM" must not show through.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(DisplayDates::date(QDate(2026, 12, 15), language, calendar), date);
        QCOMPARE(DisplayDates::named(QDate(2026, 12, 15), language, calendar), named);
        const QDateTime local(QDate(2026, 12, 15), QTime(7, 5, 40), Qt::LocalTime);
        QCOMPARE(DisplayDates::moment(local, language, calendar), moment);
        // A stamp in UTC is shown on Kabul's clock, whatever this computer's zone: 02:35 UTC
        // is 07:05 in Kabul.
        QCOMPARE(DisplayDates::moment(QDateTime(QDate(2026, 12, 15), QTime(2, 35), Qt::UTC),
                                      language, calendar),
                 moment);
    }

    // The finer and the shorter forms of a moment keep the digits, calendar and clock of the
    // plain one: seconds for a figure that changes each second, month and day for a recent one.
    void secondsAndRecentForms_data()
    {
        QTest::addColumn<TextLanguage>("language");
        QTest::addColumn<Calendar>("calendar");
        QTest::addColumn<QString>("withSeconds");
        QTest::addColumn<QString>("recent");
        QTest::addColumn<QString>("clock");
        QTest::newRow("dari gregorian") << TextLanguage::Dari << Calendar::Gregorian
                                        << QString::fromUtf8("۲۰۲۶/۰۳/۲۱ - ۰۰:۳۰:۰۷")
                                        << QString::fromUtf8("۰۳/۲۱ ۰۰:۳۰")
                                        << QString::fromUtf8("۰۰:۳۰");
        QTest::newRow("english solar") << TextLanguage::English << Calendar::Solar
                                       << "1405/01/01 - 00:30:07" << "01/01 00:30" << "00:30";
    }
    void secondsAndRecentForms()
    {
        QFETCH(TextLanguage, language);
        QFETCH(Calendar, calendar);
        QFETCH(QString, withSeconds);
        QFETCH(QString, recent);
        QFETCH(QString, clock);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // 20:00:07 UTC on the 20th of March is past midnight in Kabul: a new day, a new solar
        // year.
        const QDateTime stamp(QDate(2026, 3, 20), QTime(20, 0, 7), Qt::UTC);
        QCOMPARE(DisplayDates::moment(stamp, language, calendar, DisplayDates::Precision::Seconds),
                 withSeconds);
        QCOMPARE(DisplayDates::recentMoment(stamp, language, calendar), recent);
        QCOMPARE(DisplayDates::clock(QTime(0, 30, 59), language), clock);
        QVERIFY(DisplayDates::recentMoment(QDateTime(), language, calendar).isEmpty());
    }

    // Late in the evening in UTC is already the next day in Kabul, and a solar month ends there.
    void aUtcStampTakesItsKabulDay()
    {
        const QDateTime late(QDate(2026, 3, 20), QTime(20, 0), Qt::UTC);
        QCOMPARE(DisplayDates::moment(late, TextLanguage::English), QStringLiteral("1405/01/01 - 00:30"));
        QCOMPARE(DisplayDates::kabulDate(late), QDate(2026, 3, 21));
    }

    void nothingForAnInvalidValue()
    {
        QVERIFY(DisplayDates::date(QDate(), TextLanguage::Dari).isEmpty());
        QVERIFY(DisplayDates::named(QDate(), TextLanguage::Pashto).isEmpty());
        QVERIFY(DisplayDates::moment(QDateTime(), TextLanguage::English).isEmpty());
    }

    // What the service wrote into a message is read as the wall time it names and shown in the
    // page's form; anything else in the text stays as it was.
    void writtenDatesAreShownInThePagesForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextLanguage>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("service moment, dari")
            << "Amount: 500 USD\nDate: 2026/03/20 - 10:15\n\nBalance:" << TextLanguage::Dari
            << QString::fromUtf8("Amount: 500 USD\nDate: ۱۴۰۴/۱۲/۲۹ - ۱۰:۱۵\n\nBalance:");
        QTest::newRow("seconds and a blank, english")
            << "at 2026-03-20 10:15:07" << TextLanguage::English << "at 1404/12/29 - 10:15";
        QTest::newRow("utc stamp is kabul's") << "2026-03-20T20:00:00Z" << TextLanguage::English
                                             << "1405/01/01 - 00:30";
        QTest::newRow("persian digits in, pashto out")
            << QString::fromUtf8("۲۰۲۶/۰۳/۲۰") << TextLanguage::Pashto
            << QString::fromUtf8("۱۴۰۴/۱۲/۲۹");
        QTest::newRow("no date: a phone, an amount, a bad day")
            << "0700123456, 1,500 and 2026/13/40" << TextLanguage::Dari
            << "0700123456, 1,500 and 2026/13/40";
    }
    void writtenDatesAreShownInThePagesForm()
    {
        QFETCH(QString, text);
        QFETCH(TextLanguage, language);
        QFETCH(QString, shown);
        QCOMPARE(DisplayDates::rewriteWritten(text, language), shown);
    }

    void aWholeWrittenMomentIsRead()
    {
        QCOMPARE(DisplayDates::readWritten(QStringLiteral("2026/03/20 - 10:15")),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 3, 20), QTime(10, 15))));
        QVERIFY(!DisplayDates::readWritten(QStringLiteral("Date: 2026/03/20")));
        QVERIFY(!DisplayDates::readWritten(QStringLiteral("2026/02/30")));
    }
};

QTEST_GUILESS_MAIN(tst_DisplayDates)
#include "tst_display_dates.moc"
