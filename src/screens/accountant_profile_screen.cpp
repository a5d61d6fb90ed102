/*
 * Shows the signed-in accountant's profile as a column of cards and lets most of it be edited in
 * dialogs. Data comes from the profile state, whose change signal makes rebuild throw the body
 * away and build it anew from shownProfile. Edits run the other way: a dialog checks and cleans
 * the input, updateProfile passes a map of changes to the state, and a message bar reports the
 * outcome. The security card is the one part kept across rebuilds, so it must be taken out of the
 * old body first. Coroutines that use the screen after a dialog or a receipt save check a QPointer
 * to it.
 */
#include "screens/accountant_profile_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "providers/auth_provider.h"
#include "providers/registration_form.h"
#include "providers/session_provider.h"
#include "providers/two_factor_provider.h"
#include "screens/account_screen_parts.h"
#include "screens/accountant_profile_security_card.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "utils/single_line_text.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/page_stack.h"
#include "widgets/plain_message_bar.h"
#include "widgets/single_line_guard.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace AccountScreenParts;
namespace R = AccountantProfileRules;

namespace {

// Compared with the page's width less 32 for its two side margins of 16, so the wide header starts
// at a page width of 652.
constexpr int kWideFrom = 620;

// A row of a details card: icon square, label over the bold value, chevron; the whole row taps.
class DetailRow : public QFrame
{
public:
    // May be left empty: both event handlers test it before calling.
    std::function<void()> onTap;
    DetailRow(const QString &name, const QPixmap &icon, const QString &caption, const QString &value,
              QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the row and a click does not focus it; the key handler below then makes it
        // usable without a mouse.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(caption);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 6, 4, 6);
        auto *symbol = new QLabel(this);
        symbol->setPixmap(icon);
        symbol->setFixedSize(36, 36);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                                  .arg(cssColor(withOpacity(AppThemeApplier::current().scheme.primary,
                                                            0.1))));
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *c = label(caption, QStringLiteral("profileRowLabel"), 12, 400, this);
        colour(c, secondaryText());
        texts->addWidget(c);
        valueLabel = label(value, QStringLiteral("profileRowValue"), 14, 700, this);
        texts->addWidget(valueLabel);
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(this);
        // The chevron points towards the reading end. It is drawn once, so a change of direction
        // needs a new row, which the screen's rebuild makes.
        chevron->setPixmap(appIconPixmap(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft
                                                                              : AppIcon::chevronRight,
                                         16, secondaryText()));
        row->addWidget(chevron);
    }
    QLabel *valueLabel = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onTap)
            onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and Space act as a tap. Other keys, and these two when no action is set, go on to
        // the base class so that ordinary key handling still works.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && onTap)
            onTap();
        else
            QFrame::keyPressEvent(event);
    }
};

// Returns the card with its heading already placed, so callers just append rows through
// column(frame). The title label takes the card's name with "Title" added, which gives each card's
// title its own object name.
QFrame *sectionCard(const QString &name, const QString &title, const QPixmap &icon, QWidget *parent)
{
    QFrame *frame = card(name, parent, 16, 8);
    auto *head = new QHBoxLayout;
    auto *symbol = new QLabel(frame);
    symbol->setPixmap(icon);
    head->addWidget(symbol);
    head->addWidget(label(title, name + QStringLiteral("Title"), 16, 700, frame), 1);
    column(frame)->addLayout(head);
    return frame;
}

} // namespace

// Members are initialised in the order of their declaration, and the security card takes m_profile
// and m_deviceAccess, so both have to stay declared ahead of it.
AccountantProfileScreen::AccountantProfileScreen(AuthProvider *auth, SessionProvider *sessions,
                                                 TwoFactorProvider *twoFactor, QWidget *parent)
    : Page(parent),
      m_profile(new AccountantProfileState(AccountantProfileState::Sources::standard(auth, twoFactor),
                                           this)),
      m_deviceAccess(new AccountantDeviceAccessState(AccountantDeviceAccessState::Sources::standard(),
                                                     this)),
      m_security(new AccountantProfileSecurityCard(m_profile, m_deviceAccess, sessions, this))
{
    // The card is a child of the screen but in no layout yet. Left visible, it would be drawn over
    // the page's corner until rebuild places it.
    m_security->hide();
    connect(m_security, &AccountantProfileSecurityCard::messageRequested, this,
            &AccountantProfileScreen::showSnackBar);
    // A change in the profile state rebuilds the whole body, so the cards hold no update code of
    // their own and read the profile once, when built.
    connect(m_profile, &AccountantProfileState::changed, this, &AccountantProfileScreen::rebuild);
    setObjectName(QStringLiteral("accountantProfileScreen"));
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
    // After the first frame.
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, initializeData(), "initializeData"); });
}

QString AccountantProfileScreen::t(const QString &en, const QString &fa, const QString &ps) const
{
    return pick(this, en, fa, ps);
}

void AccountantProfileScreen::showSnackBar(const QString &text)
{
    // A message raised while the page is off screen is dropped, not kept for later. The security
    // card's messages pass through here as well.
    if (isVisible())
        PlainMessageBar::show(this, text, AppThemeApplier::current().scheme.primary);
}

QCoro::Task<void> AccountantProfileScreen::initializeData()
{
    QPointer<AccountantProfileScreen> self(this);
    // True when a profile is already at hand to show. Both loads then get false and refresh behind
    // the visible page; otherwise they get true and the page shows itself as loading.
    const bool stored = m_profile->showSignedInProfile();
    // A QCoro task starts running when it is created, so both loads are under way before the first
    // await and the two awaits merely collect them. Awaiting the first before creating the second
    // would run them one after the other.
    QCoro::Task<void> profile = m_profile->load(!stored);
    QCoro::Task<void> devices = m_deviceAccess->load(!stored);
    co_await profile;
    co_await devices;
    if (!self)
        co_return;
    // Reached once both loads are over and the screen still exists. The periodic refresh starts
    // after the first device load, so the two do not overlap at the opening.
    startDeviceAutoRefresh();
    m_profile->finishFirstLoads();
}

void AccountantProfileScreen::startDeviceAutoRefresh()
{
    // The section of a page that is not on screen waits for the next tick.
    m_deviceAccess->startAutoRefresh([this] { return isVisible(); });
}

QCoro::Task<void> AccountantProfileScreen::loadProfileData(bool showLoading)
{
    return m_profile->load(showLoading);
}

// --- Editing --------------------------------------------------------------------------------

QCoro::Task<void> AccountantProfileScreen::updateProfileField(QString key, QString value)
{
    // A single field travels as a map with one entry, so it shares the saving and the messages of
    // the larger forms. The key is the service's field name, as given by R::fieldKey or written
    // out for the province.
    return updateProfile(QVariantMap{{key, value}});
}

QCoro::Task<void> AccountantProfileScreen::updateProfile(QVariantMap changes)
{
    // Both texts are chosen before the save starts, so the message keeps the language in which the
    // user pressed the button, even if the page changes language during the wait.
    const QString done = t(QStringLiteral("Information updated successfully."),
                           QStringLiteral("اطلاعات با موفقیت به‌روزرسانی شد"),
                           QStringLiteral("معلومات په بریالیتوب تازه شول."));
    const QString failed = t(QStringLiteral("Could not update information."),
                             QStringLiteral("خطا در به‌روزرسانی اطلاعات"),
                             QStringLiteral("معلومات تازه نه شول."));
    // Handed to the save, which reports its outcome through it. On failure a message carried by
    // the outcome wins, and the general text is used when there is none.
    PageTell tell = [this, done, failed](const PageOutcome &outcome) {
        showSnackBar(outcome.ok ? done : outcome.message.value_or(failed));
    };
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<PageOutcome> saving = m_profile->save(changes, std::move(tell));
    // The awaited outcome is dropped on purpose, since the callback above has already turned it
    // into a message. Showing it here as well would raise two bars.
    co_await std::move(saving);
}

QString AccountantProfileScreen::problemText(R::Field field, R::FieldProblem problem) const
{
    const CoreLocalizations core = AppLocalizations::of(this).core();
    using P = R::FieldProblem;
    // Answered ahead of the switch because the length bound has one text for whichever field
    // breaks it. The branches below therefore need not consider it.
    if (problem == P::tooLong)
        return AppLocalizations::of(this).nameTooLong();
    switch (field) {
    case R::Field::fullName:
        // In this branch, as in those for the father's name, the business name and the address, a
        // problem other than empty reads as too short. A new kind of problem needs its own test
        // here, or it will be reported as a length.
        return problem == P::empty ? AppLocalizations::of(this).fullNameRequired()
                                   : t(QStringLiteral("The full name must contain at least 3 characters."),
                                       QStringLiteral("نام کامل باید حداقل ۳ کاراکتر باشد"),
                                       QStringLiteral("بشپړ نوم باید لږ تر لږه ۳ توري ولري."));
    case R::Field::fatherName:
        return problem == P::empty
                   ? t(QStringLiteral("Father's name is required."), QStringLiteral("نام پدر الزامی است"),
                       QStringLiteral("د پلار نوم اړین دی."))
                   : t(QStringLiteral("Father's name must contain at least 3 characters."),
                       QStringLiteral("نام پدر باید حداقل ۳ کاراکتر باشد"),
                       QStringLiteral("د پلار نوم باید لږ تر لږه ۳ توري ولري."));
    case R::Field::nationalId:
        // The ID number is the one field with three answers: empty, not ten digits long, and, for
        // whatever is left, something other than digits in it.
        if (problem == P::empty)
            return t(QStringLiteral("National ID number is required."),
                     QStringLiteral("شماره تذکره  الزامی است"), QStringLiteral("د تذکرې شمېره اړینه ده."));
        if (problem == P::wrongLength)
            return t(QStringLiteral("The national ID number must contain 10 digits."),
                     QStringLiteral("شماره تذکره  باید ۱۰ رقمی باشد"),
                     QStringLiteral("د تذکرې شمېره باید ۱۰ عدده وي."));
        return t(QStringLiteral("The national ID number must contain digits only."),
                 QStringLiteral("شماره تذکره  باید فقط شامل اعداد باشد"),
                 QStringLiteral("د تذکرې شمېره باید یوازې عددونه ولري."));
    case R::Field::shopName:
        return problem == P::empty
                   ? t(QStringLiteral("Business name is required."), QStringLiteral("نام صرافی الزامی است"),
                       QStringLiteral("د کاروبار نوم اړین دی."))
                   : t(QStringLiteral("The business name must contain at least 2 characters."),
                       QStringLiteral("نام صرافی باید حداقل ۲ کاراکتر باشد"),
                       QStringLiteral("د کاروبار نوم باید لږ تر لږه ۲ توري ولري."));
    case R::Field::address:
        break;
    }
    // The address is answered after the switch, so the function returns a text on every path, even
    // for a value outside the enum.
    return problem == P::empty ? core.addressRequired()
                               : t(QStringLiteral("The address must contain at least 10 characters."),
                                   QStringLiteral("آدرس باید حداقل ۱۰ کاراکتر باشد"),
                                   QStringLiteral("پته باید لږ تر لږه ۱۰ توري ولري."));
}

namespace {

struct FieldSpec
{
    QString title, caption, hint;
    bool multiline = false;
};

// A form dialog: a title, fields the caller adds, "Cancel" and a confirm button whose check
// the caller decides.
struct FormDialog
{
    // The struct carries plain pointers and may be copied freely. The dialog owns the widgets
    // through Qt's parent links, so none of these may be used once it is destroyed.
    QDialog *dialog = nullptr;
    QVBoxLayout *fields = nullptr;
    // Nothing is connected to this button here. Each caller connects it and accepts the dialog
    // only after its own check, so bad input leaves the dialog open with the text still in it.
    QPushButton *confirm = nullptr;
};

FormDialog formDialog(QWidget *owner, const QString &name, const QString &title,
                      const QString &cancel, const QString &confirm)
{
    FormDialog f;
    f.dialog = new QDialog(owner);
    f.dialog->setObjectName(name);
    // A dialog is a window, and a window takes its language and direction from the application,
    // not from its parent. Without these two lines a right-to-left page could open a left-to-right
    // form.
    f.dialog->setLocale(owner->locale());
    f.dialog->setLayoutDirection(owner->layoutDirection());
    auto *layout = new QVBoxLayout(f.dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(label(title, QStringLiteral("dialogTitle"), 17, 700, f.dialog));
    f.fields = new QVBoxLayout;
    f.fields->setSpacing(6);
    layout->addLayout(f.fields);
    auto *buttons = new QHBoxLayout;
    auto *no = new QPushButton(cancel, f.dialog);
    no->setObjectName(QStringLiteral("dialogCancel"));
    // Cancel closes with a rejected result, which the waiting coroutines take as a reason to stop
    // without saving.
    QObject::connect(no, &QPushButton::clicked, f.dialog, &QDialog::reject);
    f.confirm = new QPushButton(confirm, f.dialog);
    f.confirm->setObjectName(QStringLiteral("dialogConfirm"));
    f.confirm->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(f.confirm);
    layout->addLayout(buttons);
    // The minimum width follows the owner within 260 to 400: an owner of 360 gives 328, one of 800
    // gives 400, and one of 250 gives 260 although that is wider than the owner itself.
    f.dialog->setMinimumWidth(qMin(400, qMax(260, owner->width() - 32)));
    return f;
}

// A line field with its caption and the message line under it.
QLineEdit *addLine(FormDialog &f, const QString &name, const QString &caption, const QString &value,
                   QLabel **error, bool password = false)
{
    QLabel *c = label(caption, name + QStringLiteral("Label"), 13, 600, f.dialog);
    f.fields->addWidget(c);
    auto *edit = new QLineEdit(value, f.dialog);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    f.fields->addWidget(edit);
    *error = label(QString(), name + QStringLiteral("Error"), 12, 400, f.dialog);
    // The message line goes back to the caller through the pointer argument and starts hidden, so
    // it takes no room until setError gives it a text.
    colour(*error, QColor(0xFFD32F2F));
    (*error)->hide();
    f.fields->addWidget(*error);
    return edit;
}

// A name field keeps the one bound of a name: said under the field, and a longer paste stays
// whole for the check to refuse with the bound named (the field guard would cut it silently).
void boundName(FormDialog &f, QLineEdit *edit, const QString &note)
{
    edit->setProperty(SingleLineGuard::kLengthCheckedProperty, true);
    QLabel *line = label(note, edit->objectName() + QStringLiteral("Note"), 12, 400, f.dialog);
    line->setWordWrap(true);
    colour(line, secondaryText());
    // addLine leaves caption, field and message in that order. For a first field these are at 0, 1
    // and 2; inserting at 2 puts the note right under the field and moves the message to 3. It
    // must therefore run after addLine.
    f.fields->insertWidget(f.fields->indexOf(edit) + 1, line);
}

// One call both reports and clears: an empty text hides the line, so a check can pass its result
// straight in whether or not it found a problem.
void setError(QLabel *error, const QString &text)
{
    error->setText(text);
    error->setVisible(!text.isEmpty());
}

} // namespace

// Edits one text field in a dialog of its own. The switch picks just the wording; the check, the
// key and the value to start from come from the rules for the same field.
QCoro::Task<void> AccountantProfileScreen::editField(R::Field field)
{
    QPointer<AccountantProfileScreen> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    FieldSpec spec;
    switch (field) {
    case R::Field::fullName:
        spec = {t(QStringLiteral("Edit full name"), QStringLiteral("ویرایش نام کامل"),
                  QStringLiteral("بشپړ نوم سم کړئ")),
                l10n.fullName(),
                t(QStringLiteral("Enter your first and last name"),
                  QStringLiteral("نام و نام خانوادگی خود را وارد کنید"),
                  QStringLiteral("خپل نوم او تخلص ولیکئ"))};
        break;
    case R::Field::fatherName:
        spec = {t(QStringLiteral("Edit father's name"), QStringLiteral("ویرایش نام پدر"),
                  QStringLiteral("د پلار نوم سم کړئ")),
                t(QStringLiteral("Father's name"), QStringLiteral("نام پدر"), QStringLiteral("د پلار نوم")),
                t(QStringLiteral("Enter your father's name"), QStringLiteral("نام پدر خود را وارد کنید"),
                  QStringLiteral("د خپل پلار نوم ولیکئ"))};
        break;
    case R::Field::nationalId:
        spec = {t(QStringLiteral("Edit national ID number"), QStringLiteral("ویرایش شماره تذکره "),
                  QStringLiteral("د تذکرې شمېره سمه کړئ")),
                t(QStringLiteral("National ID number"), QStringLiteral("شماره تذکره "),
                  QStringLiteral("د تذکرې شمېره")),
                t(QStringLiteral("Enter your 10-digit national ID number"),
                  QStringLiteral("شماره تذکره  ۱۰ رقمی خود را وارد کنید"),
                  QStringLiteral("خپله ۱۰ عددي د تذکرې شمېره ولیکئ"))};
        break;
    case R::Field::shopName:
        spec = {t(QStringLiteral("Edit business name"), QStringLiteral("ویرایش نام صرافی"),
                  QStringLiteral("د کاروبار نوم سم کړئ")),
                t(QStringLiteral("Business name"), QStringLiteral("نام صرافی"),
                  QStringLiteral("د کاروبار نوم")),
                t(QStringLiteral("Enter your business name"), QStringLiteral("نام صرافی خود را وارد کنید"),
                  QStringLiteral("د خپل کاروبار نوم ولیکئ"))};
        break;
    case R::Field::address:
        spec = {t(QStringLiteral("Edit address"), QStringLiteral("ویرایش آدرس"),
                  QStringLiteral("پته سمه کړئ")),
                l10n.core().addressLabel(),
                t(QStringLiteral("Enter your complete address"),
                  QStringLiteral("آدرس کامل خود را وارد کنید"),
                  QStringLiteral("خپله بشپړه پته ولیکئ")),
                true};
        break;
    }
    const QString key = R::fieldKey(field);
    // Read before the dialog opens and kept as a copy, so "no changes" is judged against the value
    // the user was shown, even if the profile reloads in the meantime. Without a profile it starts
    // from an empty one's value.
    const QString current = R::fieldValue(shownProfile().value_or(AccountantProfile()), field);
    FormDialog f = formDialog(this, QStringLiteral("profileFieldDialog"), spec.title, l10n.cancel(),
                              t(QStringLiteral("Save changes"), QStringLiteral("ذخیره تغییرات"),
                                QStringLiteral("بدلونونه وساتئ")));
    QLabel *error = nullptr;
    QLineEdit *edit = addLine(f, QStringLiteral("profileFieldEdit"), spec.caption, current, &error);
    edit->setPlaceholderText(spec.hint);
    if (field == R::Field::fullName || field == R::Field::fatherName)
        boundName(f, edit, l10n.nameLengthHint());
    QDialog *dialog = f.dialog;
    // The dialog is the connection's context, so the handler goes away with the widgets it points
    // to. A failed check writes its reason under the field and returns before accept.
    connect(f.confirm, &QPushButton::clicked, f.dialog, [this, field, edit, error, dialog] {
        if (const auto problem = R::checkField(field, edit->text())) {
            setError(error, problemText(field, *problem));
            return;
        }
        dialog->accept();
    });
    QString typed;
    // The text is read in the callback given to presentAndDispose, and nothing after the await
    // touches the dialog's widgets. The variable it writes to lives in the coroutine's frame, so
    // the reference stays good while the coroutine is suspended.
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&typed, edit] { typed = SingleLineText::clean(edit->text()); });
    const int result = co_await std::move(shown);
    // The screen may have gone while the dialog was open, so this test comes before anything that
    // uses its members.
    if (!self || result != QDialog::Accepted)
        co_return;
    // The cleaned text is compared, so an edit that cleaning undoes counts as no change and
    // nothing is sent.
    if (typed == current) {
        showSnackBar(t(QStringLiteral("No changes were made."),
                       QStringLiteral("تغییری در مقدار ایجاد نشده است"),
                       QStringLiteral("هیڅ بدلون نه دی شوی.")));
        co_return;
    }
    co_await updateProfileField(key, typed);
}

namespace {

QComboBox *provinceBox(QWidget *owner, const QString &current, QWidget *parent)
{
    const CoreLocalizations core = AppLocalizations::of(owner).core();
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("profileProvince"));
    box->setAccessibleName(core.province());
    box->setPlaceholderText(core.chooseProvince());
    // The item shows the name in the page's language and carries the listed name as its data.
    // Reading currentData therefore gives the same value to save in every language.
    for (const QString &province : RegistrationForm::provinces())
        box->addItem(core.provinceName(province), province);
    // An empty or unlisted province gives -1, which selects nothing and shows the placeholder. The
    // index fits the box because the items were added in the order of the same list.
    box->setCurrentIndex(static_cast<int>(RegistrationForm::provinces().indexOf(current)));
    return box;
}

} // namespace

QCoro::Task<void> AccountantProfileScreen::editProvince()
{
    QPointer<AccountantProfileScreen> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString current = shownProfile().value_or(AccountantProfile()).province;
    FormDialog f = formDialog(this, QStringLiteral("profileProvinceDialog"),
                              t(QStringLiteral("Edit province"), QStringLiteral("ویرایش ولایت"),
                                QStringLiteral("ولایت سم کړئ")),
                              l10n.cancel(),
                              t(QStringLiteral("Save changes"), QStringLiteral("ذخیره تغییرات"),
                                QStringLiteral("بدلونونه وساتئ")));
    f.fields->addWidget(label(l10n.core().province(), QStringLiteral("profileProvinceLabel"), 13,
                              600, f.dialog));
    QComboBox *box = provinceBox(this, current, f.dialog);
    f.fields->addWidget(box);
    // With no province selected the confirm button is off, and choosing one turns it on. That
    // stands in for a check on click, which is why the handler below accepts straight away.
    f.confirm->setEnabled(box->currentIndex() >= 0);
    connect(box, &QComboBox::currentIndexChanged, f.confirm,
            [confirm = f.confirm](int index) { confirm->setEnabled(index >= 0); });
    QDialog *dialog = f.dialog;
    connect(f.confirm, &QPushButton::clicked, f.dialog, [dialog] { dialog->accept(); });
    QString chosen;
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&chosen, box] { chosen = box->currentData().toString(); });
    const int result = co_await std::move(shown);
    // The extra test for an empty choice keeps a blank province from being sent, whatever state
    // the box was in when the dialog closed.
    if (!self || result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    // Both sides are listed names and not translated ones, so the comparison does not depend on
    // the language shown.
    if (chosen == current) {
        showSnackBar(t(QStringLiteral("No changes were made."),
                       QStringLiteral("تغییری در مقدار ایجاد نشده است"),
                       QStringLiteral("هیڅ بدلون نه دی شوی.")));
        co_return;
    }
    co_await updateProfileField(QStringLiteral("province"), chosen);
}

QCoro::Task<void> AccountantProfileScreen::showPersonalInfoEdit()
{
    QPointer<AccountantProfileScreen> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const AccountantProfile p = shownProfile().value_or(AccountantProfile());
    FormDialog f = formDialog(this, QStringLiteral("profilePersonalDialog"),
                              t(QStringLiteral("Edit personal information"),
                                QStringLiteral("ویرایش اطلاعات شخصی"),
                                QStringLiteral("شخصي معلومات سم کړئ")),
                              l10n.cancel(),
                              t(QStringLiteral("Save changes"), QStringLiteral("ذخیره تغییرات"),
                                QStringLiteral("بدلونونه وساتئ")));
    // Ties a field's rule to its input and its message line, so the check on confirm and the
    // collecting of values can walk the same list.
    struct Entry
    {
        R::Field field;
        QLineEdit *edit;
        QLabel *error;
    };
    QList<Entry> entries;
    const QList<std::pair<R::Field, QString>> fields = {
        {R::Field::fullName, l10n.fullName()},
        {R::Field::fatherName,
         t(QStringLiteral("Father's name"), QStringLiteral("نام پدر"), QStringLiteral("د پلار نوم"))},
        {R::Field::nationalId, t(QStringLiteral("National ID number"), QStringLiteral("شماره تذکره "),
                                 QStringLiteral("د تذکرې شمېره"))}};
    for (const auto &[field, caption] : fields) {
        QLabel *error = nullptr;
        QLineEdit *edit = addLine(f, QStringLiteral("profileEdit_") + R::fieldKey(field), caption,
                                  R::fieldValue(p, field), &error);
        // The two names get the note about their length. The ID number has its own rule of ten
        // digits and goes without it.
        if (field != R::Field::nationalId)
            boundName(f, edit, l10n.nameLengthHint());
        entries.append({field, edit, error});
    }
    QDialog *dialog = f.dialog;
    // The handler keeps its own copy of the list; the widgets it points to belong to the dialog,
    // which is also the connection's context.
    connect(f.confirm, &QPushButton::clicked, f.dialog, [this, entries, dialog] {
        bool ok = true;
        for (const Entry &e : entries) {
            // Every field is checked, with no stop at the first problem, so all messages appear
            // together and a field put right loses its old one. A good name with a bad ID number
            // clears the first line, fills the last and keeps the dialog open.
            const auto problem = R::checkField(e.field, e.edit->text());
            setError(e.error, problem ? problemText(e.field, *problem) : QString());
            ok = ok && !problem;
        }
        if (ok)
            dialog->accept();
    });
    QVariantMap changes;
    // Collects all three values under their service keys as cleaned text. The list and the map are
    // taken by reference, which works because both live in the coroutine's frame across the wait.
    QCoro::Task<int> shown = presentAndDispose(dialog, [&changes, &entries] {
        for (const Entry &e : entries)
            changes.insert(R::fieldKey(e.field), SingleLineText::clean(e.edit->text()));
    });
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Unlike the single-field dialog, this one does not compare with the old values: confirming an
    // untouched form still saves.
    co_await updateProfile(changes);
}

QCoro::Task<void> AccountantProfileScreen::showShopInfoEdit()
{
    QPointer<AccountantProfileScreen> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const AccountantProfile p = shownProfile().value_or(AccountantProfile());
    FormDialog f = formDialog(this, QStringLiteral("profileShopDialog"),
                              t(QStringLiteral("Edit business information"),
                                QStringLiteral("ویرایش اطلاعات صرافی"),
                                QStringLiteral("د کاروبار معلومات سم کړئ")),
                              l10n.cancel(),
                              t(QStringLiteral("Save changes"), QStringLiteral("ذخیره تغییرات"),
                                QStringLiteral("بدلونونه وساتئ")));
    QLabel *shopError = nullptr;
    QLineEdit *shop = addLine(f, QStringLiteral("profileEdit_shop_name"),
                              t(QStringLiteral("Business name"), QStringLiteral("نام صرافی"),
                                QStringLiteral("د کاروبار نوم")),
                              p.shopName, &shopError);
    QLabel *addressError = nullptr;
    QLineEdit *address = addLine(f, QStringLiteral("profileEdit_address"),
                                 l10n.core().addressLabel(), p.address, &addressError);
    f.fields->addWidget(label(l10n.core().province(), QStringLiteral("profileProvinceLabel"), 13,
                              600, f.dialog));
    QComboBox *box = provinceBox(this, p.province, f.dialog);
    f.fields->addWidget(box);
    QLabel *provinceError = label(QString(), QStringLiteral("profileProvinceError"), 12, 400, f.dialog);
    colour(provinceError, QColor(0xFFD32F2F));
    provinceError->hide();
    f.fields->addWidget(provinceError);
    QDialog *dialog = f.dialog;
    // Looked up once and copied into the handler, so the click needs no further look at the
    // language catalogue for this line.
    const QString provinceRequired = l10n.core().provinceRequired();
    connect(f.confirm, &QPushButton::clicked, f.dialog,
            [this, shop, shopError, address, addressError, box, provinceError, provinceRequired,
             dialog] {
                // The checks all run before the decision, so three problems give three messages at
                // once. A line whose field is now good gets an empty text and hides.
                const auto a = R::checkField(R::Field::shopName, shop->text());
                const auto b = R::checkField(R::Field::address, address->text());
                setError(shopError, a ? problemText(R::Field::shopName, *a) : QString());
                setError(addressError, b ? problemText(R::Field::address, *b) : QString());
                // Here the confirm button stays enabled with no province selected, so the choice
                // is tested on click. An index below zero means nothing is selected.
                setError(provinceError, box->currentIndex() < 0 ? provinceRequired : QString());
                if (!a && !b && box->currentIndex() >= 0)
                    dialog->accept();
            });
    QVariantMap changes;
    // The keys are written out here and have to match the names the service uses for these fields.
    // The province comes from the item's data and so is sent as the listed name, not the
    // translated one.
    QCoro::Task<int> shown = presentAndDispose(dialog, [&changes, shop, address, box] {
        changes = {{QStringLiteral("shop_name"), SingleLineText::clean(shop->text())},
                   {QStringLiteral("address"), SingleLineText::clean(address->text())},
                   {QStringLiteral("province"), box->currentData().toString()}};
    });
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await updateProfile(changes);
}

// --- Receipt unit ---------------------------------------------------------------------------

QCoro::Task<void> AccountantProfileScreen::updateTomanReceiptScale(qlonglong unit)
{
    QPointer<AccountantProfileScreen> self(this);
    // The receipt unit has its own save in the profile state, apart from the map of profile
    // fields. This save takes no callback, so the message is raised here, after the check that the
    // screen still exists.
    QCoro::Task<PageOutcome> saving = m_profile->saveReceiptScale(unit);
    const PageOutcome outcome = co_await std::move(saving);
    if (!self)
        co_return;
    // On failure the outcome's own message is preferred, with the general text as the fallback, as
    // in updateProfile.
    showSnackBar(outcome.ok ? t(QStringLiteral("Receipt Toman unit saved."),
                                QStringLiteral("تنظیم واحد تومان در رسید ذخیره شد"),
                                QStringLiteral("د رسید د تومان واحد وساتل شو."))
                            : outcome.message.value_or(
                                  t(QStringLiteral("Could not save receipt settings."),
                                    QStringLiteral("خطا در ذخیره تنظیم رسید"),
                                    QStringLiteral("د رسید امستنې ونه ساتل شوې."))));
}

// --- Frame ----------------------------------------------------------------------------------

void AccountantProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts, chevrons and tinted icons are fixed when the cards are built, so a new language,
    // direction or palette needs a rebuild to show.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::PaletteChange)
        rebuild();
}

void AccountantProfileScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds when the width crosses the limit, not on every resize. With the wide header built,
    // going from 700 to 660 changes nothing (628 is still 620 or more), while going on to 640
    // leaves 608 and switches to the narrow one.
    if ((width() - 32 >= kWideFrom) != m_builtWide)
        rebuild();
}

// The switch has no default, which lets a compiler warn when a new status is added. An unknown
// status, or a value outside the enum, falls through to the last line.
QString AccountantProfileScreen::statusText(R::Status status) const
{
    switch (status) {
    case R::Status::active:
        return t(QStringLiteral("Active"), QStringLiteral("فعال"), QStringLiteral("فعال"));
    case R::Status::pending:
        return t(QStringLiteral("Awaiting approval"), QStringLiteral("در انتظار تأیید"),
                 QStringLiteral("د تایید په انتظار"));
    case R::Status::suspended:
        return t(QStringLiteral("Suspended"), QStringLiteral("تعلیق شده"), QStringLiteral("ځنډول شوی"));
    case R::Status::inactive:
        return AppLocalizations::of(this).disabled();
    case R::Status::unknown:
        break;
    }
    return t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"), QStringLiteral("نامعلوم"));
}

// Works like statusText: a level that is not recognised ends in the same "Unknown" text, so the
// status card always has something to print.
QString AccountantProfileScreen::accessText(R::AccessLevel level) const
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    switch (level) {
    case R::AccessLevel::full:
        return l10n.accessFull();
    case R::AccessLevel::viewOnly:
        return l10n.accessViewOnly();
    case R::AccessLevel::limited:
        return l10n.accessLimited();
    case R::AccessLevel::restricted:
        return l10n.accessRestrictedValue();
    case R::AccessLevel::unknown:
        break;
    }
    return t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"), QStringLiteral("نامعلوم"));
}

// Builds the body anew from the current state, ending in one of three pages: busy, asking for a
// sign-in, or the cards. What has to survive, the scroll position and the security card, is taken
// out of the old body before freshBody replaces it.
void AccountantProfileScreen::rebuild()
{
    if (m_body) {
        if (auto *scroll = m_body->findChild<QScrollArea *>(QStringLiteral("profileScroll"))) {
            // A page rebuilt a moment ago may not have been put back in place yet.
            const QVariant pending = scroll->property("pendingScroll");
            // The busy page has no scroll area, so a rebuild from it leaves the kept value alone.
            // Someone at 300 when a reload begins has 300 stored here, passes through the busy
            // page, and gets 300 back when the cards return.
            m_keptScroll = pending.isValid() ? pending.toInt() : scroll->verticalScrollBar()->value();
        }
    }
    // The security card outlives the body: it may have a dialog open or an act running.
    m_security->hide();
    m_security->clear();
    // While shown, the card is a child of the old page's content. Giving it back to the screen
    // before the body is replaced keeps it from being destroyed with it, so this has to stay above
    // freshBody.
    m_security->setParent(this);
    QVBoxLayout *bodyColumn = freshBody(this, m_column, m_body);

    TitleBar bar = titleBar(m_body, QStringLiteral("profile"),
                            t(QStringLiteral("Profile & settings"), QStringLiteral("پروفایل و تنظیمات"),
                              QStringLiteral("پروفایل او امستنې")));
    connect(bar.back, &QToolButton::clicked, this, &AccountantProfileScreen::backRequested);
    bodyColumn->addWidget(bar.frame);

    // Until the first loads are finished the page counts as loading, even if a profile is already
    // present. The security card stays hidden with the screen as its parent.
    if (!m_profile->isInitialized() || m_profile->isLoading()) {
        bodyColumn->addWidget(centredBusy(QStringLiteral("profileLoading"),
                                          t(QStringLiteral("Loading profile information…"),
                                            QStringLiteral("در حال بارگذاری اطلاعات پروفایل..."),
                                            QStringLiteral("د پروفایل معلومات پورته کېږي...")),
                                          m_body),
                              1);
        return;
    }
    const std::optional<AccountantProfile> profile = shownProfile();
    // With loading over and still no profile, nobody is signed in, so the page offers the sign-in
    // route in place of the cards.
    if (!profile) {
        auto *error = new QWidget(m_body);
        error->setObjectName(QStringLiteral("profileError"));
        auto *col = new QVBoxLayout(error);
        col->addStretch(1);
        const QColor red(0xFFD32F2F);
        auto *symbol = new QLabel(error);
        symbol->setPixmap(appIconPixmap(AppIcon::error, 56, red, devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        col->addWidget(symbol);
        QLabel *text = label(t(QStringLiteral("Please sign in first."),
                               QStringLiteral("لطفاً ابتدا وارد شوید"),
                               QStringLiteral("لومړی حساب ته ننوځئ.")),
                             QStringLiteral("profileErrorText"), 15, 500, error);
        text->setAlignment(Qt::AlignCenter);
        colour(text, red);
        col->addWidget(text);
        auto *signIn = new QPushButton(t(QStringLiteral("Sign in"), QStringLiteral("ورود به سیستم"),
                                         QStringLiteral("ننوځئ")),
                                       error);
        signIn->setObjectName(QStringLiteral("profileSignIn"));
        connect(signIn, &QPushButton::clicked, this, [this] {
            // The navigator is looked up at the click, not when the page is built. Sign-in
            // replaces this page, so going back does not return to it.
            if (auto *navigator = PageStack::of(this, PageStack::Reach::window))
                navigator->pushReplacementNamed(QStringLiteral("/login"));
        });
        col->addWidget(signIn, 0, Qt::AlignHCenter);
        col->addStretch(1);
        bodyColumn->addWidget(error, 1);
        return;
    }

    const ScrollPage page = scrollPage(this, bodyColumn, QStringLiteral("profileScroll"), 16, 16);
    QWidget *content = page.content;
    QVBoxLayout *col = page.column;
    // Set before the cards are built, because headerCard reads it to choose its layout and
    // resizeEvent compares against it later.
    m_builtWide = width() - 32 >= kWideFrom;
    col->addWidget(headerCard(*profile, content));
    col->addWidget(personalCard(*profile, content));
    col->addWidget(shopCard(*profile, content));
    col->addWidget(receiptCard(*profile, content));
    // Adding the card to the column makes it a child of the new content. Changing a widget's
    // parent hides it, so it needs the explicit show below, after it has been given the profile.
    col->addWidget(m_security);
    m_security->showProfile(*profile);
    m_security->show();
    col->addWidget(statusCard(*profile, content));
    col->addStretch(1);
    if (m_keptScroll > 0) {
        // The scroll range exists once the new content is laid out.
        QPointer<QScrollArea> scroll(page.scroll);
        // Taking the value also resets it, so a later rebuild does not jump back to an old
        // position.
        const int kept = std::exchange(m_keptScroll, 0);
        // Leaves the wanted position on the scroll area itself. If another rebuild comes before
        // the layout is done, the bar still reads 0, and the start of rebuild takes this value in
        // its place.
        page.scroll->setProperty("pendingScroll", kept);
        // Put back once the laid-out page is long enough; the first change of range that allows
        // it does it, once.
        QScrollBar *bar = page.scroll->verticalScrollBar();
        auto restore = [scroll, kept]() -> bool {
            // Setting a value beyond the maximum would be cut to it, so the step waits. With 300
            // kept and a maximum of 0 this returns false; once the maximum reaches 500 the bar
            // goes to 300 and the property is cleared.
            if (!scroll || scroll->verticalScrollBar()->maximum() < kept)
                return false;
            scroll->verticalScrollBar()->setValue(kept);
            scroll->setProperty("pendingScroll", QVariant());
            return true;
        };
        if (!restore()) {
            // A helper object serves as the connection's context, so deleting it ends the
            // listening. The deletion is deferred because it is asked for from inside the helper's
            // own handler. As a child of the scroll area it also goes if the range never gets long
            // enough.
            auto *once = new QObject(page.scroll);
            connect(bar, &QScrollBar::rangeChanged, once, [restore, once] {
                if (restore())
                    once->deleteLater();
            });
        }
    }
}

QFrame *AccountantProfileScreen::headerCard(const AccountantProfile &p, QWidget *parent)
{
    QFrame *frame = card(QStringLiteral("profileHeader"), parent, 16, 8);
    frame->setProperty("wide", m_builtWide);
    const AppTheme &theme = AppThemeApplier::current();
    // The picture inside is drawn at half this size, so 36 in the wide header and 31 in the narrow
    // one.
    const int avatarSize = m_builtWide ? 72 : 62;
    auto *avatar = new QLabel(frame);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setFixedSize(avatarSize, avatarSize);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(dashboardIconPixmap(DashboardIcon::person, avatarSize / 2, Qt::white));
    avatar->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1,"
                       " y2:1, stop:0 %1, stop:1 %2); }")
            .arg(cssColor(theme.scheme.primary), cssColor(lerpColor(theme.scheme.primary, Qt::black, 0.3))));

    const QString unknown = t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"), QStringLiteral("نامعلوم"));
    const QString fullName = p.fullName.trimmed();
    QLabel *name = label(fullName.isEmpty() ? unknown : fullName, QStringLiteral("profileName"),
                         m_builtWide ? 21 : 19, 700, frame);
    name->setWordWrap(false);
    // A line that does not wrap asks for the width of its whole text, and a long name would push
    // the card wider than the page. Ignoring that wish lets the layout give the label the space
    // there is. The business name and phone lines do the same.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString shopName = p.shopName.trimmed();
    QLabel *shop = label(shopName.isEmpty() ? t(QStringLiteral("Unknown business name"),
                                                QStringLiteral("نام صرافی نامشخص"),
                                                QStringLiteral("د کاروبار نوم نامعلوم"))
                                            : shopName,
                         QStringLiteral("profileShopLine"), 14, 400, frame);
    shop->setWordWrap(false);
    shop->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString phoneNumber = p.phoneNumber.trimmed();
    QLabel *phone = label(phoneNumber.isEmpty() ? t(QStringLiteral("Unknown phone number"),
                                                    QStringLiteral("شماره تماس نامشخص"),
                                                    QStringLiteral("د تلیفون شمېره نامعلومه"))
                                                : AppLocalizations::of(this).localDigits(phoneNumber),
                          QStringLiteral("profilePhoneLine"), 14, 400, frame);
    phone->setWordWrap(false);
    phone->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (!phoneNumber.isEmpty()) {
        // A phone number reads from left to right in every language, so the label gets that
        // direction. The alignment is then set as absolute, so in a right-to-left page the number
        // still stands at the right edge, under the name. The placeholder is ordinary text and
        // keeps the page's direction.
        phone->setLayoutDirection(Qt::LeftToRight);
        phone->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    colour(shop, secondaryText());
    colour(phone, secondaryText());

    // The stored status is turned into the enum once, and both the badge's text and its colour
    // come from that, so the two can't disagree.
    const R::Status status = R::status(p.status);
    QLabel *badge = chip(QStringLiteral("● ") + statusText(status), R::statusColour(status),
                         QStringLiteral("profileStatusBadge"));
    badge->setProperty("statusColour", R::statusColour(status));
    auto *edit = new QToolButton(frame);
    edit->setObjectName(QStringLiteral("profileEdit"));
    edit->setFixedSize(40, 40);
    edit->setIcon(QIcon(clientIconPixmap(ClientIcon::edit, 20, theme.scheme.primary)));
    edit->setToolTip(t(QStringLiteral("Edit profile"), QStringLiteral("ویرایش پروفایل"),
                       QStringLiteral("پروفایل سم کړئ")));
    edit->setAccessibleName(edit->toolTip());
    edit->setCursor(Qt::PointingHandCursor);
    connect(edit, &QToolButton::clicked, this, [this] {
        // The edit options: personal, business, password.
        QPointer<AccountantProfileScreen> self(this);
        FormDialog f = formDialog(this, QStringLiteral("profileEditOptions"),
                                  t(QStringLiteral("Edit information"), QStringLiteral("ویرایش اطلاعات"),
                                    QStringLiteral("معلومات سم کړئ")),
                                  AppLocalizations::of(this).cancel(), QString());
        // The options close the dialog themselves, so the form's confirm button, made with an
        // empty text, is hidden and only Cancel remains below them.
        f.confirm->hide();
        const QList<std::pair<QString, QString>> options = {
            {QStringLiteral("profileEditPersonal"),
             t(QStringLiteral("Edit personal information"), QStringLiteral("ویرایش اطلاعات شخصی"),
               QStringLiteral("شخصي معلومات سم کړئ"))},
            {QStringLiteral("profileEditShop"),
             t(QStringLiteral("Edit business information"), QStringLiteral("ویرایش اطلاعات صرافی"),
               QStringLiteral("د کاروبار معلومات سم کړئ"))},
            {QStringLiteral("profileEditPassword"),
             t(QStringLiteral("Change password"), QStringLiteral("تغییر رمز عبور"),
               QStringLiteral("پټنوم بدل کړئ"))}};
        for (int i = 0; i < options.size(); ++i) {
            auto *option = new QPushButton(options[i].second, f.dialog);
            option->setObjectName(options[i].first);
            option->setFlat(true);
            QDialog *dialog = f.dialog;
            // The codes start at 100 to stay clear of the dialog's own results, 0 for rejected and
            // 1 for accepted. The second option ends with 101, which opens the business form. The
            // order of the list must match the tests below.
            connect(option, &QPushButton::clicked, f.dialog, [dialog, i] { dialog->done(100 + i); });
            f.fields->addWidget(option);
        }
        // Captureless with its state as parameters: a lambda's captures die with the lambda
        // when this handler returns, while the coroutine goes on after the options close.
        auto run = [](QPointer<AccountantProfileScreen> self,
                      QDialog *dialog) -> QCoro::Task<void> {
            QCoro::Task<int> shown = presentAndDispose(dialog);
            const int choice = co_await std::move(shown);
            // Cancel gives 0, which matches no branch, so the task just ends. A chosen form opens
            // after the wait for the options is over, and this same task waits for it too.
            if (!self)
                co_return;
            if (choice == 100)
                co_await self->showPersonalInfoEdit();
            else if (choice == 101)
                co_await self->showShopInfoEdit();
            else if (choice == 102)
                co_await self->securityCard()->showPasswordChangeDialog();
        };
        // The screen is given as the owner of the task, and the dialog and the guarded pointer go
        // in as arguments, which the coroutine copies into its own frame.
        OwnedTask::start(this, run(self, f.dialog), "editOptions");
    });

    // The same widgets are used in both layouts. Wide puts the badge and the edit button at the
    // end of the one row; narrow moves them to a second row, so that the texts keep the width of
    // the first.
    if (m_builtWide) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(avatar);
        auto *texts = new QVBoxLayout;
        texts->addWidget(name);
        texts->addWidget(shop);
        texts->addWidget(phone);
        row->addLayout(texts, 1);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        row->addWidget(edit, 0, Qt::AlignVCenter);
        column(frame)->addLayout(row);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(avatar);
        auto *texts = new QVBoxLayout;
        texts->addWidget(name);
        texts->addWidget(shop);
        texts->addWidget(phone);
        row->addLayout(texts, 1);
        column(frame)->addLayout(row);
        auto *under = new QHBoxLayout;
        under->addWidget(badge);
        under->addStretch(1);
        under->addWidget(edit);
        column(frame)->addLayout(under);
    }
    return frame;
}

QFrame *AccountantProfileScreen::personalCard(const AccountantProfile &p, QWidget *parent)
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QColor primary = AppThemeApplier::current().scheme.primary;
    QFrame *frame = sectionCard(QStringLiteral("profilePersonalCard"), l10n.core().personalInformation(),
                                dashboardIconPixmap(DashboardIcon::person, 22, primary), parent);
    const QString unknown = t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"), QStringLiteral("نامعلوم"));
    // A field never filled in reads "Unknown" whether the service keeps it absent or, after any
    // other field was saved (every save sends all six), as an empty text.
    auto valueOr = [&](const QString &value, const QString &fallback) {
        // The trimmed text is used for the test alone: a value of blanks shows the fallback, while
        // a real one is shown just as stored.
        return value.trimmed().isEmpty() ? fallback : value;
    };
    struct Row
    {
        QString name;
        QPixmap icon;
        QString caption;
        QString value;
        // The identity card's and the phone's numbers show the language's digits; they are
        // stored and sent with Latin ones. Names stay as typed.
        bool number;
        // The phone row's action only explains that the number can't be changed; the other three
        // open the editor for their field.
        std::function<void()> tap;
    };
    const QList<Row> rows = {
        {QStringLiteral("profileRowFullName"),
         dashboardIconPixmap(DashboardIcon::person, 20, primary), l10n.fullName(), p.fullName,
         false, [this] { OwnedTask::start(this, editField(R::Field::fullName), "editField"); }},
        {QStringLiteral("profileRowFatherName"),
         dashboardIconPixmap(DashboardIcon::people, 20, primary),
         t(QStringLiteral("Father's name"), QStringLiteral("نام پدر"),
           QStringLiteral("د پلار نوم")),
         p.fatherName, false,
         [this] { OwnedTask::start(this, editField(R::Field::fatherName), "editField"); }},
        {QStringLiteral("profileRowNationalId"), appIconPixmap(AppIcon::accountCircle, 20, primary),
         t(QStringLiteral("National ID number"), QStringLiteral("شماره تذکره "),
           QStringLiteral("د تذکرې شمېره")),
         p.nationalId, true,
         [this] { OwnedTask::start(this, editField(R::Field::nationalId), "editField"); }},
        {QStringLiteral("profileRowPhone"), appIconPixmap(AppIcon::phone, 20, primary),
         l10n.phone(), p.phoneNumber, true,
         [this] {
             showSnackBar(t(QStringLiteral("The phone number cannot be changed. Contact support."),
                            QStringLiteral("شماره تلفن قابل تغییر نیست. لطفاً با پشتیبانی تماس بگیرید."),
                            QStringLiteral("د تلیفون شمېره نه شي بدلېدلای. له ملاتړ سره اړیکه ونیسئ.")));
         }},
    };
    for (const Row &r : rows) {
        const QString value = valueOr(r.value, unknown);
        // The digits are converted for display only. The editor starts from the profile's own
        // value, not from the text in this row, so the converted digits are never saved.
        auto *row = new DetailRow(r.name, r.icon, r.caption,
                                  r.number ? l10n.localDigits(value) : value, frame);
        row->onTap = r.tap;
        column(frame)->addWidget(row);
    }
    return frame;
}

QFrame *AccountantProfileScreen::shopCard(const AccountantProfile &p, QWidget *parent)
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QColor primary = AppThemeApplier::current().scheme.primary;
    QFrame *frame = sectionCard(QStringLiteral("profileShopCard"),
                                t(QStringLiteral("Business information"), QStringLiteral("اطلاعات صرافی"),
                                  QStringLiteral("د کاروبار معلومات")),
                                dashboardIconPixmap(DashboardIcon::home, 22, primary), parent);
    const QString unknown = t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"), QStringLiteral("نامعلوم"));
    // Blank counts as not recorded, as on the personal card.
    auto present = [](const QString &value) { return !value.trimmed().isEmpty(); };
    auto *shop = new DetailRow(QStringLiteral("profileRowShopName"),
                               dashboardIconPixmap(DashboardIcon::home, 20, primary),
                               t(QStringLiteral("Business name"), QStringLiteral("نام صرافی"),
                                 QStringLiteral("د کاروبار نوم")),
                               present(p.shopName) ? p.shopName : unknown, frame);
    shop->onTap = [this] { OwnedTask::start(this, editField(R::Field::shopName), "editField"); };
    column(frame)->addWidget(shop);
    // A missing address has its own wording, where the other two rows of this card fall back to
    // "Unknown".
    auto *address = new DetailRow(QStringLiteral("profileRowAddress"),
                                  clientIconPixmap(ClientIcon::location, 20, primary),
                                  l10n.core().addressLabel(),
                                  present(p.address) ? p.address
                                                     : t(QStringLiteral("No address recorded"),
                                                         QStringLiteral("آدرس ثبت نشده"),
                                                         QStringLiteral("پته نه ده ثبت شوې")),
                                  frame);
    address->onTap = [this] { OwnedTask::start(this, editField(R::Field::address), "editField"); };
    column(frame)->addWidget(address);
    // The row shows the translated name of the stored province, while the editor compares and
    // saves the stored one.
    auto *province =
        new DetailRow(QStringLiteral("profileRowProvince"),
                      appIconPixmap(AppIcon::language, 20, primary), l10n.core().province(),
                      present(p.province) ? l10n.core().provinceName(p.province) : unknown, frame);
    province->onTap = [this] { OwnedTask::start(this, editProvince(), "editProvince"); };
    column(frame)->addWidget(province);
    return frame;
}

QFrame *AccountantProfileScreen::receiptCard(const AccountantProfile &p, QWidget *parent)
{
    const QColor primary = AppThemeApplier::current().scheme.primary;
    QFrame *frame = sectionCard(QStringLiteral("profileReceiptCard"),
                                t(QStringLiteral("Receipt settings"), QStringLiteral("تنظیمات رسید"),
                                  QStringLiteral("د رسید امستنې")),
                                dashboardIconPixmap(DashboardIcon::receipt, 22, primary), parent);
    column(frame)->addWidget(label(t(QStringLiteral("Toman unit on shared receipts"),
                                     QStringLiteral("واحد تومان در رسیدهای اشتراکی"),
                                     QStringLiteral("په شریکو رسیدونو کې د تومان واحد")),
                                   QStringLiteral("profileReceiptLabel"), 13, 600, frame));
    auto *box = new QComboBox(frame);
    box->setObjectName(QStringLiteral("profileReceiptUnit"));
    box->setAccessibleName(t(QStringLiteral("Toman unit on shared receipts"),
                             QStringLiteral("واحد تومان در رسیدهای اشتراکی"),
                             QStringLiteral("په شریکو رسیدونو کې د تومان واحد")));
    // The box takes its width from the minimum length set below, not from its longest entry. These
    // entries are long sentences and would otherwise widen the card beyond a narrow page.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    // Each entry carries its unit as a 64-bit number in the item data, which the handler reads
    // back, so the wording can change without touching what is saved.
    box->addItem(t(QStringLiteral("1,000 toman = one million toman"),
                   QStringLiteral("۱٬۰۰۰ تومان = یک میلیون تومان"),
                   QStringLiteral("۱٬۰۰۰ تومان = یو میلیون تومان")),
                 1000LL);
    box->addItem(t(QStringLiteral("1,000,000 toman = one million toman"),
                   QStringLiteral("۱٬۰۰۰٬۰۰۰ تومان = یک میلیون تومان"),
                   QStringLiteral("۱٬۰۰۰٬۰۰۰ تومان = یو میلیون تومان")),
                 1000000LL);
    const qlonglong current = p.receiptScale();
    // A scale other than 1,000,000 selects the first entry, the one for 1,000.
    box->setCurrentIndex(current == 1000000 ? 1 : 0);
    box->setEnabled(!m_profile->isLoading());
    // This signal comes from the user's choice and not from setCurrentIndex, so building the card
    // saves nothing. It also comes when the present entry is chosen again, hence the comparison:
    // with 1,000 in use, choosing the first entry returns and choosing the second saves 1,000,000.
    connect(box, &QComboBox::activated, this, [this, box, current](int index) {
        const qlonglong chosen = box->itemData(index).toLongLong();
        if (chosen == current)
            return;
        OwnedTask::start(this, updateTomanReceiptScale(chosen), "updateTomanReceiptScale");
    });
    column(frame)->addWidget(box);
    return frame;
}

QFrame *AccountantProfileScreen::statusCard(const AccountantProfile &p, QWidget *parent)
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    QFrame *frame = sectionCard(QStringLiteral("profileStatusCard"),
                                t(QStringLiteral("Account status"), QStringLiteral("وضعیت حساب"),
                                  QStringLiteral("د حساب حالت")),
                                appIconPixmap(AppIcon::info, 22, AppThemeApplier::current().scheme.primary),
                                parent);
    const QString unknown = t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"), QStringLiteral("نامعلوم"));
    // Each row holds a field key, a caption, a value and whether the value is forced to read from
    // left to right, which is set for the dates.
    QList<std::tuple<QString, QString, QString, bool>> rows = {
        {QStringLiteral("status"),
         t(QStringLiteral("Account status"), QStringLiteral("وضعیت حساب"),
           QStringLiteral("د حساب حالت")),
         statusText(R::status(p.status)), false},
        {QStringLiteral("accessLevel"),
         t(QStringLiteral("Access level"), QStringLiteral("سطح دسترسی"),
           QStringLiteral("د لاسرسي کچه")),
         accessText(R::accessLevel(p.accessLevel)), false},
        {QStringLiteral("created"),
         t(QStringLiteral("Created"), QStringLiteral("تاریخ ایجاد"),
           QStringLiteral("د جوړېدو نېټه")),
         R::formatCreationDate(p.createdAt).value_or(unknown), true},
    };
    // The last sign-in row appears only if the profile reports that field at all. When it does but
    // no date can be formatted, the row stays and reads "Unknown".
    if (p.reportsLastLogin) {
        rows.append({QStringLiteral("lastLogin"),
                     t(QStringLiteral("Last sign-in"), QStringLiteral("آخرین ورود"),
                       QStringLiteral("وروستی ننوتل")),
                     R::formatDate(p.lastLogin).value_or(unknown), true});
    }
    // Appended after the optional row, so two-factor authentication comes last whether or not a
    // sign-in date is shown.
    rows.append({QStringLiteral("twoFactor"),
                 t(QStringLiteral("Two-factor authentication"),
                   QStringLiteral("احراز هویت دو مرحله‌ای"),
                   QStringLiteral("دوه پړاوه تایید")),
                 p.isTwoFactorOn() ? l10n.enabled() : l10n.disabled(), false});
    for (const auto &[field, caption, value, ltr] : rows) {
        auto *row = new QHBoxLayout;
        QLabel *c = label(caption, QStringLiteral("profileStatusLabel"), 13, 400, frame);
        colour(c, secondaryText());
        row->addWidget(c, 2);
        QLabel *v = label(value, QStringLiteral("profileStatusValue"), 13, 700, frame);
        // The value labels all share one object name, so this property is what tells the rows
        // apart.
        v->setProperty("field", field);
        if (ltr) {
            v->setLayoutDirection(Qt::LeftToRight);
            // As with the phone line in the header, the date keeps its own direction while the
            // absolute alignment holds it at the page's reading start.
            v->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignAbsolute | Qt::AlignVCenter);
        }
        row->addWidget(v, 3);
        column(frame)->addLayout(row);
    }
    return frame;
}
