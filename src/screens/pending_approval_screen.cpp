/*
 * Builds the page shown while an account waits for approval: an icon, two headings, three cards of
 * information and contact buttons, and a sign-out button, in one scrolling column. The constructor
 * makes the frame once, and rebuild() fills its column with texts in the current language.
 * restyle() then sets spacing, font sizes and colours from the page width and the theme's
 * brightness. A language change rebuilds the column, while a resize or palette change only
 * restyles it. The contact buttons go through launch(), which tries a list of addresses until one
 * opens, and sign-out ends with a request to show the login route.
 */
#include "screens/pending_approval_screen.h"
#include "utils/app_colors.h"
#include "widgets/parts.h"

#include "config/pending_approval_links.h"
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/three_form_picker.h"
#include "platform/url_launcher.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// The frame has no parent yet: it gets one when rebuild() adds it to the column. Its layout is a
// QVBoxLayout, which supportCard() relies on when it casts layout() to add a row of buttons.
QFrame *card(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setProperty("pendingCard", true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    return frame;
}

} // namespace

// Delegates to the constructor below, so the page is put together in one place whichever sources
// it uses.
PendingApprovalScreen::PendingApprovalScreen(QWidget *parent)
    : PendingApprovalScreen(PendingApprovalState::Sources::standard(), parent)
{
}

// Makes the parts that live as long as the page: the scroll area, m_content and m_column.
// rebuild() comes last because it fills m_column and then styles it.
PendingApprovalScreen::PendingApprovalScreen(PendingApprovalState::Sources sources, QWidget *parent)
    : Page(parent), m_state(new PendingApprovalState(std::move(sources), this))
{
    setObjectName(QStringLiteral("pendingApprovalScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The content takes the width of the viewport, so with the horizontal bar off the texts have
    // to fit the window instead of being scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pendingContent"));
    scroll->setWidget(m_content);
    m_column = new QVBoxLayout(m_content);
    rebuild();
}

// Both limits belong to the wider band: 349 gives 8, 350 and 399 give 12, and 400 gives 16.
// restyle() also uses the result to tell whether the width band has changed.
int PendingApprovalScreen::spacingFor(int width)
{
    return width < 350 ? 8 : (width < 400 ? 12 : 16);
}

// The language is looked up at each call, but a label keeps the text it was built with. That is
// why a language change needs rebuild() and not just a repaint.
QString PendingApprovalScreen::pick(const QString &en, const QString &fa, const QString &ps) const
{
    return ThreeFormPicker::t(AppLocalizations::of(this), en, fa, ps);
}

// Empties the column and fills it again in the current language. The old widgets are deleted at
// once and not later, so this must not be called from a signal of one of them, such as a button's
// click, or the sender would be destroyed while it is still emitting.
void PendingApprovalScreen::rebuild()
{
    // Taking index 0 until nothing is left empties the column without skipping an item. The
    // stretch at the end has no widget, and deleting its null pointer does nothing. A layout
    // nested directly in the column would leave its widgets behind, so the rows stay inside the
    // cards.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations l10n = AppLocalizations::of(this);

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("pendingIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(96, 96);
    // The icon is drawn at 48 in the middle of a 96 square; the tinted, rounded background around
    // it comes from the style sheet by object name. The device pixel ratio is read here, when the
    // pixmap is made.
    icon->setPixmap(appIconPixmap(AppIcon::lock, 48, QColor(0xFFF57C00), devicePixelRatioF()));
    m_column->addWidget(icon, 0, Qt::AlignHCenter);

    auto *title = WidgetParts::plainLabel(pick(QStringLiteral("Awaiting approval"),
                                               QStringLiteral("در انتظار تأیید"),
                                               QStringLiteral("د تایید په انتظار")),
                                          QStringLiteral("pendingTitle"));
    title->setAlignment(Qt::AlignCenter);
    m_column->addWidget(title);
    auto *subtitle =
        WidgetParts::plainLabel(pick(QStringLiteral("Your account is being reviewed"),
                                     QStringLiteral("حساب کاربری شما در حال بررسی است"),
                                     QStringLiteral("ستاسو حساب کتل کېږي")),
                                QStringLiteral("pendingSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    m_column->addWidget(subtitle);

    m_column->addWidget(infoCard());
    m_column->addWidget(trainingCard());
    m_column->addWidget(supportCard());

    auto *logout = new QPushButton(l10n.logout());
    logout->setObjectName(QStringLiteral("pendingLogout"));
    // The Ignored policy leaves the text's width out of the layout, so a long translation can't
    // force the column wider than a narrow window. The button still takes the full width offered.
    logout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    logout->setMinimumHeight(44);
    // The only way out of this page: a message bar stands above it, never over it.
    logout->setProperty(AppMessage::kAvoidProperty, true);
    connect(logout, &QPushButton::clicked, this, [this] { signOut(); });
    m_column->addWidget(logout);
    // The stretch takes the spare height of a tall window, so the items stay together at the top.
    m_column->addStretch(1);
    // After a language change this usually returns early, which is fine: the page's style sheet
    // also applies to children added later. On the first build it always styles, because
    // m_styledSpacing starts at -1, a value spacingFor() never returns.
    restyle();
}

// All its texts are fixed when the card is built. The bullets are lines of one label separated by
// line breaks, so they wrap and align as one paragraph block.
QFrame *PendingApprovalScreen::infoCard()
{
    QFrame *info = card(QStringLiteral("pendingInfoCard"));
    info->layout()->addWidget(
        WidgetParts::plainLabel(pick(QStringLiteral("Important information"),
                                     QStringLiteral("اطلاعات مهم"), QStringLiteral("مهم معلومات")),
                                QStringLiteral("pendingHeading")));
    info->layout()->addWidget(WidgetParts::plainLabel(pick(
        QStringLiteral(
            "• Support will review your account within 24 hours\n• After activation, all "
            "included features will be available\n• Support may contact you"),
        QStringLiteral("• حساب شما طی ۲۴ ساعت آینده توسط پشتیبانی بررسی خواهد شد\n• پس از "
                       "فعال‌سازی، می‌توانید از تمامی امکانات استفاده کنید\n• پشتیبانی با شما "
                       "تماس "
                       "خواهد گرفت"),
        QStringLiteral("• ملاتړ به ستاسو حساب په ۲۴ ساعتونو کې وڅېړي\n• له فعالېدو وروسته ټولې "
                       "شاملې ځانګړنې کارولای شئ\n• ملاتړ ښايي له تاسو سره اړیکه ونیسي"))));
    info->layout()->addWidget(
        WidgetParts::plainLabel(pick(QStringLiteral("Review time: up to 24 hours"),
                                     QStringLiteral("زمان بررسی: حداکثر ۲۴ ساعت"),
                                     QStringLiteral("د کتنې وخت: تر ۲۴ ساعتونو")),
                                QStringLiteral("pendingReviewTime")));
    return info;
}

// The handle in the text is read when the card is built, while the button below reads the contacts
// again at the click.
QFrame *PendingApprovalScreen::trainingCard()
{
    const SupportContacts &contacts = SupportContacts::current();
    QFrame *training = card(QStringLiteral("pendingTrainingCard"));
    training->layout()->addWidget(WidgetParts::plainLabel(pick(QStringLiteral("Training & support"),
                                                               QStringLiteral("آموزش و پشتیبانی"),
                                                               QStringLiteral("ښوونه او ملاتړ")),
                                                          QStringLiteral("pendingHeading")));
    training->layout()->addWidget(WidgetParts::plainLabel(
        pick(QStringLiteral(
                 "While your account is awaiting approval, you can use our learning resources:"),
             QStringLiteral("در زمان انتظار برای تأیید حساب، می‌توانید از منابع آموزشی ما "
                            "استفاده کنید:"),
             QStringLiteral("د حساب د تایید تر انتظار پورې زموږ د زده کړې سرچینې کارولای شئ:"))));
    // U+2066 and U+2069 isolate the handle as left-to-right text. Without them a handle with a
    // leading sign could have its characters reordered inside the Persian or Pashto sentence.
    training->layout()->addWidget(
        WidgetParts::plainLabel(QStringLiteral("• ") +
                                pick(QStringLiteral("Join our Telegram channel: "),
                                     QStringLiteral("به کانال تلگرام ما ملحق شوید: "),
                                     QStringLiteral("زموږ د ټیلیګرام چینل سره یوځای شئ: ")) +
                                QChar(0x2066) + contacts.telegramHandle + QChar(0x2069)));
    training->layout()->addWidget(WidgetParts::plainLabel(
        QStringLiteral("• ") + pick(QStringLiteral("Watch tutorial videos"),
                                    QStringLiteral("ویدیوهای آموزشی را تماشا کنید"),
                                    QStringLiteral("ښوونیزې ویډیوګانې وګورئ"))));
    training->layout()->addWidget(joinChannelButton());
    return training;
}

// Returns a button without a text of its own: an icon and a label sit in a layout inside it. The
// caller adds it to a card, which gives it a parent.
QPushButton *PendingApprovalScreen::joinChannelButton()
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The icon and the text are laid out, not placed by the style: the icon stays at the
    // start side beside the text in either direction (the style drew a right-to-left text
    // apart from its icon, or over it when narrow), and a text without room ends in "…".
    const QString joinText = pick(QStringLiteral("Join Telegram channel"),
                                  QStringLiteral("پیوستن به کانال تلگرام"),
                                  QStringLiteral("د ټیلیګرام چینل سره یوځای شئ"));
    auto *join = new QPushButton;
    join->setObjectName(QStringLiteral("pendingJoinChannel"));
    // The button's own text is empty, so a screen reader would find no name for it without this
    // line.
    join->setAccessibleName(joinText);
    join->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    join->setMinimumHeight(40);
    auto *joinRow = new QHBoxLayout(join);
    joinRow->setContentsMargins(12, 0, 12, 0);
    joinRow->setSpacing(6);
    auto *joinIcon = new QLabel(join);
    joinIcon->setObjectName(QStringLiteral("pendingJoinChannelIcon"));
    joinIcon->setPixmap(appIconPixmap(AppIcon::openInNew, 18, Qt::white, devicePixelRatioF()));
    auto *joinLabel = new QLabel(joinText, join);
    joinLabel->setObjectName(QStringLiteral("pendingJoinChannelText"));
    joinLabel->setMinimumWidth(1); // elided when narrow, never widening the button
    joinLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Both labels cover part of the button. Letting the mouse pass through them keeps a click on
    // the icon or the text a click on the button.
    for (QLabel *part : {joinIcon, joinLabel})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Equal stretches on both sides keep the icon and the text together in the middle. The row
    // follows the layout direction, so the icon leads in right-to-left languages too.
    joinRow->addStretch(1);
    joinRow->addWidget(joinIcon);
    joinRow->addWidget(joinLabel, 0);
    joinRow->addStretch(1);
    connect(join, &QPushButton::clicked, this, [this, l10n] {
        launch(PendingApprovalLinks::channel(SupportContacts::current()), l10n.telegram());
    });
    return join;
}

// The three round buttons are built from one table, so a further way to reach support needs only
// another entry in it. Each entry's function runs at the click and reads the contacts then.
QFrame *PendingApprovalScreen::supportCard()
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    const CoreLocalizations core = l10n.core();
    QFrame *support = card(QStringLiteral("pendingSupportCard"));
    support->layout()->addWidget(WidgetParts::plainLabel(
        pick(QStringLiteral("Support"), QStringLiteral("پشتیبانی"), QStringLiteral("ملاتړ")),
        QStringLiteral("pendingHeading")));
    support->layout()->addWidget(WidgetParts::plainLabel(
        pick(QStringLiteral("Contact support if you need more information."),
             QStringLiteral("در صورت نیاز به اطلاعات بیشتر با پشتیبانی تماس بگیرید"),
             QStringLiteral("که نورو معلوماتو ته اړتیا لرئ له ملاتړ سره اړیکه ونیسئ."))));
    auto *buttons = new QHBoxLayout;
    struct Action
    {
        const char *name;
        AppIcon icon;
        QColor colour;
        std::function<void()> run;
    };
    const QList<Action> actions = {
        {"pendingCall", AppIcon::phone, QColor(0xFF2E7D32),
         [this] {
             launch(PendingApprovalLinks::phoneCall(SupportContacts::current()),
                    pick(QStringLiteral("phone call"), QStringLiteral("تماس تلفنی"),
                         QStringLiteral("تلیفوني اړیکه")));
         }},
        {"pendingEmail", AppIcon::mail, QColor(0xFF1565C0),
         [this, l10n, core] {
             launch(PendingApprovalLinks::email(SupportContacts::current(),
                                                core.supportEmailSubject(), core.supportEmailBody()),
                    l10n.email());
         }},
        {"pendingMessaging", AppIcon::chat, QColor(0xFFEF6C00),
         [this] {
             launch(PendingApprovalLinks::messaging(SupportContacts::current()),
                    pick(QStringLiteral("WhatsApp / SMS"), QStringLiteral("واتساپ / پیامک"),
                         QStringLiteral("واټساپ / پیغام")));
         }},
    };
    buttons->addStretch(1);
    for (const Action &action : actions) {
        auto *b = new QPushButton;
        b->setObjectName(QString::fromLatin1(action.name));
        b->setIcon(QIcon(appIconPixmap(action.icon, 24, action.colour)));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(52, 52);
        b->setCursor(Qt::PointingHandCursor);
        // The background is the icon's colour at alpha 40 of 255, about 16 percent. For the call
        // button that gives #282e7d32, where 28 is 40 in hexadecimal; HexArgb is needed to keep
        // the alpha in the name. The radius of 26 is half of 52 and makes the button a circle.
        b->setStyleSheet(QStringLiteral("QPushButton { border-radius: 26px; background: %1; }")
                             .arg(QColor(action.colour.red(), action.colour.green(),
                                         action.colour.blue(), 40)
                                      .name(QColor::HexArgb)));
        // The connection keeps its own copy of the function, so it outlives the local table.
        connect(b, &QPushButton::clicked, this, action.run);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // The cast is needed because QLayout itself has no addLayout(); it holds as long as card()
    // makes a QVBoxLayout.
    static_cast<QVBoxLayout *>(support->layout())->addLayout(buttons);
    return support;
}

// Applies everything that depends on width or brightness. At a width of 380 the spacing is 12, the
// margin 18 and the fonts 13, 21 and 15 pixels; from 400 on they are 16, 24 and 14, 22 and 16.
void PendingApprovalScreen::restyle()
{
    const int spacing = spacingFor(width());
    const auto &theme = AppThemeApplier::current();
    // Setting a style sheet sends palette changes of its own: restyle only when the width
    // band or the theme changed.
    if (spacing == m_styledSpacing && theme.brightness == m_styledBrightness)
        return;
    // Recorded before setStyleSheet() runs, because the palette changes it causes come back here
    // through changeEvent() and must find the new values to stop at the check above.
    m_styledSpacing = spacing;
    m_styledBrightness = theme.brightness;
    // Uses the same limits as spacingFor(). They have to stay equal, since a font step at another
    // width would be missed by the check on the spacing band.
    const int shrink = width() < 350 ? 2 : (width() < 400 ? 1 : 0);
    const bool dark = theme.brightness == Brightness::dark;
    m_column->setSpacing(spacing);
    const int margin = spacing * 3 / 2;
    m_column->setContentsMargins(margin, margin, margin, margin);
    // The markers are filled from the lowest number up: the first arg() call fills %1 to %3, and
    // the following ones fill %4 to %7 in turn. A new marker has to fit that order, or the colours
    // and sizes change places.
    setStyleSheet(QStringLiteral(
        "#pendingApprovalScreen, #pendingContent { background: %1; font-family: Vazirmatn;"
        "  font-size: %4px; }"
        "QLabel { color: %2; }"
        "#pendingIcon { background: rgba(245,124,0,0.12); border-radius: 20px; }"
        "#pendingTitle { font-family: Shabnam; font-size: %5px; font-weight: bold; }"
        "#pendingHeading { font-family: Shabnam; font-weight: bold; font-size: %6px; }"
        "#pendingInfoCard { background: rgba(33,150,243,0.10); border-radius: 14px; }"
        "#pendingTrainingCard { background: rgba(156,39,176,0.10); border-radius: 14px; }"
        "#pendingSupportCard { background: rgba(128,128,128,0.10); border-radius: 14px; }"
        "#pendingJoinChannel { background: #8E24AA; border: none; border-radius: 10px; }"
        "#pendingJoinChannelText { color: white; font-weight: bold; background: transparent; }"
        "#pendingLogout { background: %3; color: %7; border: 1px solid #D32F2F;"
        "  border-radius: 12px; font-weight: bold; }")
                      // Dark: the theme's own page and card colours, as every other dark page.
                      .arg(dark ? theme.scaffoldBackground.name() : QStringLiteral("#FFFFFF"),
                           theme.scheme.onSurface.name(),
                           dark ? theme.card.colour.name() : QStringLiteral("#FFFFFF"))
                      .arg(14 - shrink)
                      .arg(22 - shrink)
                      .arg(16 - shrink)
                      .arg(AppColors::textShadeOf(QColor(0xFFD32F2F), theme.brightness).name()));
}

// Stops at the first address that opens without an exception, so the order of the list is the
// order of preference. An empty list goes straight to the error bar.
void PendingApprovalScreen::launch(const QList<QUrl> &addresses, const QString &name)
{
    QPointer<PendingApprovalScreen> self(this);
    for (const QUrl &address : addresses) {
        try {
            UrlLauncher::instance().openExternal(address);
            return;
        } catch (const std::exception &) {
            // The next address of the action is tried.
        }
    }
    // The page may have been destroyed while an address was being opened, and the bar below needs
    // it as its parent and for the language.
    if (!self)
        return;
    AppMessage::snackBar(this, AppMessageKind::error,
                         pick(QStringLiteral("Could not open ") + name + QStringLiteral("."),
                              QStringLiteral("امکان باز کردن ") + name + QStringLiteral(" وجود ندارد"),
                              name + QStringLiteral(" نه خلاصیږي.")));
}

// The request to leave comes last because a receiver may dispose of the page, and nothing here
// touches it afterwards.
void PendingApprovalScreen::signOut()
{
    // Not waited for: the sign-in page shows at once while the token is removed.
    m_state->signOut();
    Q_EMIT replaceRequested(QStringLiteral("/login"), {});
}

// width() already has the new value here. Most resizes stay within one width band, and restyle()
// then returns without touching the style sheet.
void PendingApprovalScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    restyle();
}

void PendingApprovalScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change event can arrive before the column exists, and both calls below use it.
    if (!m_column)
        return;
    // Texts are fixed at build time, so a new language needs new widgets. A palette change only
    // affects colours, which the style sheet can replace in place.
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}
