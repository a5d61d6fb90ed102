/*
 * Asks for a confirmation from a page inside a window, clicks one of its buttons and compares the
 * awaited answer with the table's row. The question runs under watchTask, so it stays pending
 * while the test finds the dialog below the window, checks its texts and buttons, and deletes the
 * page where the row says so. The click comes after that deletion, and the answer is read only
 * once settle has run.
 */
#include "admin/widgets/console_confirmation.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class tst_ConsoleConfirmation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // The console's Cancel text and the keys its pages are tapped by; the answer counts only
    // while the asking page lives (the dialog belongs to the window and outlives the page).
    void answersForALivingPage_data()
    {
        QTest::addColumn<bool>("pressConfirm");
        QTest::addColumn<bool>("pageGoes");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true << false << true;
        QTest::newRow("cancelled") << false << false << false;
        // Confirm is pressed here, yet the answer must be false, because the page that asked is
        // already gone.
        QTest::newRow("confirmed after the page went") << true << true << false;
    }
    void answersForALivingPage()
    {
        QFETCH(bool, pressConfirm);
        QFETCH(bool, pageGoes);
        QFETCH(bool, confirmed);
        QWidget window;
        window.resize(408, 700);
        auto *page = new QWidget(&window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConsoleConfirmation::Keys keys;
        keys.dialog = QStringLiteral("backupConfirmDialog");
        keys.accept = QStringLiteral("dialogAccept");
        auto watch = watchTask(ConsoleConfirmation::ask(page, QStringLiteral("حذف پشتیبان"),
                                                        QStringLiteral("مطمئن هستید؟"),
                                                        QStringLiteral("حذف"), true, keys));
        auto *dialog = WidgetTestSupport::visibleDialog<ConfirmationDialog>(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("backupConfirmDialog"));
        QCOMPARE(dialog->findChild<QLabel *>("confirmTitle")->text(), QStringLiteral("حذف پشتیبان"));
        QCOMPARE(dialog->findChild<QLabel *>("confirmText")->text(), QStringLiteral("مطمئن هستید؟"));
        auto *cancel = dialog->findChild<QPushButton *>("confirmCancel");
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("انصراف"));
        QVERIFY(cancel->isDefault()); // destructive: Return cancels
        auto *accept = dialog->findChild<QPushButton *>("dialogAccept");
        QVERIFY(accept);
        // Both buttons were looked up earlier and belong to the window's dialog, so their pointers
        // still hold after the page is deleted.
        if (pageGoes)
            delete page;
        QTest::mouseClick(pressConfirm ? accept : cancel, Qt::LeftButton);
        settle(watch);
        QCOMPARE(watch->get(), confirmed);
    }
};

QTEST_MAIN(tst_ConsoleConfirmation)
#include "tst_console_confirmation.moc"
