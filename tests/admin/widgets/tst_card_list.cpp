/*
 * Follows records on their way through the card list: setRecords hands Item values to the model,
 * describe turns each into a Card, and the view lays the cards out and reports clicks and keys as
 * signals. Each Fixture holds its own view, model and model checker, so tests do not affect one
 * another. Parts of a card are addressed by row and key, such as "title" or "delete". Geometry is
 * read once the window is exposed, and QTRY checks wait where the layout catches up later.
 */
#include "admin/widgets/card_list.h"
#include "support/card_list_support.h"
#include "support/widget_test_support.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace admin::cardlist;

namespace {

// The id ties a record to its row across updates; the other fields may change under the same id.
// The id "closed" is special to describe, which gives it a card that does not open.
struct Item
{
    QString id;
    QString title;
    bool withButtons = true;
    bool on = false;
};

// The keys named here are the ones that partRect, click, actionKeys and the action signal use, so
// renaming one breaks the tests that look it up. The switch comes before the delete button, and
// the keyboard and the menu follow that order.
Card describe(const Item &item, bool)
{
    QList<Block> header{stretched(text("title", item.title, 15, 600, Ink::text, 0))};
    if (item.withButtons) {
        header << toggle("switch", item.on, true, "On")
               << iconButton("delete", glyphIcon(admin::securityui::Glyph::deleteBin), 18,
                             Qt::red, "Delete");
    }
    Card card;
    card.body = column({row(header), text("note", "A note under the title", 13)});
    card.opens = item.id != "closed";
    return card;
}

using ItemModel = RecordCardModel<Item>;

// Ids follow the index, so a longer list repeats the shorter one and adds to it: items(5) is
// items(3) plus id-3 and id-4. items(2, 10) gives id-10 and id-11 and shares no record with them.
QList<Item> items(int count, int from = 0)
{
    QList<Item> list;
    for (int i = from; i < from + count; ++i)
        list << Item{QString("id-%1").arg(i), QString("Card %1").arg(i)};
    return list;
}

} // namespace

// The console's card list: the model keeps rows across new records, a press on a card's text
// opens it and one on its control acts, the keyboard reaches every control, right to left
// mirrors the parts, paging asks at rest at the very end, and the status row follows the cards.
class tst_CardList : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        CardListView view;
        ItemModel *model;
        QAbstractItemModelTester *tester;
        Fixture(int width = 400)
        {
            model = new ItemModel([](const Item &i) { return i.id; }, &describe, &view);
            // The checker listens to the model's signals and reports a broken model rule as a test
            // failure, so every test using the fixture also checks how rows are announced. It is
            // attached before any records are set, to see the first fill too.
            tester = new QAbstractItemModelTester(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest, &view);
            view.setCardModel(model);
            view.resize(width, 500);
        }
        // Returns false if the window never appears, so callers wrap it in QVERIFY.
        bool show()
        {
            view.show();
            return QTest::qWaitForWindowExposed(&view);
        }
    };

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void newRecordsKeepTheRowsThatStay()
    {
        Fixture f;
        // The three signals tell the kinds of update apart: rows added at the end, a record
        // changed in place, and a reset for the rest.
        QSignalSpy resets(f.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(f.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(f.model, &QAbstractItemModel::dataChanged);
        // Filling an empty model counts as adding rows, not as a reset.
        f.model->setRecords(items(3));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QVERIFY(f.show());
        f.view.setCurrentIndex(f.model->index(1));
        // A page appended: rows added after the others, the current card kept.
        f.model->setRecords(items(5));
        QCOMPARE(inserted.size(), 2);
        // The second argument of rowsInserted is the first new row: growing from 3 to 5 cards
        // inserts from row 3.
        QCOMPARE(inserted.last().at(1).toInt(), 3);
        QCOMPARE(f.view.currentIndex().row(), 1);
        // A record changed in place: a repaint of the rows, no reset.
        QList<Item> renamed = items(5);
        renamed[2].title = "Renamed";
        f.model->setRecords(renamed);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f.view.partText(2, "title"), QString("Renamed"));
        QCOMPARE(f.model->data(f.model->index(2), CardListModel::IdRole).toString(), QString("id-2"));
        QVERIFY(f.model->data(f.model->index(2), Qt::AccessibleTextRole).toString().contains("Renamed"));
        // A record whose card grows: its row is measured again and the next one moves down.
        const int below = f.view.visualRect(f.model->index(3)).top();
        renamed[2].title = QString("A title long enough to need several lines ").repeated(4);
        f.model->setRecords(renamed);
        QTRY_VERIFY(f.view.visualRect(f.model->index(3)).top() > below);
        // QRect::bottom() is the last row of pixels inside the rectangle, so the next card starts
        // one below it, with no gap or overlap.
        QCOMPARE(f.view.visualRect(f.model->index(3)).top(), f.view.visualRect(f.model->index(2)).bottom() + 1);
        QCOMPARE(resets.size(), 0);
        // A record gone: a reset, and the current card is found again by its id.
        QList<Item> fewer = items(5);
        // Dropping id-0 moves id-1 from row 1 to row 0. The current card must follow the id;
        // keeping row 1 would select id-2.
        fewer.removeAt(0);
        f.model->setRecords(fewer);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(f.view.currentIndex().row(), 0);
        QCOMPARE(f.model->idAt(f.view.currentIndex().row()), QString("id-1"));
        // Another list (a filter): reset.
        f.model->setRecords(items(2, 10));
        QCOMPARE(resets.size(), 2);
        QCOMPARE(f.model->rowOfId("id-11"), 1);
        f.model->setRecords({});
        QCOMPARE(f.view.rowCount(), 0);
    }

    void aPressOnTheTextOpensAndOnAControlActs()
    {
        Fixture f;
        QList<Item> list = items(2);
        list[1].id = "closed";
        f.model->setRecords(list);
        QVERIFY(f.show());
        QSignalSpy opened(&f.view, &CardListView::cardActivated);
        QSignalSpy acted(&f.view, &CardListView::actionTriggered);
        QVERIFY(cardtest::click(&f.view, 0, "title"));
        QVERIFY(cardtest::click(&f.view, 0, "note"));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).at(0).toInt(), 0);
        QVERIFY(cardtest::click(&f.view, 0, "delete"));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(acted.size(), 1);
        // The action signal carries the row first and the control's key second.
        QCOMPARE(acted.at(0).at(1).toString(), QString("delete"));
        // A card without a details page opens nothing; its controls still act.
        QVERIFY(cardtest::click(&f.view, 1, "title"));
        QCOMPARE(opened.size(), 2);
        QVERIFY(cardtest::click(&f.view, 1, "switch"));
        QCOMPARE(acted.size(), 2);
        QCOMPARE(acted.at(1).at(0).toInt(), 1);
        // Pressed on a control and released elsewhere: nothing.
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, f.view.partRect(0, "delete").center());
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, f.view.partRect(0, "note").center());
        QCOMPARE(acted.size(), 2);
        QCOMPARE(opened.size(), 2);
    }

    void theKeyboardReachesEveryControl_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void theKeyboardReachesEveryControl()
    {
        QFETCH(Qt::LayoutDirection, direction);
        Fixture f;
        f.view.setLayoutDirection(direction);
        f.model->setRecords(items(3));
        QVERIFY(f.show());
        QSignalSpy opened(&f.view, &CardListView::cardActivated);
        QSignalSpy acted(&f.view, &CardListView::actionTriggered);
        f.view.setFocus();
        f.view.setCurrentIndex(f.model->index(0));
        QTest::keyClick(&f.view, Qt::Key_Down);
        QCOMPARE(f.view.currentIndex().row(), 1);
        // With no control focused, Return opens the current card.
        QTest::keyClick(&f.view, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toInt(), 1);
        // Forward is towards the line's end in either direction.
        const Qt::Key forward = direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key backward = direction == Qt::LeftToRight ? Qt::Key_Left : Qt::Key_Right;
        QCOMPARE(f.view.actionKeys(1), (QStringList{"switch", "delete"}));
        // The focus walks from the card to the switch and then to delete, so two steps forward
        // reach the last control.
        QTest::keyClick(&f.view, forward);
        QCOMPARE(f.view.focusedAction(), QString("switch"));
        QTest::keyClick(&f.view, forward);
        QCOMPARE(f.view.focusedAction(), QString("delete"));
        // Space runs the focused control and leaves the card closed.
        QTest::keyClick(&f.view, Qt::Key_Space);
        QCOMPARE(acted.size(), 1);
        QCOMPARE(acted.at(0).at(0).toInt(), 1);
        QCOMPARE(acted.at(0).at(1).toString(), QString("delete"));
        // Two steps back pass the switch and end on the card itself, which is what an empty
        // focusedAction means.
        QTest::keyClick(&f.view, backward);
        QTest::keyClick(&f.view, backward);
        QCOMPARE(f.view.focusedAction(), QString());
        // Another card starts on the card itself.
        QTest::keyClick(&f.view, forward);
        QTest::keyClick(&f.view, Qt::Key_Down);
        QCOMPARE(f.view.focusedAction(), QString());
        // The switch was focused on row 1 before the move down. Enter now opens row 2 and acted
        // stays at 1, so that focus was not carried along.
        QTest::keyClick(&f.view, Qt::Key_Enter);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(acted.size(), 1);
    }

    // The menu key lists the current card's controls by name; choosing one acts on that card.
    void theMenuKeyListsTheControls()
    {
        Fixture f;
        f.model->setRecords(items(2));
        QVERIFY(f.show());
        QSignalSpy acted(&f.view, &CardListView::actionTriggered);
        f.view.setFocus();
        f.view.setCurrentIndex(f.model->index(1));
        // The reason is Keyboard, so the current card, row 1, decides whose controls are listed,
        // not the position 0, 0.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0));
        QApplication::sendEvent(f.view.viewport(), &menuKey);
        QMenu *menu = nullptr;
        // The view must open the menu without blocking, since sendEvent has to return before this
        // search starts. The assignment inside the check keeps the menu once a retry finds it.
        QTRY_VERIFY((menu = f.view.findChild<QMenu *>("cardActionsMenu")));
        QStringList names;
        for (QAction *action : menu->actions())
            names << action->text();
        QCOMPARE(names, (QStringList{"On", "Delete"}));
        // The switch becomes a checkable entry, so the menu can show its state as well as change
        // it.
        QVERIFY(menu->actions().at(0)->isCheckable());
        menu->actions().at(1)->trigger();
        QCOMPARE(acted.size(), 1);
        QCOMPARE(acted.at(0).at(0).toInt(), 1);
        QCOMPARE(acted.at(0).at(1).toString(), QString("delete"));
        menu->close();
    }

    void rightToLeftMirrorsTheParts()
    {
        Fixture ltr, rtl;
        rtl.view.setLayoutDirection(Qt::RightToLeft);
        for (Fixture *f : {&ltr, &rtl}) {
            f->model->setRecords(items(1));
            QVERIFY(f->show());
        }
        const QRect title = ltr.view.partRect(0, "title");
        const QRect button = ltr.view.partRect(0, "delete");
        QVERIFY(title.right() < button.left());
        const int width = ltr.view.viewport()->width();
        // QRect::right() is the last pixel inside, so column x mirrors to width - 1 - x. In a
        // viewport 400 wide, a button ending at 385 would start at 14 when mirrored. Both views
        // need the same width for this to hold.
        QCOMPARE(rtl.view.partRect(0, "delete").left(), width - 1 - button.right());
        QCOMPARE(rtl.view.partRect(0, "title").right(), width - 1 - title.left());
        // Everything inside the list's width at a narrow window.
        Fixture narrow(300);
        QList<Item> one = items(1);
        one[0].title = QString("A title long enough to need several lines at this narrow width ").repeated(3);
        narrow.model->setRecords(one);
        QVERIFY(narrow.show());
        for (const char *key : {"title", "switch", "delete", "note"}) {
            const QRect r = narrow.view.partRect(0, key);
            QVERIFY2(r.left() >= 0 && r.right() < narrow.view.viewport()->width(), key);
        }
        // More than three text lines high shows that the long title was wrapped, not squeezed onto
        // one line or cut off.
        QVERIFY(narrow.view.partRect(0, "title").height() > 3 * QFontMetrics(QFont()).height());
    }

    void pagingAsksOnlyAtRestAtTheVeryEnd()
    {
        Fixture f;
        f.model->setRecords(items(30));
        QVERIFY(f.show());
        QSignalSpy rested(&f.view, &CardListView::restedAtEnd);
        QScrollBar *bar = f.view.verticalScrollBar();
        // The scroll range depends on the measured card heights, so the list must come to rest
        // before its maximum is used.
        QVERIFY(cardtest::settled(&f.view));
        bar->setValue(bar->maximum() - 1);
        // One step short of the end is not the end: three rest periods there bring no signal.
        QTest::qWait(3 * CardListView::kRestMs);
        QCOMPARE(rested.size(), 0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(rested.size(), 1);
        // Staying at the end does not ask again, so one rest gives one request.
        QTest::qWait(3 * CardListView::kRestMs);
        QCOMPARE(rested.size(), 1);
        // A page appended keeps the place the reader had scrolled to.
        const int value = bar->value();
        f.model->setRecords(items(60));
        QTest::qWait(50);
        QCOMPARE(bar->value(), value);
    }

    void theStatusRowFollowsTheLastCard()
    {
        Fixture f;
        auto *footer = new QLabel("No more");
        footer->setMinimumHeight(40);
        f.view.setFooter(footer);
        f.model->setRecords(items(2));
        QVERIFY(f.show());
        QTRY_VERIFY(footer->isVisible());
        const QRect last = f.view.visualRect(f.model->index(1));
        // The footer lies inside the last card's row, at least 40 pixels below its top and not
        // past its bottom: that row is made taller to hold it. When a third card arrives, the room
        // has to move to the new last row.
        QTRY_VERIFY(footer->geometry().top() >= last.top() + 40);
        QVERIFY(footer->geometry().top() <= last.bottom());
        f.model->setRecords(items(3));
        QTRY_VERIFY(footer->geometry().top() > f.view.visualRect(f.model->index(2)).top());
        // Hidden, it leaves no room.
        const int withRoom = f.view.visualRect(f.model->index(2)).height();
        footer->hide();
        // The same row shrinks once the footer is hidden, which shows that the extra height
        // belonged to the footer.
        QTRY_VERIFY(f.view.visualRect(f.model->index(2)).height() < withRoom);
    }

    void aShortListIsAsTallAsItsCards()
    {
        Fixture f;
        f.view.setFitToContents(true);
        f.model->setRecords(items(2));
        QVERIFY(f.show());
        // The fixture's height of 500 gives way to the bottom of the last card; the 1 is added
        // because bottom() is the last pixel inside.
        QTRY_COMPARE(f.view.height(), f.view.visualRect(f.model->index(1)).bottom() + 1);
        const int two = f.view.height();
        f.model->setRecords(items(4));
        QTRY_VERIFY(f.view.height() > two);
    }
};

QTEST_MAIN(tst_CardList)
#include "tst_card_list.moc"
