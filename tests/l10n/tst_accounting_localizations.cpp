/*
 * Checks the names that the accounting enums show to the user against fixed wording. One test runs
 * through the values of four enums in English and compares them as a single list; the other is
 * data-driven and takes one value each from three enums in Dari and Pashto. Both fetch a catalogue
 * by language and country code and hand it to localizedName.
 */
#include "l10n/accounting_localizations.h"
#include "l10n/app_localizations.h"

#include <QTest>

class tst_AccountingLocalizations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyValueHasItsCatalogueName()
    {
        const AppLocalizations en = *AppLocalizations::lookup("en", "US");
        QStringList names;
        for (TransactionType value : enumValues<TransactionType>())
            names << localizedName(value, en);
        for (Currency value : enumValues<Currency>())
            names << localizedName(value, en);
        for (MoneyRoute value : enumValues<MoneyRoute>())
            names << localizedName(value, en);
        for (Status value : enumValues<Status>())
            names << localizedName(value, en);
        // The whole list is compared at once, so order matters as much as wording: a value added
        // to one of the enums, or moved within it, must be added or moved here too.
        QCOMPARE(names,
                 QStringList({"Received", "Paid", "Bank Toman", "Cheque Toman", "Afghani", "Dollar",
                              "Kaldar", "Euro", "Lira", "Safe", "Internal transfer",
                              "External source / destination", "Opening account balance",
                              "Previous transaction", "Pending", "Confirmed"}));
    }

    void namesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("rial");
        QTest::addColumn<QString>("withdrawal");
        QTest::addColumn<QString>("pending");
        QTest::newRow("fa") << "fa"
                            << "تومان بانکی"
                            << "برد"
                            << "در انتظار";
        QTest::newRow("ps") << "ps"
                            << "بانکي تومان"
                            << "ورکړه"
                            << "د تایید په تمه";
    }
    void namesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, rial);
        QFETCH(QString, withdrawal);
        QFETCH(QString, pending);
        const AppLocalizations catalogue = *AppLocalizations::lookup(language, "AF");
        // The enumerator says Rial but the text shown is the one for bank toman, so the expected
        // column follows the screen and not the enumerator.
        QCOMPARE(localizedName(Currency::Rial, catalogue), rial);
        QCOMPARE(localizedName(TransactionType::Withdrawal, catalogue), withdrawal);
        QCOMPARE(localizedName(Status::Pending, catalogue), pending);
    }
};

QTEST_GUILESS_MAIN(tst_AccountingLocalizations)
#include "tst_accounting_localizations.moc"
