/*
 * Builds the page on which a new client is entered, saves the client and then shows the
 * credentials to hand over. The constructor puts the form inside a permission guard, wires the
 * save state to the password preparation and sets a first generated password. Every password
 * change goes through setPassword(), which keeps m_password and the preparation in step. Opening
 * balances live in m_drafts; the row widgets are a throwaway view of it that rebuildOpeningRows()
 * recreates. Submitting runs validate(), awaits the save state, shows the success dialog and
 * closes the page with the created client. The awaits can outlast the page, so the page is checked
 * again after each one before its members are used.
 */
#include "screens/add_client_screen.h"

#include "l10n/app_localizations.h"
#include "providers/permission_provider.h"
#include "screens/client_screen_parts.h"
#include "security/client_password_generator.h"
#include "utils/owned_task.h"
#include "widgets/app_check_box.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_indicator.h"
#include "widgets/client_icons.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/formatted_line_edit.h"
#include "widgets/parts.h"
#include "widgets/screen_guard.h"
#include "widgets/single_line_guard.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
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

// The success dialog closes by its button only: a tap outside or Escape does nothing.
class CreatedDialog : public QDialog
{
public:
    using QDialog::QDialog;
    // QDialog sends Escape and a window close request through reject(), so an empty body stops
    // both. The dialog's button calls done() directly, which does not pass through here.
    void reject() override {}
};

// Without a formatter this gives a plain QLineEdit; with one, each edit is handled by
// FormattedLineEdit. The object name is how style rules and findChild() reach the field.
QLineEdit *lineEdit(const QString &name, const QString &hint, QWidget *parent,
                    std::shared_ptr<const TextInputFormatter> formatter = nullptr)
{
    QLineEdit *edit = formatter ? new FormattedLineEdit(std::move(formatter), parent)
                                : new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    return edit;
}

QPlainTextEdit *addressEdit(const QString &name, const QString &hint, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    // Tab moves on to the next field instead of putting a tab character into the address.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // Two text lines plus 22 pixels for frame and padding: a line spacing of 17 gives a height of
    // 56. Longer addresses scroll inside the box.
    edit->setFixedHeight(2 * line + 22);
    return edit;
}

// Reads whichever of the two text editors the field wraps. An editor of another kind, such as a
// combo box, yields an empty string and not an error, so a new kind of text editor needs its own
// branch here.
QString textOf(const ClientFormField *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field->editor()))
        return edit->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(field->editor()))
        return edit->toPlainText();
    return {};
}

// The success dialog's band: the verified mark over its title, on the accent's gradient.
QFrame *createdHeader(QWidget *dialog, const QString &title)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *header = new QFrame(dialog);
    header->setObjectName(QStringLiteral("client-created-header"));
    // QLabel derives from QFrame, so the QFrame rule also matches the labels inside the band. The
    // QLabel rule after it keeps them from painting the gradient again over their own small area.
    header->setStyleSheet(QStringLiteral("QFrame { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 %1, stop:1 %2); border-top-left-radius: 16px;"
                                         " border-top-right-radius: 16px; }"
                                         " QLabel { background: transparent; }")
                              .arg(cssColor(theme.scheme.primary),
                                   cssColor(lerpColor(theme.scheme.primary, Qt::black, 0.25))));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 18, 16, 18);
    auto *icon = new QLabel(header);
    icon->setPixmap(clientIconPixmap(ClientIcon::verified, 48, theme.scheme.onPrimary));
    icon->setAlignment(Qt::AlignCenter);
    QLabel *headline = label(title, header, 18, 700, theme.scheme.onPrimary);
    headline->setObjectName(QStringLiteral("client-created-title"));
    headline->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(icon);
    headerColumn->addWidget(headline);
    return header;
}

// One of the new client's details: an icon beside its caption over its value.
void addPreviewLine(QVBoxLayout *column, QWidget *middle, const QPixmap &pixmap,
                    const QString &labelText, const QString &value, const QString &name)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *glyph = new QLabel(middle);
    glyph->setFixedSize(22, 22);
    glyph->setPixmap(pixmap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(
        label(labelText, middle, 12, 500, withOpacity(theme.scheme.onSurface, 0.7)));
    QLabel *v = label(value, middle, 15, 700, theme.scheme.onSurface);
    v->setObjectName(name);
    // A long name without blanks wraps anywhere instead of widening the dialog past its
    // edge, where it pushed the credentials out of sight.
    v->setTextFormat(Qt::PlainText);
    // An explicit minimum replaces the label's own minimum size hint, which grows with its longest
    // unbroken word. Zero would count as unset, hence 1.
    v->setMinimumWidth(1);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(v);
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    column->addLayout(row);
}

// A credential to hand over: its caption over the value in a large fixed-width face.
void addCredential(QVBoxLayout *column, QWidget *middle, const QString &labelText,
                   const QString &value, const QString &name)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *box = new QFrame(middle);
    // The QLabel rule matters here because the tint is translucent: a label is a QFrame too, and
    // would lay a second 10% of the accent over the box behind its text.
    box->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 10px; }"
                                      " QLabel { background: transparent; }")
                           .arg(cssColor(withOpacity(theme.scheme.primary, 0.10))));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 8, 12, 8);
    boxColumn->addWidget(
        label(labelText, box, 12, 500, withOpacity(theme.scheme.onSurface, 0.7)));
    auto *v = new QLabel(value, box);
    v->setObjectName(name);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(22);
    mono.setBold(true);
    v->setFont(mono);
    v->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute stops Qt from mirroring the left alignment in a right-to-left language, so the
    // credential starts at the left edge in the order it must be typed.
    v->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    v->setWordWrap(true);
    // With the default automatic format, a value that happens to look like markup could be
    // rendered as rich text, and the reader would copy something other than the real credential.
    v->setTextFormat(Qt::PlainText);
    v->setMinimumWidth(1);
    setLabelColour(v, theme.scheme.onSurface);
    boxColumn->addWidget(v);
    column->addWidget(box);
}

// The opening balances recorded with the client: one row a transaction, by direction.
void addOpeningRows(QVBoxLayout *column, QWidget *middle,
                    const QList<CreatedClient::Opening> &openings, TextLanguage lang)
{
    const AppTheme &theme = AppThemeApplier::current();
    QLabel *heading = label(pickText(lang, QStringLiteral("Current account balance"),
                                     QStringLiteral("ثبت مانده فعلی حساب"),
                                     QStringLiteral("د اوسني حساب پاتې شوني")),
                            middle, 14, 700, theme.scheme.onSurface);
    heading->setObjectName(QStringLiteral("client-created-opening-heading"));
    column->addWidget(heading);
    for (int i = 0; i < openings.size(); ++i) {
        const CreatedClient::Opening &opening = openings.at(i);
        // Anything that is not a deposit is drawn as a withdrawal: this one flag picks the colour,
        // the arrow and the title of the row.
        const bool deposit = opening.type == TransactionType::Deposit;
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *badge = new QLabel(middle);
        badge->setObjectName(QStringLiteral("client-created-opening-badge-%1").arg(i));
        badge->setProperty("deposit", deposit);
        badge->setFixedSize(30, 30);
        badge->setAlignment(Qt::AlignCenter);
        const QColor colour = deposit ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28);
        // A radius of 15 on a 30-pixel square makes the badge a circle.
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 15px;")
                                 .arg(cssColor(withOpacity(colour, 0.15))));
        badge->setPixmap(clientIconPixmap(deposit ? ClientIcon::callReceived : ClientIcon::callMade,
                                          18, colour));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        // The type name is looked up by the same two strings that the form's type menu stores in
        // its drafts, so the dialog and the form use one wording.
        QLabel *title =
            label(ClientFormRules::openingTypeName(
                      deposit ? QStringLiteral("Deposit") : QStringLiteral("Withdrawal"), lang),
                  middle, 13, 600, theme.scheme.onSurface);
        title->setObjectName(QStringLiteral("client-created-opening-title-%1").arg(i));
        QLabel *amount =
            label(ClientFormRules::previewAmount(opening.amount, lang) + QLatin1Char(' ') +
                      ClientFormRules::currencyName(wireName(opening.currency), lang),
                  middle, 13, 400, withOpacity(theme.scheme.onSurface, 0.8));
        amount->setObjectName(QStringLiteral("client-created-opening-amount-%1").arg(i));
        texts->addWidget(title);
        texts->addWidget(amount);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
}

} // namespace

// The order of the steps counts. The preparation exists before anything can set a password, the
// form's widgets exist before the state's changed signal can reach setSubmitting(), and the first
// password is set last, when both ends are in place.
AddClientScreen::AddClientScreen(PermissionProvider *permissions, QWidget *parent,
                                 ClientPasswordPreparation::Hasher hasher)
    : QWidget(parent), m_permissions(permissions),
      m_preparation(new ClientPasswordPreparation(std::move(hasher), this))
{
    setObjectName(QStringLiteral("addClientScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    AppBarParts bar = appBar(this, catalogue(this).addNewClient(), QStringLiteral("add-client"));
    m_back = bar.back;
    connect(m_back, &QToolButton::clicked, this, &AddClientScreen::leave);
    column->addWidget(bar.frame);
    // Only the form goes into the guard. The app bar stays outside it, so the back button is there
    // whatever the guard shows.
    m_guard = new ScreenGuard(permissions, QStringLiteral("add_client_screen"), buildForm(), this);
    column->addWidget(m_guard, 1);
    ClientFormState::Sources sources = ClientFormState::Sources::standard();
    // The save state gets its verifier from the preparation that setPassword() feeds, so the
    // hashing begun while the user was still filling in the form can be used at submit.
    sources.passwordVerifier =
        [preparation = QPointer<ClientPasswordPreparation>(m_preparation)](
            QString password) -> QCoro::Task<std::optional<QString>> {
        // The preparation and the state are both children of the screen, and the preparation was
        // created first, so it also goes first on destruction. The guarded pointer turns a late
        // call into an empty result instead of a use of a deleted object.
        if (!preparation)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> take = preparation->take(password);
        co_return co_await std::move(take);
    };
    m_state = new ClientFormState(std::move(sources), this);
    // The busy look follows the state's own flag and is not set by submitForm(), so it ends
    // however the save ends, without each return path having to reset it.
    connect(m_state, &ClientFormState::changed, this,
            [this] { setSubmitting(m_state->isSubmitting()); });
    // The generated password is in place from the start; its verifier follows 250 ms later.
    setPassword(ClientPasswordGenerator::generate());
}

AddClientScreen::~AddClientScreen()
{
    // The destructor body runs before QWidget deletes the children, so m_preparation still exists
    // here.
    m_preparation->clear();
}

// Creates the fields that validate() and submitForm() read later, from top to bottom in display
// order. It runs before m_state exists, so nothing here may use the state directly; only handlers
// that fire later may. The returned page has no parent yet and is handed to the guard by the
// constructor.
QWidget *AddClientScreen::buildForm()
{
    const AppLocalizations l10n = catalogue(this);
    const TextLanguage lang = language(this);
    const AppTheme &theme = AppThemeApplier::current();
    auto *page = new GradientPage;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(QStringLiteral("add-client-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and the content in it would otherwise paint their own background over the
    // gradient of the page.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                           " { background: transparent; }"));
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("add-client-form"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    // Wraps a field in a card of its own and appends it, so the order of the calls is the order on
    // the page.
    auto addCard = [&](QWidget *child) {
        QVBoxLayout *cardColumn = nullptr;
        QFrame *frame = card(form, {}, 8, 8, &cardColumn);
        cardColumn->addWidget(child);
        column->addWidget(frame);
        return frame;
    };

    m_fullName = new ClientFormField(
        l10n.fullName(), lineEdit(QStringLiteral("add-client-full-name"), l10n.fullNameHint(), form),
        true, form);
    addCard(m_fullName);
    m_fatherName = new ClientFormField(
        l10n.fatherName(),
        lineEdit(QStringLiteral("add-client-father-name"), l10n.fatherNameHint(), form), true, form);
    addCard(m_fatherName);
    // The bound of a name stands beside it; a longer paste stays whole for the check to refuse.
    for (ClientFormField *name : {m_fullName, m_fatherName}) {
        name->editor()->setProperty(SingleLineGuard::kLengthCheckedProperty, true);
        name->setNote(catalogue(this).nameLengthHint());
    }
    auto digits = std::make_shared<PersianEnglishDigitsInputFormatter>(
        PersianEnglishDigitsInputFormatter::digitsOnly());
    QLineEdit *nationalId =
        lineEdit(QStringLiteral("add-client-national-id"), l10n.nationalIdHint(), form, digits);
    // Unlike the names, this field holds at most 15 characters by itself; what goes beyond is cut
    // on entry and is not left for the check to refuse. The phone below is bounded in the same way
    // at 11.
    nationalId->setMaxLength(15);
    m_nationalId = new ClientFormField(l10n.nationalId(), nationalId, true, form);
    addCard(m_nationalId);
    QLineEdit *phone = lineEdit(QStringLiteral("add-client-phone"), l10n.phoneHint(), form,
                                std::make_shared<PhoneNumberInputFormatter>());
    phone->setMaxLength(11);
    // Numbers read left to right in every language.
    phone->setLayoutDirection(Qt::LeftToRight);
    nationalId->setLayoutDirection(Qt::LeftToRight);
    m_phone = new ClientFormField(l10n.phone(), phone, true, form);
    addCard(m_phone);

    // The notice that the phone stays editable.
    auto *notice = new QFrame(form);
    notice->setObjectName(QStringLiteral("add-client-phone-notice"));
    notice->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 12px; }"
                                         " QLabel { background: transparent; }")
                              .arg(cssColor(theme.brightness == Brightness::dark
                                                ? QColor(0x5F, 0x4B, 0x16)
                                                : QColor(0xFF, 0xEC, 0xB3))));
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    auto *noticeIcon = new QLabel(notice);
    noticeIcon->setPixmap(appIconPixmap(AppIcon::info, 20, QColor(0xF5, 0x7F, 0x17), 2.0));
    noticeIcon->setFixedSize(20, 20);
    QLabel *noticeText = label(
        pickText(lang,
                 QStringLiteral(
                     "The phone can be edited later because this client receives a username."),
                 QStringLiteral("پس از ساخت نام کاربری، شماره تلفن این مشتری قابل ویرایش است."),
                 QStringLiteral(
                     "د کارن\u200Cنوم له جوړېدو وروسته د دې مشتری د تلیفون شمېره سمېدای شي.")),
        notice, 13, 500, theme.scheme.onSurface);
    noticeText->setObjectName(QStringLiteral("add-client-phone-notice-text"));
    noticeRow->addWidget(noticeIcon, 0, Qt::AlignTop);
    noticeRow->addWidget(noticeText, 1);
    column->addWidget(notice);

    // validate() runs no check on the address, so it can never hold up a submit, and its text goes
    // to newClient() as typed.
    m_address = new ClientFormField(
        l10n.optionalAddress(),
        addressEdit(QStringLiteral("add-client-address"), l10n.addressHint(), form), false, form);
    addCard(m_address);

    // Password settings.
    QVBoxLayout *passwordColumn = nullptr;
    QFrame *passwordCard = card(form, {}, 12, 8, &passwordColumn);
    passwordCard->setObjectName(QStringLiteral("add-client-password-card"));
    passwordColumn->addWidget(
        label(l10n.passwordSettings(), form, 15, 700, theme.scheme.onSurface));
    m_generate = new AppCheckBox(l10n.generatePasswordAutomatically(), form);
    m_generate->setObjectName(QStringLiteral("add-client-generate-password"));
    m_generate->setChecked(true);
    // Connected only after the box has been ticked. Otherwise the initial tick would run
    // togglePasswordGeneration() while m_customPassword does not exist yet.
    connect(m_generate, &QCheckBox::toggled, this, &AddClientScreen::togglePasswordGeneration);
    passwordColumn->addWidget(m_generate);
    QLineEdit *custom =
        lineEdit(QStringLiteral("add-client-custom-password"), l10n.customPasswordHint(), form);
    custom->setEchoMode(QLineEdit::Password);
    // While generation is on, edits of this field must not replace the generated password. When it
    // is off, each keystroke updates m_password, so the password that is checked and saved is the
    // one in the field.
    connect(custom, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_autoGeneratePassword)
            setPassword(text);
    });
    m_customPassword = new ClientFormField(l10n.customPassword(), custom, true, form);
    // Hidden because the form starts with generation on; togglePasswordGeneration() brings it into
    // view.
    m_customPassword->hide();
    passwordColumn->addWidget(m_customPassword);
    column->addWidget(passwordCard);

    column->addWidget(buildOpeningSection());

    m_submit = new QPushButton(l10n.createClient(), form);
    m_submit->setObjectName(QStringLiteral("add-client-submit"));
    m_submit->setFixedHeight(55);
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                       " font-weight: 700; font-size: 16px; }"
                       " QPushButton:disabled { background: %3; }")
            .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary),
                 cssColor(withOpacity(theme.scheme.primary, 0.55))));
    // The indicator is a child of the button without a layout, so its place is worked out by hand
    // in resizeEvent() and setSubmitting().
    m_submitBusy = new BusyIndicator(24, m_submit);
    m_submitBusy->setObjectName(QStringLiteral("add-client-submit-busy"));
    m_submitBusy->setColour(theme.scheme.onPrimary);
    m_submitBusy->hide();
    connect(m_submit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, submitForm(), "submitForm"); });
    column->addWidget(m_submit);
    column->addStretch(1);

    m_scroll->setWidget(new CenteredContent(form, 720));
    pageColumn->addWidget(m_scroll);
    return page;
}

// Creates the card with its clickable header and the collapsible body. The arrow, the rows' layout
// and the add button must all exist before the call of rebuildOpeningRows() at the end, which uses
// each of them. The card has no parent until buildForm() adds it to its column.
QFrame *AddClientScreen::buildOpeningSection()
{
    const TextLanguage lang = language(this);
    const AppTheme &theme = AppThemeApplier::current();
    QVBoxLayout *sectionColumn = nullptr;
    m_openingCard = card(nullptr, {}, 12, 8, &sectionColumn);
    m_openingCard->setObjectName(QStringLiteral("opening-balance-card"));

    auto *header = new QPushButton(m_openingCard);
    header->setObjectName(QStringLiteral("opening-balance-header"));
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent;"
                                         " text-align: left; padding: 0; }"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    auto *tile = new QLabel(header);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(cssColor(withOpacity(theme.scheme.primary, 0.14))));
    tile->setPixmap(clientIconPixmap(ClientIcon::wallet, 22, theme.scheme.primary));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = label(pickText(lang, QStringLiteral("Record current account balance"),
                                   QStringLiteral("ثبت مانده فعلی حساب"),
                                   QStringLiteral("د اوسني حساب پاتې شوني ثبتول")),
                          header, 15, 700, theme.scheme.onSurface);
    title->setObjectName(QStringLiteral("opening-balance-title"));
    QLabel *subtitle =
        label(pickText(lang, QStringLiteral("Optional — add one entry per currency"),
                       QStringLiteral("اختیاری — برای هر ارز یک مورد اضافه کنید"),
                       QStringLiteral("اختیاري — د هر اسعار لپاره یو مورد زیات کړئ")),
              header, 12, 400, withOpacity(theme.scheme.onSurface, 0.7));
    // The header is a button with labels laid over it. Letting the mouse pass through them makes
    // the whole strip press and hover as one button.
    for (QLabel *l : {title, subtitle})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    m_openingArrow = new QLabel(header);
    m_openingArrow->setFixedSize(24, 24);
    m_openingArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(tile, 0, Qt::AlignTop);
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(m_openingArrow, 0, Qt::AlignVCenter);
    // A button's size hint comes from its own text and icon and not from a layout placed on it.
    // This button has neither, so without a minimum the 40-pixel tile would be squeezed.
    header->setMinimumHeight(44);
    connect(header, &QPushButton::clicked, this,
            [this] { setOpeningBalancesExpanded(!m_openingExpanded); });
    sectionColumn->addWidget(header);

    m_openingBody = new QWidget(m_openingCard);
    auto *bodyColumn = new QVBoxLayout(m_openingBody);
    bodyColumn->setContentsMargins(0, 8, 0, 0);
    bodyColumn->setSpacing(12);
    // Holds nothing but the row widgets, as rebuildOpeningRows() empties it completely. Anything
    // else for the body belongs in bodyColumn.
    m_openingRows = new QVBoxLayout;
    m_openingRows->setSpacing(12);
    bodyColumn->addLayout(m_openingRows);
    m_openingAdd = new QPushButton(QIcon(appIconPixmap(AppIcon::add, 18, theme.scheme.primary, 2.0)),
                                   pickText(lang, QStringLiteral("Add currency"),
                                            QStringLiteral("افزودن ارز"),
                                            QStringLiteral("اسعار زیاتول")),
                                   m_openingBody);
    m_openingAdd->setObjectName(QStringLiteral("opening-balance-add"));
    m_openingAdd->setCursor(Qt::PointingHandCursor);
    m_openingAdd->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 10px;"
                       " padding: 8px 14px; background: transparent; }"
                       " QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(cssColor(theme.scheme.primary), cssColor(withOpacity(theme.scheme.onSurface, 0.35))));
    // Called directly, without a trip through the event loop, because this button sits outside the
    // rows and survives the rebuild that follows.
    connect(m_openingAdd, &QPushButton::clicked, this, &AddClientScreen::addOpeningBalance);
    bodyColumn->addWidget(m_openingAdd);
    sectionColumn->addWidget(m_openingBody);
    m_openingBody->setVisible(false);
    // Needed even with no drafts: it also draws the arrow for the first time and sets whether the
    // add button is enabled.
    rebuildOpeningRows();
    return m_openingCard;
}

// Throws the row widgets away and builds one row for each entry of m_drafts. The handlers write
// every edit to the drafts at once, so typed amounts and choices survive a rebuild. Call it after
// any change to the number or currency of the drafts, since the index of a row is fixed in its
// object names and its handlers.
void AddClientScreen::rebuildOpeningRows()
{
    const TextLanguage lang = language(this);
    const AppTheme &theme = AppThemeApplier::current();
    // The rows' controls are built anew: the one with keyboard focus (a currency picked with
    // the arrows, a row removed, the window resized) hands focus to its successor of the same
    // name, or to the add button, so that a keyboard user is never left without a place.
    QWidget *focused = QApplication::focusWidget();
    // The name is copied now because the widget is about to be deleted. The add button lies inside
    // the body too, but it is not rebuilt and keeps its focus, so it is left out.
    const QString focusName = focused && focused != m_openingAdd && m_openingBody->isAncestorOf(focused)
                                  ? focused->objectName()
                                  : QString();
    // Rebuilds run from the event loop (never inside a row's own signal), so the old rows can
    // go at once and nothing finds them afterwards.
    while (QLayoutItem *item = m_openingRows->takeAt(0)) {
        // A layout item does not own its widget, so the two are deleted separately.
        delete item->widget();
        delete item;
    }
    // These pointers refer to fields just deleted with their rows. The list is refilled in draft
    // order, which lets validate() pair fields and drafts by index.
    m_amountFields.clear();
    // resizeEvent() makes the same calculation, and the two must agree, or a resize would rebuild
    // the rows again and again or miss the switch. With the limit at 560, a contents width of 584
    // leaves 560 and is wide, while 583 leaves 559 and is stacked.
    const int available = m_openingCard->contentsRect().width() - 24;
    m_wideRows = available >= kWideRowWidth;
    for (int i = 0; i < m_drafts.size(); ++i) {
        const OpeningBalanceDraft &draft = m_drafts.at(i);
        auto *row = new QWidget(m_openingBody);
        row->setObjectName(QStringLiteral("opening-balance-row-%1").arg(i));
        auto *amount = new FormattedLineEdit(std::make_shared<CurrencyInputFormatter>(), row);
        amount->setObjectName(QStringLiteral("opening-balance-amount-%1").arg(i));
        amount->setLayoutDirection(Qt::LeftToRight);
        // Set before the signal is connected, so filling the field does not write back to the
        // draft it was read from.
        amount->setText(draft.amountText);
        amount->addAction(QIcon(clientIconPixmap(ClientIcon::payments, 18,
                                                 withOpacity(theme.scheme.onSurface, 0.6))),
                          QLineEdit::LeadingPosition);
        // The field's own text, not the signal's: while the formatter rewrites an edit, the
        // edit's unformatted text is reported after the formatted one.
        connect(amount, &QLineEdit::textChanged, this, [this, i, amount] {
            // The index was captured when the row was built. It matches as long as the rows are
            // rebuilt after each change of the list; the bound covers a signal that arrives when
            // the list is already shorter.
            if (i < m_drafts.size())
                m_drafts[i].amountText = amount->text();
        });
        auto *amountField = new ClientFormField(
            pickText(lang, QStringLiteral("Amount"), QStringLiteral("مبلغ"), QStringLiteral("اندازه")),
            amount, true, row);
        m_amountFields.append(amountField);

        auto *currency = new QComboBox(row);
        currency->setObjectName(QStringLiteral("opening-balance-currency-%1").arg(i));
        // The choices depend on all drafts and on which row asks. The translated name is only for
        // display; the wire name travels as item data and is what the draft stores.
        for (const QString &wire : ClientFormRules::currencyChoices(m_drafts, i))
            currency->addItem(ClientFormRules::currencyName(wire, lang), wire);
        currency->setCurrentIndex(currency->findData(draft.currency));
        connect(currency, &QComboBox::activated, this, [this, i, currency](int index) {
            const QString chosen = currency->itemData(index).toString();
            // activated also fires when the user picks the entry that is already selected.
            // Comparing with the draft avoids a pointless rebuild in that case.
            if (i < m_drafts.size() && !chosen.isEmpty() && chosen != m_drafts[i].currency) {
                // The draft changes at once, but the rebuild waits for the event loop, as it
                // deletes this very combo box while its signal is still being delivered.
                m_drafts[i].currency = chosen;
                // Other rows' menus change with it.
                QMetaObject::invokeMethod(this, [this] { rebuildOpeningRows(); }, Qt::QueuedConnection);
            }
        });
        auto *currencyField = new ClientFormField(
            pickText(lang, QStringLiteral("Currency"), QStringLiteral("ارز"), QStringLiteral("اسعار")),
            currency, false, row);

        auto *type = new QComboBox(row);
        type->setObjectName(QStringLiteral("opening-balance-type-%1").arg(i));
        type->addItem(ClientFormRules::openingTypeName(QStringLiteral("Deposit"), lang),
                      QStringLiteral("Deposit"));
        type->addItem(ClientFormRules::openingTypeName(QStringLiteral("Withdrawal"), lang),
                      QStringLiteral("Withdrawal"));
        type->setCurrentIndex(type->findData(draft.type));
        // The type of one row has no influence on the others, so the draft is updated without a
        // rebuild.
        connect(type, &QComboBox::activated, this, [this, i, type](int index) {
            if (i < m_drafts.size())
                m_drafts[i].type = type->itemData(index).toString();
        });
        auto *typeField = new ClientFormField(
            pickText(lang, QStringLiteral("Type"), QStringLiteral("نوع"), QStringLiteral("ډول")),
            type, false, row);

        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("opening-balance-remove-%1").arg(i));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(QIcon(clientIconPixmap(ClientIcon::deleteBin, 22, theme.scheme.error)));
        remove->setIconSize(QSize(22, 22));
        const QString removeText =
            pickText(lang, QStringLiteral("Remove"), QStringLiteral("حذف"), QStringLiteral("لرې کول"));
        remove->setToolTip(removeText);
        remove->setAccessibleName(removeText);
        // Removing the row deletes this button, so the work is queued until its clicked signal has
        // returned.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            QMetaObject::invokeMethod(this, [this, i] { removeOpeningBalance(i); },
                                      Qt::QueuedConnection);
        });

        if (m_wideRows) {
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            // The stretch factors 3, 2 and 2 give the amount three sevenths of the width left
            // after the remove button and the gaps.
            line->addWidget(amountField, 3);
            line->addWidget(currencyField, 2);
            line->addWidget(typeField, 2);
            line->addWidget(remove, 0, Qt::AlignVCenter);
        } else {
            auto *stack = new QVBoxLayout(row);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(8);
            stack->addWidget(amountField);
            stack->addWidget(currencyField);
            stack->addWidget(typeField);
            stack->addWidget(remove, 0, Qt::AlignTrailing);
        }
        m_openingRows->addWidget(row);
        // Shown now, not when the layout gets round to it: a key pressed straight after "Add
        // currency" already finds the new row in the focus chain.
        row->show();
        // Rows built later join the end of the focus chain; Tab reaches them between the
        // section's header and its add button, as they are laid out.
        QWidget *previous =
            i > 0 ? m_openingBody->findChild<QWidget *>(
                        QStringLiteral("opening-balance-remove-%1").arg(i - 1))
                  : m_openingCard->findChild<QWidget *>(QStringLiteral("opening-balance-header"));
        for (QWidget *next : {static_cast<QWidget *>(amount), static_cast<QWidget *>(currency),
                              static_cast<QWidget *>(type), static_cast<QWidget *>(remove)}) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
        // Run for each row, so the last row ends at the add button and a further row is inserted
        // before it. Two rows give header, amount 0, currency 0, type 0, remove 0, amount 1 and so
        // on to remove 1, then the add button.
        QWidget::setTabOrder(previous, m_openingAdd);
    }
    // Once there are as many drafts as currencies, no free one is left to offer.
    m_openingAdd->setEnabled(m_drafts.size() < ClientFormRules::currencyOrder().size());
    if (!focusName.isEmpty()) {
        // Names carry the row's index. After row 1 of three is removed by its button, the former
        // row 2 is now row 1 and its remove button takes the focus. After the last row is removed,
        // no widget has the name and the add button is used.
        QWidget *successor = m_openingBody->findChild<QWidget *>(focusName);
        // A disabled widget cannot hold focus, so with every currency taken the choice falls to
        // the section's header, which is always there.
        if (!successor || !successor->isEnabled())
            successor = m_openingAdd->isEnabled()
                            ? static_cast<QWidget *>(m_openingAdd)
                            : m_openingCard->findChild<QWidget *>(QStringLiteral("opening-balance-header"));
        if (successor)
            successor->setFocus(Qt::OtherFocusReason);
    }
    // Drawn here because setOpeningBalancesExpanded() changes the flag and then calls this method.
    m_openingArrow->setPixmap(clientIconPixmap(
        m_openingExpanded ? ClientIcon::expandLess : ClientIcon::expandMore, 24,
        AppThemeApplier::current().scheme.onSurface));
}

// Collapsing only hides the rows; the drafts stay and are still submitted. The flag is set first
// because the rebuild reads it for the arrow, and the body is shown before the rebuild so that
// focus can go to a visible widget.
void AddClientScreen::setOpeningBalancesExpanded(bool expanded)
{
    m_openingExpanded = expanded;
    m_openingBody->setVisible(expanded);
    rebuildOpeningRows();
}

// Starts a draft with an empty amount, the next unused currency and the type Deposit, and opens
// the section so that the new row is seen. With no currency left, nothing happens.
void AddClientScreen::addOpeningBalance()
{
    const std::optional<QString> currency = ClientFormRules::nextFreeCurrency(m_drafts);
    if (!currency)
        return;
    m_drafts.append(OpeningBalanceDraft{QString(), *currency, QStringLiteral("Deposit")});
    setOpeningBalancesExpanded(true);
}

// Later drafts move up by one, so the rebuild is needed to renumber names and handlers: with rows
// 0, 1 and 2, removing 1 turns the old row 2 into row 1.
void AddClientScreen::removeOpeningBalance(int row)
{
    // The call arrives through the event loop, so the list may have changed since the click. An
    // index outside it is ignored.
    if (row < 0 || row >= m_drafts.size())
        return;
    m_drafts.removeAt(row);
    rebuildOpeningRows();
}

void AddClientScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres the indicator with integer division: in a button 300 by 55, an indicator of 24 by 24
    // goes to 138, 15. The test covers a resize that comes before the form is built.
    if (m_submitBusy)
        m_submitBusy->move((m_submit->width() - m_submitBusy->width()) / 2,
                           (m_submit->height() - m_submitBusy->height()) / 2);
    if (!m_openingCard)
        return;
    // Rows switch between side by side and stacked at 560 pixels of room.
    QMetaObject::invokeMethod(this, [self = QPointer<AddClientScreen>(this)] {
        if (!self)
            return;
        // Measured from the event loop, after the resize has been handled, so the rows are not
        // torn down in the middle of it. Only crossing the limit rebuilds them; other resizes
        // leave the rows as they are.
        const bool wide = self->m_openingCard->contentsRect().width() - 24 >= kWideRowWidth;
        if (wide != self->m_wideRows)
            self->rebuildOpeningRows();
        // Centred a second time because the button may have got its final width only after the
        // page's own resize event, when the inner layouts had settled.
        self->m_submitBusy->move((self->m_submit->width() - self->m_submitBusy->width()) / 2,
                                 (self->m_submit->height() - self->m_submitBusy->height()) / 2);
    }, Qt::QueuedConnection);
}

void AddClientScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

// The one place that assigns m_password. Setting it elsewhere would leave the preparation working
// on a different password from the one submitted.
void AddClientScreen::setPassword(const QString &password)
{
    m_password = password;
    m_preparation->passwordChanged(password);
}

// Serves both the check box and direct callers. Whichever way the switch goes, the custom field is
// emptied, its message is cleared and the old password is replaced: by a new generated one when
// on, by an empty one when off.
void AddClientScreen::togglePasswordGeneration(bool on)
{
    m_autoGeneratePassword = on;
    // After a click the box already agrees. After a direct call it is brought into line with its
    // signals blocked, so that its toggled signal does not run this method a second time.
    if (m_generate->isChecked() != on) {
        const QSignalBlocker block(m_generate);
        m_generate->setChecked(on);
    }
    auto *custom = qobject_cast<QLineEdit *>(m_customPassword->editor());
    {
        // Clearing with signals on would reach the textChanged handler and, with generation off,
        // set the empty password once here and again at the end.
        const QSignalBlocker block(custom);
        custom->clear();
    }
    m_customPassword->setMessage(std::nullopt);
    m_customPassword->setVisible(!on);
    // A new password each time generation is switched on, never the earlier one; the custom
    // field starts empty.
    setPassword(on ? ClientPasswordGenerator::generate() : QString());
}

// Returns true only if no check gave a message. Besides the answer it updates the message under
// each checked field, so a corrected field loses its old one at the next submit.
bool AddClientScreen::validate()
{
    const AppLocalizations l10n = catalogue(this);
    const ClientFieldMessages messages = ClientFieldMessages::addForm(l10n);
    bool ok = true;
    // Every check runs even after one has failed, so that all problems show at once: with an empty
    // name and a wrong phone, both fields get a message.
    auto check = [&ok](ClientFormField *field, const std::optional<QString> &message) {
        field->setMessage(message);
        ok = ok && !message;
    };
    check(m_fullName, ClientFormRules::checkFullName(textOf(m_fullName), messages));
    check(m_fatherName, ClientFormRules::checkFatherName(textOf(m_fatherName), messages));
    check(m_nationalId, ClientFormRules::checkNationalId(textOf(m_nationalId), messages));
    check(m_phone, ClientFormRules::checkPhone(textOf(m_phone), messages));
    // A generated password has no visible field to carry a message. With generation off,
    // m_password equals the field's text, because each edit is passed to setPassword().
    if (!m_autoGeneratePassword)
        check(m_customPassword, ClientFormRules::checkCustomPassword(m_password, l10n));
    // Only rows that are shown are checked; collapsed rows go to the store as they are.
    if (m_openingExpanded) {
        // Fields and drafts are paired by index, as the rebuild created them. The check reads the
        // draft, which the amount field keeps up to date.
        for (int i = 0; i < m_amountFields.size() && i < m_drafts.size(); ++i)
            check(m_amountFields.at(i),
                  ClientFormRules::checkOpeningAmount(m_drafts.at(i), language(this)));
    }
    return ok;
}

// Called on every change of the save state, so it must give the right look in both directions. The
// caption is removed during a save to leave room for the indicator, and is fetched from the
// catalogue again afterwards.
void AddClientScreen::setSubmitting(bool submitting)
{
    m_isSubmitting = submitting;
    m_submit->setEnabled(!submitting);
    m_submit->setText(submitting ? QString() : catalogue(this).createClient());
    m_submitBusy->move((m_submit->width() - m_submitBusy->width()) / 2,
                       (m_submit->height() - m_submitBusy->height()) / 2);
    m_submitBusy->setVisible(submitting);
    // This covers the button only. Escape and the Back key are held off by m_isSubmitting in
    // leave().
    m_back->setEnabled(!submitting);
}

// Runs the whole save from check to close. On a refusal or a failed connection it only shows a
// message and returns; the fields, the password and the drafts stay, so the user can correct them
// and submit again.
QCoro::Task<void> AddClientScreen::submitForm()
{
    // The running save is tested first, so a second submit does not change any messages while one
    // is under way.
    if (m_state->isSubmitting() || !validate())
        co_return;
    QPointer<AddClientScreen> self(this);
    // Taken before the first await, so edits made during the save do not alter what is sent, and
    // kept in the coroutine's frame until the save is over. The five texts are given by position
    // and all are strings: swapping two would still compile.
    const NewClient client =
        ClientFormRules::newClient({textOf(m_fullName), textOf(m_fatherName), textOf(m_nationalId),
                                    textOf(m_phone), textOf(m_address)},
                                   m_password, m_drafts);
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<ClientSaveOutcome> creating = m_state->create(client);
    const ClientSaveOutcome outcome = co_await std::move(creating);
    // The page may be gone after the await, so self is tested before any member is touched. The
    // two codes are no failures to report: one means the page has closed, the other that a save is
    // already running.
    if (!self || outcome.code == QLatin1String("page_closed") || outcome.code == QLatin1String("busy"))
        co_return;
    // Handled before the general failure, so that a refusal shows its own reason and not the
    // connection message.
    if (outcome.code == QLatin1String("refused")) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             ClientFormRules::creationError(outcome.refusal, catalogue(this)));
        co_return;
    }
    if (!outcome.ok) {
        AppMessage::snackBar(this, AppMessageKind::error, catalogue(this).serverConnectionError());
        co_return;
    }
    // The dialog comes before the page closes, so the user sees the password first and
    // clientCreated is emitted only once the dialog has been dismissed.
    QCoro::Task<void> dialog = showSuccessDialog(outcome);
    co_await std::move(dialog);
    // The user may take any length of time over the dialog, so the page is tested once more.
    if (self)
        close(outcome.client);
}

// The outcome is taken by value: the coroutine keeps its own copy in its frame, which stays valid
// however long the dialog is open.
QCoro::Task<void> AddClientScreen::showSuccessDialog(ClientSaveOutcome outcome)
{
    const AppLocalizations l10n = catalogue(this);
    const TextLanguage lang = language(this);
    const AppTheme &theme = AppThemeApplier::current();
    auto *dialog = new CreatedDialog(window());
    dialog->setObjectName(QStringLiteral("client-created-dialog"));
    // The dialog's parent is the window and not this screen, so the direction and the locale are
    // copied over explicitly.
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    dialog->setMaximumSize(680, 760);
    // Leaves 16 pixels on each side in small windows: a window 400 wide gives 368, one 1000 wide
    // gives 680. The height limit below works in the same way with 760.
    const int dialogWidth = qMin(680, window()->width() - 32);
    const int tallest = qMin(760, window()->height() - 32);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 16);
    outer->setSpacing(12);

    outer->addWidget(createdHeader(dialog, l10n.clientCreated()));

    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *middle = new QWidget;
    auto *column = new QVBoxLayout(middle);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(10);

    addPreviewLine(
        column, middle, clientIconPixmap(ClientIcon::person, 22, theme.scheme.primary),
        pickText(lang, QStringLiteral("Client"), QStringLiteral("مشتری"), QStringLiteral("مشتری")),
        outcome.name, QStringLiteral("client-created-name"));
    addPreviewLine(column, middle, appIconPixmap(AppIcon::phone, 22, theme.scheme.primary, 2.0),
                   pickText(lang, QStringLiteral("Phone"), QStringLiteral("شماره تلفن"),
                            QStringLiteral("د تلیفون شمېره")),
                   outcome.phone, QStringLiteral("client-created-phone"));

    addCredential(column, middle,
                  pickText(lang, QStringLiteral("Username"), QStringLiteral("نام کاربری"),
                           QStringLiteral("کارن\u200Cنوم")),
                  outcome.username, QStringLiteral("client-created-username"));
    addCredential(column, middle, l10n.clientPassword(), outcome.password,
                  QStringLiteral("client-created-password"));

    if (!outcome.openings.isEmpty())
        addOpeningRows(column, middle, outcome.openings, lang);
    QLabel *note = label(l10n.givePasswordToClient(), middle, 12, 400,
                         withOpacity(theme.scheme.onSurface, 0.7));
    note->setObjectName(QStringLiteral("client-created-note"));
    column->addWidget(note);
    column->addStretch(1);
    // The scroll area takes ownership of the content here, which is why it was created without a
    // parent.
    scroll->setWidget(middle);
    outer->addWidget(scroll, 1);

    auto *understood = new QPushButton(l10n.understood(), dialog);
    understood->setObjectName(QStringLiteral("client-created-understood"));
    understood->setMinimumHeight(44);
    understood->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                             " border-radius: 10px; font-weight: 700; }")
                                  .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary)));
    connect(understood, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Accepted); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->addWidget(understood);
    outer->addLayout(buttonRow);
    // As tall as what it shows, up to the window; the middle scrolls only beyond that. The
    // texts wrap, so the heights are those at the dialog's width, in the fonts it is drawn in.
    dialog->ensurePolished();
    const int contentHeight = middle->layout()->totalHeightForWidth(dialogWidth);
    // Everything but the scrolling part: the header, the button row, the gaps and the margins. The
    // scroll area's own hint is subtracted because the real height of its content replaces it in
    // the next step.
    const int around = outer->totalHeightForWidth(dialogWidth)
                       - outer->itemAt(outer->indexOf(scroll))->sizeHint().height();
    // If the surroundings need 220 and the content 300, the dialog is 520 high. With content of
    // 600 the sum is 820; where the window allows 668, the dialog stops there and the content
    // scrolls.
    dialog->resize(dialogWidth, qMin(tallest, around + contentHeight + 2 * scroll->frameWidth()));

    // Resumes when the dialog is finished. Neither the dialog nor a member of the screen is used
    // after this, so it does not matter here if the page has gone meanwhile.
    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}

// The way out for the back button, Escape and the Back key. It does nothing during a save, since
// leaving then would end the page before the success dialog could show the new password.
void AddClientScreen::leave()
{
    if (m_isSubmitting)
        return;
    close(std::nullopt);
}

// Emits one of the two signals, then closes the page with the client as its result, or with an
// invalid QVariant if none was created. It shares its name with QWidget::close() and hides it
// inside this class.
void AddClientScreen::close(const std::optional<Client> &client)
{
    // Set before the signals go out, so a handler that leads back here cannot emit a second signal
    // or close the page twice.
    if (m_closing)
        return;
    m_closing = true;
    if (client)
        Q_EMIT clientCreated(*client);
    else
        Q_EMIT left();
    closePage(this, client ? QVariant::fromValue(*client) : QVariant());
}

// Gets the keys that the focused field did not use up. Escape and Back are accepted even while
// leave() refuses during a save, so they do not travel on to a parent widget.
void AddClientScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        leave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
