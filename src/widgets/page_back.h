// Going back from a page held in a page stack (the application's navigator, a dashboard
// destination): the page's own backRequested() signal and an Escape that no widget of the
// page took both close the page, whichever stack holds it.
#pragma once

#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

namespace PageBack {

// Runs back() each time page, a Page, emits backRequested(); any other widget is left as it
// is. The connection lives as long as page and context both do.
void onBackRequested(QWidget *page, QObject *context, std::function<void()> back);

// Escape or the keyboard's back key, as a stack sees it once the page let it through.
bool isBackKey(const QKeyEvent *event);

// Keyboard focus moves into a page just shown on top, unless it is there already: a key the
// page does not take then reaches the page's stack, and the previous page's hidden field
// keeps none of it.
void focusShownPage(QWidget *page);

} // namespace PageBack
