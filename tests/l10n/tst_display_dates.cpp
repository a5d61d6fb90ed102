// One form of a day and of a moment in each language, whatever the computer's locale says.
#include "l10n/display_dates.h"

#include <QLocale>
#include <QTest>

class tst_DisplayDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayAndMoment_data()
    {
        QTest::addColumn<TextLanguage>("language");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("moment");
        QTest::newRow("english") << TextLanguage::English << "15 December 2026"
                                 << "15 December 2026, 07:05";
        QTest::newRow("dari") << TextLanguage::Dari << QString::fromUtf8("۱۵ دسامبر ۲۰۲۶")
                              << QString::fromUtf8("۱۵ دسامبر ۲۰۲۶، ۰۷:۰۵");
        QTest::newRow("pashto") << TextLanguage::Pashto << QString::fromUtf8("۱۵ ډسمبر ۲۰۲۶")
                                << QString::fromUtf8("۱۵ ډسمبر ۲۰۲۶، ۰۷:۰۵");
    }
    void dayAndMoment()
    {
        QFETCH(TextLanguage, language);
        QFETCH(QString, day);
        QFETCH(QString, moment);
        // The computer's locale is American: its "12/15/26, 7:05 AM" must not show through.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(DisplayDates::day(QDate(2026, 12, 15), language), day);
        const QDateTime local(QDate(2026, 12, 15), QTime(7, 5, 40), Qt::LocalTime);
        QCOMPARE(DisplayDates::moment(local, language), moment);
        // A stamp in UTC is shown on Kabul's clock, whatever this computer's zone: 02:35 UTC
        // is 07:05 in Kabul.
        QCOMPARE(DisplayDates::moment(QDateTime(QDate(2026, 12, 15), QTime(2, 35), Qt::UTC),
                                      language),
                 moment);
    }

    // Late in the evening in UTC is already the next day in Kabul.
    void aUtcStampTakesItsKabulDay()
    {
        QCOMPARE(DisplayDates::moment(QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC),
                                      TextLanguage::English),
                 QStringLiteral("2 March 2026, 00:30"));
    }

    void nothingForAnInvalidValue()
    {
        QVERIFY(DisplayDates::day(QDate(), TextLanguage::Dari).isEmpty());
        QVERIFY(DisplayDates::moment(QDateTime(), TextLanguage::English).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_DisplayDates)
#include "tst_display_dates.moc"
