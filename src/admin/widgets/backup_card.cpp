#include "admin/widgets/backup_card.h"

#include "admin/models/system_display.h"
#include "admin/widgets/system_icons.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;

namespace {

const QColor kRed(0xFFD32F2F);

QString tint(const QColor &c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace

BackupCard::BackupCard(const BackupRecord &record, Action onRestore, Action onDelete, Action onDownload,
                       QWidget *parent)
    : Panel(parent), m_record(record), m_onRestore(std::move(onRestore)), m_onDelete(std::move(onDelete)),
      m_onDownload(std::move(onDownload))
{
    setObjectName(QStringLiteral("backupCard"));
    const QWidget *anchor = parent ? parent : this;
    const bool compact = isCompact(anchor);
    const int gap = anchor->window()->width() < 400 ? 8 : 12;
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    const QColor status = QColor::fromRgba(record.statusColor());
    QColor border = status;
    border.setAlphaF(0.2);
    setBorder(border, 1);
    auto *column = new QVBoxLayout(this);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 12, 8));

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new QLabel(this);
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(status.name()));
    header->addWidget(dot);
    auto *name = new FittedLabel(record.filename, 1, this);
    name->setObjectName(QStringLiteral("backupFileName"));
    name->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                            .arg(t.text.name())
                            .arg(sized(compact, 15, 13)));
    header->addWidget(name, 1);
    auto *badge = new QLabel(record.statusDisplay(), this);
    badge->setObjectName(QStringLiteral("backupStatusBadge"));
    badge->setProperty("statusColor", status);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                        " padding: 2px 8px; font-family: Vazirmatn; font-size: %4px;")
                             .arg(status.name(), tint(status, 0.1), tint(status, 0.3))
                             .arg(sized(compact, 12, 11)));
    header->addWidget(badge);
    column->addLayout(header);

    QBoxLayout *details = compact ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    details->setSpacing(compact ? 4 : gap);
    auto detail = [&](const QString &objectName, const QPixmap &icon, const QString &text) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        auto *mark = new QLabel(this);
        mark->setPixmap(icon);
        row->addWidget(mark);
        auto *label = new FittedLabel(text, 1, this);
        label->setObjectName(objectName);
        label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                 .arg(t.muted.name(QColor::HexArgb))
                                 .arg(sized(compact, 12, 11)));
        row->addWidget(label, 1);
        details->addLayout(row, 1);
    };
    const int iconSize = sized(compact, 16, 14);
    detail(QStringLiteral("backupCreated"), glyph(Glyph::clock, iconSize, t.muted, dpr),
           QStringLiteral("تاریخ ایجاد: ") + record.formattedCreatedDate());
    detail(QStringLiteral("backupType"), glyph(Glyph::assignment, iconSize, t.muted, dpr),
           QStringLiteral("نوع: ") + display::backupTypeLabel(record.backupType));
    if (record.fileSize > 0)
        detail(QStringLiteral("backupSize"), systemicons::pixmap(systemicons::Icon::storage, iconSize, t.muted, dpr),
               QStringLiteral("حجم: ") + record.formattedFileSize());
    column->addLayout(details);

    if (record.isInProgress()) {
        auto *bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("backupProgress"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                               .arg(t.boxBorder.name(QColor::HexArgb), status.name()));
        column->addWidget(bar);
        auto *working = new QLabel(QStringLiteral("در حال پردازش..."), this);
        working->setObjectName(QStringLiteral("backupWorking"));
        working->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: 12px;")
                                   .arg(t.muted.name(QColor::HexArgb)));
        column->addWidget(working);
    }

    if (record.hasFailed() && record.errorMessage && !record.errorMessage->isEmpty()) {
        const display::ErrorPreview preview = display::errorPreview(*record.errorMessage);
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("backupErrorBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#backupErrorBox { background: #FFEBEE; border: 1px solid #FFCDD2;"
                                          " border-radius: 8px; }"));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(10, 8, 10, 8);
        boxColumn->setSpacing(4);
        auto *top = new QHBoxLayout;
        auto *mark = new QLabel(box);
        mark->setPixmap(appIconPixmap(AppIcon::error, 16, kRed, dpr));
        top->addWidget(mark);
        auto *heading = new QLabel(QStringLiteral("خطا در پشتیبان‌گیری"), box);
        heading->setStyleSheet(QStringLiteral("color: #D32F2F; font-family: Vazirmatn; font-weight: 600; font-size: 13px;"));
        top->addWidget(heading, 1);
        boxColumn->addLayout(top);
        auto *message = new FittedLabel(preview.text, 3, box);
        message->setObjectName(QStringLiteral("backupErrorText"));
        message->setStyleSheet(QStringLiteral("color: #D32F2F; font-family: Vazirmatn; font-size: 12px;"));
        boxColumn->addWidget(message);
        if (preview.cut) {
            auto *link = new QPushButton(QStringLiteral("مشاهده کامل خطا"), box);
            link->setObjectName(QStringLiteral("fullErrorLink"));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("QPushButton { color: #1565C0; text-decoration: underline; border: none;"
                                               " background: transparent; font-family: Vazirmatn; font-size: 12px;"
                                               " text-align: left; padding: 0; }"));
            connect(link, &QPushButton::clicked, this, [this] {
                OwnedTask::start(this, showFullErrorDialog(), "showFullErrorDialog");
            });
            boxColumn->addWidget(link, 0, Qt::AlignLeading);
        }
        column->addWidget(box);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(gap);
    auto button = [&](const QString &objectName, const QString &label, const QPixmap &icon, bool destructive,
                      const Action &action) {
        const QColor fg = destructive ? kRed : kBlue;
        const QString bg = destructive ? tint(QColor(0xFFFFEBEE), 0.8) : tint(QColor(0xFFE3F2FD), 0.8);
        const QString edge = destructive ? QStringLiteral("#FFCDD2") : QStringLiteral("#BBDEFB");
        auto *b = new QPushButton(compact ? QString() : label, this);
        b->setObjectName(objectName);
        b->setAccessibleName(label);
        b->setToolTip(label);
        b->setIcon(QIcon(icon));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(compact ? 36 : 40);
        b->setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                        " border-radius: 8px; padding: %4; font-family: Vazirmatn; font-size: 13px; }")
                             .arg(fg.name(), bg, edge, compact ? QStringLiteral("6px") : QStringLiteral("8px 6px")));
        const QString id = m_record.id;
        connect(b, &QPushButton::clicked, this, [action, id] {
            if (action)
                action(id);
        });
        if (compact) {
            actions->addStretch();
            actions->addWidget(b);
        } else {
            actions->addWidget(b, 1);
        }
    };
    const int actionIcon = sized(compact, 18, 18);
    if (record.isDownloadable())
        button(QStringLiteral("downloadButton"), QStringLiteral("دانلود"),
               systemicons::pixmap(systemicons::Icon::download, actionIcon, kBlue, dpr), false, m_onDownload);
    if (record.status == QLatin1String("completed"))
        button(QStringLiteral("restoreButton"), QStringLiteral("بازیابی"),
               systemicons::pixmap(systemicons::Icon::restore, actionIcon, kBlue, dpr), false, m_onRestore);
    button(QStringLiteral("deleteButton"), QStringLiteral("حذف"), glyph(Glyph::deleteBin, actionIcon, kRed, dpr), true,
           m_onDelete);
    if (compact)
        actions->addStretch();
    column->addLayout(actions);
}

QCoro::Task<void> BackupCard::showFullErrorDialog()
{
    const Tones t = tones();
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("fullErrorDialog"));
    dialog->setLayoutDirection(layoutDirection());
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
    auto *text = new QPlainTextEdit(m_record.errorMessage.value_or(QString()), dialog);
    text->setObjectName(QStringLiteral("fullErrorText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("بستن"), dialog);
    close->setObjectName(QStringLiteral("fullErrorClose"));
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(std::min(420, std::max(260, window()->width() - 32)), 320);
    QPointer<QDialog> shown(dialog);
    auto present = presentDialog(dialog);
    co_await present;
    if (shown)
        shown->deleteLater();
}

} // namespace admin
