/*
 * Lets the user send a receipt's text, with an image when one could be rendered, to a target
 * picked in a modal dialog. shareReceipt first awaits the rendering and share skips it; both then
 * run showShareOptions, which shows the dialog, copies out the choice and hands it to
 * ReceiptShareService. These are coroutines, so the calling screen may be destroyed at each wait;
 * they hold it in a QPointer and test that again before going on.
 */
#include "widgets/receipt_share_dialog.h"

#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/flow_layout.h"
#include "widgets/start_alignment.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

QIcon iconOf(AppIcon icon)
{
    return QIcon(appIconPixmap(icon, 18, QColor(0xFF004AAD), 3.0));
}

// The calling screen as the share flow sees it.
class WidgetShareHost final : public ReceiptShareHost
{
public:
    explicit WidgetShareHost(QWidget *screen)
        : m_screen(screen), m_localeName(activeLocaleName(screen))
    {
    }
    QString localeName() const override { return m_localeName; }
    // Means that the widget still exists, not that it is visible: a hidden screen counts as open.
    bool isOpen() const override { return !m_screen.isNull(); }
    void showMessage(const QString &text) override
    {
        if (m_screen)
            AppMessage::snackBar(m_screen, AppMessageKind::info, text);
    }

private:
    QPointer<QWidget> m_screen;
    // Read once at construction, so the name stays usable after the screen is gone and does not
    // change midway through a share.
    QString m_localeName;
};

// Takes text and imageFile by value because the coroutine frame must own them across the waits. An
// empty imageFile means a text-only share.
QCoro::Task<void> showShareOptions(QWidget *screen, QString text, std::optional<QString> imageFile)
{
    QPointer<QWidget> guard(screen);
    if (!guard)
        co_return;
    // Lives in the coroutine frame, so it outlasts the awaited shareTo call that is given it.
    WidgetShareHost host(screen);
    auto *dialog = new ReceiptShareDialog(host.localeName(), screen->window());
    std::optional<ReceiptShareTarget> choice;
    // The callback copies the choice into this frame, so nothing after the wait needs to touch the
    // dialog.
    auto presented = presentAndDispose(dialog, [&choice, dialog] { choice = dialog->choice(); });
    co_await presented;
    // The choice is empty when the dialog was cancelled, and then nothing is shared.
    if (!guard || !choice)
        co_return;
    auto run = ReceiptShareService::shareTo(host, *choice, text, imageFile);
    co_await run;
}

} // namespace

ReceiptShareDialog::ReceiptShareDialog(const QString &localeName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("receipt-share-dialog"));
    const ReceiptShareDialogTexts texts = ReceiptShareService::dialogTexts(localeName);
    setWindowTitle(texts.title);
    setModal(true);
    // Runs direction markers through the same lookup as translated text, so the layout direction
    // follows the locale name passed in: "r" gives right-to-left, anything else left-to-right.
    const bool rtl = ReceiptShareService::t(localeName, QStringLiteral("l"), QStringLiteral("r"),
                                            QStringLiteral("r"))
                     == QLatin1String("r");
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);

    auto *title = new QLabel(texts.title, this);
    title->setObjectName(QStringLiteral("receipt-share-title"));
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    // A QFont holds its size in either pixels or points, and pixelSize() is -1 when points were
    // used. The title grows by 1.3 in whichever unit is set: 13 px gives 16.9, rounded to 17,
    // while 10 pt gives 13 pt.
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(qRound(titleFont.pixelSize() * 1.3));
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    StartAlignment::apply(title);
    column->addWidget(title);

    auto *message = new QLabel(texts.message, this);
    message->setObjectName(QStringLiteral("receipt-share-message"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    StartAlignment::apply(message);
    column->addWidget(message);

    auto *buttons = new QWidget(this);
    auto *flow = new FlowLayout(8, 8, buttons);
    flow->setContentsMargins(0, 4, 0, 0);
    // The outer lambda may capture by reference because it is called only within this constructor.
    // The click handler runs later, so it captures target by value.
    const auto addButton = [&](const QString &name, const QString &label, AppButtonVariant variant,
                               const QIcon &icon, std::optional<ReceiptShareTarget> target) {
        auto *button = new AppButton(
            label,
            [this, target] {
                if (!target) {
                    reject();
                    return;
                }
                // Must be set before accept(), which emits the dialog's signals at once; a
                // listener reading the choice then would otherwise find it empty.
                m_choice = target;
                accept();
            },
            variant, icon, false, buttons);
        button->setObjectName(name);
        flow->addWidget(button);
    };
    addButton(QStringLiteral("receipt-share-cancel"), texts.cancel, AppButtonVariant::tertiary,
              QIcon(), std::nullopt);
    addButton(QStringLiteral("receipt-share-telegram"), texts.telegram, AppButtonVariant::secondary,
              iconOf(AppIcon::send), ReceiptShareTarget::telegram);
    addButton(QStringLiteral("receipt-share-imo"), texts.imo, AppButtonVariant::secondary,
              iconOf(AppIcon::chat), ReceiptShareTarget::imo);
    addButton(QStringLiteral("receipt-share-whatsapp"), texts.whatsApp, AppButtonVariant::primary,
              QIcon(appIconPixmap(AppIcon::chat, 18, Qt::white, 3.0)), ReceiptShareTarget::whatsApp);
    addButton(QStringLiteral("receipt-share-other"), texts.otherApps, AppButtonVariant::secondary,
              iconOf(AppIcon::openInNew), ReceiptShareTarget::otherApps);
    column->addWidget(buttons);
}

namespace ReceiptShare {

// screen must be null or alive at the call, since the guard can only notice a destruction that
// happens after it is made.
QCoro::Task<void> shareReceipt(QWidget *screen, QString text, ReceiptImageData data)
{
    QPointer<QWidget> guard(screen);
    if (!guard)
        co_return;
    std::optional<QString> imageFile;
    // An exception and an empty result end alike: imageFile stays unset, the user gets a warning,
    // and the text is still offered for sharing.
    try {
        auto render = ReceiptImageService::generateReceiptPngFor(activeLocaleName(screen),
                                                                 std::move(data));
        const std::optional<ReceiptImageResult> result = co_await render;
        if (result)
            imageFile = result->filePath;
    } catch (...) {
    }
    if (!guard)
        co_return;
    if (!imageFile)
        AppMessage::snackBar(guard, AppMessageKind::warning,
                             ReceiptShareService::imageNotSavedMessage(activeLocaleName(guard)));
    auto show = showShareOptions(guard, text, imageFile);
    co_await show;
}

QCoro::Task<void> share(QWidget *screen, QString text)
{
    auto show = showShareOptions(screen, text, std::nullopt);
    co_await show;
}

} // namespace ReceiptShare
