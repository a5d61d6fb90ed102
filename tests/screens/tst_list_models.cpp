// The page lists' models under QAbstractItemModelTester while they are loaded, grown, changed,
// narrowed, reordered and emptied the way their pages feed them; and the statement rows kept in
// place across those changes.
#include "models/client.h"
#include "models/notification_models.h"
#include "models/transaction.h"
#include "providers/notification_screen_rules.h"
#include "screens/client_list_model.h"
#include "screens/client_notification_list_model.h"
#include "screens/enhanced_transactions_list_screen.h"
#include "screens/notification_list_model.h"
#include "screens/transaction_list_screen.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// One model and how its page hands it rows: ids in order, a title that tells versions apart.
struct Harness
{
    std::unique_ptr<QAbstractItemModel> model;
    std::function<void(const QStringList &ids, const QString &title)> set;
    std::function<QString(int row)> idAt;
};

Harness harnessFor(const QString &name)
{
    Harness h;
    if (name == QLatin1String("transactions")) {
        auto *m = new TransactionListModel;
        h.set = [m](const QStringList &ids, const QString &title) {
            QList<Transaction> rows;
            for (const QString &id : ids) {
                Transaction t;
                t.id = id;
                t.senderName = title + id;
                t.dateTime = kStart;
                rows.append(t);
            }
            m->setTransactions(rows);
        };
        h.idAt = [m](int row) { return m->transactions().at(row).id; };
        h.model.reset(m);
    } else if (name == QLatin1String("notifications")) {
        auto *m = new NotificationListModel;
        h.set = [m](const QStringList &ids, const QString &title) {
            QList<UserNotification> rows;
            for (const QString &id : ids) {
                UserNotification n;
                n.id = id;
                n.title = title + id;
                n.createdAt = kStart;
                rows.append(n);
            }
            m->setNotifications(rows);
        };
        h.idAt = [m](int row) { return m->at(row).id; };
        h.model.reset(m);
    } else if (name == QLatin1String("clients")) {
        auto *m = new ClientListModel;
        h.set = [m](const QStringList &ids, const QString &title) {
            QList<Client> rows;
            for (const QString &id : ids) {
                Client c;
                c.id = id;
                c.fullName = title + id;
                rows.append(c);
            }
            m->setClients(rows, {ids.value(0)});
        };
        h.idAt = [m](int row) { return m->clientAt(row).id; };
        h.model.reset(m);
    } else if (name == QLatin1String("clientNotifications")) {
        auto *m = new ClientNotificationListModel;
        h.set = [m](const QStringList &ids, const QString &title) {
            QList<NotificationRules::ClientEntry> rows;
            bool transaction = false;
            for (const QString &id : ids) {
                NotificationRules::ClientEntry e;
                e.isTransaction = transaction;
                (transaction ? e.transaction.id : e.regular.id) = id;
                (transaction ? e.transaction.title : e.regular.title) = title + id;
                (transaction ? e.transaction.createdAt : e.regular.createdAt) = kStart;
                transaction = !transaction;
                rows.append(e);
            }
            m->setEntries(rows);
        };
        h.idAt = [m](int row) {
            const auto &e = m->at(row);
            return e.isTransaction ? e.transaction.id : e.regular.id;
        };
        h.model.reset(m);
    } else {
        auto *m = new StatementRowModel;
        h.set = [m](const QStringList &ids, const QString &title) {
            QList<QVariantMap> rows;
            for (const QString &id : ids)
                rows.append({{QStringLiteral("id"), id},
                             {QStringLiteral("sender_name"), title + id},
                             {QStringLiteral("amount"), 100},
                             {QStringLiteral("currency"), QStringLiteral("Afghani")}});
            m->setRows(rows);
        };
        h.idAt = [m](int row) { return m->at(row).id; };
        h.model.reset(m);
    }
    return h;
}

QStringList ids(const QString &spaced)
{
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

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
            h.set(expected, QString::fromLatin1(step.title));
            QCOMPARE(h.model->rowCount(), expected.size());
            for (int row = 0; row < expected.size(); ++row) {
                QCOMPARE(h.idAt(row), expected.at(row));
                const QString shown = h.model->index(row, 0).data(Qt::DisplayRole).toString();
                QVERIFY2(shown.startsWith(QString::fromLatin1(step.title) + expected.at(row)),
                         qPrintable(shown));
            }
        }
    }

    void statementRowsStayInPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("resets");
        // Where the row "b" is afterwards (-1: gone from the list).
        QTest::addColumn<int>("rowOfB");

        QTest::newRow("rows appended") << "a b c" << "a b c d e" << false << 1;
        QTest::newRow("a row before b deleted") << "a b c" << "b c" << false << 0;
        QTest::newRow("b deleted") << "a b c" << "a c" << false << -1;
        QTest::newRow("same rows again") << "a b c" << "a b c" << false << 1;
        QTest::newRow("filter narrowed, then rows after") << "a b c d" << "b d e" << false << 0;
        QTest::newRow("a row put before") << "a b c" << "x a b c" << true << -1;
        QTest::newRow("reordered") << "a b c" << "c b a" << true << -1;
        QTest::newRow("all new") << "a b c" << "x y" << true << -1;
        QTest::newRow("first load") << "" << "a b" << true << -1;
    }

    // The list keeps its scroll position and current row: rows that stay are not reset.
    void statementRowsStayInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, resets);
        QFETCH(int, rowOfB);
        Harness h = harnessFor(QStringLiteral("statementRows"));
        QAbstractItemModelTester tester(h.model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        h.set(ids(before), QStringLiteral("v "));
        const int b = int(ids(before).indexOf(QStringLiteral("b")));
        const QPersistentModelIndex kept = h.model->index(b, 0);
        QSignalSpy reset(h.model.get(), &QAbstractItemModel::modelReset);

        h.set(ids(after), QStringLiteral("v "));

        QCOMPARE(reset.size(), resets ? 1 : 0);
        if (rowOfB < 0) {
            QVERIFY(!kept.isValid());
        } else {
            QVERIFY(kept.isValid());
            QCOMPARE(kept.row(), rowOfB);
            QCOMPARE(kept.data(StatementRowModel::RowIdRole).toString(), QStringLiteral("b"));
        }
    }

    // A changed row repaints only itself, and shows its new texts.
    void aChangedStatementRowRepaintsOnlyItself()
    {
        auto *model = new StatementRowModel;
        std::unique_ptr<StatementRowModel> owner(model);
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto row = [](const QString &id, const QString &status) {
            return QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("type"), QStringLiteral("رسید")},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("amount"), 250.5},
                               {QStringLiteral("note"), QStringLiteral("یادداشت")}};
        };
        model->setRows({row(QStringLiteral("a"), QStringLiteral("pending")),
                        row(QStringLiteral("b"), QStringLiteral("pending"))});
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        model->setRows({row(QStringLiteral("a"), QStringLiteral("pending")),
                        row(QStringLiteral("b"), QStringLiteral("done"))});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(model->at(1).status, QStringLiteral("done"));
        QCOMPARE(model->at(1).amount.toDouble(), 250.5);
        QVERIFY(model->at(1).isIncoming());
        QCOMPARE(model->at(0).note, QStringLiteral("یادداشت"));
    }
};

QTEST_MAIN(TestListModels)
#include "tst_list_models.moc"
