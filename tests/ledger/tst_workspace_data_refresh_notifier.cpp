/*
 * Checks that a shared notifier emits changed() synchronously for a notice that names a workspace,
 * and stays silent for a blank, missing or null id. Notices come in by workspace id or as the
 * committed row, whose ws_id is used.
 */
#include "ledger/workspace_data_refresh_notifier.h"

#include <QSignalSpy>
#include <QTest>

class tst_WorkspaceDataRefreshNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blankWorkspaceChangesNothing_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::newRow("empty id") << QVariantMap{{"ws_id", ""}};
        QTest::newRow("blanks") << QVariantMap{{"ws_id", "  \t "}};
        QTest::newRow("no ws_id") << QVariantMap{{"id", "c1"}};
        QTest::newRow("null ws_id") << QVariantMap{{"ws_id", QVariant()}};
    }

    void blankWorkspaceChangesNothing()
    {
        QFETCH(QVariantMap, row);
        auto &notifier = WorkspaceDataRefreshNotifier::instance();
        // The notifier is one instance for the whole run, so the value is compared with the one
        // from before, not with an empty state.
        const auto before = notifier.changes();
        QSignalSpy spy(&notifier, &WorkspaceDataRefreshNotifier::changed);
        WorkspaceDataRefreshNotifier::notifyMutationCommitted(row);
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged(row.value("ws_id").toString());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(notifier.changes(), before);
    }

    void everyNoticeReachesListenersAsANewEvent()
    {
        auto &notifier = WorkspaceDataRefreshNotifier::instance();
        QSignalSpy spy(&notifier, &WorkspaceDataRefreshNotifier::changed);
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged("ws-1");
        QCOMPARE(spy.count(), 1); // at once, not later
        const auto first = notifier.changes();
        QVERIFY(first);
        // Same workspace as before: the repeat must still count as new, so changes() has to differ
        // from first.
        WorkspaceDataRefreshNotifier::notifyMutationCommitted({{"ws_id", "ws-1"}, {"id", "t1"}});
        QCOMPARE(spy.count(), 2);
        QVERIFY(notifier.changes() != first);
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceDataRefreshNotifier)
#include "tst_workspace_data_refresh_notifier.moc"
