/*
 * Checks how a transaction between two clients is turned into what one client's statement or
 * receipt shows: whose name, which amount and currency, and whether it counts as a deposit. The
 * cases for whole transactions start from the same valid payment, and those for stored rows mostly
 * from one base map, with a field or two changed, so a failing row points at the rule that broke.
 * Each slot ending in _data fills a table, and QTest then runs the slot of the same name once per
 * row. The last slot checks the Persian wording of the failure messages.
 */
#include "documents/receipt_side_rules.h"

#include <QTest>

namespace {

// A payment from client "d" to client "r": 1,000 dollars paid, 5,000 afghani received.
Transaction payment()
{
    Transaction t;
    t.id = QStringLiteral("t1");
    t.type = TransactionType::Withdrawal;
    t.senderId = QStringLiteral("d");
    t.senderName = QStringLiteral("احمد");
    t.senderFatherName = QStringLiteral("محمود");
    // The two sides differ in amount and in currency, so a result taken from the wrong side cannot
    // match by chance.
    t.senderAmount = 1000;
    t.senderCurrency = Currency::Dollar;
    t.receiverId = QStringLiteral("r");
    t.receiverType = ReceiverType::Client;
    t.receiverName = QStringLiteral("کریم");
    t.receiverAmount = 5000;
    t.receiverCurrency = Currency::Afghani;
    return t;
}

} // namespace

// QTest keeps table cells as meta-type values, so the types passed to addColumn and QFETCH have to
// be known to Qt's type system.
Q_DECLARE_METATYPE(Transaction)
Q_DECLARE_METATYPE(Currency)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_ReceiptPerspectiveService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forClientReport_data()
    {
        QTest::addColumn<Transaction>("transaction");
        QTest::addColumn<QString>("selectedName");
        // An empty optional and a blank string are separate inputs here, though both are expected
        // to mean that no client was chosen.
        QTest::addColumn<std::optional<QString>>("selectedId");
        // Expected: "" for a perspective, else the failure's name.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("isDeposit");
        QTest::addColumn<double>("amount");
        QTest::addColumn<Currency>("currency");
        QTest::addColumn<bool>("receiverView");

        const Transaction t = payment();
        const QString senderName = QStringLiteral("احمد ولد محمود");
        // Both the id " r " and the name are matched and shown without their outer spaces. The
        // name passed in wins over the transaction's own "کریم". The type is Withdrawal, yet the
        // receiver sees a deposit, because the money comes to him.
        QTest::newRow("receiver's statement: deposit in the receiver's currency")
            << t << QStringLiteral("  کریم ولد رحیم ") << std::optional<QString>(QStringLiteral(" r "))
            << "" << "r" << QStringLiteral("کریم ولد رحیم") << true << 5000.0 << Currency::Afghani
            << true;
        // On the sender's side the selected name is not used: the name is built from the sender's
        // name, "ولد" and the father's name.
        QTest::newRow("sender's statement: withdrawal in the sender's currency")
            << t << QStringLiteral("ignored") << std::optional<QString>(QStringLiteral("d")) << ""
            << "d" << senderName << false << 1000.0 << Currency::Dollar << false;
        // The name matches the receiver, but a name does not choose the side. Without an id the
        // sender's 1,000 dollars are expected.
        QTest::newRow("no client id: sender's side even for the receiver")
            << t << QStringLiteral("کریم") << std::optional<QString>() << "" << "d" << senderName
            << false << 1000.0 << Currency::Dollar << false;
        QTest::newRow("blank client id counts as none")
            << t << QString() << std::optional<QString>(QStringLiteral("  ")) << "" << "d"
            << senderName << false << 1000.0 << Currency::Dollar << false;
        // In a failing row the columns after the failure are fillers: the test returns before it
        // reads them.
        QTest::newRow("another client's transaction")
            << t << QString() << std::optional<QString>(QStringLiteral("x"))
            << "staleSelectedClient" << "" << "" << false << 0.0 << Currency::Rial << false;

        // Each variant changes its own copy, so the rows stay independent of one another. A zero
        // amount is treated like an absent one: the receiver's side is refused instead of showing
        // 0 or falling back to the sender's.
        Transaction noAmount = t;
        noAmount.receiverAmount = 0;
        QTest::newRow("receiver amount zero") << noAmount << QString()
                                              << std::optional<QString>(QStringLiteral("r"))
                                              << "incompleteReceiverSide" << "" << "" << false
                                              << 0.0 << Currency::Rial << false;
        Transaction absentAmount = t;
        absentAmount.receiverAmount.reset();
        QTest::newRow("receiver amount absent")
            << absentAmount << QString() << std::optional<QString>(QStringLiteral("r"))
            << "incompleteReceiverSide" << "" << "" << false << 0.0 << Currency::Rial << false;
        Transaction noCurrency = t;
        noCurrency.receiverCurrency.reset();
        QTest::newRow("receiver currency absent")
            << noCurrency << QString() << std::optional<QString>(QStringLiteral("r"))
            << "incompleteReceiverSide" << "" << "" << false << 0.0 << Currency::Rial << false;
        // The id, amount and currency are still valid here, so the receiver type alone causes the
        // refusal. As the id "r" does match, the failure is an incomplete side and not a stale
        // client.
        Transaction other = t;
        other.receiverType = ReceiverType::Other;
        QTest::newRow("receiver not a client")
            << other << QString() << std::optional<QString>(QStringLiteral("r"))
            << "incompleteReceiverSide" << "" << "" << false << 0.0 << Currency::Rial << false;

        // The id "d" now matches both sides, and the sender's side wins: a withdrawal of 1,000
        // dollars. A blank father name drops the "ولد" part as well, leaving just "احمد".
        Transaction self = t;
        self.receiverId = QStringLiteral("d");
        self.senderFatherName = QStringLiteral("  ");
        QTest::newRow("sender and receiver the same client; blank father name")
            << self << QStringLiteral("x") << std::optional<QString>(QStringLiteral("d")) << ""
            << "d" << QStringLiteral("احمد") << false << 1000.0 << Currency::Dollar << false;

        // The name on the receiver's side is the first non-blank one of three: the selected name,
        // the receiver's name, then the sender's name.
        QTest::newRow("receiver's view without a selected name: receiver's name")
            << t << QStringLiteral(" ") << std::optional<QString>(QStringLiteral("r")) << "" << "r"
            << QStringLiteral("کریم") << true << 5000.0 << Currency::Afghani << true;
        // The last resort is the sender's bare name: the father's name is still set to "محمود" but
        // is not added.
        Transaction unnamed = t;
        unnamed.receiverName = QStringLiteral(" ");
        QTest::newRow("receiver's view, no names at all: the sender's name")
            << unnamed << QString() << std::optional<QString>(QStringLiteral("r")) << "" << "r"
            << QStringLiteral("احمد") << true << 5000.0 << Currency::Afghani << true;

        // On the sender's side the direction follows the transaction type, so the same 1,000
        // dollars now count as a deposit. No receiver is needed for that side.
        Transaction deposit = t;
        deposit.type = TransactionType::Deposit;
        deposit.receiverId.reset();
        deposit.receiverType = ReceiverType::Unspecified;
        QTest::newRow("plain deposit") << deposit << QString()
                                       << std::optional<QString>(QStringLiteral("d")) << "" << "d"
                                       << senderName << true << 1000.0 << Currency::Dollar << false;
    }
    void forClientReport()
    {
        QFETCH(Transaction, transaction);
        QFETCH(QString, selectedName);
        QFETCH(std::optional<QString>, selectedId);
        QFETCH(QString, failure);

        const auto resolution =
            ReceiptPerspectiveService::forClientReport(selectedName, selectedId, transaction);
        // Exactly one of the two is set: a result with both, or with neither, breaks the contract
        // callers depend on.
        QCOMPARE(resolution.perspective.has_value(), !resolution.failure.has_value());
        if (!failure.isEmpty()) {
            QVERIFY(resolution.failure);
            // The failure is compared by the name used in the table, so a mismatch prints two
            // readable strings.
            QCOMPARE(*resolution.failure == ClientReportReceiptPerspectiveFailure::staleSelectedClient
                         ? QStringLiteral("staleSelectedClient")
                         : QStringLiteral("incompleteReceiverSide"),
                     failure);
            return;
        }
        QVERIFY(resolution.perspective);
        const auto &p = *resolution.perspective;
        // QTEST compares with the column of that name in the current row, so these expected values
        // need no QFETCH.
        QTEST(p.clientId, "clientId");
        QTEST(p.displayName, "displayName");
        QTEST(p.isDeposit, "isDeposit");
        QTEST(p.amount, "amount");
        QTEST(p.currency, "currency");
        QTEST(p.isReceiverPerspective, "receiverView");
    }

    void rowAmount_data()
    {
        QTest::addColumn<bool>("isReceiver");
        QTest::addColumn<bool>("isSender");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency"); // "" for none
        QTest::addColumn<bool>("fallback");

        // Amounts may come from the store as whole numbers, fractions or text, and the currency
        // may carry spaces: " Afghani " is expected back as "Afghani".
        const QVariantMap base{{"sender_amount", 1000}, {"sender_currency", "Dollar"},
                               {"receiver_amount", 5000.5}, {"receiver_currency", " Afghani "}};
        QTest::newRow("receiver") << true << false << base << 5000.5 << "Afghani" << false;
        QTest::newRow("sender") << false << true << base << 1000.0 << "Dollar" << false;
        // The receiver's amount is used just when the row is the receiver's alone. With both flags
        // set, or with neither, the sender's 1,000 dollars are taken.
        QTest::newRow("both sides take the sender's") << true << true << base << 1000.0 << "Dollar"
                                                      << false;
        QTest::newRow("neither") << false << false << base << 1000.0 << "Dollar" << false;

        QVariantMap persian = base;
        // The digits are Persian and the thousands separator is the Arabic one, not a comma. Both
        // have to be normalized before parsing, which gives 1250.
        persian["receiver_amount"] = u"۱٬۲۵۰"_qs;
        QTest::newRow("Persian digits, Arabic separator") << true << false << persian << 1250.0
                                                          << "Afghani" << false;
        QVariantMap arabic = base;
        // Outer spaces and the comma are dropped while the point stays the decimal mark, so the
        // text reads as 1250.5.
        arabic["receiver_amount"] = u" ١,٢٥٠.٥ "_qs;
        QTest::newRow("Arabic-Indic digits, comma") << true << false << arabic << 1250.5
                                                    << "Afghani" << false;
        QVariantMap letters = base;
        // When the receiver's amount cannot be read, amount and currency change together to 1000
        // and Dollar, so the sender's figure is not labelled Afghani. The flag tells the caller
        // about the substitution.
        letters["receiver_amount"] = "abc";
        QTest::newRow("letters: sender's amount stands in") << true << false << letters << 1000.0
                                                            << "Dollar" << true;
        QVariantMap missing = base;
        missing.remove("receiver_amount");
        QTest::newRow("no receiver amount") << true << false << missing << 1000.0 << "Dollar"
                                            << true;
        // Here just the currency is borrowed. The 5000.5 is still the receiver's own amount, so
        // the fallback flag stays false: it speaks of the amount, not of the currency.
        QVariantMap noCurrency = base;
        noCurrency["receiver_currency"] = "  ";
        QTest::newRow("receiver amount without currency: sender's currency, no fallback")
            << true << false << noCurrency << 5000.5 << "Dollar" << false;
        // With no currency on the row the amount still parses to 2500, and the currency is left
        // unset.
        QVariantMap textSender{{"sender_amount", "  2,500 "}};
        QTest::newRow("sender amount as text, no currency") << false << true << textSender
                                                            << 2500.0 << "" << false;
    }
    void rowAmount()
    {
        QFETCH(bool, isReceiver);
        QFETCH(bool, isSender);
        QFETCH(QVariantMap, row);
        QFETCH(QString, currency);
        // The map goes through fromStoreRow first, so the rows cover the reading of stored values
        // and the choice of side together.
        const auto result = ReceiptPerspectiveService::amountForClientReportRow(
            isReceiver, isSender, ClientTransactionRow::fromStoreRow(row));
        QTEST(result.amount, "amount");
        // value_or alone could not tell an unset currency from an empty string; the next check
        // requires it to be really unset.
        QCOMPARE(result.currency.value_or(QString()), currency);
        QCOMPARE(result.currency.has_value(), !currency.isEmpty());
        QTEST(result.senderAmountFallback, "fallback");
    }

    void failureMessagesKeepTheNonJoiner()
    {
        QCOMPARE(ReceiptPerspectiveService::failureMessage(
                     ClientReportReceiptPerspectiveFailure::incompleteReceiverSide),
                 u"جزئیات مبلغ یا ارز گیرنده کامل نیست. رسید ارسال نشد."_qs);
        // U+200C keeps the two parts of the word visually apart without a space. An editor or a
        // normalizing step can drop it unnoticed, so it is written as an escape here.
        QVERIFY(ReceiptPerspectiveService::failureMessage(
                    ClientReportReceiptPerspectiveFailure::staleSelectedClient)
                    .contains(u"انتخاب\u200Cشده"_qs));
    }
};

QTEST_GUILESS_MAIN(tst_ReceiptPerspectiveService)
#include "tst_receipt_side_rules.moc"
