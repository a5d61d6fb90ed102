/*
 * Builds the account registration page, checks what was typed, sends it through AuthProvider and
 * asks for the next route according to the status of the returned profile. The constructor creates
 * the widgets without text, and retranslate() then fills in every caption and, through restyle(),
 * the colours; changeEvent() runs the same path again when the language or theme changes. Text
 * inputs are registered in m_rows, which the caption and error passes walk, while the province box
 * has its own label, error and handling. submit() copies the inputs into a RegistrationForm, and
 * m_busy keeps a second request from starting until the first has ended.
 */
#include "screens/register_screen.h"

#include "config/app_config.h"
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "utils/owned_task.h"
#include "utils/text_input_formatters.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/app_bar.h"
#include "widgets/busy_ring.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

using Field = RegistrationForm::Field;

// Menu rows of 56 px, each but the last with a thin grey line under it.
class ProvinceDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The open province menu is sized from this height, so it and the number of visible rows must
    // be changed together.
    static constexpr int kRowHeight = 56;

    // Keeps the width the base class works out and replaces only the height.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
    // The separator goes on after the base class has painted, so a selected or hovered row's
    // background cannot cover it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The last row gets no line: with 3 rows, rows 0 and 1 go on to draw, while row 2 gives 2
        // + 1 >= 3 and returns.
        if (index.row() + 1 >= index.model()->rowCount(index.parent()))
            return;
        // The view paints its rows with one shared painter, so the pen has to be put back or it
        // would leak into the next row.
        painter->save();
        painter->setPen(QPen(QColor(128, 128, 128, 70), 1));
        // bottomLeft() of a QRect is its last pixel row, so a row covering y 0 to 55 gets its line
        // at y 55, inside its own area.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// Runs each user edit through the formatter and writes the result back only if it differs. The
// lambda's shared_ptr keeps the formatter alive as long as the connection, which ends with the
// field.
void attachFormatter(QLineEdit *field, std::shared_ptr<TextInputFormatter> formatter)
{
    // textEdited is emitted for the user's edits but not for setText(), so the correction below
    // does not call this handler again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, formatter](const QString &text) {
        const TextInputValue out =
            formatter->format(TextInputValue::withCaret(text, field->cursorPosition()));
        if (out.text != text) {
            // setText() moves the caret to the end, so the caret has to be placed after it. The
            // formatter's position is clamped to the new text: 7 in a text of 5 characters becomes
            // 5, and -1 becomes 0.
            field->setText(out.text);
            field->setCursorPosition(qBound(0, out.selectionExtent, int(out.text.size())));
        }
    });
}

// The label has no parent yet; the layout it is added to gives it one, and with it an owner. Pass
// a name only where the style sheet or a lookup needs it.
QLabel *wrappingLabel(const QString &name = {})
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// A section's heading in the form card, a little apart from the fields above it.
QLabel *addHeading(QVBoxLayout *form)
{
    // The section headings share one object name on purpose: the style sheet's id selector matches
    // each widget with that name.
    QLabel *label = wrappingLabel(QStringLiteral("registerSectionHeading"));
    form->addSpacing(6);
    form->addWidget(label);
    return label;
}

QLineEdit *formLineEdit()
{
    auto *edit = new QLineEdit;
    edit->setMinimumWidth(0);
    return edit;
}

} // namespace

// Builds the page from top to bottom: bar, scrolling column, form card, submit button, agreement
// text, sign-in link. The order matters at the end, since retranslate() dereferences the widgets
// made by the build helpers. Both providers stay outside the screen's ownership, and submit()
// checks them before use.
RegisterScreen::RegisterScreen(AuthProvider *auth, PermissionProvider *permissions,
                               QWidget *parent)
    : Page(parent), m_auth(auth), m_permissions(permissions)
{
    setObjectName(QStringLiteral("registerScreen"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The shared page bar; this one stays on the primary colour in either theme.
    auto *bar = new AppBar(this);
    // The bar's parts are renamed because restyle() addresses them by these names; a name changed
    // here has to change in the style sheet too.
    bar->setObjectName(QStringLiteral("registerTitleBar"));
    m_back = bar->backButton();
    m_back->setObjectName(QStringLiteral("registerBackButton"));
    connect(bar, &AppBar::backRequested, this, &RegisterScreen::backRequested);
    m_title = bar->titleLabel();
    m_title->setObjectName(QStringLiteral("registerTitle"));
    outer->addWidget(bar);

    auto *scroll = new QScrollArea;
    // The content follows the viewport's width, so long labels wrap. This matters because the
    // horizontal scroll bar is off and anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("registerContent"));
    scroll->setWidget(content);
    auto *page = new QHBoxLayout(content);
    page->setContentsMargins(16, 16, 16, 24);
    auto *columnHost = new QWidget;
    // Caps the form's width and lets the two stretches centre it. In a viewport of 1000 px the
    // margins leave 968, the column takes 560 and about 204 remain on each side; below 592 px the
    // column fills the whole width between the margins.
    columnHost->setMaximumWidth(560);
    columnHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    page->addStretch();
    page->addWidget(columnHost, 1);
    page->addStretch();
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(buildIntro());

    // The form card in three sections.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("registerCard"));
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(6);
    column->addWidget(card);
    addPersonalSection(form);
    addBusinessSection(form);
    addSecuritySection(form);

    // buildSubmit() only creates m_submit, so it has to run before the button is placed.
    buildSubmit();
    column->addWidget(m_submit);

    m_agreement = wrappingLabel(QStringLiteral("registerAgreement"));
    m_agreement->setAlignment(Qt::AlignCenter);
    m_agreement->setTextFormat(Qt::RichText);
    // Makes the links usable by mouse and keyboard. Opening external links is left off, QLabel's
    // default, so a click arrives as linkActivated instead of being opened by the label itself.
    m_agreement->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
    connect(m_agreement, &QLabel::linkActivated, this, [this] { openPrivacyPolicy(); });
    column->addWidget(m_agreement);

    m_signInLink = new QPushButton;
    m_signInLink->setObjectName(QStringLiteral("registerSignInLink"));
    m_signInLink->setFlat(true);
    m_signInLink->setCursor(Qt::PointingHandCursor);
    // Signing in counts as going back: the link emits the same signal as the bar's back button.
    connect(m_signInLink, &QPushButton::clicked, this, [this] { Q_EMIT backRequested(); });
    column->addWidget(m_signInLink, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Must stay last: it sets the captions, fills the province list and applies the first style
    // sheet.
    retranslate();
}

QFrame *RegisterScreen::buildIntro()
{
    auto *intro = new QFrame;
    intro->setObjectName(QStringLiteral("registerIntro"));
    auto *introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(16, 16, 16, 16);
    introColumn->setSpacing(6);
    m_introIcon = new QLabel;
    m_introIcon->setAlignment(Qt::AlignCenter);
    introColumn->addWidget(m_introIcon);
    m_introTitle = wrappingLabel(QStringLiteral("registerIntroTitle"));
    m_introTitle->setAlignment(Qt::AlignCenter);
    introColumn->addWidget(m_introTitle);
    m_introText = wrappingLabel();
    m_introText->setAlignment(Qt::AlignCenter);
    introColumn->addWidget(m_introText);
    return intro;
}

// Each input goes through addField(), which gives it a caption and an error line and makes it
// known to retranslate() and showFieldErrors().
void RegisterScreen::addPersonalSection(QVBoxLayout *form)
{
    m_personalHeading = addHeading(form);
    m_fullName = formLineEdit();
    addField(form, Field::fullName, m_fullName, QStringLiteral("registerFullNameField"));
    m_fatherName = formLineEdit();
    addField(form, Field::fatherName, m_fatherName, QStringLiteral("registerFatherNameField"));
    m_nationalId = formLineEdit();
    // Only a hint for on-screen keyboards; other characters can still be typed, so the value needs
    // its check on submit.
    m_nationalId->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(form, Field::nationalId, m_nationalId, QStringLiteral("registerNationalIdField"));
}

void RegisterScreen::addBusinessSection(QVBoxLayout *form)
{
    m_businessHeading = addHeading(form);
    m_shopName = formLineEdit();
    addField(form, Field::shopName, m_shopName, QStringLiteral("registerShopNameField"));
    m_address = new QPlainTextEdit;
    // Tab moves on to the next field instead of inserting a tab character in the address.
    m_address->setTabChangesFocus(true);
    m_address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        // Two lines of text.
        const int line = m_address->fontMetrics().lineSpacing();
        // The 24 px leave room around the text for padding and frame: a line spacing of 18 gives 2
        // * 18 + 24 = 60.
        m_address->setFixedHeight(2 * line + 24);
    }
    addField(form, Field::address, m_address, QStringLiteral("registerAddressField"));

    // The province is set up by hand rather than by addField(), so it has no entry in m_rows and
    // showFieldErrors() does not touch its error label.
    m_provinceLabel = wrappingLabel();
    form->addWidget(m_provinceLabel);
    m_province = new QComboBox;
    m_province->setObjectName(QStringLiteral("registerProvinceField"));
    m_province->setMinimumContentsLength(6);
    // Sizes the box for 6 characters instead of its longest entry, so a long province name cannot
    // force the column wider than a narrow window.
    m_province->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_province->setItemDelegate(new ProvinceDelegate(m_province));
    // 5 rows of 56: the open menu stays under 300 px.
    m_province->setMaxVisibleItems(5);
    // The style sheet selects on this property to give the box a coloured border once a province
    // is picked.
    m_province->setProperty("chosen", false);
    form->addWidget(m_province);
    m_provinceError = wrappingLabel(QStringLiteral("registerProvinceError"));
    form->addWidget(m_provinceError);
    // Runs when the selection changes, but not while fillProvinces() rebuilds the list, as signals
    // are blocked there. An index of -1 means no choice and shows the error.
    connect(m_province, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool chosen = index >= 0;
        m_provinceError->setVisible(!chosen);
        m_province->setProperty("chosen", chosen);
        // A style sheet rule that depends on a dynamic property is not evaluated again when the
        // property changes; unpolish and polish force it, otherwise the border would keep its old
        // look.
        m_province->style()->unpolish(m_province);
        m_province->style()->polish(m_province);
    });

    m_phone = formLineEdit();
    m_phone->setMaxLength(11);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Phone numbers read left to right in every language.
    m_phone->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps left as the physical left side, so the alignment is not mirrored in
    // right-to-left languages.
    m_phone->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    attachFormatter(m_phone, std::make_shared<PhoneNumberInputFormatter>());
    addField(form, Field::phone, m_phone, QStringLiteral("registerPhoneField"));
}

void RegisterScreen::addSecuritySection(QVBoxLayout *form)
{
    m_securityHeading = addHeading(form);
    m_password = formLineEdit();
    m_password->setEchoMode(QLineEdit::Password);
    addField(form, Field::password, m_password, QStringLiteral("registerPasswordField"));
    m_repeatPassword = formLineEdit();
    m_repeatPassword->setEchoMode(QLineEdit::Password);
    addField(form, Field::repeatPassword, m_repeatPassword,
             QStringLiteral("registerRepeatPasswordField"));
}

// Creates the button with a busy ring laid out inside it; setBusy() swaps the caption for the
// ring.
void RegisterScreen::buildSubmit()
{
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("registerSubmitButton"));
    m_submit->setMinimumHeight(48);
    m_submit->setCursor(Qt::PointingHandCursor);
    // The button's width comes from the column and not from its caption, so emptying the caption
    // while busy does not shrink it.
    m_submit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *busyLayout = new QHBoxLayout(m_submit);
    m_busyRing = new BusyRing(20);
    m_busyRing->setObjectName(QStringLiteral("registerBusyIndicator"));
    m_busyRing->hide();
    busyLayout->addWidget(m_busyRing, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, submit(), "submit"); });
}

RegisterScreen::~RegisterScreen() = default;

// Stacks caption, input and error line in the layout and files them in m_rows under the field's
// number. The error label's name is derived from the input's: registerPhoneField gives
// registerPhoneFieldError. Use each Field once, because a second call would replace the first row
// and leave its labels without updates.
QWidget *RegisterScreen::addField(QVBoxLayout *layout, Field field, QWidget *input,
                                  const QString &objectName)
{
    FieldRow row;
    row.label = wrappingLabel();
    row.input = input;
    row.error = wrappingLabel(objectName + QStringLiteral("Error"));
    // Gives these labels the error colour through one style rule, whatever their object names are.
    row.error->setProperty("fieldError", true);
    row.error->hide();
    input->setObjectName(objectName);
    // Ties the caption to its input, which also lets assistive tools announce the field by its
    // caption.
    row.label->setBuddy(input);
    layout->addWidget(row.label);
    layout->addWidget(input);
    layout->addWidget(row.error);
    m_rows.insert(int(field), row);
    return input;
}

// The host is joined to the path as plain text, so it has to bring its own scheme, and no slash at
// its end if the address is not to contain two.
QUrl RegisterScreen::privacyPolicyUrl()
{
    return QUrl(AppConfig::apiHost() + QStringLiteral("/privacy-policy"));
}

// Rebuilds the style sheet only when the brightness differs from the one last applied, so
// retranslate() can call it each time at little cost. A change of colours within the same
// brightness is therefore not picked up.
void RegisterScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    if (m_styledBrightness && *m_styledBrightness == theme.brightness)
        return;
    // Stored before setStyleSheet(), so that a palette change raised by the new sheet finds the
    // brightness equal in changeEvent() and does not start another round.
    m_styledBrightness = theme.brightness;
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    const QString surface = theme.scheme.surface.name();
    const QString error = theme.scheme.error.name();
    // The five values are put in by a single arg() call: primary, text, surface and error colour,
    // then the primary colour as bare numbers. Those serve the translucent fills: a primary of 10,
    // 20, 30 turns rgba(%5,0.10) into rgba(10,20,30,0.10).
    setStyleSheet(QStringLiteral(
        "#registerScreen, #registerContent { background: %3; font-family: Vazirmatn; }"
        "QLabel { color: %2; }"
        "#registerTitleBar { background: %1; }"
        "#registerTitle { color: white; }"
        "#registerIntro { background: rgba(%5,0.10); border-radius: 16px; }"
        "#registerIntroTitle { font-size: 18px; font-weight: bold; }"
        "#registerCard { background: %3; border: 1px solid rgba(128,128,128,0.25);"
        "  border-radius: 16px; }"
        "#registerSectionHeading { color: %1; font-weight: bold; background: rgba(%5,0.10);"
        "  border-radius: 8px; padding: 4px 8px; }"
        "QLineEdit, QPlainTextEdit { padding: 8px; border: 1px solid rgba(128,128,128,0.5);"
        "  border-radius: 10px; color: %2; background: transparent; }"
        "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %1; }"
        "QComboBox { padding: 8px; border: 1px solid rgba(128,128,128,0.6); border-radius: 10px;"
        "  color: %2; background: transparent; min-height: 24px; }"
        "QComboBox[chosen=\"true\"] { border: 1px solid %1; }"
        "QComboBox QAbstractItemView { background: %3; color: %2; }"
        "QLabel[fieldError=\"true\"], #registerProvinceError { color: %4; font-size: 12px; }"
        "#registerSubmitButton { background: %1; color: white; border: none;"
        "  border-radius: 12px; font-weight: bold; font-size: 15px; }"
        "#registerSubmitButton:disabled { background: rgba(128,128,128,0.6); }"
        "#registerSignInLink { color: %1; border: none; background: transparent; }")
                      .arg(primary, onSurface, surface, error,
                           QStringLiteral("%1,%2,%3")
                               .arg(theme.scheme.primary.red())
                               .arg(theme.scheme.primary.green())
                               .arg(theme.scheme.primary.blue())));
}

// Writes every visible text again in the current language and may run at any time after
// construction. It leaves what the user typed alone, and the province choice survives because
// fillProvinces() restores it.
void RegisterScreen::retranslate()
{
    restyle();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const CoreLocalizations core = l10n.core();
    const auto &theme = AppThemeApplier::current();
    m_title->setText(core.registrationTitle());
    m_back->setAccessibleName(core.back());
    m_introIcon->setPixmap(
        appIconPixmap(AppIcon::accountCircle, 56, theme.scheme.primary, devicePixelRatioF()));
    m_introTitle->setText(core.createNewAccount());
    m_introText->setText(core.registrationForm());
    m_personalHeading->setText(core.personalInformation());
    m_businessHeading->setText(core.businessInformation());
    m_securityHeading->setText(core.securityInformation());
    // The keys must match the fields registered with addField(). Indexing m_rows with an
    // unregistered key would not fail but create an empty row, which has no label to write to.
    const QHash<int, QString> labels = {
        {int(Field::fullName), l10n.fullName()},
        {int(Field::fatherName), l10n.fatherName()},
        {int(Field::nationalId), l10n.nationalId()},
        {int(Field::shopName), core.businessName()},
        {int(Field::address), core.addressLabel()},
        {int(Field::phone), l10n.phone()},
        {int(Field::password), l10n.password()},
        {int(Field::repeatPassword), core.repeatPassword()}};
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        m_rows[it.key()].label->setText(it.value());
    m_provinceLabel->setText(core.province() + QStringLiteral(" *"));
    m_province->setPlaceholderText(core.chooseProvince());
    fillProvinces();
    m_provinceError->setText(core.provinceRequired());
    // fillProvinces() works with signals blocked, so the error's visibility is set here. As a
    // result the province error shows from the start, unlike the other fields' errors, which wait
    // for a submit.
    m_provinceError->setVisible(m_province->currentIndex() < 0);
    // While a request runs the caption stays empty under the ring; setBusy(false) later fetches it
    // in the language then current.
    if (!m_busy)
        m_submit->setText(core.registration());
    // Builds a template in two steps. This arg() call fills in the colour and puts %1 and %2 back
    // as literal markers, which the calls below replace with the link's target and its text.
    const QString link = QStringLiteral(
                             "<a href=\"%1\" style=\"color:%2; font-weight:bold; "
                             "text-decoration:underline;\">%3</a>")
                             .arg(QStringLiteral("%1"), theme.scheme.primary.name(),
                                  QStringLiteral("%2"));
    // The label renders rich text, so each translated piece is escaped; a & or < in a translation
    // would otherwise be read as markup.
    m_agreement->setText(core.agreementStart().toHtmlEscaped() +
                         link.arg(QStringLiteral("terms"), core.termsAndConditions().toHtmlEscaped()) +
                         core.andConnector().toHtmlEscaped() +
                         link.arg(QStringLiteral("privacy"), core.privacyPolicy().toHtmlEscaped()) +
                         core.agreementEnd().toHtmlEscaped());
    m_signInLink->setText(core.alreadyHaveAccount());
}

// Rebuilds the list with translated names while keeping the selection. Each item carries the
// untranslated name as its data, and that, not the row or the caption, is what finds the choice
// again in another language.
void RegisterScreen::fillProvinces()
{
    const CoreLocalizations core = AppLocalizations::of(this).core();
    // Has to be read before clear(), which drops the selection.
    const QString chosen = m_province->currentData().toString();
    // Without this, clearing and refilling would fire the change handler, showing the error and
    // resetting the border in passing.
    QSignalBlocker block(m_province);
    m_province->clear();
    for (const QString &name : RegistrationForm::provinces())
        m_province->addItem(core.provinceName(name), name);
    // No choice is set explicitly as -1, because a combo box that is being filled can select its
    // first row by itself.
    m_province->setCurrentIndex(chosen.isEmpty() ? -1 : m_province->findData(chosen));
}

// Takes a snapshot of the inputs exactly as typed, with no trimming or checking. The province is
// the item's untranslated data, and without a selection it keeps the value a new RegistrationForm
// has.
RegistrationForm RegisterScreen::form() const
{
    RegistrationForm form;
    form.fullName = m_fullName->text();
    form.fatherName = m_fatherName->text();
    form.nationalId = m_nationalId->text();
    form.shopName = m_shopName->text();
    form.address = m_address->toPlainText();
    form.phoneNumber = m_phone->text();
    form.password = m_password->text();
    form.repeatedPassword = m_repeatPassword->text();
    if (m_province->currentIndex() >= 0)
        form.province = m_province->currentData().toString();
    return form;
}

// Goes through all registered rows, not just the failing ones, so a message from an earlier
// attempt disappears once its field is accepted.
void RegisterScreen::showFieldErrors(const RegistrationForm &form)
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        const QString message = form.fieldError(Field(it.key()), l10n);
        it->error->setText(message);
        it->error->setVisible(!message.isEmpty());
    }
}

// The flag, the button, the ring and the caption change together here; m_busy is also what
// submit() and retranslate() consult.
void RegisterScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setEnabled(!busy);
    m_busyRing->setVisible(busy);
    m_submit->setText(busy ? QString() : AppLocalizations::of(this).core().registration());
}

// Asks for the route change from the event loop instead of emitting at once, so submit() can
// finish first. A receiver that removes the screen then does not do so while the coroutine is
// still running in it.
void RegisterScreen::leave(const QString &path)
{
    QPointer<RegisterScreen> self(this);
    QTimer::singleShot(0, this, [self, path] {
        if (self)
            Q_EMIT self->replaceRequested(path, {});
    });
}

void RegisterScreen::openPrivacyPolicy()
{
    try {
        UrlLauncher::instance().openExternal(privacyPolicyUrl());
    } catch (const std::exception &) {
        // Nothing to tell: the link simply does not open.
    }
}

// Checks the form, sends the request and reacts to the outcome. The screen or the provider can go
// away during the wait, so both are followed through local QPointers, which live in the coroutine
// and not in the screen.
QCoro::Task<void> RegisterScreen::submit()
{
    // Ignores a second trigger while a request is under way, and does nothing if the provider is
    // gone.
    if (m_busy || !m_auth)
        co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const CoreLocalizations core = l10n.core();
    const RegistrationForm values = form();
    // Comes before the check so that the messages stand beside their fields; that is why the
    // fieldChecks case below returns without a snack bar.
    showFieldErrors(values);
    switch (values.check(l10n)) {
    case RegistrationForm::Block::fieldChecks:
        co_return;
    case RegistrationForm::Block::passwordMismatch:
        AppMessage::snackBar(this, AppMessageKind::error, core.passwordMismatch());
        co_return;
    case RegistrationForm::Block::provinceMissing:
        AppMessage::snackBar(this, AppMessageKind::error, core.provinceRequired());
        co_return;
    case RegistrationForm::Block::none:
        break;
    }

    setBusy(true);
    QPointer<RegisterScreen> self(this);
    QPointer<AuthProvider> auth = m_auth;
    try {
        auto request = auth->accountantRegister(values.toRequest());
        const bool ok = co_await request;
        // Nothing of the screen may be touched after the wait until this has passed, not even to
        // clear the busy state.
        if (!self)
            co_return;
        setBusy(false);
        if (ok) {
            // The provider may have gone or hold no accountant even after a success; an empty
            // profile then stands in, so the code below needs no further null checks.
            const AccountantProfile profile =
                auth && auth->accountant() ? *auth->accountant() : AccountantProfile();
            if (m_permissions)
                m_permissions->updatePermissions(profile);
            const QString status = profile.status;
            if (status == QLatin1String("pending")) {
                AppMessage::snackBar(
                    this, AppMessageKind::warning,
                    [](const AppLocalizations &l10n) { return l10n.core().registrationPendingApproval(); },
                    kPendingMessageMs);
                leave(QStringLiteral("/pending-approval"));
            } else if (status == QLatin1String("active")) {
                AppMessage::snackBar(this, AppMessageKind::success, [](const AppLocalizations &l10n) {
                    return l10n.core().registrationSucceeded();
                });
                leave(QStringLiteral("/dashboard"));
            } else {
                // Any status other than the two above is treated as not yet approved, and leads to
                // the waiting page without a message.
                leave(QStringLiteral("/pending-approval"));
            }
        } else {
            // The provider's own message is preferred; the general text covers a missing provider
            // as well as a missing or empty message.
            const auto message = auth ? auth->errorMessage() : std::nullopt;
            AppMessage::snackBar(this, AppMessageKind::error,
                                 message && !message->isEmpty() ? *message
                                                                : core.registrationFailed());
        }
    } catch (const std::exception &) {
        // If the screen has gone, the failure is dropped, as there is nowhere left to show it.
        // Otherwise the button is freed so the user can try again with the inputs intact.
        if (self) {
            setBusy(false);
            AppMessage::snackBar(this, AppMessageKind::error, core.serverCommunicationError());
        }
    }
}

// Language and direction changes always refresh the texts, while a palette change counts only if
// the brightness differs from the styled one.
void RegisterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // An event that arrives before the constructor has stored the title is dropped; nothing is
    // lost, since the constructor ends with its own retranslate().
    if (!m_title)
        return;
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange &&
               m_styledBrightness != AppThemeApplier::current().brightness) {
        // The icon and the link colours follow the theme too.
        retranslate();
    }
}
