/*
 * Builds styled frames, labels and buttons for pages as free functions that keep no state between
 * calls. The label helpers that use the theme's font all end in the TextLook overload, so a change
 * there reaches label, tileText and wrapped alike; plainLabel stands apart and sets neither font
 * nor colour. The card overloads chain in the same way, and tintCard can be called again on a
 * frame that already exists.
 */
#include "widgets/parts.h"

#include "utils/app_theme.h"
#include "widgets/measured_label.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

namespace WidgetParts {

QFrame *card(QWidget *parent, const QString &name, const QColor &tint)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    if (tint.isValid())
        tintCard(frame, tint);
    else
        frame->setProperty("card", true);
    return frame;
}

// The object name must be set before this call, because it is written into the selector; card()
// names the frame first for that reason. One tint gives both colours, at 0.10 opacity for the
// background and 0.35 for the border.
void tintCard(QFrame *frame, const QColor &tint)
{
    // By element key, so the wash does not reach frames inside the card.
    const QString sheet =
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                       " border-radius: 16px; }")
            .arg(frame->objectName(), cssColor(withOpacity(tint, 0.10)), cssColor(withOpacity(tint, 0.35)));
    // Setting a style sheet makes Qt restyle the frame and its children, so an unchanged sheet is
    // not set again.
    if (frame->styleSheet() != sheet)
        frame->setStyleSheet(sheet);
}

QFrame *card(QWidget *parent, const QString &name, int margin, int spacing, QVBoxLayout **column)
{
    QFrame *frame = card(parent, name);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    if (column)
        *column = layout;
    return frame;
}

QLabel *label(const QString &text, QWidget *parent, const TextLook &look, const QString &name)
{
    auto *l = new MeasuredLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setFont(themedFont(look.size, look.weight));
    if (look.colour.isValid())
        setLabelColour(l, look.colour);
    if (look.windowTextRole)
        l->setForegroundRole(QPalette::WindowText);
    l->setWordWrap(look.wrap);
    if (look.plainText)
        l->setTextFormat(Qt::PlainText);
    // An explicit minimum above 0 replaces the label's own minimum size hint in a layout; 0 would
    // count as unset.
    if (look.narrowable)
        l->setMinimumWidth(1);
    if (look.selectable)
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (look.startAligned)
        StartAlignment::apply(l);
    return l;
}

QLabel *label(const QString &text, QWidget *parent, int size, int weight, const QColor &colour,
              bool wrap)
{
    return label(text, parent,
                 TextLook{.size = size, .weight = weight, .colour = colour, .wrap = wrap});
}

QLabel *tileText(const QString &text, QWidget *parent, int size, int weight, const QColor &colour,
                 bool wrap)
{
    return label(text, parent,
                 TextLook{.size = size,
                          .weight = weight,
                          .colour = colour,
                          .wrap = wrap,
                          .startAligned = false,
                          .windowTextRole = true});
}

QLabel *wrapped(QWidget *parent, const QString &name, int size, int weight)
{
    return label(QString(), parent, TextLook{.size = size, .weight = weight}, name);
}

QLabel *plainLabel(const QString &text, const QString &name, bool wrap)
{
    auto *l = new MeasuredLabel(text);
    l->setWordWrap(wrap);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QToolButton *barButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(22, 22));
    return b;
}

} // namespace WidgetParts
