/*
 * Edits an existing client's details in a scrolling form and sends the correction to the service.
 * The constructor builds the form from its own copy of the client, places it behind a permission
 * guard, and then creates the state object whose changes drive the button's busy look. A click
 * runs validate(), then submitForm() awaits the update and either reports a failure with the form
 * left open, or announces the saved client and closes. The submitting and closing flags are shared
 * by the button, the back control and the keys, so the page closes once and not during a save.
 */
#include "screens/edit_client_screen.h"

#include "providers/client_form_rules.h"
#include "providers/permission_provider.h"
#include "screens/client_screen_parts.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_indicator.h"
#include "widgets/formatted_line_edit.h"
#include "widgets/parts.h"
#include "widgets/screen_guard.h"
#include "widgets/single_line_guard.h"
#include "widgets/themed_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ClientScreenParts;

namespace {

// Reads either kind of editor the form uses, single-line or multi-line; another kind, or none,
// yields an empty string.
QString textOf(const ClientFormField *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field->editor()))
        return edit->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(field->editor()))
        return edit->toPlainText();
    return {};
}

} // namespace

EditClientScreen::EditClientScreen(PermissionProvider *permissions, Client client, QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_client(std::move(client))
{
    setObjectName(QStringLiteral("editClientScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    AppBarParts bar = appBar(this,
                        t(this, QStringLiteral("Edit client"), QStringLiteral("ویرایش مشتری"),
                          QStringLiteral("مشتری سمول")),
                        QStringLiteral("edit-client"));
    m_back = bar.back;
    connect(m_back, &QToolButton::clicked, this, &EditClientScreen::leave);
    column->addWidget(bar.frame);
    // buildForm() runs here, before m_state exists. That works because the form touches m_state
    // only from the button's click handler, and it needs m_client, which the initialiser list has
    // already filled.
    m_guard = new ScreenGuard(permissions, QStringLiteral("edit_client_screen"), buildForm(), this);
    column->addWidget(m_guard, 1);
    m_state = new ClientFormState(ClientFormState::Sources::standard(), this);
    // Connected after the form is built, since setSubmitting() uses the button and the ring that
    // buildForm() creates.
    connect(m_state, &ClientFormState::changed, this,
            [this] { setSubmitting(m_state->isSubmitting()); });
}

// Decided from the client as it was opened, not from typed text, so the label, the check and the
// correction all get the same answer during one edit.
bool EditClientScreen::canEditPhone() const
{
    return ClientFormRules::canEditPhone(m_client);
}

QWidget *EditClientScreen::buildForm()
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *page = new GradientPage;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the form inside the viewport; with both transparent, the page
    // behind the scroll area shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                         " { background: transparent; }"));
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("edit-client-form"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    QVBoxLayout *cardColumn = nullptr;
    // card() also hands back the layout inside the frame through its last argument, and the fields
    // are added to that layout.
    QFrame *frame = card(form, {}, 12, 8, &cardColumn);
    cardColumn->setSpacing(12);
    column->addWidget(frame);

    // Makes a named, prefilled editor; with no formatter it is a plain QLineEdit.
    auto line = [&](const QString &name, const QString &value,
                    std::shared_ptr<const TextInputFormatter> formatter = nullptr) {
        QLineEdit *edit = formatter ? new FormattedLineEdit(std::move(formatter), frame)
                                    : new QLineEdit(frame);
        edit->setObjectName(name);
        edit->setText(value);
        return edit;
    };
    m_fullName = new ClientFormField(
        t(this, QStringLiteral("Full name"), QStringLiteral("نام کامل"), QStringLiteral("بشپړ نوم")),
        line(QStringLiteral("edit-client-full-name"), m_client.fullName), true, frame);
    m_fatherName = new ClientFormField(
        t(this, QStringLiteral("Father’s name"), QStringLiteral("نام پدر"),
          QStringLiteral("د پلار نوم")),
        line(QStringLiteral("edit-client-father-name"), m_client.fatherName.value_or(QString())),
        true, frame);
    // The bound of a name stands beside it; a longer paste stays whole for the check to refuse.
    for (ClientFormField *name : {m_fullName, m_fatherName}) {
        name->editor()->setProperty(SingleLineGuard::kLengthCheckedProperty, true);
        name->setNote(catalogue(this).nameLengthHint());
    }
    QLineEdit *nationalId = line(QStringLiteral("edit-client-national-id"),
                                 m_client.nationalId.value_or(QString()),
                                 std::make_shared<PersianEnglishDigitsInputFormatter>(
                                     PersianEnglishDigitsInputFormatter::digitsOnly()));
    // The editor itself stops input at 15 characters, unlike the names above, whose length is left
    // to validate().
    nationalId->setMaxLength(15);
    // Keeps digits running left to right when the rest of the page follows a right-to-left
    // language.
    nationalId->setLayoutDirection(Qt::LeftToRight);
    m_nationalId = new ClientFormField(t(this, QStringLiteral("National ID number"),
                                         QStringLiteral("شماره تذکره"),
                                         QStringLiteral("د تذکرې شمېره")),
                                       nationalId, true, frame);
    cardColumn->addWidget(m_fullName);
    cardColumn->addWidget(m_fatherName);
    cardColumn->addWidget(m_nationalId);

    // A username that is missing or only spaces gets no row: "  " trims to empty and is skipped.
    if (m_client.username && !m_client.username->trimmed().isEmpty()) {
        QLineEdit *user = line(QStringLiteral("edit-client-username"), *m_client.username);
        user->setReadOnly(true);
        user->setLayoutDirection(Qt::LeftToRight);
        m_username = new ClientFormField(t(this, QStringLiteral("Client username"),
                                           QStringLiteral("نام کاربری مشتری"),
                                           QStringLiteral("د مشتری کارن\u200Cنوم")),
                                         user, false, frame);
        cardColumn->addWidget(m_username);
    }

    const bool editable = canEditPhone();
    QLineEdit *phone = line(QStringLiteral("edit-client-phone"),
                            m_client.phoneNumber.value_or(QString()),
                            std::make_shared<PhoneNumberInputFormatter>());
    phone->setMaxLength(11);
    // Read-only rather than disabled, so a locked number can still be selected and copied.
    phone->setReadOnly(!editable);
    phone->setLayoutDirection(Qt::LeftToRight);
    const QString phoneLabel =
        editable ? t(this, QStringLiteral("Phone number"), QStringLiteral("شماره تلفن"),
                     QStringLiteral("د تلیفون شمېره"))
                 : t(this, QStringLiteral("Phone number (waiting for username)"),
                     QStringLiteral("شماره تلفن (در انتظار نام کاربری)"),
                     QStringLiteral("د تلیفون شمېره (کارن\u200Cنوم ته په تمه)"));
    m_phone = new ClientFormField(phoneLabel, phone, false, frame);
    m_phone->setMuted(!editable);
    cardColumn->addWidget(m_phone);

    auto *address = new QPlainTextEdit(frame);
    address->setObjectName(QStringLiteral("edit-client-address"));
    address->setPlainText(m_client.address.value_or(QString()));
    // Tab moves on to the next control instead of typing a tab character into the address.
    address->setTabChangesFocus(true);
    // Room for two text lines plus 22 pixels: a line spacing of 18 gives 2 * 18 + 22 = 58.
    address->setFixedHeight(2 * address->fontMetrics().lineSpacing() + 22);
    m_address = new ClientFormField(t(this, QStringLiteral("Address (optional)"),
                                      QStringLiteral("آدرس (اختیاری)"),
                                      QStringLiteral("پته (اختیاري)")),
                                    address, false, frame);
    cardColumn->addWidget(m_address);

    m_submit = new QPushButton(t(this, QStringLiteral("Update client"),
                                 QStringLiteral("بروزرسانی مشتری"),
                                 QStringLiteral("مشتری تازه کړئ")),
                               form);
    m_submit->setObjectName(QStringLiteral("edit-client-submit"));
    m_submit->setFixedHeight(55);
    m_submit->setCursor(Qt::PointingHandCursor);
    // The disabled rule keeps the primary colour at 0.55 opacity, so the button still reads as the
    // same one while a save runs.
    m_submit->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                       " font-weight: 700; font-size: 16px; }"
                       " QPushButton:disabled { background: %3; }")
            .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary),
                 cssColor(withOpacity(theme.scheme.primary, 0.55))));
    // A child of the button but in no layout, so setSubmitting() has to position it by hand.
    m_submitBusy = new BusyIndicator(24, m_submit);
    m_submitBusy->setColour(theme.scheme.onPrimary);
    m_submitBusy->hide();
    connect(m_submit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, submitForm(), "submitForm"); });
    column->addWidget(m_submit);
    column->addStretch(1);
    // The scroll area takes ownership of the form here. QScrollArea needs the form's layout to be
    // in place before this call.
    scroll->setWidget(form);
    pageColumn->addWidget(scroll);
    return page;
}

// Checks the fields and shows each result beside its field, returning true only when none has a
// message. The address has no check here.
bool EditClientScreen::validate()
{
    const ClientFieldMessages messages = ClientFieldMessages::editForm(language(this));
    bool ok = true;
    // The message is set before the result is combined, and no failure ends the run, so one press
    // marks all the faulty fields and clears the corrected ones. If the full name fails and the
    // father's name passes, ok goes false, then false && true stays false.
    auto check = [&ok](ClientFormField *field, const std::optional<QString> &message) {
        field->setMessage(message);
        ok = ok && !message;
    };
    check(m_fullName, ClientFormRules::checkFullName(textOf(m_fullName), messages));
    check(m_fatherName, ClientFormRules::checkFatherName(textOf(m_fatherName), messages));
    check(m_nationalId, ClientFormRules::checkNationalId(textOf(m_nationalId), messages));
    // A locked number is not checked, because the user could not correct it and would be unable to
    // save the other fields.
    if (canEditPhone())
        check(m_phone, ClientFormRules::checkPhone(textOf(m_phone), messages));
    return ok;
}

void EditClientScreen::setSubmitting(bool submitting)
{
    // leave() reads this flag to refuse closing while a save is running.
    m_isSubmitting = submitting;
    m_submit->setEnabled(!submitting);
    // The caption is emptied so that the ring can take its place in the middle of the button.
    m_submit->setText(submitting ? QString()
                                 : t(this, QStringLiteral("Update client"),
                                     QStringLiteral("بروزرسانی مشتری"),
                                     QStringLiteral("مشتری تازه کړئ")));
    // Recomputed on each call because the button's width follows the page: a 300 by 55 button with
    // a 24 pixel ring puts it at (300 - 24) / 2 = 138 and (55 - 24) / 2 = 15.
    m_submitBusy->move((m_submit->width() - m_submitBusy->width()) / 2,
                       (m_submit->height() - m_submitBusy->height()) / 2);
    m_submitBusy->setVisible(submitting);
}

// Sends the form as one correction and handles the outcome. On a failure the form stays open with
// its text, so the user can try again.
QCoro::Task<void> EditClientScreen::submitForm()
{
    // The state is asked first, so a second press during a save neither sends again nor changes
    // the field messages.
    if (m_state->isSubmitting() || !validate())
        co_return;
    // The page can be destroyed while the update is awaited; this pointer then turns null.
    QPointer<EditClientScreen> self(this);
    // The texts are read once, before the wait, so anything typed during the save is not part of
    // it. The phone text is passed along with whether it may be edited.
    const ClientCorrection correction = ClientFormRules::correction(
        {textOf(m_fullName), textOf(m_fatherName), textOf(m_nationalId), textOf(m_phone),
         textOf(m_address)},
        canEditPhone());
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<ClientSaveOutcome> updating = m_state->update(m_client.id, correction);
    const ClientSaveOutcome outcome = co_await std::move(updating);
    // self is tested before any member is used. The outcome lives in the coroutine's own frame and
    // stays readable even if the page is gone. A closed page or an update already running ends
    // silently.
    if (!self || outcome.code == QLatin1String("page_closed") || outcome.code == QLatin1String("busy"))
        co_return;
    // A refusal carries its own reason, which is put into words in the page's language; it has to
    // be handled before the general failure below, which would call it a connection error.
    if (outcome.code == QLatin1String("refused")) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             ClientFormRules::updateError(outcome.refusal, language(this)));
        co_return;
    }
    if (!outcome.ok) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             t(this, QStringLiteral("Could not connect to the server."),
                               QStringLiteral("خطای ارتباط با سرور"),
                               QStringLiteral("له سرور سره اړیکه ونه نیول شوه.")));
        co_return;
    }
    // Shown on the window, not on this page, because the page is about to close.
    AppMessage::snackBar(window(), AppMessageKind::success,
                         t(this, QStringLiteral("Client information updated successfully."),
                           QStringLiteral("اطلاعات مشتری با موفقیت بروزرسانی شد"),
                           QStringLiteral("د مشتری معلومات په بریالیتوب تازه شول.")));
    // Relies on a successful outcome carrying the client. A slot must not delete this page
    // directly, since m_closing is read right after the signal.
    Q_EMIT clientUpdated(*outcome.client);
    // The flag is set before closing, so a later leave() cannot close the page a second time.
    if (!m_closing) {
        m_closing = true;
        closePage(this);
    }
}

// Shared by the back button and the keys. It does nothing during a save or once closing has begun.
void EditClientScreen::leave()
{
    if (m_isSubmitting || m_closing)
        return;
    m_closing = true;
    closePage(this);
}

void EditClientScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        leave();
        // Accepted even when leave() declines, so that Escape during a save does not travel on to
        // a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditClientScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
