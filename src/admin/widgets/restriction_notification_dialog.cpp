/*
 * Lets an administrator edit and send a notice about a pending change, and runs the change only
 * after the service accepts that notice. Sending is a coroutine with two waits: it first reads the
 * account again and stops if the old value no longer holds, then posts the notice. The dialog or
 * its parent may be gone after either wait, so the coroutine works from local copies and guarded
 * pointers. Closing passes through reject, which asks first when something was typed. Refusals
 * about the state of the account appear inside the dialog, the other messages as bars on the
 * parent.
 */
#include "admin/widgets/restriction_notification_dialog.h"

#include "admin/models/accountant_rules.h"
#include "admin/models/console_failure_text.h"
#include "admin/services/admin_api_service.h"
#include "admin/widgets/console_confirmation.h"
#include "admin/widgets/accountant_style.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/busy_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace admin {

namespace {
// An empty name leaves the label without an object name, so the id rules of the dialog's sheet
// pass it by.
QLabel *caption(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setMinimumWidth(0);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}
} // namespace

// Builds the whole form once; later calls only show, hide, enable or retitle what is made here.
// The texts are moved into members first, since the summary and the default message are computed
// from those members.
RestrictionNotificationDialog::RestrictionNotificationDialog(Accountant accountant,
                                                             QString restrictionType,
                                                             QString previousValue,
                                                             QString newValue,
                                                             std::function<void()> onConfirmed,
                                                             QWidget *parent)
    : QDialog(parent),
      m_accountant(std::move(accountant)),
      m_type(std::move(restrictionType)),
      m_previous(std::move(previousValue)),
      m_new(std::move(newValue)),
      m_onConfirmed(std::move(onConfirmed))
{
    setObjectName(QStringLiteral("restrictionNotificationDialog"));
    setWindowTitle(QStringLiteral("ارسال اعلان محدودیت"));
    // Qt does not hand a parent's layout direction down to a child that is a window, so it is
    // copied.
    if (parent)
        setLayoutDirection(parent->layoutDirection());
    setMinimumWidth(280);
    setStyleSheet(QStringLiteral(
        "QDialog { font-family: Vazirmatn; }"
        "#restrictionTitle { font-family: Shabnam, Vazirmatn; font-weight: bold; font-size: 17px; }"
        "#restrictionSummary { background: rgba(30,58,138,0.08); border-radius: 10px; padding: 10px; }"
        "QPlainTextEdit { border: 1px solid rgba(128,128,128,0.5); border-radius: 8px; }"
        "#restrictionSend { background: #1E3A8A; color: white; border: none; border-radius: 8px;"
        "  padding: 8px 16px; min-height: 24px; }"
        "#restrictionSend:disabled { background: rgba(30,58,138,0.6); }"
        "#restrictionCancel { border: 1px solid #6B7280; color: #6B7280; border-radius: 8px;"
        "  padding: 8px 16px; background: transparent; }"
        "#restrictionClose { border: none; background: transparent; }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, so long captions wrap and a small screen scrolls
    // up and down only.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->addWidget(caption(QStringLiteral("ارسال اعلان محدودیت"), QStringLiteral("restrictionTitle")), 1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("restrictionClose"));
    close->setIcon(QIcon(AccountantStyle::cross(20, QColor(0xFF6B7280), devicePixelRatioF())));
    close->setAccessibleName(QStringLiteral("بستن"));
    close->setFixedSize(32, 32);
    // Connected to the virtual reject, so this button, the cancel button and Escape all meet the
    // same check for typed input.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);

    m_summary = caption(summaryText(), QStringLiteral("restrictionSummary"));
    column->addWidget(m_summary);

    column->addWidget(caption(QStringLiteral("پیام اعلان:")));
    // The field starts with the generated text; hasTypedInput generates it again from the same
    // three values to tell whether it was edited.
    m_message = new QPlainTextEdit(
        AccountantRules::defaultNoticeMessage(m_type, m_previous, m_new));
    m_message->setObjectName(QStringLiteral("restrictionMessage"));
    m_message->setPlaceholderText(QStringLiteral("پیام توضیحی برای صراف..."));
    // Room for three lines of the current font plus 16 px; longer text scrolls inside the field.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_message);
    column->addWidget(caption(QStringLiteral("دلیل تغییر (اختیاری):")));
    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("restrictionReason"));
    m_reason->setPlaceholderText(QStringLiteral("دلیل تغییر وضعیت یا دسترسی..."));
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(m_reason);
    // Hidden until refuse gives it a text, so it takes no space in the column before that.
    m_refusal = caption({}, QStringLiteral("restrictionRefusal"));
    m_refusal->setStyleSheet(QStringLiteral("color: #DC2626;"));
    m_refusal->hide();
    column->addWidget(m_refusal);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("انصراف"));
    m_cancel->setObjectName(QStringLiteral("restrictionCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_send = new QPushButton(QStringLiteral("ارسال اعلان"));
    m_send->setObjectName(QStringLiteral("restrictionSend"));
    // A layout inside the button centres the ring on its face; setSending blanks the caption while
    // the ring shows, so the two do not overlap.
    auto *busy = new QHBoxLayout(m_send);
    busy->setContentsMargins(0, 0, 0, 0);
    m_ring = new BusyRing(18);
    m_ring->hide();
    busy->addWidget(m_ring, 0, Qt::AlignCenter);
    connect(m_send, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, sendNotification(), "sendNotification"); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_send, 1);
    column->addLayout(buttons);
}

// Gives three lines: the kind of change, old and new value as labels, and the accountant's name. A
// type other than "status" is worded as an access-level change, the same split sendNotification
// uses to pick the field it compares.
QString RestrictionNotificationDialog::summaryText() const
{
    const bool status = m_type == QLatin1String("status");
    return (status ? QStringLiteral("تغییر وضعیت") : QStringLiteral("تغییر دسترسی")) +
           QLatin1Char('\n') + AccountantRules::noticeLabel(m_type, m_previous) +
           // The Persian line reads from the right: the arrow points from the old state on
           // the right to the new one on the left.
           QStringLiteral(" ← ") + AccountantRules::noticeLabel(m_type, m_new) +
           QLatin1Char('\n') + QStringLiteral("صراف: ") + m_accountant.fullName;
}

bool RestrictionNotificationDialog::hasTypedInput() const
{
    // The two fields are judged differently: blanks alone in the reason do not count as input,
    // while a single added space in the message does, because it must equal the default exactly.
    return !m_reason->toPlainText().trimmed().isEmpty() ||
           m_message->toPlainText() !=
               AccountantRules::defaultNoticeMessage(m_type, m_previous, m_new);
}

void RestrictionNotificationDialog::reject()
{
    // A question is already open; without this a second Escape would stack another one on top.
    if (m_asking)
        return;
    // Nothing to lose, so the dialog closes at once, also while a send is under way.
    if (!hasTypedInput()) {
        QDialog::reject();
        return;
    }
    OwnedTask::start(this, askBeforeDropping(), "askBeforeDropping");
}

// Asks whether the typed text may go and closes on a yes. On a no only m_asking is cleared, so the
// texts stay and a later reject asks again.
QCoro::Task<void> RestrictionNotificationDialog::askBeforeDropping()
{
    // The dialog can be destroyed while the question is open; self then turns null and no member
    // may be touched after the wait.
    QPointer<RestrictionNotificationDialog> self(this);
    m_asking = true;
    auto asking = ConsoleConfirmation::ask(
        this, QStringLiteral("آنچه وارد کرده‌اید کنار گذاشته شود؟"),
        QStringLiteral("پیام و دلیلی که نوشته‌اید از بین می‌روند."),
        QStringLiteral("کنار گذاشتن"), true,
        {QStringLiteral("discardTypedInput"), QStringLiteral("confirmTitle"),
         QStringLiteral("confirmText"), QStringLiteral("discardTypedInputConfirm"),
         QStringLiteral("discardTypedInputCancel")});
    const bool drop = co_await asking;
    if (!self)
        co_return;
    m_asking = false;
    // Calls the base class directly: the override would find the same typed text and ask again.
    if (drop)
        QDialog::reject();
}

QString RestrictionNotificationDialog::refusalText() const
{
    // isHidden reports only an explicit hide on the label itself, so the answer is right even
    // while the dialog is not on screen; isVisible would then be false for a shown refusal too.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

// An empty text clears the last refusal and hides the label, which is how a new send starts.
void RestrictionNotificationDialog::refuse(const QString &text)
{
    m_refusal->setText(text);
    m_refusal->setVisible(!text.isEmpty());
}

// Keeps the flag, both buttons, the caption and the ring in step. Each path that leaves a send
// with the dialog still alive has to call this with false, or the buttons stay disabled.
void RestrictionNotificationDialog::setSending(bool value)
{
    m_sending = value;
    m_send->setEnabled(!value);
    m_cancel->setEnabled(!value);
    m_send->setText(value ? QString() : QStringLiteral("ارسال اعلان"));
    m_ring->setVisible(value);
}

// Checks the input, reads the account again, posts the notice and then reports. Up to the first
// wait members may be used freely; after it they are reached only once guard or self has been
// tested.
QCoro::Task<void> RestrictionNotificationDialog::sendNotification()
{
    // The disabled button stops a second click, but this method is public and can be called
    // directly, so the flag is tested as well.
    if (m_sending)
        co_return;
    QWidget *host = parentWidget();
    const QString message = m_message->toPlainText();
    // Blanks alone are no message.
    if (message.trimmed().isEmpty()) {
        AppMessage::queue(host ? host : this, AppMessageKind::error,
                          QStringLiteral("لطفا پیام اعلان را وارد کنید"));
        co_return;
    }
    // With old and new value equal, say "active" and "active", there is no change to announce, and
    // the service is not asked.
    if (m_previous == m_new) {
        refuse(QStringLiteral("این تغییر پیش‌تر انجام شده است؛ اعلانی ارسال نشد"));
        co_return;
    }
    setSending(true);
    refuse({});
    // What is sent is read now: the dialog may be closed while the record is read, and a
    // change that still holds is then sent all the same, as a notice already on its way is.
    QVariantMap body;
    for (const auto &[key, value] : AccountantRules::noticeBody(
             m_accountant.id, m_type, message, m_previous, m_new, m_reason->toPlainText()))
        body.insert(key, value);
    // Copied to locals because the comparison, the labels and the callbacks below are needed even
    // when the dialog has been destroyed during a wait.
    const QString type = m_type;
    const QString previous = m_previous;
    const QString next = m_new;
    const std::function<void(const Accountant &)> onStale = m_onStale;
    const std::function<void()> confirmed = m_onConfirmed;
    QPointer<RestrictionNotificationDialog> guard(this);
    // The parent is tracked apart from the dialog, since either can go first; without a parent,
    // page is null from the start.
    QPointer<QWidget> page(host);
    // The record as the service holds it now: another administrator may have changed it since
    // this page read it, and a notice must tell of a change that really happens.
    auto reading = AdminApiService::getAccountantDetails(m_accountant.id);
    const QVariantMap record = co_await reading;
    std::optional<Accountant> current;
    // Only a real boolean true counts as success, so the text "true" or the number 1 is refused.
    // If parsing throws, current stays empty and the case is handled like a failed read.
    try {
        const QVariant ok = record.value(QStringLiteral("success"));
        if (ok.typeId() == QMetaType::Bool && ok.toBool())
            current = Accountant::fromJson(record.value(QStringLiteral("data"))
                                               .toMap()
                                               .value(QStringLiteral("accountant"))
                                               .toMap());
    } catch (const std::exception &) {
    }
    // An unreadable record stops the send: without the present value there is no telling whether
    // the change still applies. The typed text stays for another try.
    if (!current) {
        if (guard) {
            setSending(false);
            refuse(QStringLiteral("وضعیت کنونی صراف دریافت نشد؛ اتصال را بررسی کرده و دوباره تلاش کنید"));
        }
        co_return;
    }
    const QString held = type == QLatin1String("status") ? current->status : current->accessLevel;
    // Take a change from "active" to "suspended". If the account now holds "suspended", the change
    // was already made; if it holds "pending", it moved elsewhere and the refusal names that
    // label; only "active" lets the notice go out.
    if (held != previous) {
        if (guard) {
            setSending(false);
            refuse(held == next ? QStringLiteral("این تغییر پیش‌تر انجام شده است؛ اعلانی ارسال نشد")
                                : QStringLiteral("این حساب در این فاصله تغییر کرده است (اکنون: ") +
                                      AccountantRules::noticeLabel(type, held) +
                                      QStringLiteral(")؛ اعلانی ارسال نشد"));
        }
        // Runs even when the dialog is gone, as long as the page lives, so the page can still
        // learn the newer record.
        if (page && onStale)
            onStale(*current);
        co_return;
    }
    QPointer<RestrictionNotificationDialog> self(guard);
    QPointer<QWidget> screen(page);
    auto call = AdminApiService::createRestrictionNotification(body);
    const QVariantMap reply = co_await call;
    const QVariant success = reply.value(QStringLiteral("success"));
    const bool accepted = success.typeId() == QMetaType::Bool && success.toBool();
    // A notice that was not accepted ends here silently, as no dialog is left to show it.
    if (!self) {
        // Closed meanwhile: no bar, but an accepted notice still gets its change.
        if (accepted && confirmed)
            confirmed();
        co_return;
    }
    setSending(false);
    if (accepted) {
        // The dialog closes before the bar is queued and the change runs. Both callback and page
        // are locals, so this order holds up even if closing destroys the dialog.
        accept();
        if (screen)
            AppMessage::queue(screen, AppMessageKind::success,
                              QStringLiteral("اعلان محدودیت با موفقیت ارسال شد"));
        if (confirmed)
            confirmed();
        co_return;
    }
    const QVariant text = reply.value(QStringLiteral("message"));
    QString shown;
    // A missing or null message gets the general error text; a message that is not a string is
    // passed on as empty, together with that same text as the fallback.
    if (!text.isValid() || text.isNull())
        shown = QStringLiteral("خطا در ارسال اعلان محدودیت");
    else
        shown = consoleFailureText(text.typeId() == QMetaType::QString ? text.toString() : QString(),
                                   QStringLiteral("خطا در ارسال اعلان محدودیت"));
    // The dialog stays open with its fields untouched and its buttons enabled again, so the
    // administrator can retry.
    AppMessage::queue(screen ? screen.data() : this, AppMessageKind::error, shown);
}

} // namespace admin
