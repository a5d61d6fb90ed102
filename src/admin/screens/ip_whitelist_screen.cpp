/*
 * Shows the allowed IP addresses of the admin console as a card list and lets the user add, switch
 * and delete them. Requests go to the SecurityProvider, and rebuild() copies the provider's list
 * into the card model, so the provider holds the data and the page holds the view. The two texts
 * of the add dialog live in the page, not in the dialog, and addNewIp() sends them from there. The
 * actions are coroutines that may resume after the page or the provider is gone, so both are held
 * through QPointer and checked after a wait wherever they are used again.
 */
#include "admin/screens/ip_whitelist_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/providers/security_provider.h"
#include "admin/widgets/card_list.h"
#include "admin/widgets/security_ui.h"
#include "utils/owned_task.h"
#include "widgets/dialog_presenter.h"
#include "widgets/dialog_submit.h"
#include "widgets/toggle_switch.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

// QColor's constructor from a QRgb ignores the alpha byte, so 0xFF4CAF50 is simply the opaque
// colour #4CAF50.
const QColor kGreen(0xFF4CAF50);
const QColor kGrey(0xFF9E9E9E);
const QColor kRed(0xFFD32F2F);
const QString kStatusFailed = QStringLiteral("خطا در بروزرسانی وضعیت IP");

// One allowed address: the address, its switch in a frame that is green while on and grey
// while off, the description, who added it and when, and the delete button.
cardlist::Card entryCard(const IpWhitelist &entry, bool compact)
{
    using namespace cardlist;
    Block address = text(QStringLiteral("ipAddress"), entry.ipAddress, sized(compact, 16, 14), 600,
                         Ink::text, 0);
    // Addresses read left to right in every language.
    address.leftToRight = true;
    // The address is stretched to take the width left by the globe and the switch. The keys
    // ipSwitch here and deleteIpButton below are what actionTriggered hands back, so a key renamed
    // here must be renamed in the constructor's handler too.
    QList<Block> lines{row({icon(glyphIcon(Glyph::globe), sized(compact, 22, 18), kBlue),
                            stretched(address),
                            toggle(QStringLiteral("ipSwitch"), entry.isActive, true, entry.ipAddress,
                                   entry.isActive ? kGreen : kGrey, compact ? 2 : 4)})};
    // An entry without a description gets no line at all, so its card is shorter instead of
    // showing a gap.
    if (!entry.description.isEmpty())
        lines << text(QStringLiteral("ipDescription"), entry.description, sized(compact, 14, 12),
                      400, Ink::muted, 0);
    lines << row({stretched(text(QStringLiteral("ipMeta"),
                                 QStringLiteral("ایجاد شده توسط ") + entry.createdBy +
                                     QStringLiteral(" در ") + entry.formattedDate(),
                                 sized(compact, 12, 11), 400, Ink::faint, 0)),
                  iconButton(QStringLiteral("deleteIpButton"), glyphIcon(Glyph::deleteBin),
                             sized(compact, 22, 18), kRed, QStringLiteral("حذف"))});
    Card card;
    card.body = column(lines, 8);
    card.padding = sized(compact, 16, 12);
    return card;
}

} // namespace

// Builds the info band and the body stack into the base class's column. The add button is a child
// of the page itself and stands in no layout, which lets it float over the list.
IpWhitelistScreen::IpWhitelistScreen(SecurityProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("ipWhitelistScreen"), QStringLiteral("مدیریت IPهای مجاز"),
                      QStringLiteral("در حال بارگذاری لیست IPهای مجاز..."), parent),
      m_provider(provider)
{
    QWidget *content = this->content();
    QVBoxLayout *contentColumn = this->contentColumn();
    auto *band = new QWidget(content);
    band->setObjectName(QStringLiteral("infoBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 16, 12);
    auto *info = new QLabel(band);
    info->setObjectName(QStringLiteral("infoIcon"));
    bandRow->addWidget(info, 0, Qt::AlignTop);
    bandRow->addWidget(
        wrappedLabel(QStringLiteral("infoText"),
              QStringLiteral("فقط IPهای موجود در این لیست می‌توانند به پنل مدیریت دسترسی داشته باشند."),
              band),
        1);
    contentColumn->addWidget(band);

    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("ipList"));
    m_model = new cardlist::RecordCardModel<IpWhitelist>(
        [](const IpWhitelist &e) { return e.id; }, &entryCard, this);
    m_list->setCardModel(m_model);
    connect(m_list, &cardlist::CardListView::actionTriggered, this, [this](int row, const QString &key) {
        // Taken as a copy, so the coroutines below keep their own entry even if the model's
        // records are replaced while they wait.
        const IpWhitelist entry = m_model->recordAt(row);
        if (key == QLatin1String("deleteIpButton")) {
            OwnedTask::start(this, deleteIp(entry), "deleteIp");
        } else if (key == QLatin1String("ipSwitch")) {
            // The switch and its frame show the new state at once; the reload after the
            // service's answer shows what it holds.
            const IpWhitelist switched = entry.copyWith({}, {}, {}, !entry.isActive);
            // Only the card model's records change here; the next rebuild() draws from the
            // provider's list again. For an entry that is on, isActive turns from true to false,
            // the card at this row gets its grey frame, and the same false is passed on as the
            // value to store.
            QList<IpWhitelist> shown = m_model->records();
            shown[row] = switched;
            m_model->setRecords(shown);
            OwnedTask::start(this, toggleIpStatus(switched, switched.isActive), "toggleIpStatus");
        }
    });
    // Room under the last card for the floating button, so it never covers the card's switch.
    auto *clearance = new QWidget;
    clearance->setObjectName(QStringLiteral("ipListClearance"));
    // The button is 56 high and stands 16 above the bottom edge, which makes 72, so 80 leaves 8
    // pixels between it and the last card.
    clearance->setFixedHeight(80);
    m_list->setFooter(clearance);
    // The order of the pages matters: the list is 0, the empty view 1 and the error view 2, and
    // rebuild() picks them by number.
    m_body = addBody(m_list,
                     makeEmptyView(QStringLiteral("هیچ IP مجازی تعریف نشده است"), content,
                                   QStringLiteral("برای افزودن اولین IP، روی دکمه + کلیک کنید")),
                     QStringLiteral("ipLoadError"), content, contentColumn);

    // The floating add button, also while loading.
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addIpButton"));
    m_addButton->setAccessibleName(QStringLiteral("افزودن IP جدید"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFixedSize(56, 56);
    m_addButton->setStyleSheet(QStringLiteral("#addIpButton { background: %1; border: none; border-radius: 16px; }")
                                   .arg(kBlue.name()));
    connect(m_addButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, showAddIpDialog(), "showAddIpDialog"); });

    // rebuild() and restyle() use the body, the model and the add button without null checks, so
    // all three must exist before the page starts to follow the provider.
    watch(m_provider.data());
    finishSetup();
}

// The result of the load is not looked at here: rebuild() asks the provider whether the load
// failed and shows the error view if so.
QCoro::Task<void> IpWhitelistScreen::firstLoad()
{
    if (m_provider) {
        auto load = m_provider->loadIpWhitelist();
        co_await load;
    }
}

// Places the button by hand, as no layout does it. In a left-to-right page 360 wide, x is 360 - 56
// - 16 = 288; from right to left the end corner is on the left and x is 16.
void IpWhitelistScreen::resizeEvent(QResizeEvent *event)
{
    ConsoleListPage::resizeEvent(event);
    // The add button floats at the bottom end corner.
    const int margin = 16;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_addButton->width() - margin;
    m_addButton->move(x, height() - m_addButton->height() - margin);
    raiseFloatingButton(m_addButton);
}

void IpWhitelistScreen::contentShown()
{
    // The stack raises the page it shows; the add button floats above it.
    raiseFloatingButton(m_addButton);
}

// Loads the list again and has three ends. Success gets a message; a false result without
// loadFailed() gets the provider's error as a message; a false result with loadFailed() gets none,
// as rebuild() covers that case.
QCoro::Task<void> IpWhitelistScreen::refreshData()
{
    QPointer<IpWhitelistScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto load = provider->loadIpWhitelist();
    const bool ok = co_await load;
    if (!self || !provider)
        co_return;
    // A refresh that got no answer has the error view say so.
    if (ok)
        showOutcome(this, QStringLiteral("لیست IPها به‌روزرسانی شد"), true);
    else if (!provider->loadFailed(SecurityProvider::Load::ipWhitelist))
        showOutcome(this, consoleFailureText(provider->ipWhitelistError(), QStringLiteral("خطا در دریافت لیست IPهای مجاز")), false);
}

// Opens the add dialog and waits until it closes. The dialog's parent is the window and not the
// page, so either may go first; that is why the submit callback checks self and alive separately.
QCoro::Task<void> IpWhitelistScreen::showAddIpDialog()
{
    QPointer<IpWhitelistScreen> self(this);
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("addIpDialog"));
    dialog->setWindowTitle(QStringLiteral("افزودن IP جدید"));
    dialog->setLayoutDirection(layoutDirection());
    const Tones t = tones();
    // One arg() call fills all four placeholders, and %2 is used more than once. The muted colour
    // is written with HexArgb because name() alone would drop its alpha.
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: %1; }"
                       "QLabel { font-family: Vazirmatn; }"
                       "#addIpTitle { color: %2; font-weight: 600; font-size: 17px; }"
                       "#ipFieldLabel, #descriptionFieldLabel { color: %3; }"
                       "QLineEdit, QPlainTextEdit { border: 1px solid #E0E0E0; border-radius: 8px;"
                       " padding: 6px; font-family: Vazirmatn; color: %2; background: %1; }"
                       "#cancelAddIp { color: #757575; border: none; background: transparent; padding: 8px 12px;"
                       " font-family: Vazirmatn; }"
                       "#confirmAddIp { color: white; background: %4; border: none; border-radius: 8px;"
                       " padding: 8px 16px; font-family: Vazirmatn; }")
            .arg(t.surface.name(), t.text.name(), t.muted.name(QColor::HexArgb), kBlue.name()));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(wrappedLabel(QStringLiteral("addIpTitle"), QStringLiteral("افزودن IP جدید"), dialog));
    column->addWidget(wrappedLabel(QStringLiteral("ipFieldLabel"), QStringLiteral("آدرس IP:"), dialog));
    auto *ip = new QLineEdit(m_ipText, dialog);
    ip->setObjectName(QStringLiteral("ipField"));
    ip->setPlaceholderText(QStringLiteral("مثال: 192.168.1.1"));
    column->addWidget(ip);
    column->addWidget(
        wrappedLabel(QStringLiteral("descriptionFieldLabel"), QStringLiteral("توضیحات (اختیاری):"), dialog));
    auto *description = new QPlainTextEdit(m_descriptionText, dialog);
    description->setObjectName(QStringLiteral("descriptionField"));
    description->setPlaceholderText(QStringLiteral("توضیحات مربوط به این IP..."));
    // Two lines of text plus 20 pixels around them: with a line spacing of 18 the field is 2 * 18
    // + 20 = 56 high.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 20);
    column->addWidget(description);
    // The texts belong to the page: kept as typed whatever ends the dialog.
    connect(ip, &QLineEdit::textChanged, this, [this](const QString &text) { m_ipText = text; });
    // Unlike QLineEdit, QPlainTextEdit sends no text with this signal, so the handler reads it
    // from the field. With the page as context the connection ends with the page, whose member it
    // writes.
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { m_descriptionText = description->toPlainText(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("انصراف"), dialog);
    cancel->setObjectName(QStringLiteral("cancelAddIp"));
    auto *confirm = new QPushButton(QStringLiteral("افزودن IP"), dialog);
    confirm->setObjectName(QStringLiteral("confirmAddIp"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Cancel closes with its own code, 2, to stand apart from QDialog::Rejected, which is 0. Only
    // 2 makes the end of this method wipe the kept texts.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(AddCancelled); });
    QLabel *error = DialogSubmit::errorLine(dialog, QStringLiteral("addIpError"));
    // The title is item 0, the label 1 and the address field 2, so the error line goes in at 3,
    // above the description's label.
    column->insertWidget(column->indexOf(ip) + 1, error);
    // The add runs while the dialog is open: a refused address shows its reason under the field
    // and the dialog keeps what was typed; only a stored address closes it.
    QPointer<QDialog> alive(dialog);
    // Answers true when the dialog may close. The old error is removed first, so a second try does
    // not show the last reason while its own request runs.
    DialogSubmit::wire(dialog, confirm, [this, self, alive, error]() -> QCoro::Task<bool> {
        DialogSubmit::showError(error, QString());
        if (!self)
            co_return false;
        QCoro::Task<std::optional<QString>> adding = addNewIp();
        const std::optional<QString> refusal = co_await std::move(adding);
        // The error label belongs to the dialog, so with the dialog gone it must not be touched.
        // The outcome is still passed on as it was.
        if (!self || !alive)
            co_return !refusal;
        if (refusal) {
            DialogSubmit::showError(error, *refusal);
            co_return false;
        }
        co_return true;
    });
    // The page's width less 32, held between 260 and 400: a page of 360 gives 328, one of 280
    // gives 260 and one of 1000 gives 400.
    dialog->setMinimumWidth(std::min(400, std::max(260, width() - 32)));
    // Reopened with the texts of a dialog closed by a tap outside: typing replaces them.
    ip->selectAll();

    auto present = presentAndDispose(dialog);
    const int answer = co_await present;
    if (!self)
        co_return;
    if (answer == AddCancelled)
        clearForm();
}

// Empties the kept texts and not the fields, so a dialog that is still open goes on showing what
// was typed.
void IpWhitelistScreen::clearForm()
{
    m_ipText.clear();
    m_descriptionText.clear();
}

// Sends the kept texts to the provider. An empty address is refused at once without a request,
// while a single space counts as text and is sent. If the page or the provider is gone when the
// answer comes, the general failure text is returned.
QCoro::Task<std::optional<QString>> IpWhitelistScreen::addNewIp()
{
    // Not trimmed: the address is for the service to judge.
    if (m_ipText.isEmpty())
        co_return QStringLiteral("لطفا آدرس IP را وارد کنید");
    QPointer<IpWhitelistScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return QStringLiteral("خطا در افزودن IP");
    auto add = provider->addIpToWhitelist(m_ipText, m_descriptionText);
    const bool ok = co_await add;
    if (!self || !provider)
        co_return QStringLiteral("خطا در افزودن IP");
    if (ok) {
        showOutcome(this, QStringLiteral("IP با موفقیت اضافه شد"), true);
        // A stored address does not pass through the cancel branch of showAddIpDialog(), so the
        // texts are cleared here for the next dialog to start empty.
        clearForm();
        co_return std::nullopt;
    }
    const auto &error = provider->ipWhitelistError();
    co_return consoleFailureText(error, QStringLiteral("خطا در افزودن IP"));
}

// Stores the new state, then reloads whether it was accepted or refused, because the card was
// switched before the answer came. On success the message waits for the reload, so it appears
// together with the list as the service holds it; on failure the message comes first.
QCoro::Task<void> IpWhitelistScreen::toggleIpStatus(IpWhitelist entry, bool value)
{
    QPointer<IpWhitelistScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto request = provider->setIpWhitelistStatus(entry.id, value);
    const PageOutcome outcome = co_await request;
    if (!self || !provider || outcome.code == PageOutcome::closed().code)
        co_return;
    if (outcome.ok) {
        auto reload = provider->loadIpWhitelist();
        co_await reload;
        if (!self)
            co_return;
        showOutcome(this, value ? QStringLiteral("IP فعال شد") : QStringLiteral("IP غیرفعال شد"), true);
        co_return;
    }
    showOutcome(this, consoleFailureText(outcome.message, kStatusFailed), false);
    // The reload puts the switch back to what the service holds.
    auto reload = provider->loadIpWhitelist();
    co_await reload;
}

// Asks first and acts on QDialog::Accepted alone, so cancelling or dismissing the question sends
// nothing. The entry is taken by value because its id is needed after the dialog has closed, when
// the list may have been reloaded.
QCoro::Task<void> IpWhitelistScreen::deleteIp(IpWhitelist entry)
{
    QPointer<IpWhitelistScreen> self(this);
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("deleteIpDialog"));
    dialog->setLayoutDirection(layoutDirection());
    const Tones t = tones();
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2; }"
                       "#deleteIpTitle { font-weight: 600; font-size: 17px; }"
                       "#cancelDeleteIp { color: #757575; border: none; background: transparent;"
                       " padding: 8px 12px; font-family: Vazirmatn; }"
                       "#confirmDeleteIp { color: white; background: %3; border: none; border-radius: 8px;"
                       " padding: 8px 16px; font-family: Vazirmatn; }")
            .arg(t.surface.name(), t.text.name(), kRed.name()));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(wrappedLabel(QStringLiteral("deleteIpTitle"), QStringLiteral("تأیید حذف IP"), dialog));
    column->addWidget(wrappedLabel(QStringLiteral("deleteIpText"),
                            QStringLiteral("آیا از حذف IP \"") + entry.ipAddress +
                                QStringLiteral("\" از لیست مجاز اطمینان دارید؟"),
                            dialog));
    // The two object names must match the selectors in the stylesheet above, or the buttons lose
    // their look.
    addAnswerButtons(column, dialog, QStringLiteral("cancelDeleteIp"), QStringLiteral("confirmDeleteIp"), QStringLiteral("حذف"));
    dialog->setMinimumWidth(std::min(400, std::max(260, width() - 32)));
    auto present = presentAndDispose(dialog);
    const int answer = co_await present;
    if (!self || answer != QDialog::Accepted)
        co_return;
    // Read after the dialog has closed, since the provider may have gone while the question was
    // open.
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto remove = provider->deleteIpFromWhitelist(entry.id);
    const bool ok = co_await remove;
    if (!self || !provider)
        co_return;
    if (ok) {
        showOutcome(this, QStringLiteral("IP با موفقیت حذف شد"), true);
        co_return;
    }
    const auto &error = provider->ipWhitelistError();
    showOutcome(this, consoleFailureText(error, QStringLiteral("خطا در حذف IP")), false);
}

// Copies the provider's state into the page. A failed load counts only while no load runs, so a
// retry takes the error view away when it starts and not when it ends. Once idle, a failure shows
// page 2 even if entries of an earlier answer remain; an answered but empty list shows 1, any
// other 0.
void IpWhitelistScreen::rebuild()
{
    if (!m_provider)
        return;
    const QList<IpWhitelist> entries = m_provider->ipWhitelist();
    // No answer is not an empty list: the error view, not "no address allowed".
    const bool unanswered = m_provider->loadFailed(SecurityProvider::Load::ipWhitelist) &&
                            !m_provider->isIpWhitelistLoading();
    m_body->setCurrentIndex(unanswered ? 2 : entries.isEmpty() ? 1 : 0);
    m_model->setRecords(entries);
}

void IpWhitelistScreen::restyle()
{
    const Tones t = tones();
    // The first arg() call fills %1 to %5 together and leaves %6 for the font size. arg() takes
    // the lowest number left, so a new placeholder has to fit this order.
    setStyleSheet(QStringLiteral("#ipWhitelistScreen, #emptyView { background: %1; }"
                                 "#infoBand { background: %2; }"
                                 "#infoText { color: %3; font-family: Vazirmatn; font-size: %6px; }"
                                 "#emptyText { color: %3; font-family: Vazirmatn; font-size: 16px; }"
                                 "#emptyHint { color: %4; font-family: Vazirmatn; font-size: 13px; }"
                                 "#addIpButton { background: %5; border: none; border-radius: 16px; }")
                      .arg(t.page.name(), t.surface.name(), t.muted.name(QColor::HexArgb),
                           t.faint.name(QColor::HexArgb), kBlue.name())
                      .arg(sized(compact(), 14, 12)));
    // Pixmaps keep the colours they were drawn in, so they are drawn again on each restyle, at the
    // screen's pixel ratio to stay sharp.
    const qreal dpr = devicePixelRatioF();
    if (auto *info = findChild<QLabel *>(QStringLiteral("infoIcon")))
        info->setPixmap(glyph(Glyph::info, 20, kBlue, dpr));
    if (auto *globe = findChild<QLabel *>(QStringLiteral("emptyIcon")))
        globe->setPixmap(glyph(Glyph::globe, 72, t.empty, dpr));
    m_addButton->setIcon(QIcon(glyph(Glyph::add, 28, Qt::white, dpr)));
    m_addButton->setIconSize(QSize(28, 28));
    bar()->restyle(compact());
}

} // namespace admin
