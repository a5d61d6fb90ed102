// The small pieces every page builds with: the theme's card, labels in the theme's font, and
// the flat icon button of a page's own bar. Pages differ only in the parameters they pass.
#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace WidgetParts {

// The theme's card: a frame the application's style sheet draws by its "card" property. A valid
// tint draws it instead in a light wash of the tint with a border of it.
QFrame *card(QWidget *parent, const QString &name = {}, const QColor &tint = {});
// Draws a named card in a light wash of the tint with a border of it (again after a theme change).
void tintCard(QFrame *frame, const QColor &tint);
// The theme's card with a column inside: `margin` on every side, `spacing` between its rows.
QFrame *card(QWidget *parent, const QString &name, int margin, int spacing,
             QVBoxLayout **column = nullptr);

// How a label shows its text.
struct TextLook
{
    int size = 14;
    int weight = 400;
    // Invalid: the palette's text colour.
    QColor colour = {};
    bool wrap = true;
    // At the start side of the layout direction whatever script the text is in.
    bool startAligned = true;
    // A column may narrow it below its longest word.
    bool narrowable = false;
    bool selectable = false;
    // Never read as rich text: names and notes typed by people show as typed.
    bool plainText = false;
    // Keeps its colour inside a button, which would give it the button's text role.
    bool windowTextRole = false;
};

// A label in the theme's font; `name` is its element key.
QLabel *label(const QString &text, QWidget *parent, const TextLook &look, const QString &name = {});
// A label at the start side in a colour, wrapping unless told.
QLabel *label(const QString &text, QWidget *parent, int size, int weight, const QColor &colour,
              bool wrap = true);
// A label inside a tile or a button: one line unless told, placed by its layout, keeping its
// colour inside a button.
QLabel *tileText(const QString &text, QWidget *parent, int size, int weight, const QColor &colour,
                 bool wrap = false);
// An empty wrapping label at the start side in the palette's colour, for a text set later.
QLabel *wrapped(QWidget *parent, const QString &name, int size = 14, int weight = 400);

// A label in the font and colour its page's style sheet gives, wrapping unless told, for pages
// styled whole by their sheet; its layout takes it.
QLabel *plainLabel(const QString &text, const QString &name = {}, bool wrap = true);

// A flat icon button of a page's own bar.
QToolButton *barButton(QWidget *parent, const QString &name);

} // namespace WidgetParts
