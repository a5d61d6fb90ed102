// The client's own list: the service's records read into the rows its cards show, and the
// list's model kept sound while a date range narrows and widens it.
#include "documents/client_statement.h"
#include "providers/client_home_summary.h"
#include "screens/client_row_model.h"
#include "screens/client_transactions_list_screen.h"
#include "support/widget_test_support.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QListView>
#include <QTest>

#include <optional>

namespace {

// record() writes this id as sender_id and displayRows() passes it as the portal id, so the
// records read as ones this client sent. Both uses have to stay the same.
const QString kMe = QStringLiteral("me");

// One stored transaction of the signed-in client, changed where a case says.
QVariantMap record(const QString &id, const QVariantMap &changes = {})
{
    QVariantMap r{{"id", id},
                  {"status", "Confirmed"},
                  {"type", "Deposit"},
                  {"sender_id", kMe},
                  {"sender_amount", 1500.0},
                  {"sender_currency", "Afghani"},
                  {"sender_name", "Client"},
                  {"receiver_name", "Shop"},
                  {"date_time", "2024-03-20T10:00:00Z"}};
    // insert() replaces a default that has the same key, as "Pending" does for status, and adds a
    // key the defaults lack, such as note. A case can't take a default away through this map.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Runs the reading step and the formatting step together, so a record lost in either one shows as
// a wrong row count.
QList<StatementRow> displayRows(const QVariantList &records)
{
    return ClientHomeSummary::formatRows(ClientPortalTransaction::readList(records), PortalId{kMe},
                                         QStringLiteral("en_US"));
}

} // namespace

// The optional travels through QVariant as a test data column, which needs it known as a metatype.
// The macro has to stand at global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(std::optional<double>)

class tst_ClientRowModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // The expected line counts follow one sum: 3 for a card with neither a received amount nor a
    // note, and 1 more for each of the two. "pending" has neither and gets 3, the rent note alone
    // gives 4, and case e has both and gets 5.
    void displayRowBecomesCard_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<double>("amount");
        QTest::addColumn<std::optional<double>>("receiverAmount");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("statusColour");
        QTest::addColumn<QString>("note");
        // Sets the card's height.
        QTest::addColumn<int>("lines");

        QTest::newRow("sent, nothing received")
            << record("a", {{"note", "rent"}}) << 1500.0 << std::optional<double>()
            << ClientStatement::confirmedText() << QColor::fromRgba(0xFF4CAF50) << "rent" << 4;
        QTest::newRow("received amount shown")
            << record("b", {{"receiver_amount", 2500.0}, {"receiver_currency", "Kaldar"}})
            << 1500.0 << std::optional<double>(2500.0) << ClientStatement::confirmedText()
            << QColor::fromRgba(0xFF4CAF50) << "" << 4;
        // A zero is an amount somebody received; only a missing one has no line.
        QTest::newRow("zero received amount kept")
            << record("c", {{"receiver_amount", 0.0}}) << 1500.0 << std::optional<double>(0.0)
            << ClientStatement::confirmedText() << QColor::fromRgba(0xFF4CAF50) << "" << 4;
        // The amount is stored as text here, so this case also holds that "250.5" is read as the
        // number 250.5.
        QTest::newRow("pending")
            << record("d", {{"status", "Pending"}, {"sender_amount", "250.5"}}) << 250.5
            << std::optional<double>() << ClientStatement::pendingText()
            << QColor::fromRgba(0xFFFF9800) << "" << 3;
        QTest::newRow("received amount and note")
            << record("e", {{"receiver_amount", 10.0}, {"note", "rent"}}) << 1500.0
            << std::optional<double>(10.0) << ClientStatement::confirmedText()
            << QColor::fromRgba(0xFF4CAF50) << "rent" << 5;
    }

    void displayRowBecomesCard()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(double, amount);
        QFETCH(std::optional<double>, receiverAmount);
        QFETCH(QString, status);
        QFETCH(QColor, statusColour);
        QFETCH(QString, note);
        QFETCH(int, lines);

        const QList<StatementRow> rows = displayRows({stored});
        // Ends the test before first() is called on an empty list if the record was not read.
        QCOMPARE(rows.size(), 1);
        const StatementRow &card = rows.first();
        QCOMPARE(card.type, QStringLiteral("رسید"));
        QCOMPARE(card.amount, amount);
        QCOMPARE(card.currency, QStringLiteral("افغانی"));
        // The optionals themselves are compared, not their values, so a missing amount and a
        // received 0.0 stay different.
        QCOMPARE(card.receiverAmount, receiverAmount);
        // A record without a currency gives an empty string on both sides: value() returns an
        // invalid QVariant whose text is empty. This line can't tell a missing currency from an
        // empty one.
        QCOMPARE(card.receiverCurrency.value_or(QString()), stored.value("receiver_currency").toString());
        QCOMPARE(card.statusText(), status);
        QCOMPARE(card.statusColour(), statusColour);
        QCOMPARE(card.senderName, QStringLiteral("Client"));
        QCOMPARE(card.receiverName, QStringLiteral("Shop"));
        // 20 March 2024 is the first day of the solar year 1403, written in Persian digits.
        QCOMPARE(card.date, QStringLiteral("۱۴۰۳/۰۱/۰۱"));
        QCOMPARE(card.note, note);
        ClientRowModel model;
        model.setRows(rows);
        QCOMPARE(model.index(0, 0).data(ClientRowModel::LinesRole).toInt(), lines);
    }

    // A long list shows its first cards on its very first paint: laid out in batches, the view
    // painted no row until its last batch had been laid out.
    void longListPaintsItsFirstCardAtOnce()
    {
        QVariantList records;
        for (int i = 0; i < 400; ++i)
            records << record(QStringLiteral("t%1").arg(i),
                              {{"sender_name", QStringLiteral("Sender %1").arg(i)}});
        ClientTransactionsListScreen::Arguments args;
        args.title = QStringLiteral("تمام معاملات");
        args.rows = displayRows(records);
        ClientTransactionsListScreen list(args, nullptr);
        list.resize(400, 800);
        auto *view = list.findChild<QListView *>(QStringLiteral("clientListRows"));
        QVERIFY(view);
        struct FirstPaint : QObject
        {
            QListView *view = nullptr;
            // Empty means no paint has come yet. A paint that finds no row under the point stores
            // an invalid index instead, which ends the wait below and then fails the comparison.
            std::optional<QModelIndex> top; // the row under the top of the list when painted
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // The filter runs before the viewport handles its paint, and the check on top
                // keeps the answer of the first paint from being overwritten by a later one.
                if (event->type() == QEvent::Paint && !top)
                    top = view->indexAt(QPoint(view->viewport()->width() / 2, 20));
                return QObject::eventFilter(watched, event);
            }
        } firstPaint;
        firstPaint.view = view;
        // An item view draws its rows on its viewport, so the filter goes there, and before
        // show(), or the first paint would be missed.
        view->viewport()->installEventFilter(&firstPaint);
        list.show();
        QTRY_VERIFY(firstPaint.top.has_value());
        QCOMPARE(*firstPaint.top, view->model()->index(0, 0));
        QCOMPARE(firstPaint.top->data(ClientRowModel::RowRole).value<StatementRow>().senderName,
                 args.rows.first().senderName);
    }

    // The list's own model, under the tester, as a range narrows the rows and clearing it
    // brings them back in their order.
    void listModelFollowsTheDateRange()
    {
        ClientTransactionsListScreen::Arguments args;
        args.title = QStringLiteral("تمام معاملات");
        // 20:00 UTC on 19 March is 20 March in Kabul.
        args.rows = displayRows({record("a", {{"date_time", "2024-03-19T20:00:00Z"}}),
                                 record("b", {{"date_time", "2024-03-19T10:00:00Z"},
                                              {"sender_name", "Other"}}),
                                 record("c", {{"date_time", "2024-03-21T10:00:00Z"}})});
        ClientTransactionsListScreen list(args, nullptr);
        auto *view = list.findChild<QListView *>(QStringLiteral("clientListRows"));
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        // The tester checks the model as its change signals arrive, so it has to be attached
        // before the first date range is applied.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto senders = [model] {
            QStringList names;
            for (int i = 0; i < model->rowCount(); ++i)
                names << model->index(i, 0).data(ClientRowModel::RowRole)
                             .value<StatementRow>()
                             .senderName;
            return names;
        };
        // Rows a and c share a sender, so the place of "Other" in the middle is what shows the
        // order.
        QCOMPARE(senders(), QStringList({"Client", "Other", "Client"}));
        // Read aloud as the card draws it: the amount grouped, in the language's digits.
        QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Other 1,500 ") + args.rows.at(1).currency);

        const QDate day(2024, 3, 20);
        // Kabul is four and a half hours ahead of UTC: row a falls at 00:30 on the 20th and stays,
        // b at 14:30 on the 19th and c at 14:30 on the 21st, so both go.
        list.applyDateRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59)));
        QCOMPARE(model->rowCount(), 1);
        // Compared by date because the sender's name would not tell a from c.
        QCOMPARE(model->index(0, 0).data(ClientRowModel::RowRole).value<StatementRow>().date,
                 args.rows.at(0).date);

        // Moves straight from one range to another that holds no row, so the model also has to
        // empty itself without being cleared first.
        list.applyDateRange(QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                            QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
        QCOMPARE(model->rowCount(), 0);

        // The shown list is empty at this point, so the rows can come back only if the full set
        // was kept apart from it.
        list.clearDateRange();
        QCOMPARE(senders(), QStringList({"Client", "Other", "Client"}));
    }
};

QTEST_MAIN(tst_ClientRowModel)
#include "tst_client_row_model.moc"
