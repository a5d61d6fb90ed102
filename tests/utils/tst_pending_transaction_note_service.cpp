/*
 * Checks how the automatic lines of a transaction note are built, replaced and removed beside the
 * user's own text. A pending transaction carries a notice in the reader's language, and a complete
 * internal transfer carries a description of its two sides. Stored notes can hold such lines from
 * an earlier status or language, so the service strips them before adding the current ones. The
 * expected order is description, user text, notice.
 */
#include "utils/pending_transaction_note_service.h"

#include <QTest>

using Notes = PendingTransactionNoteService;

namespace {

const QString kDari =
    QStringLiteral("این معامله در انتظار تایید است و در موجودی مشتری و صندوق محاسبه نمی\u200Cشود.");
const QString kEnglish = QStringLiteral(
    "This transaction is pending and is not included in the client or Safe balance.");
const QString kPashto =
    QStringLiteral("دا معامله د تایید په تمه ده او د پیرودونکي یا صندوق په بیلانس کې نه حسابېږي.");

} // namespace

class tst_PendingTransactionNoteService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noticeAndDescriptionByLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("description");
        // The code is matched without regard to case or region, so "EN_us" selects English.
        QTest::newRow("English") << "EN_us" << kEnglish << "From A to B account";
        QTest::newRow("Pashto") << "ps" << kPashto << u"له A څخه د B حساب ته"_qs;
        QTest::newRow("Dari") << "fa" << kDari << u"از طرف A به حساب B"_qs;
        QTest::newRow("unknown is Dari") << "de" << kDari << u"از طرف A به حساب B"_qs;
    }
    void noticeAndDescriptionByLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, notice);
        QFETCH(QString, description);
        QCOMPARE(Notes::automaticNoticeFor(code), notice);
        // The receiver is passed before the sender: "B", "A" gives "From A to B account".
        QCOMPARE(Notes::automaticTransferDescription(code, "B", "A"), description);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("expected"); // invalid: no note
        QTest::newRow("pending without note gets the notice")
            << QString() << "Pending" << QVariant(kDari);
        QTest::newRow("confirming removes the notice and leaves no note")
            << kDari << "Confirmed" << QVariant();
        // Both notices are taken out, the user's line is trimmed and the empty line goes, then a
        // single notice is appended.
        QTest::newRow("edited pending note keeps one notice at the end")
            << kDari + "\n  paid in cash  \n\n" + kDari << "Pending"
            << QVariant("paid in cash\n" + kDari);
        // The English notice shares its line with "x", so it is removed from within the line and
        // the blank left after "x" is trimmed.
        QTest::newRow("other languages' notices are removed too")
            << "x " + kEnglish + "\n" + kPashto + "\ny"
            << "Confirmed" << QVariant("x\ny");
    }
    void normalize()
    {
        QFETCH(QString, note);
        QFETCH(QString, status);
        QFETCH(QVariant, expected);
        const auto result = Notes::normalize("fa_AF", note, status);
        // An invalid expected value stands for an empty optional, which differs from an optional
        // holding an empty text.
        QCOMPARE(result.has_value(), expected.isValid());
        if (result)
            QCOMPARE(*result, expected.toString());
    }

    void internalTransferIsIdempotent()
    {
        const auto first =
            Notes::forTransaction("en", "InternalTransfer", " Bashir ", "Ahmad", "Pending", "cash");
        const QString expected = "From Ahmad to Bashir account\ncash\n" + kEnglish;
        QCOMPARE(first.value(), expected);
        // Feeding the first result back in must change nothing: the old description and notice are
        // recognised and replaced, not stacked. The blanks around the receiver's name in the first
        // call must make no difference either.
        const auto again =
            Notes::forTransaction("en", "InternalTransfer", "Bashir", "Ahmad", "Pending", *first);
        QCOMPARE(again.value(), expected);
        // Confirmed in Dari: the English lines go, the Dari description comes.
        const auto dari =
            Notes::forTransaction("fa", "InternalTransfer", "Bashir", "Ahmad", "Confirmed", *first);
        QCOMPARE(dari.value(), u"از طرف Ahmad به حساب Bashir\ncash"_qs);
    }

    void descriptionsOnlyOnCompleteTransfers()
    {
        QCOMPARE(Notes::forTransaction("en", "Safe", "B", "A", "Confirmed", "note").value(),
                 QString("note"));
        // A receiver of blanks counts as missing, so no description is added even though the type
        // is an internal transfer.
        QCOMPARE(
            Notes::forTransaction("en", "InternalTransfer", " ", "A", "Confirmed", "n").value(),
            QString("n"));
        QVERIFY(!Notes::forTransaction("en", "Safe", "B", "A", "Confirmed", QString()));
        // A user's line that only looks like a description is kept.
        const QString own = "From Kabul to Herat by road";
        QCOMPARE(Notes::forTransaction("en", "Safe", "", "", "Confirmed", own).value(), own);
        // A line in the full generated form, ending in "account", is removed even for a type that
        // gets no description; the road line above lacks that ending and stays.
        QCOMPARE(Notes::forTransaction("en", "External", "", "", "Confirmed",
                                       "From X to Y account\nkept")
                     .value(),
                 QString("kept"));
    }
};

QTEST_GUILESS_MAIN(tst_PendingTransactionNoteService)
#include "tst_pending_transaction_note_service.moc"
