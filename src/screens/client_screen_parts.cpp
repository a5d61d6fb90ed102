/*
 * Builds the bars, icon buttons and framed fields of the client screens, picks their texts by the
 * widget's language, and moves pages in and out of view. openPage and closePage both ask
 * PageStack::of first and fall back to handling the page as a widget of its own. ClientFormField
 * keeps its label, editor, note and message in one column; its colours come from restyle, which
 * runs at construction, on setMuted and when the theme's brightness changes.
 */
#include "screens/client_screen_parts.h"

#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/client_icons.h"
#include "widgets/directional_icon.h"
#include "widgets/page_stack.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ClientScreenParts {

void GradientPage::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppThemeApplier::current();
    const bool dark = theme.brightness == Brightness::dark;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    // Dark: the theme's page background, lightening a little towards the card surface, as the
    // other dark pages (it was a grey of its own).
    const QColor base = theme.scaffoldBackground;
    const QColor card = theme.card.colour;
    // Halfway between the two colours, channel by channel in whole numbers: 18 and 31 give 24.
    const QColor lower((base.red() + card.red()) / 2, (base.green() + card.green()) / 2,
                       (base.blue() + card.blue()) / 2);
    gradient.setColorAt(0, dark ? base : QColor(0xE3, 0xF2, 0xFD));
    gradient.setColorAt(1, dark ? lower : QColor(0xF5, 0xF5, 0xF5));
    painter.fillRect(rect(), gradient);
}

AppLocalizations catalogue(const QWidget *widget)
{
    return catalogueOf(widget);
}

TextLanguage language(const QWidget *widget)
{
    return textLanguageForLocaleName(catalogue(widget).localeName());
}

QString t(const QWidget *widget, const QString &en, const QString &fa, const QString &ps)
{
    return pickText(language(widget), en, fa, ps);
}

QToolButton *appBarButton(QWidget *parent, const QPixmap &icon, const QString &accessibleName)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

AppBarParts appBar(QWidget *parent, const QString &title, const QString &namePrefix)
{
    AppBarParts bar;
    bar.frame = new ::AppBar(parent, title);
    bar.frame->setObjectName(namePrefix + QStringLiteral("-app-bar"));
    bar.back = bar.frame->backButton();
    bar.back->setObjectName(namePrefix + QStringLiteral("-back"));
    bar.title = bar.frame->titleLabel();
    bar.title->setObjectName(namePrefix + QStringLiteral("-title"));
    return bar;
}

void openPage(QWidget *from, QWidget *page)
{
    if (auto *stack = PageStack::of(from)) {
        stack->push(page);
        return;
    }
    // With no stack the page becomes a window of its own: closing it must also delete it, and
    // direction, locale and size are copied from the opener because a separate window inherits
    // none of them. With no opener the size is 480 by 720.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setLayoutDirection(from ? from->layoutDirection() : page->layoutDirection());
    if (from)
        page->setLocale(from->locale());
    page->resize(from && from->window() ? from->window()->size() : QSize(480, 720));
    page->show();
}

void closePage(QWidget *page, const QVariant &result)
{
    // The stack that holds the page (the dashboard's area or the window's) closes it while it
    // is on top there; only a page shown on its own closes itself.
    if (auto *stack = PageStack::of(page)) {
        // The result travels only through pop; if the page is not on top or pop returns false,
        // control falls through to the lines below and the result is dropped.
        if (stack->currentPage() == page && stack->pop(result))
            return;
    }
    // A window goes through close(), so its close event still runs; an embedded page is deleted
    // later from the event loop, so a slot of the page that called this can finish first.
    if (page->isWindow())
        page->close();
    else
        page->deleteLater();
}

} // namespace ClientScreenParts

ClientFormField::ClientFormField(const QString &labelText, QWidget *editor, bool required,
                                 QWidget *parent)
    : QFrame(parent), m_editor(editor), m_required(required)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    m_label = new QLabel(labelText, this);
    m_label->setWordWrap(true);
    m_label->setFont(themedFont(13, 600));
    StartAlignment::apply(m_label);
    m_label->setBuddy(editor);
    // The editor becomes this frame's child and is deleted with it.
    editor->setParent(this);
    // The field's frame is this one: the editor draws no box of its own inside it.
    editor->setProperty("framedByField", true);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setFont(themedFont(12, 500));
    m_message->setObjectName(QStringLiteral("field-message"));
    StartAlignment::apply(m_message);
    m_message->hide();
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setFont(themedFont(12, 400));
    m_note->setObjectName(QStringLiteral("field-note"));
    StartAlignment::apply(m_note);
    m_note->hide();
    column->addWidget(m_label);
    column->addWidget(editor);
    column->addWidget(m_note);
    column->addWidget(m_message);
    // Comes last because it colours all three labels, which must exist by now.
    restyle();
}

void ClientFormField::setNote(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void ClientFormField::setMessage(const std::optional<QString> &message)
{
    // Presence decides, not length: an empty string still shows the line and marks the editor as
    // an error; only nullopt clears both.
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_editor->setProperty("error", message.has_value());
    // Qt matches a style sheet's property selectors when a widget is polished, so the new value of
    // "error" shows only after this repolish.
    m_editor->style()->unpolish(m_editor);
    m_editor->style()->polish(m_editor);
}

QString ClientFormField::message() const
{
    // isVisible() is false while a parent is not shown, so !isHidden() is what finds a message set
    // before the form appears on screen.
    return m_message->isVisible() || !m_message->isHidden() ? m_message->text() : QString();
}

void ClientFormField::setLabelText(const QString &text)
{
    m_label->setText(text);
}

void ClientFormField::setMuted(bool muted)
{
    m_muted = muted;
    restyle();
}

void ClientFormField::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Only a theme switch restyles: the style sheet set here raises a palette change too.
    if (event->type() == QEvent::PaletteChange && !m_restyling &&
        AppThemeApplier::current().brightness != m_styledFor)
        restyle();
}

void ClientFormField::restyle()
{
    // Stops changeEvent from calling back in here while setStyleSheet runs; the old value returns
    // when the method ends.
    const QScopedValueRollback<bool> busy(m_restyling, true);
    const AppTheme &theme = AppThemeApplier::current();
    m_styledFor = theme.brightness;
    const QColor border = m_required ? theme.scheme.primary : theme.card.border;
    // The type selector keeps the border and background off the labels inside the frame.
    setStyleSheet(QStringLiteral("ClientFormField { border: %1px solid %2; border-radius: 12px;"
                                 " background: %3; }")
                      .arg(m_required ? 2 : 1)
                      .arg(cssColor(m_required ? withOpacity(border, 0.55) : border),
                           cssColor(theme.card.colour)));
    setLabelColour(m_label, m_muted ? withOpacity(theme.scheme.onSurface, 0.45)
                                    : theme.scheme.onSurface);
    setLabelColour(m_message, theme.scheme.error);
    setLabelColour(m_note, withOpacity(theme.scheme.onSurface, 0.6));
}
