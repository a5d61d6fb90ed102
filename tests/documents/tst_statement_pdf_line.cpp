// The rows of the statement documents as they lay them out: what a report's transaction and a
// statement's row give each column, and the receiver column's choice among their names.
#include "documents/pdf/pdf_statement_values.h"
#include "documents/pdf/statement_pdf_line.h"
#include "models/statement_row.h"
#include "models/transaction.h"

#include <QTest>

namespace {

// Gives a sender with 500 of the currency and leaves the receiver's fields and the commission at
// their defaults, for tests to set. 21 March 2024 at 10:00 UTC is 14:30 in Kabul, the second day
// of the solar year 1403.
Transaction transaction(TransactionType type, Status status, Currency currency)
{
    Transaction t;
    t.id = QStringLiteral("t1");
    t.dateTime = QDateTime(QDate(2024, 3, 21), QTime(10, 0), Qt::UTC);
    t.type = type;
    t.status = status;
    t.senderName = QStringLiteral("Karim");
    t.senderAmount = 500;
    t.senderCurrency = currency;
    return t;
}

// Fills the three stored fields that decide the receiver's name. The type is text here, while a
// Transaction holds it as an enum.
ClientTransactionRow storedReceiver(const QString &type, const QString &name, const QString &custom)
{
    ClientTransactionRow stored;
    stored.receiverType = type;
    stored.receiverName = name;
    stored.customReceiverName = custom;
    return stored;
}

} // namespace

// StatementPdfLine::of() takes two sources, a report's Transaction and a statement's StatementRow,
// and brings both to one form. The first tests check that form; the last hands it to
// PdfStatementValues::receiverText() to see which name is printed.
class tst_StatementPdfLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportTransactions()
    {
        Transaction paid = transaction(TransactionType::Withdrawal, Status::Confirmed, Currency::Dollar);
        paid.senderFatherName = QStringLiteral("Rahim");
        paid.commissionAmount = 20;
        const StatementPdfLine a = StatementPdfLine::of(paid);
        QVERIFY(a.confirmed);
        QCOMPARE(a.type, u"برداشت"_qs);
        QCOMPARE(a.amount, 500.0);
        // The line carries the currency twice: the Dari name here and the English one in
        // senderCurrency.
        QCOMPARE(a.currency, u"دالر"_qs);
        QCOMPARE(a.senderCurrency, QStringLiteral("Dollar"));
        QCOMPARE(a.commission, 20.0);
        QCOMPARE(a.senderFatherName, QStringLiteral("Rahim"));
        QCOMPARE(a.note, QString());
        // The Kabul day with its month's name; the column writes it in numbers.
        QCOMPARE(a.dates, QStringList{u"۲ حمل ۱۴۰۳"_qs});

        const StatementPdfLine b =
            StatementPdfLine::of(transaction(TransactionType::Deposit, Status::Pending, Currency::Rial));
        QVERIFY(!b.confirmed);
        QCOMPARE(b.type, u"واریز"_qs);
        QCOMPARE(b.currency, u"تومان بانکی"_qs);
    }

    // Receiver amounts: a receiver that is no one records nothing received (a plain 0 without
    // a currency) even if an amount was kept; a receiver without an amount receives 0.
    void reportReceiverAmounts_data()
    {
        QTest::addColumn<int>("receiverType");
        QTest::addColumn<bool>("withAmount");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::newRow("client with amount") << int(ReceiverType::Client) << true << 480.0 << "Euro";
        QTest::newRow("client without amount") << int(ReceiverType::Client) << false << 0.0 << "Euro";
        QTest::newRow("other with amount") << int(ReceiverType::Other) << true << 480.0 << "Euro";
        QTest::newRow("no one, amount kept") << int(ReceiverType::Unspecified) << true << 0.0 << "";
    }
    void reportReceiverAmounts()
    {
        QFETCH(int, receiverType);
        QFETCH(bool, withAmount);
        Transaction t = transaction(TransactionType::Withdrawal, Status::Confirmed, Currency::Dollar);
        t.receiverType = ReceiverType(receiverType);
        t.receiverCurrency = Currency::Euro;
        // When it is not set, the amount has to come out as 0 in Euro, not as missing.
        if (withAmount)
            t.receiverAmount = 480;
        const StatementPdfLine line = StatementPdfLine::of(t);
        // value_or(-1) keeps a missing amount apart from a recorded 0: a line without a value
        // would compare as -1 and fail.
        QTEST(line.receiverAmount.value_or(-1), "amount");
        QTEST(line.receiverCurrency, "currency");
    }

    // A statement row keeps what it recorded: no received amount stays none, and its dates
    // are tried stamp first.
    void statementRows()
    {
        StatementRow row;
        row.confirmed = true;
        row.type = u"رسید"_qs;
        // The row's amount, 90, differs from the sender's 100 below, so a mix-up of the two fields
        // would show.
        row.amount = 90;
        row.currency = u"یورو"_qs;
        row.senderAmount = 100;
        row.senderCurrency = QStringLiteral("Euro");
        // 21:00 UTC on 20 March is 01:30 on 21 March in Kabul, so the stamp and the written date
        // name the same day, 2 Hamal. The line keeps both texts unchanged.
        row.rawDate = QStringLiteral("2024-03-20T21:00:00Z");
        row.date = u"۱۴۰۳/۰۱/۰۲"_qs;
        row.note = QStringLiteral("n");
        const StatementPdfLine line = StatementPdfLine::of(row);
        // Unlike a transaction's line, which turns a missing amount into 0, a statement row's line
        // leaves it empty.
        QVERIFY(!line.receiverAmount);
        QCOMPARE(line.dates, (QStringList{row.rawDate, row.date}));
        QCOMPARE(line.amount, 90.0);
        QCOMPARE(line.currency, u"یورو"_qs);
        QCOMPARE(line.senderAmount, 100.0);
        QCOMPARE(line.senderFatherName, QString());
    }

    void receiverNames_data()
    {
        QTest::addColumn<StatementPdfLine>("line");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        Transaction self = transaction(TransactionType::Withdrawal, Status::Confirmed, Currency::Dollar);
        self.receiverType = ReceiverType::Other;
        // The marker wins over receiverName: the text is the phrase for the client, not Karim.
        self.customReceiverName = QStringLiteral("__SELF__");
        self.receiverName = QStringLiteral("Karim");
        QTest::newRow("other with the self marker") << StatementPdfLine::of(self) << "en" << "The client";

        StatementRow client;
        // This name differs from the stored ones, so it would show if the row's own name were
        // used. That is right for the last of these rows alone, which has nothing stored.
        client.receiverName = QStringLiteral("Row");
        client.stored = storedReceiver(QStringLiteral("Client"), QStringLiteral(" Karim "), QStringLiteral("X"));
        QTest::newRow("client: the recorded name before the custom one, trimmed")
            << StatementPdfLine::of(client) << "en" << "Karim";
        StatementRow other = client;
        other.stored = storedReceiver(QStringLiteral("Other"), QStringLiteral("Karim"), QStringLiteral("Wali"));
        QTest::newRow("anyone else: the custom name first") << StatementPdfLine::of(other) << "en" << "Wali";
        StatementRow unstored;
        unstored.receiverName = QStringLiteral("Row");
        QTest::newRow("no stored row: the row's name") << StatementPdfLine::of(unstored) << "en" << "Row";

        // Both names are words for unknown, one English and one Dari, and count as no name. A
        // deposit then reads as going to the accountant's account, while the withdrawal below,
        // with no name either, reads as unknown.
        Transaction unknown = transaction(TransactionType::Deposit, Status::Confirmed, Currency::Dollar);
        unknown.receiverType = ReceiverType::Other;
        unknown.customReceiverName = QStringLiteral("Unknown");
        unknown.receiverName = u"نامشخص"_qs;
        QTest::newRow("unknown names skipped, deposit")
            << StatementPdfLine::of(unknown) << "en" << "To the accountant account";
        QTest::newRow("withdrawal without a name")
            << StatementPdfLine::of(transaction(TransactionType::Withdrawal, Status::Confirmed, Currency::Dollar))
            << "ps" << u"نامعلوم"_qs;
        Transaction accountant = unknown;
        accountant.customReceiverName = QStringLiteral("__ACCOUNTANT_ACCOUNT__");
        QTest::newRow("accountant marker, Pashto") << StatementPdfLine::of(accountant) << "ps"
                                                   << u"د صراف حساب ته"_qs;
    }
    void receiverNames()
    {
        QFETCH(StatementPdfLine, line);
        QFETCH(QString, language);
        // The language decides the fixed phrases; a recorded name such as Wali is printed as it
        // is.
        QTEST(PdfStatementValues(PdfLocaleText(language)).receiverText(line), "text");
    }
};

QTEST_GUILESS_MAIN(tst_StatementPdfLine)
#include "tst_statement_pdf_line.moc"
