// Pressing the painted parts of a console card list as a user does: the card is scrolled into
// view and the press lands on the part's place in the list's viewport.
#pragma once

#include "admin/widgets/card_list.h"

#include <QScrollBar>
#include <QTest>

namespace cardtest {

// The centre of the part (or of the card when key is empty), scrolled into view first.
inline QPoint pointOf(admin::cardlist::CardListView *view, int row, const QString &key)
{
    view->scrollTo(view->model()->index(row, 0));
    if (key.isEmpty())
        return view->visualRect(view->model()->index(row, 0)).topLeft() + QPoint(40, 24);
    return view->partRect(row, key).center();
}

// A press on a part; false when the card has no such part.
inline bool click(admin::cardlist::CardListView *view, int row, const QString &key)
{
    if (!view || row < 0 || row >= view->rowCount() || (!key.isEmpty() && !view->hasPart(row, key)))
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(view, row, key));
    return true;
}

// Waits until the list has laid its cards out and its scroll range holds still (a status row
// shown or hidden after a load moves the range once more); true when it has a range.
inline bool settled(admin::cardlist::CardListView *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    int last = -1;
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(50);
        if (bar->maximum() == last && last > 0)
            return true;
        last = bar->maximum();
    }
    return false;
}

} // namespace cardtest
