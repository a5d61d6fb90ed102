// The pieces the accountant's own account screens share: the title bar with a back button and
// a place for actions, cards, labels, the centred spinner, and the three-language text pick.
#pragma once

#include "widgets/app_bar.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace AccountScreenParts {

// The text of the language the widget shows: English, Dari or Pashto.
QString pick(const QWidget *widget, const QString &en, const QString &fa, const QString &ps);
bool isEnglish(const QWidget *widget);

struct TitleBar
{
    // Actions go to frame->addTrailing, at the end side.
    AppBar *frame = nullptr;
    QToolButton *back = nullptr;
    QLabel *title = nullptr;
};
// The shared app bar named for an account page (objectNames prefix + "AppBar", "Back", "Title").
TitleBar titleBar(QWidget *owner, const QString &prefix, const QString &title);
// A flat icon button for a title bar.
QToolButton *barAction(QWidget *parent, const QString &name, const QPixmap &icon,
                       const QString &tooltip);

// A fresh body in the screen's column in place of `body`, which goes; `body` is set to the new
// one. Yields the body's column.
QVBoxLayout *freshBody(QWidget *screen, QVBoxLayout *screenColumn, QWidget *&body);
// A refresh button at the end of a title bar.
QToolButton *addRefreshAction(const TitleBar &bar, const QString &name, const QString &tooltip);

// A page that scrolls vertically, filling the rest of the body, in the screen's language and
// direction. Its column has `margin` on three sides and 24 at the bottom.
struct ScrollPage
{
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
};
ScrollPage scrollPage(const QWidget *screen, QVBoxLayout *bodyColumn, const QString &name,
                      int margin, int spacing);

// The shared card with a column layout, named for an account page.
QFrame *card(const QString &name, QWidget *parent = nullptr, int margin = 16, int spacing = 8);
QVBoxLayout *column(QFrame *card);

// The account pages' text: the shared label in the surface's text colour, never rich text.
QLabel *label(const QString &text, const QString &name = {}, int pixelSize = 14,
              int weight = 400, QWidget *parent = nullptr);
// The theme's secondary text colour.
QColor secondaryText();
void colour(QLabel *label, const QColor &colour);

// A spinner in the middle of the space, with an optional text under it.
QWidget *centredBusy(const QString &name, const QString &text = {}, QWidget *parent = nullptr);

// A small rounded chip of text in a colour on a light tint of it.
QLabel *chip(const QString &text, const QColor &colour, const QString &name = {});

} // namespace AccountScreenParts
