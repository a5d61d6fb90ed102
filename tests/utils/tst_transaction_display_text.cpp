/*
 * Checks the wording shown for the two sides of a transaction. Reserved party names are replaced
 * by a phrase in the language of the locale, and other names are only trimmed. The client's name
 * is joined with the father's name unless that would repeat or leave out something.
 */
#include "utils/transaction_display_text.h"

#include <QTest>

class tst_TransactionDisplayText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void party_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The blanks around the marker show that trimming comes before the lookup; otherwise the
        // raw marker would be displayed.
        QTest::newRow("self in English") << " __SELF__ "
                                         << "en_US"
                                         << "The client";
        QTest::newRow("self in Pashto") << "__SELF__"
                                        << "ps_AF" << u"پخپله مشتری"_qs;
        QTest::newRow("self in Dari") << "__SELF__"
                                      << "fa" << u"خودشان"_qs;
        // An upper-case language code must still select English.
        QTest::newRow("accountant in English") << "__ACCOUNTANT_ACCOUNT__"
                                               << "EN"
                                               << "To accountant account";
        QTest::newRow("accountant in Pashto") << "__ACCOUNTANT_ACCOUNT__"
                                              << "ps" << u"د صراف حساب ته"_qs;
        QTest::newRow("accountant in Dari") << "__ACCOUNTANT_ACCOUNT__"
                                            << "fa_AF" << u"به حساب صراف"_qs;
        // Only the underscore form carries a region here: "en_US" gives English, while "en-US"
        // gets the same Dari wording as "fa".
        QTest::newRow("hyphenated locale is not English") << "__SELF__"
                                                          << "en-US" << u"خودشان"_qs;
        QTest::newRow("other names trimmed") << "  Karim "
                                             << "en"
                                             << "Karim";
        // A null name gives an empty text; QCOMPARE treats a null and an empty QString as equal.
        QTest::newRow("nothing") << QString() << "en"
                                 << "";
    }
    void party()
    {
        QFETCH(QString, name);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(localizedTransactionParty(name, locale), expected);
    }

    void clientName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("expected");
        QTest::newRow("joined") << " Ahmad "
                                << " Mahmood"
                                << "Ahmad - Mahmood";
        // The name already ends in the father's name, so joining again would give "Ahmad - Mahmood
        // - Mahmood".
        QTest::newRow("already joined") << "Ahmad - Mahmood"
                                        << "Mahmood"
                                        << "Ahmad - Mahmood";
        QTest::newRow("no father") << "Ahmad"
                                   << ""
                                   << "Ahmad";
        // A father equal to the name adds nothing and is left out.
        QTest::newRow("same text") << "Ahmad"
                                   << "Ahmad"
                                   << "Ahmad";
        // The father's name is not shown alone, since it would read as the client's own.
        QTest::newRow("no name") << ""
                                 << "Mahmood"
                                 << "";
    }
    void clientName()
    {
        QFETCH(QString, name);
        QFETCH(QString, father);
        QFETCH(QString, expected);
        QCOMPARE(transactionClientDisplayName(name, father), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TransactionDisplayText)
#include "tst_transaction_display_text.moc"
