/*
 * Builds the card of a backup record and the dialog that shows its whole error text. The record's
 * state decides which parts appear: a running bar while it is made or restored, an error box after
 * a failure, and the buttons that are allowed at that moment. Buttons carry just a key here; the
 * list view reports a press by row and key, and its listener does the work. The error dialog is a
 * coroutine that ends when the dialog has been dealt with.
 */
#include "admin/widgets/backup_card.h"

#include "admin/models/system_display.h"
#include "admin/widgets/system_icons.h"
#include "widgets/app_icons.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;

namespace {
const QColor kRed(0xFFD32F2F);
} // namespace

cardlist::Card backupCard(const BackupRecord &record, bool compact)
{
    using namespace cardlist;
    const QColor status = QColor::fromRgba(record.statusColor());
    const int gap = compact ? 8 : 12;

    QList<Block> lines{row({dot(status, 10),
                            stretched(text(QStringLiteral("backupFileName"), record.filename,
                                           sized(compact, 15, 13), 700, Ink::text)),
                            tag(QStringLiteral("backupStatusBadge"), record.statusDisplay(), status,
                                sized(compact, 12, 11))})};

    const int iconSize = sized(compact, 16, 14);
    QList<Block> details{
        iconLine(QStringLiteral("backupCreated"), glyphIcon(Glyph::clock),
                 QStringLiteral("تاریخ ایجاد: ") + record.formattedCreatedDate(), sized(compact, 12, 11)),
        iconLine(QStringLiteral("backupType"), glyphIcon(Glyph::assignment),
                 QStringLiteral("نوع: ") + display::backupTypeLabel(record.backupType),
                 sized(compact, 12, 11))};
    // A size of zero or less is left out, and the wide layout's second row then holds the type
    // alone. The two invisible marks around the size isolate it as left-to-right text, so its
    // number and unit keep their order inside the Persian line.
    if (record.fileSize > 0)
        details << iconLine(QStringLiteral("backupSize"),
                            [](int size, const QColor &c, qreal dpr) {
                                return systemicons::pixmap(systemicons::Icon::storage, size, c, dpr);
                            },
                            QStringLiteral("حجم: \u2066") + record.formattedFileSize() + QChar(0x2069), sized(compact, 12, 11));
    // The icon is the first child of each iconLine, which makes it two pixels larger than the
    // text. This puts the card's own icon size in its place, so the loop relies on iconLine
    // keeping that order of children.
    for (Block &d : details)
        d.children[0].size = iconSize;
    // Narrow: one detail under the other. Wide: the date, the longest, on a line of its own
    // (beside the others it was cut at 408 px), the type and the size in a row under it.
    if (compact)
        lines << column(details, 4);
    else
        lines << details.first() << row(details.mid(1), gap);

    if (record.isInProgress() || record.isRestoring()) {
        // A negative value means that the share done is unknown; the bar is then painted with a
        // fixed part filled instead of a measured one.
        Block bar = progress(-1, status);
        bar.key = QStringLiteral("backupProgress");
        lines << bar
              << text(QStringLiteral("backupWorking"),
                      record.isRestoring() ? QStringLiteral("در حال بازیابی...")
                                           : QStringLiteral("در حال پردازش..."),
                      12, 400, Ink::muted);
    }

    // The message is optional and may also be empty, so a failed backup without a text shows its
    // status badge but no error box.
    if (record.hasFailed() && record.errorMessage && !record.errorMessage->isEmpty()) {
        const display::ErrorPreview preview = display::errorPreview(*record.errorMessage);
        QList<Block> box{row({icon([](int size, const QColor &c, qreal dpr) {
                                       return appIconPixmap(AppIcon::error, size, c, dpr);
                                   },
                                   16, kRed),
                              stretched(inkText(QString(), QStringLiteral("خطا در پشتیبان‌گیری"), 13,
                                                kRed, 600))},
                             6),
                         inkText(QStringLiteral("backupErrorText"), preview.text, 12, kRed, 400, 3)};
        // The link appears just when the preview was shortened. The preview text is also held to
        // three lines by its block, which can cut it further on a narrow card.
        if (preview.cut)
            box << linkButton(QStringLiteral("fullErrorLink"), QStringLiteral("مشاهده کامل خطا"),
                              kBlue, 12);
        QColor tint = kRed;
        tint.setAlphaF(0.1);
        lines << cardlist::box(QStringLiteral("backupErrorBox"), box, tint, 10, 4);
    }

    QList<Block> actions;
    // Adds a button to the row in the form the width calls for. In the compact form a space goes
    // before each icon, and another follows the last one after all buttons are added.
    auto button = [&](const QString &key, const QString &label, IconPainter painter, bool destructive) {
        const QColor colour = destructive ? kRed : kBlue;
        if (compact) {
            // Icons only, the label as the accessible name.
            actions << space() << iconButton(key, std::move(painter), 18, colour, label);
        } else {
            actions << stretched(textButton(key, label, colour, 13, false, std::move(painter)));
        }
    };
    if (record.isDownloadable())
        button(QStringLiteral("downloadButton"), QStringLiteral("دانلود"),
               [](int size, const QColor &c, qreal dpr) {
                   return systemicons::pixmap(systemicons::Icon::download, size, c, dpr);
               },
               false);
    // Restoring needs a finished backup, while the delete button below also stays for a failed
    // one; the three buttons therefore depend on separate conditions.
    if (record.status == QLatin1String("completed"))
        button(QStringLiteral("restoreButton"), QStringLiteral("بازیابی"),
               [](int size, const QColor &c, qreal dpr) {
                   return systemicons::pixmap(systemicons::Icon::restore, size, c, dpr);
               },
               false);
    // A backup being restored from is still read by the server: it cannot go meanwhile.
    if (!record.isRestoring())
        button(QStringLiteral("deleteButton"), QStringLiteral("حذف"), glyphIcon(Glyph::deleteBin), true);
    if (compact)
        actions << space();
    lines << row(actions, gap);

    Card card;
    card.body = column(lines, sized(compact, 12, 8));
    QColor border = status;
    border.setAlphaF(0.2);
    card.border = border;
    card.borderWidth = 1;
    card.padding = sized(compact, 16, 12);
    return card;
}

BackupCardModel *makeBackupCardModel(QObject *parent)
{
    // The record's id is what the view uses to find the same backup again after the rows were
    // reset.
    return new BackupCardModel([](const BackupRecord &r) { return r.id; }, &backupCard, parent);
}

// The message is taken by value because the coroutine is still suspended after the caller's own
// string may be gone. The owner is used only before the wait, so it need not outlive it.
QCoro::Task<void> showFullBackupError(QWidget *owner, QString message)
{
    const Tones t = tones();
    auto *dialog = new QDialog(owner->window());
    dialog->setObjectName(QStringLiteral("fullErrorDialog"));
    dialog->setLayoutDirection(owner->layoutDirection());
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2;"
                                         " font-weight: 600; font-size: 16px; }"
                                         "QPlainTextEdit { font-family: Vazirmatn; color: %2; background: %3; border: none; }"
                                         "#fullErrorClose { color: %4; border: none; background: transparent; padding: 8px 12px;"
                                         " font-family: Vazirmatn; }")
                              .arg(t.surface.name(), t.text.name(), t.boxFill.name(QColor::HexArgb), kBlue.name()));
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("جزئیات خطای پشتیبان‌گیری"), dialog);
    title->setObjectName(QStringLiteral("fullErrorTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto *text = new QPlainTextEdit(message, dialog);
    text->setObjectName(QStringLiteral("fullErrorText"));
    text->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own. The keyboard flag lets the
    // error be selected and copied without a mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("بستن"), dialog);
    close->setObjectName(QStringLiteral("fullErrorClose"));
    buttons->addWidget(close);
    column->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // Leaves 32 px of the window free, within limits: a 320 px window gives a width of 288, a 1000
    // px window 420, and a 200 px window the least width of 260.
    dialog->resize(std::min(420, std::max(260, owner->window()->width() - 32)), 320);
    auto present = presentAndDispose(dialog);
    co_await present;
}

} // namespace admin
