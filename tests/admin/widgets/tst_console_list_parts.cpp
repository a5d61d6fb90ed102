/*
 * Checks three building blocks on their own, without a console page around them: the status row
 * under a paged list, the filter chips and the answer buttons of a question. The status row and
 * the chips are judged on widgets that are never shown, while the answer buttons need an exposed
 * window because they are clicked and their result comes back through presentDialog. The tests
 * share no state; each builds its own widgets and frees them.
 */
#include "admin/widgets/security_ui.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace admin::securityui;

// The parts several console pages build their lists and questions from.
class tst_ConsoleListParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // Under a paged list: the ring only while a page loads, the end text only once nothing
    // is left and nothing loads.
    void statusRowFollowsTheLoad_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("ringShown");
        QTest::addColumn<bool>("endShown");
        QTest::newRow("first page loading") << true << true << true << false;
        // hasMore is already false while the last page is on its way, so loading has to win over
        // the end text.
        QTest::newRow("last page loading") << true << false << true << false;
        QTest::newRow("more left") << false << true << false << false;
        QTest::newRow("all loaded") << false << false << false << true;
    }
    void statusRowFollowsTheLoad()
    {
        QFETCH(bool, loading);
        QFETCH(bool, hasMore);
        QFETCH(bool, ringShown);
        QFETCH(bool, endShown);
        const ListStatusRow status = makeListStatusRow(QStringLiteral("چیزی نمانده"));
        // The row is made without a parent, so the test owns it.
        std::unique_ptr<QWidget> row(status.row);
        QCOMPARE(status.row->objectName(), QStringLiteral("listStatusRow"));
        QCOMPARE(status.endText->objectName(), QStringLiteral("endOfListText"));
        QCOMPARE(status.endText->text(), QStringLiteral("چیزی نمانده"));
        // From the opposite state, so a part left as it was fails the row.
        status.ring->setVisible(!ringShown);
        status.endText->setVisible(!endShown);
        showListStatus(status.ring, status.endText, loading, hasMore);
        // isVisibleTo asks whether the part would show if the row did. Plain isVisible would be
        // false for both parts, as the row itself is never shown.
        QCOMPARE(status.ring->isVisibleTo(status.row), ringShown);
        QCOMPARE(status.endText->isVisibleTo(status.row), endShown);
    }

    // A chip row is rebuilt in place: the chips go, the closing stretch stays for the next ones.
    void clearedChipRowKeepsItsStretch()
    {
        QWidget strip;
        auto *row = new QHBoxLayout(&strip);
        // A QPointer turns null when its chip is destroyed, which tells a deleted chip from one
        // merely taken out of the layout.
        QPointer<QPushButton> chosen = filterChip(QStringLiteral("categoryChip-all"), QStringLiteral("همه"),
                                                  kBlue, true, false, &strip);
        QPointer<QPushButton> other = filterChip(QStringLiteral("categoryChip-security"), QStringLiteral("امنیت"),
                                                 kBlue, false, true, &strip);
        row->addWidget(chosen);
        row->addWidget(other);
        row->addStretch();
        QVERIFY(chosen->isChecked());
        QVERIFY(!other->isChecked());
        clearChips(row);
        // No event loop runs between clearChips and this check, so the chips have to be deleted at
        // once; with deleteLater both pointers would still be set.
        QVERIFY(!chosen);
        QVERIFY(!other);
        // Three items went in, two chips and a stretch, so the one left must be the spacer.
        QCOMPARE(row->count(), 1);
        QVERIFY(row->itemAt(0)->spacerItem());
    }

    // Cancel rejects and the confirm button accepts; both carry the page's keys.
    void answerButtonsCloseTheQuestion_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("result");
        QTest::newRow("cancel") << QStringLiteral("cancelDeleteIp") << int(QDialog::Rejected);
        QTest::newRow("confirm") << QStringLiteral("confirmDeleteIp") << int(QDialog::Accepted);
    }
    void answerButtonsCloseTheQuestion()
    {
        QFETCH(QString, pressed);
        QFETCH(int, result);
        QWidget window;
        window.resize(400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dialog = new QDialog(&window);
        auto *column = new QVBoxLayout(dialog);
        addAnswerButtons(column, dialog, QStringLiteral("cancelDeleteIp"),
                         QStringLiteral("confirmDeleteIp"), QStringLiteral("حذف"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelDeleteIp"));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteIp"));
        QVERIFY(cancel && confirm);
        QCOMPARE(cancel->text(), QStringLiteral("انصراف"));
        QCOMPARE(confirm->text(), QStringLiteral("حذف"));
        auto watch = watchTask(presentDialog(dialog));
        // The click needs a visible dialog, so the event loop is given time to show it.
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>(pressed), Qt::LeftButton);
        QTRY_VERIFY(watch->done);
        QCOMPARE(watch->get(), result);
        // The window still lives here. The dialog takes itself off its parent's list, so the
        // window does not delete it a second time.
        delete dialog;
    }
};

QTEST_MAIN(tst_ConsoleListParts)
#include "tst_console_list_parts.moc"
