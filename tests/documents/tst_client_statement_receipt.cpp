// The statement's receipts: the account statement text and image from a summary, and the
// receipt of one row from the selected client's side.
#include "documents/client_statement.h"
#include "documents/client_statement_receipt.h"
#include "l10n/app_localizations.h"
#include "utils/amount_in_words.h"

#include <QTest>
#include <QTimeZone>

using namespace ClientStatementReceipt;

namespace {

// The lookup result is dereferenced without a check and returned by value, so the language code
// must be one that lookup knows.
AppLocalizations dari()
{
    return *AppLocalizations::lookup(QStringLiteral("fa"));
}

AppLocalizations english()
{
    return *AppLocalizations::lookup(QStringLiteral("en"));
}

// A summary with what the client received and paid in one or two currencies.
StatementSummary summaryWith(Currency currency, double deposits, double withdrawals,
                             std::optional<Currency> second = std::nullopt)
{
    StatementSummary s;
    // The same two amounts go to both currencies, and an absent second currency is skipped.
    // Calling with Rial and ChequeToman at 5000 therefore gives two equal credits to tell apart by
    // their wording.
    for (const std::optional<Currency> &c : {std::optional<Currency>(currency), second}) {
        if (!c)
            continue;
        s.deposits[StatementSummary::indexOf(*c)] = deposits;
        s.withdrawals[StatementSummary::indexOf(*c)] = withdrawals;
    }
    return s;
}

// 06:00 UTC is 10:30 in Kabul.
const QDateTime kNow(QDate(2024, 3, 25), QTime(6, 0), Qt::UTC);
// Leaving the father's name out is a case of its own: the account line then reads "ولد نامشخص"
// after the name.
Client named(const QString &name, std::optional<QString> father = std::nullopt)
{
    Client client;
    client.fullName = name;
    client.fatherName = std::move(father);
    return client;
}

const Client kClient = named("Ahmad");
// Only the name and phone are set, so the heading, address and signature lines of the statement
// show "ثبت نشده است".
const AccountantProfile kProfile =
    AccountantProfile::fromJson({{"full_name", "Karim"}, {"phone_number", "0700123456"}});

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. A failed QVERIFY or QCOMPARE returns from its slot, so the checks after
// it are not reached.
class tst_ClientStatementReceipt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settledStatement()
    {
        const QString text =
            buildStatementText(kClient, StatementSummary(), kProfile, kNow, dari(),
                               "vandrimel.app");
        // The text opens with a right-to-left mark. It has to be cut off before the split, or it
        // would stick to the first line and break the comparison.
        QVERIFY(text.startsWith(QChar(0x200F)));
        const QStringList lines = text.mid(1).split('\n');
        // Spaces and rule lengths count here. The date is 25 March 2024 in the solar calendar,
        // 1403/01/06, with the Kabul time in Persian digits.
        const QStringList expectedStart{
            QString(7, QChar(0x2550)),
            "         *ثبت نشده است*",
            "    *رسید گزارش حساب مشتری*",
            QString(9, QChar(0x2500)),
            "*نام صراف:* Karim",
            "*تلفن:* ۰۷۰۰۱۲۳۴۵۶",
            "*آدرس:* ثبت نشده است",
            QString(8, QChar(0x2550)),
            "    *حساب:* Ahmad ولد نامشخص",
            "*تاریخ گزارش:* ۱۴۰۳/۰۱/۰۶ - ۱۰:۳۰",
            QString(8, QChar(0x2550)),
            "          *خلاصه حساب*",
            QString(8, QChar(0x2550)),
            "      *📝 وضعیت حساب شما:*",
            "مشتری عزیز، حساب شما در تمام واحدهای پولی تسویه است.",
            QString(8, QChar(0x2550)),
            "با تشکر از اعتماد شما",
            "*ثبت نشده است*",
            "تولید شده توسط اپلیکیشن حسابداری وندری مل",
            "vandrimel.app"};
        QCOMPARE(lines, expectedStart);

        // The empty profile makes the shop name fall back to "صرافی". With nothing in the summary
        // the image still lists bank toman and Afghani, each with its own settled sentence, where
        // the text has one sentence for all currencies.
        const ReceiptImageData image =
            buildStatementImage(kClient, StatementSummary(), {}, kNow, dari());
        QCOMPARE(image.shopName, "صرافی");
        QCOMPARE(image.accountName, "Ahmad");
        QCOMPARE(image.balanceLines.size(), 2);
        QCOMPARE(image.balanceLines.at(0).text, "۰  تومان بانکی");
        QVERIFY(image.balanceLines.at(1).isZero);
        QCOMPARE(image.description.value(),
                 "مشتری عزیز حساب شما در تومان بانکی تسویه است.\n"
                 "مشتری عزیز حساب شما در افغانی تسویه است.");
        QVERIFY(!image.showAmountPanel);
        QVERIFY(image.balanceBeforeDescription);
        QVERIFY(image.addressAtEnd);
        QCOMPARE(image.time, "۱۰:۳۰");
    }

    void debtorInAfghani()
    {
        // The net is 100 - 1334.6 = -1234.6, shown rounded as 1,235; the withdrawal alone rounds
        // to 1,335.
        const StatementSummary summary = summaryWith(Currency::Afghani, 100.0, 1334.6);
        QCOMPARE(summary.net(StatementSummary::indexOf(Currency::Afghani)), 100.0 - 1334.6);
        const QString text = buildStatementText(kClient, summary, kProfile, kNow, dari(), "x");
        // The embedding pair U+202A and U+202C keeps the minus sign to the left of the digits
        // inside right-to-left text.
        const QString signedFigures =
            QChar(0x202A) + QStringLiteral("-۱,۲۳۵") + QChar(0x202C);
        QVERIFY(text.contains("*خالص:* " + signedFigures + " 🔻 قرضدار"));
        QVERIFY(text.contains("*رسید:* ۱۰۰\n*بردگی:* ۱,۳۳۵\n"));
        // The words are made from the rounded amount without its sign, since "قرضدار" already
        // tells the direction. The text puts figures before words, the image words before figures
        // in brackets.
        const QString words = AmountInWords::integerToPersianWords(1235);
        QVERIFY(text.contains("مشتری عزیز شما مبلغ ۱,۲۳۵ " + words + " افغانی قرضدار هستید."));
        QVERIFY(!text.contains("تسویه است"));

        const ReceiptImageData image = buildStatementImage(kClient, summary, {}, kNow, dari());
        QCOMPARE(image.balanceLines.at(1).text, signedFigures + "  افغانی");
        QVERIFY(image.description->contains("مشتری عزیز شما مبلغ " + words +
                                            " (۱,۲۳۵) افغانی قرضدار هستید."));
    }

    void bankTomanWordsFollowTheReceiptUnit_data()
    {
        // The unit is held as a QVariant because the table feeds it as a whole number, a double, a
        // string and nothing at all.
        QTest::addColumn<QVariant>("scale");
        QTest::addColumn<QString>("words");
        // The unit changes the words, not the figures: 5,000 stays ۵,۰۰۰, while the words say
        // 5,000 x 1000 = five million.
        QTest::newRow("unit 1000") << QVariant(1000) << "پنج میلیون";
        // With this unit the words are the plain five thousand. It counts only as a whole number
        // or as these exact digits; a double or "1000000.0" gives the same words as 1000.
        QTest::newRow("unit 1000000") << QVariant("1000000") << "پنج هزار";
        QTest::newRow("unit 1000000 as a whole number") << QVariant(qlonglong(1000000)) << "پنج هزار";
        QTest::newRow("1000000.0 counts as 1000") << QVariant(1000000.0) << "پنج میلیون";
        QTest::newRow("text 1000000.0 counts as 1000") << QVariant("1000000.0") << "پنج میلیون";
        QTest::newRow("unknown text") << QVariant("abc") << "پنج میلیون";
        QTest::newRow("no unit") << QVariant() << "پنج میلیون";
    }
    void bankTomanWordsFollowTheReceiptUnit()
    {
        QFETCH(QVariant, scale);
        QFETCH(QString, words);
        // Currency::Rial is the one printed as "تومان بانکی". Cheque toman gets the same 5,000, so
        // a unit applied to both would show in its words.
        const StatementSummary summary =
            summaryWith(Currency::Rial, 5000.0, 0.0, Currency::ChequeToman);
        const AccountantProfile profile = AccountantProfile::fromJson({{"toman_receipt_scale", scale}});
        const QString text = buildStatementText(kClient, summary, profile, kNow, dari(), "x");
        QVERIFY(text.contains("مشتری عزیز شما مبلغ ۵,۰۰۰ " + words + " تومان بانکی طلبکار هستید."));
        // Cheque toman is never scaled.
        QVERIFY(text.contains("مبلغ ۵,۰۰۰ پنج هزار تومان چک طلبکار"));
        const ReceiptImageData image = buildStatementImage(kClient, summary, profile, kNow, dari());
        QVERIFY(image.description->startsWith("مشتری عزیز شما مبلغ " + words + " (۵,۰۰۰) تومان بانکی"));
    }

    void accountLineFollowsTheLanguage()
    {
        // Only the words joining the two names follow the language; the labels stay Persian.
        const Client client = named("Ahmad", QString("Karim"));
        const QString text = buildStatementText(client, StatementSummary(), {}, kNow,
                                                english(), "x");
        QVERIFY(text.contains("*حساب:* Ahmad, child of Karim"));
        QVERIFY(text.contains("*نام صراف:* صراف"));
    }

    // The row's date and time are those of Kabul: 22:00 UTC on 20 March is 02:30 on 21 March.
    void rowReceipt()
    {
        // There is no creation time here, so createdAt must come out equal to date_time. The blank
        // note must count as no note.
        const QVariantMap raw{{"id", "t1"},
                              {"date_time", "2024-03-20T22:00:00Z"},
                              {"type", "Deposit"},
                              {"sender_id", "c1"},
                              {"sender_name", "Ahmad"},
                              {"receiver_type", "Other"},
                              {"custom_receiver_name", "Rahim"},
                              {"sender_amount", 1500.0},
                              {"sender_currency", "Dollar"},
                              {"status", "Confirmed"},
                              {"note", " "}};
        StatementRow row;
        row.stored = ClientTransactionRow::fromStoreRow(raw);
        const auto t = transactionFromRow(row, kNow);
        QVERIFY(t);
        QCOMPARE(t->createdAt, t->dateTime);
        // A row without its stored transaction (the client's home rows) has none to send.
        QVERIFY(!transactionFromRow(StatementRow(), kNow));
        // The client is matched as sender c1 of the deposit, which makes Rahim the other side.
        const auto resolved = ReceiptPerspectiveService::forClientReport("Ahmad", QString("c1"), *t);
        QVERIFY(resolved.perspective);
        const QStringList lines = buildRowText(*t, *resolved.perspective, "Shop").split('\n');
        // The row text writes the date in Persian digits but the time in Latin ones; the image
        // below has the time in Persian digits.
        QCOMPARE(lines, QStringList({"رسید معامله", "صرافی: Shop", "مشتری: Ahmad", "نوع: واریز",
                                     "مبلغ: ۱,۵۰۰ دالر", "تاریخ: ۱۴۰۳/۰۱/۰۲ - 02:30",
                                     "گیرنده: Rahim"}));
        // A blank and an empty string both lead to the fallback wording for shop name and address.
        const ReceiptImageData image =
            buildRowImage(*t, *resolved.perspective, {}, " ", "", english());
        QCOMPARE(image.shopName, "صرافی");
        QCOMPARE(image.address, "ثبت نشده است");
        QVERIFY(!image.receiverName); // money received: no receiver rows
        QCOMPARE(image.time, "۰۲:۳۰");
        // The sentence is English, yet the amount keeps its Persian digits and currency name.
        QCOMPARE(image.description.value(), "Dear client, you received ۱,۵۰۰ دالر into your account.");
        QVERIFY(!image.note);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_ClientStatementReceipt)
#include "tst_client_statement_receipt.moc"
