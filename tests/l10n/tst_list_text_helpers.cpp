/*
 * Checks the text helpers behind lists: Persian text clean-up, digit conversion, currency names
 * and the current solar date. A slot ending in _data fills a table, and Qt Test then runs the slot
 * of the same base name once for each row. The currency rows feed two functions at once, so one
 * input shows where the Dari lookup and the localized lookup differ. The date test swaps the
 * global clock for a fake one and has to take it out again.
 */
#include "l10n/app_localizations.h"
#include "l10n/list_text_helpers.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace ListTextHelpers;

class tst_ListTextHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixPersianText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("joiner before plural kept")
            << QString("دستگاه\u200Cهای من") << QString("دستگاه\u200Cهای من");
        QTest::newRow("joiner inside a word kept, marks still dropped")
            << QString("نمی\u200Cشَود") << QString("نمی\u200Cشود");
        QTest::newRow("shadda and fatha dropped, letters kept")
            << QString("مُحَمَّد") << QString("محمد");
        QTest::newRow("tanween, kasra, sukun, hamza above dropped")
            << QString("اً بِ مْ خانهٔ") << QString("ا ب م خانه");
        // The ends mix blanks and U+200C. That joiner is not white space to QString::trimmed(), so
        // trimming blanks alone would leave it in place.
        QTest::newRow("trimmed, joiners at the ends too")
            << QString("  \u200Cسلام\u200C ") << QString("سلام");
        QTest::newRow("blanks only") << QString("   ") << QString("");
        QTest::newRow("empty") << QString("") << QString("");
        QTest::newRow("digits and other letters untouched")
            << QString("ك ي ۱۲ ١٢") << QString("ك ي ۱۲ ١٢");
    }
    void fixPersianText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ListTextHelpers::fixPersianText(text), expected);
    }

    void convertToEnglishDigits()
    {
        QCOMPARE(ListTextHelpers::convertToEnglishDigits("۱۲۳٬۴۵۶۷۸۹۰"), QString("123٬4567890"));
        // Only the Persian digit forms are converted. The Arabic-Indic "١٢٣" stays, and the
        // Persian "۴" after it becomes "4".
        QCOMPARE(ListTextHelpers::convertToEnglishDigits("١٢٣ ۴"), QString("١٢٣ 4"));
    }

    void currencyNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dari");
        QTest::addColumn<QString>("english");
        QTest::newRow("Rial") << "Rial"
                              << "تومان بانکی"
                              << "Bank Toman";
        // An empty dari column means getCurrencyText() gives an empty string for that input, while
        // localizedCurrency() still recognises the Dari name.
        QTest::newRow("toman") << "تومان"
                               << ""
                               << "Bank Toman";
        QTest::newRow("bank toman in Dari") << "تومان بانکی"
                                            << ""
                                            << "Bank Toman";
        QTest::newRow("ChequeToman") << "ChequeToman"
                                     << "تومان چک"
                                     << "Cheque Toman";
        QTest::newRow("Afghani in Dari") << "افغانی"
                                         << ""
                                         << "Afghani";
        QTest::newRow("Kaldar") << "Kaldar"
                                << "کلدار"
                                << "Kaldar";
        QTest::newRow("Dollar in Dari") << "دالر"
                                        << ""
                                        << "Dollar";
        QTest::newRow("Euro passes unchanged") << "Euro"
                                               << "یورو"
                                               << "Euro";
        // A name that neither function knows: the first gives an empty string, the second hands
        // the input back.
        QTest::newRow("Lira passes unchanged") << "لیر"
                                               << ""
                                               << "لیر";
        // Matching is case-sensitive, so "rial" does not become "Bank Toman" as "Rial" does.
        QTest::newRow("lower-case wire name") << "rial"
                                              << ""
                                              << "rial";
    }
    void currencyNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, dari);
        QFETCH(QString, english);
        QCOMPARE(getCurrencyText(text), dari);
        QCOMPARE(localizedCurrency(text, *AppLocalizations::lookup("en", "US")), english);
    }

    void currencyInPashto()
    {
        // Pashto puts the cheque word first, the reverse of the Dari "تومان چک".
        QCOMPARE(localizedCurrency("ChequeToman", *AppLocalizations::lookup("ps", "AF")),
                 QString("چک تومان"));
    }

    void currentPersianDateIsTheLocalSolarDate()
    {
        // Pins local time to UTC. At UTC+4:30 the second instant below, 23:00 on 20 March, would
        // already be 21 March.
        qputenv("TZ", "UTC");
        FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        Clock::setInstance(&clock);
        QCOMPARE(getCurrentPersianDate(), QString("۱۴۰۵/۰۱/۰۱"));
        clock.setNow(QDateTime(QDate(2026, 3, 20), QTime(23, 0), Qt::UTC));
        // One day before the new year, so year, month and day all roll back: 1404 ends on day 29
        // of month 12.
        QCOMPARE(getCurrentPersianDate(), QString("۱۴۰۴/۱۲/۲۹"));
        Clock::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_ListTextHelpers)
#include "tst_list_text_helpers.moc"
