// The page lists' models under QAbstractItemModelTester while they are loaded, grown, changed,
// narrowed, reordered and emptied the way their pages feed them; rows kept in place across
// those changes, so a view over them keeps its current row, selection and scroll position.
#include "models/client.h"
#include "models/notification_models.h"
#include "models/transaction.h"
#include "providers/notification_screen_rules.h"
#include "screens/client_list_model.h"
#include "screens/client_notification_list_model.h"
#include "screens/notification_list_model.h"
#include "screens/statement_row_model.h"
#include "screens/transaction_list_model.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace {

// One fixed time for the rows that carry a time. With the current time, a second set would differ
// in more than the title, and rows meant to be unchanged would no longer be equal.
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// A row's title from its id: tells versions of one row apart.
using TitleOf = std::function<QString(const QString &id)>;

TitleOf titled(const QString &title)
{
    // The title is captured by value, so the function stays usable after the caller's string is
    // gone. With "first " and the id "a" it gives "first a".
    return [title](const QString &id) { return title + id; };
}

// One model and how its page hands it rows: ids in order, each row's title.
struct Harness
{
    // Owns the model, while set and idAt hold plain pointers to the same object. Moving the
    // harness is fine, since the model stays at its address, but neither function may be called
    // once the model is gone.
    std::unique_ptr<QAbstractItemModel> model;
    // Hands over the complete list each time, never a difference; working out what changed is the
    // model's part.
    std::function<void(const QStringList &ids, const TitleOf &titleOf)> set;
    std::function<QString(int row)> idAt;
    void setTitled(const QStringList &ids, const QString &title) { set(ids, titled(title)); }
};

// Builds the model for a name and the two functions that hide its own row type, so that one test
// body can run over all five models. A name that matches none of the first four gets the statement
// model.
Harness harnessFor(const QString &name)
{
    Harness h;
    if (name == QLatin1String("transactions")) {
        auto *m = new TransactionListModel;
        // The rows are made anew on each call, so two sets with the same ids and titles give equal
        // rows that share no objects with the earlier ones.
        h.set = [m](const QStringList &ids, const TitleOf &titleOf) {
            QList<Transaction> rows;
            for (const QString &id : ids) {
                Transaction t;
                t.id = id;
                t.senderName = titleOf(id);
                t.dateTime = kStart;
                rows.append(t);
            }
            m->setTransactions(rows);
        };
        h.idAt = [m](int row) { return m->transactions().at(row).id; };
        // From here the harness owns the model; the lambdas above keep only the bare pointer.
        h.model.reset(m);
    } else if (name == QLatin1String("notifications")) {
        auto *m = new NotificationListModel;
        h.set = [m](const QStringList &ids, const TitleOf &titleOf) {
            QList<UserNotification> rows;
            for (const QString &id : ids) {
                UserNotification n;
                n.id = id;
                n.title = titleOf(id);
                n.createdAt = kStart;
                rows.append(n);
            }
            m->setNotifications(rows);
        };
        h.idAt = [m](int row) { return m->at(row).id; };
        h.model.reset(m);
    } else if (name == QLatin1String("clients")) {
        auto *m = new ClientListModel;
        h.set = [m](const QStringList &ids, const TitleOf &titleOf) {
            QList<Client> rows;
            for (const QString &id : ids) {
                Client c;
                c.id = id;
                c.fullName = titleOf(id);
                rows.append(c);
            }
            // value(0) gives an empty string when there are no ids, where at(0) would fail on the
            // empty list. The second argument follows the first id: going from "a b c" to "b c"
            // changes it from a to b along with the rows.
            m->setClients(rows, {ids.value(0)});
        };
        h.idAt = [m](int row) { return m->clientAt(row).id; };
        h.model.reset(m);
    } else if (name == QLatin1String("clientNotifications")) {
        auto *m = new ClientNotificationListModel;
        h.set = [m](const QStringList &ids, const TitleOf &titleOf) {
            QList<NotificationRules::ClientEntry> rows;
            for (const QString &id : ids) {
                NotificationRules::ClientEntry e;
                // Both kinds in one list; an entry keeps its kind from set to set.
                const bool transaction = id.front().unicode() % 2;
                // The kind comes from the first letter's code: "a" is 97, odd, so a transaction
                // entry; "b" is 98, even, so a regular one. The id must not be empty, because
                // front() needs a character.
                e.isTransaction = transaction;
                (transaction ? e.transaction.id : e.regular.id) = id;
                (transaction ? e.transaction.title : e.regular.title) = titleOf(id);
                (transaction ? e.transaction.createdAt : e.regular.createdAt) = kStart;
                rows.append(e);
            }
            m->setEntries(rows);
        };
        // Reads the id from the half that set filled in; the other half of the entry keeps its
        // default values.
        h.idAt = [m](int row) {
            const auto &e = m->at(row);
            return e.isTransaction ? e.transaction.id : e.regular.id;
        };
        h.model.reset(m);
    } else {
        auto *m = new StatementRowModel;
        h.set = [m](const QStringList &ids, const TitleOf &titleOf) {
            QList<StatementRow> rows;
            for (const QString &id : ids) {
                StatementRow row;
                row.id = id;
                row.senderName = titleOf(id);
                // Amount and currency are the same for all rows, so the title stays the only thing
                // that tells two versions of a row apart.
                row.amount = 100;
                row.currency = QStringLiteral("Afghani");
                rows.append(row);
            }
            m->setRows(rows);
        };
        h.idAt = [m](int row) { return m->at(row).id; };
        h.model.reset(m);
    }
    return h;
}

QStringList ids(const QString &spaced)
{
    // Skipping empty parts matters for "": a plain split would return one empty string, which
    // means a single row with an empty id instead of an empty list.
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The tests build their own harness and attach the tester to its model before the first rows go
// in. The tester is declared after the model's owner, so it is destroyed first and never watches a
// dead model.
class TestListModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modelsStayConsistentThroughTheirPagesChanges_data()
    {
        QTest::addColumn<QString>("model");
        for (const char *name :
             {"transactions", "notifications", "clients", "clientNotifications", "statementRows"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Every step as the page makes it: the tester fails the test on a row count, an index or
    // a signal that disagrees with the rows; the rows shown are the rows given, newest text.
    void modelsStayConsistentThroughTheirPagesChanges()
    {
        QFETCH(QString, model);
        Harness h = harnessFor(model);
        QAbstractItemModelTester tester(h.model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each step starts from the rows the step before it left, so their order is part of the
        // test. Moving one changes what the model has to work out.
        const struct
        {
            const char *ids;
            const char *title;
        } steps[] = {
            {"", "first "},          // the first load found nothing
            {"a b c", "first "},     // a load
            {"a b c d e", "first "}, // the next page appended
            {"a b c d e", "second "}, // the same rows, changed
            {"a c e", "second "},    // two deleted, or a narrower filter
            {"e c a x", "second "},  // reordered, with a new row
            {"", "second "},         // emptied
        };
        for (const auto &step : steps) {
            const QStringList expected = ids(QString::fromLatin1(step.ids));
            h.setTitled(expected, QString::fromLatin1(step.title));
            QCOMPARE(h.model->rowCount(), expected.size());
            for (int row = 0; row < expected.size(); ++row) {
                QCOMPARE(h.idAt(row), expected.at(row));
                const QString shown = h.model->index(row, 0).data(Qt::DisplayRole).toString();
                // Compared by its beginning, since a model may show more after the title. In the
                // fourth step row 0 must start with "second a", so a model that kept the old
                // "first a" fails.
                QVERIFY2(shown.startsWith(QString::fromLatin1(step.title) + expected.at(row)),
                         qPrintable(shown));
            }
        }
    }

    void rowsStayInPlace_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("resets");
        // Where the row "b" is afterwards (-1: gone from the list).
        QTest::addColumn<int>("rowOfB");

        // Names the data row after model and case, and fills in the first column. The caller must
        // stream the other four in the order before, after, resets, rowOfB. It returns a reference
        // so that the values land in the registered row.
        const auto row = [](const QString &model, const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(model + QStringLiteral(": ") + QLatin1String(name)))
                   << model;
        };
        for (const char *name :
             {"transactions", "notifications", "clients", "clientNotifications", "statementRows"}) {
            const QString model = QString::fromLatin1(name);
            row(model, "rows appended") << "a b c" << "a b c d e" << false << 1;
            row(model, "a row before b deleted") << "a b c" << "b c" << false << 0;
            // The rows around b stay and no reset is allowed, so the index held on b must turn
            // invalid through the removal itself.
            row(model, "b deleted") << "a b c" << "a c" << false << -1;
            row(model, "same rows again") << "a b c" << "a b c" << false << 1;
            // Removing a and c moves b from row 1 to 0 and d to 1, then e is added at the end.
            // Removals and an insertion have to work together without a reset.
            row(model, "filter narrowed, then rows after") << "a b c d" << "b d e" << false << 0;
            // The list still contains b, at row 1, but a reset invalidates persistent indexes, so
            // -1 is expected here as well.
            row(model, "reordered") << "a b c" << "c b a" << true << -1;
            row(model, "all new") << "a b c" << "x y" << true << -1;
            // There is no b to hold on to before the load, so the index is invalid from the start,
            // and filling the empty list counts as one reset.
            row(model, "first load") << "" << "a b" << true << -1;
            // With b given twice, an id no longer points to one row, so old and new rows cannot be
            // paired and a reset is expected.
            row(model, "an id twice") << "a b c" << "a b b c" << true << -1;
            // The statement's rows take new rows only after the kept ones; the other lists,
            // newest first or by name, take them where they fall.
            const bool statement = model == QLatin1String("statementRows");
            // Where the insertion is done in place, x pushes b from row 1 to row 2. The statement
            // model resets instead, which loses the index.
            row(model, "a row put before") << "a b c" << "x a b c" << statement
                                           << (statement ? -1 : 2);
            // The row c goes and x, y and z come in at three places. Counting x, a, y ahead of it,
            // b ends at row 3.
            row(model, "rows put between, one deleted")
                << "a b c d" << "x a y b d z" << statement << (statement ? -1 : 3);
        }
    }

    // The list keeps its scroll position and current row: rows that stay are not reset.
    void rowsStayInPlace()
    {
        QFETCH(QString, model);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, resets);
        QFETCH(int, rowOfB);
        Harness h = harnessFor(model);
        QAbstractItemModelTester tester(h.model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Both sets use the same title, so only the places of the rows differ and not their
        // content.
        h.setTitled(ids(before), QStringLiteral("v "));
        // Gives -1 when the list before is empty, and index(-1, 0) is then simply an invalid
        // index.
        const int b = int(ids(before).indexOf(QStringLiteral("b")));
        // Must be taken before the second set: a persistent index is moved along by the model's
        // insert and remove signals, which is what is being checked.
        const QPersistentModelIndex kept = h.model->index(b, 0);
        // Created after the first load, because going from no rows to some is itself a reset and
        // would be counted.
        QSignalSpy reset(h.model.get(), &QAbstractItemModel::modelReset);

        h.setTitled(ids(after), QStringLiteral("v "));

        QCOMPARE(reset.size(), resets ? 1 : 0);
        QCOMPARE(h.model->rowCount(), ids(after).size());
        for (int i = 0; i < h.model->rowCount(); ++i)
            QCOMPARE(h.idAt(i), ids(after).at(i));
        if (rowOfB < 0) {
            QVERIFY(!kept.isValid());
        } else {
            QVERIFY(kept.isValid());
            QCOMPARE(kept.row(), rowOfB);
            // Being valid is not enough: the index must still stand on the row with the id b, and
            // not on a neighbour that took its place.
            QCOMPARE(h.idAt(kept.row()), QStringLiteral("b"));
        }
    }

    // Qt Test finds a test's data by the _data suffix, so this passes on the same five model
    // names.
    void aChangedRowRepaintsOnlyItself_data() { modelsStayConsistentThroughTheirPagesChanges_data(); }

    // A sync that changed one row tells the view about that row alone.
    void aChangedRowRepaintsOnlyItself()
    {
        QFETCH(QString, model);
        Harness h = harnessFor(model);
        QAbstractItemModelTester tester(h.model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList rows = ids(QStringLiteral("a b c d"));
        h.setTitled(rows, QStringLiteral("v "));
        // The spies start after the load and therefore record only what the second set causes.
        QSignalSpy changed(h.model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(h.model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(h.model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(h.model.get(), &QAbstractItemModel::rowsRemoved);

        // Gives the same four ids in the same order, with just the title of b changed from "v b"
        // to "w b".
        h.set(rows, [](const QString &id) {
            return (id == QLatin1String("b") ? QStringLiteral("w ") : QStringLiteral("v ")) + id;
        });

        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        // One signal, whose first and last row are both 1, the row of b. A signal for the whole
        // list would also be a single one, so both ends are checked below.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        // The first three characters are exactly the title, "w b", whatever the model shows after
        // it. Row 2 is read as well, to see that its neighbour kept its text.
        QCOMPARE(h.model->index(1, 0).data(Qt::DisplayRole).toString().left(3),
                 QStringLiteral("w b"));
        QCOMPARE(h.model->index(2, 0).data(Qt::DisplayRole).toString().left(3),
                 QStringLiteral("v c"));
    }

    void aViewKeepsItsPlaceAcrossAReload_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("reload");
        // Rows above the viewport stay as they were, so the scroll position must too.
        QTest::addColumn<bool>("sameScroll");
        for (const char *name :
             {"transactions", "notifications", "clients", "clientNotifications", "statementRows"}) {
            const QString model = QString::fromLatin1(name);
            for (const char *reload : {"same rows", "one row changed", "rows appended"})
                QTest::newRow(qPrintable(model + QStringLiteral(": ") + QLatin1String(reload)))
                    << model << QString::fromLatin1(reload) << true;
            // Here the rows above the viewport change, so the scroll value may move; the current
            // row and the selection are still checked.
            QTest::newRow(qPrintable(model + QStringLiteral(": a row above deleted")))
                << model << QStringLiteral("a row above deleted") << false;
            // The statement model is left out because it resets when a row is put on top, and a
            // reset clears the view's current row and selection.
            if (model != QLatin1String("statementRows"))
                QTest::newRow(qPrintable(model + QStringLiteral(": a new row on top")))
                    << model << QStringLiteral("a new row on top") << false;
        }
    }

    // A refresh that keeps the rows leaves the view where the user left it: the same current
    // row and selection, and the same scroll position.
    void aViewKeepsItsPlaceAcrossAReload()
    {
        QFETCH(QString, model);
        QFETCH(QString, reload);
        QFETCH(bool, sameScroll);
        Harness h = harnessFor(model);
        QAbstractItemModelTester tester(h.model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList rows;
        // Sixty ids, r00 to r59, padded to two digits, so the row number and the id agree until
        // the reload: row 5 is r05.
        for (int i = 0; i < 60; ++i)
            rows << QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'));
        h.setTitled(rows, QStringLiteral("v "));
        // Declared after the harness, so the view is destroyed before the model it shows.
        QListView view;
        // All rows take one height, so a changed text cannot shift the rows around it.
        view.setUniformItemSizes(true);
        view.setModel(h.model.get());
        view.resize(240, 160);
        view.show();
        // Until the window is exposed, the view may not be laid out at its real size, and the
        // scroll value read below would mean little.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A row in the middle, with plenty to scroll on both sides. This plain index is used only
        // before the reload; afterwards the row is asked from the view.
        const QModelIndex current = h.model->index(30, 0);
        view.setCurrentIndex(current);
        view.scrollTo(current, QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int scroll = view.verticalScrollBar()->value();
        // At zero the later comparison would prove nothing, as a view thrown back to the top would
        // pass it too.
        QVERIFY(scroll > 0);
        // Making a row current also selects it in the view's default single selection.
        QCOMPARE(view.selectionModel()->selectedIndexes().size(), 1);

        // The start for all reloads: "same rows" matches none of the branches below and sends
        // exactly this again.
        TitleOf titleOf = titled(QStringLiteral("v "));
        if (reload == QLatin1String("one row changed"))
            titleOf = [](const QString &id) {
                // The row just below the current one changes, so the repaint happens inside the
                // viewport and still must not move it.
                return (id == QLatin1String("r31") ? QStringLiteral("w ") : QStringLiteral("v ")) +
                       id;
            };
        else if (reload == QLatin1String("rows appended"))
            rows << QStringLiteral("r60") << QStringLiteral("r61");
        else if (reload == QLatin1String("a row above deleted"))
            rows.removeAt(5);
        else if (reload == QLatin1String("a new row on top"))
            rows.prepend(QStringLiteral("n00"));
        // One reload for all cases. With r05 deleted, r30 moves from row 30 to 29; with n00 on
        // top, it moves to 31.
        h.set(rows, titleOf);
        QCoreApplication::processEvents();

        QVERIFY(view.currentIndex().isValid());
        // Checked by id and not by row number, since the number is allowed to change while the row
        // is not.
        QCOMPARE(h.idAt(view.currentIndex().row()), QStringLiteral("r30"));
        const QModelIndexList selected = view.selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(h.idAt(selected.first().row()), QStringLiteral("r30"));
        if (sameScroll)
            QCOMPARE(view.verticalScrollBar()->value(), scroll);
    }

    // A changed row repaints only itself, and shows its new texts.
    void aChangedStatementRowRepaintsOnlyItself()
    {
        auto *model = new StatementRowModel;
        // The owner deletes the model at the end, after the tester declared below it, while the
        // plain pointer gives access to the statement model's own methods.
        std::unique_ptr<StatementRowModel> owner(model);
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Everything but the id and the confirmed flag is fixed, so two calls with the same
        // arguments give equal rows.
        const auto row = [](const QString &id, bool confirmed) {
            StatementRow r;
            r.id = id;
            r.type = QStringLiteral("رسید");
            r.confirmed = confirmed;
            r.amount = 250.5;
            r.note = QStringLiteral("یادداشت");
            return r;
        };
        model->setRows({row(QStringLiteral("a"), false), row(QStringLiteral("b"), false)});
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // Only the flag of b differs, a field other than the name used in the tests above. The
        // model has to notice it and report row 1 alone.
        model->setRows({row(QStringLiteral("a"), false), row(QStringLiteral("b"), true)});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QVERIFY(model->at(1).confirmed);
        // The changed row must be taken over whole: amount and direction are read again to see
        // that they came along with the new flag.
        QCOMPARE(model->at(1).amount, 250.5);
        QVERIFY(model->at(1).isIncoming());
        QCOMPARE(model->at(0).note, QStringLiteral("یادداشت"));
    }
};

// Creates the application and runs the tests. The moc file is included below it because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestListModels)
#include "tst_list_models.moc"
