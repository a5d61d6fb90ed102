/*
 * Builds a modal question with a confirming and a cancelling button and turns the user's choice
 * into an awaitable bool. askConfirmation() creates the dialog and hands it to ask(), which
 * presents it and compares the outcome with QDialog::Accepted. The constructor lays out labels,
 * content slot and buttons and ends with restyle(), which colours them from the current theme;
 * changeEvent() runs it again when the brightness changes. The destructive flag picks both the
 * action colours and the default button.
 */
#include "widgets/confirmation_dialog.h"

#include "utils/theme_style.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kContentMaxWidth = 420;
constexpr int kContentMinWidth = 240;

QLabel *wrapped(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text, so a title or message that happens to contain markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    StartAlignment::apply(label, Qt::AlignTop);
    return label;
}
} // namespace

// The dialog belongs to parent's window but takes its direction from parent itself, which may
// differ from the window's. A null parent gives a dialog without an owner.
ConfirmationDialog::ConfirmationDialog(const Confirmation &confirmation, QWidget *parent)
    : RoundedSurfaceDialog(parent ? parent->window() : nullptr),
      m_destructive(confirmation.destructive)
{
    setObjectName(confirmation.name);
    setWindowTitle(confirmation.title);
    if (parent)
        setLayoutDirection(parent->layoutDirection());
    setModal(true);

    auto *column = new QVBoxLayout(this);
    const int m = kShadowMargin;
    column->setContentsMargins(24 + m, 20 + m, 24 + m, 16 + m);
    column->setSpacing(12);
    // The dialog is as tall as what it says, never stretched to fill its window.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_title = wrapped(confirmation.title, confirmation.titleName, this);
    column->addWidget(m_title);
    m_text = wrapped(confirmation.text, confirmation.textName, this);
    // An empty text hides its label, so the column spends neither height nor spacing on it.
    m_text->setVisible(!confirmation.text.isEmpty());
    column->addWidget(m_text);
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    column->addLayout(m_content);

    m_buttons = new QDialogButtonBox(this);
    m_cancel = m_buttons->addButton(confirmation.cancelText, QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(confirmation.cancelName);
    // The role varies, but the click is wired straight to accept() in both cases. The box's own
    // accepted() stays unconnected, so a plain confirmation is not accepted twice.
    m_confirm = m_buttons->addButton(confirmation.confirmText,
                                     confirmation.destructive ? QDialogButtonBox::DestructiveRole
                                                              : QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(confirmation.confirmName);
    for (QPushButton *button : {m_cancel, m_confirm})
        button->setCursor(Qt::PointingHandCursor);
    // A destructive role has no signal of its own in the box.
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton *safe = confirmation.destructive ? m_cancel : m_confirm;
    QPushButton *other = confirmation.destructive ? m_confirm : m_cancel;
    // Push buttons in a dialog are auto-default by themselves: focusing one would make it the
    // default. Turning that off here keeps the default on the safe button.
    other->setAutoDefault(false);
    other->setDefault(false);
    safe->setAutoDefault(true);
    safe->setDefault(true);
    setFocusProxy(safe);
    safe->setFocus();
    column->addWidget(m_buttons);

    // Narrow windows (408 px) keep the whole surface inside the window.
    const int room = parent ? parent->window()->width() - 2 * kShadowMargin - 48 - 16
                            : kContentMaxWidth;
    // The 48 is the column's left and right padding (24 each) and 16 is spare. A 408 px window
    // leaves 344 minus both shadow margins for the labels. The minimum wins when even less is
    // left, and 420 caps wide windows. As the layout fixes the dialog to its size hint, these
    // label limits are what hold its width down.
    const int widest = qBound(kContentMinWidth, room, kContentMaxWidth);
    for (QLabel *label : {m_title, m_text})
        label->setMaximumWidth(widest);
    m_title->setMinimumWidth(kContentMinWidth);
    restyle();
}

void ConfirmationDialog::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    // Recorded before any styling: setStyleSheet() below raises palette changes, and with the old
    // value still here changeEvent() would enter restyle() again.
    m_styledFor = theme.brightness;
    m_title->setFont(themedFont(17, 700));
    m_text->setFont(themedFont(14, 400));
    setLabelColour(m_title, theme.scheme.onSurface);
    setLabelColour(m_text, theme.scheme.onSurface);
    const QColor action = m_destructive ? theme.scheme.error : theme.scheme.primary;
    const QColor onAction = m_destructive ? theme.scheme.onError : theme.scheme.onPrimary;
    // The rules find the two buttons by object name, so the names must be set before this runs and
    // must differ, or the confirm rules would also style Cancel. On focus the 2px border is taken
    // out of the padding (8 to 6, 16 to 14), so the button keeps its size.
    setStyleSheet(
        QString::fromLatin1(kTransparentBackground)
        + QStringLiteral(
              "QDialogButtonBox QPushButton { border: none; border-radius: 8px;"
              " padding: 8px 16px; min-width: 64px; }"
              "QPushButton#%1 { background: transparent; color: %2; }"
              "QPushButton#%1:hover { background: %3; }"
              "QPushButton#%4 { background: %5; color: %6; }"
              "QPushButton#%4:pressed { background: %7; }"
              "QDialogButtonBox QPushButton:focus { outline: none; border: 2px solid %8;"
              " padding: 6px 14px; }")
              .arg(m_cancel->objectName(), cssColor(theme.scheme.primary),
                   cssColor(withOpacity(theme.scheme.primary, 0.08)), m_confirm->objectName(),
                   cssColor(action), cssColor(onAction), cssColor(action.darker(115)),
                   cssColor(withOpacity(theme.scheme.primary, 0.6))));
    for (QPushButton *button : {m_cancel, m_confirm})
        button->setFont(themedFont(14, 600));
    update();
}

// Events can arrive while the constructor is still building; the m_confirm test holds restyle()
// back until the widgets it uses exist.
void ConfirmationDialog::changeEvent(QEvent *event)
{
    RoundedSurfaceDialog::changeEvent(event);
    // Style sheets set here cause palette changes of their own: restyle only for a new theme.
    if (event->type() == QEvent::PaletteChange && m_confirm &&
        AppThemeApplier::current().brightness != m_styledFor)
        restyle();
}

QCoro::Task<bool> ConfirmationDialog::ask(ConfirmationDialog *dialog)
{
    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_return co_await std::move(shown) == QDialog::Accepted;
}

// The confirmation is taken by value, so the coroutine keeps its own strings while it is
// suspended.
QCoro::Task<bool> askConfirmation(QWidget *parent, Confirmation confirmation)
{
    QCoro::Task<bool> asked = ConfirmationDialog::ask(new ConfirmationDialog(confirmation, parent));
    co_return co_await std::move(asked);
}
