#include "admin/widgets/setting_item.h"

#include "admin/models/admin_readers.h"
#include "admin/models/system_display.h"
#include "admin/widgets/system_icons.h"
#include "utils/owned_task.h"
#include "widgets/toggle_switch.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;

namespace {

QString tint(const QColor &c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

systemicons::Icon categoryIcon(display::CategoryIcon icon)
{
    switch (icon) {
    case display::CategoryIcon::shield: return systemicons::Icon::shield;
    case display::CategoryIcon::cloudUpload: return systemicons::Icon::backup;
    case display::CategoryIcon::bell: return systemicons::Icon::bell;
    case display::CategoryIcon::computer: return systemicons::Icon::computer;
    case display::CategoryIcon::gear: break;
    }
    return systemicons::Icon::gear;
}

} // namespace

SettingItem::SettingItem(const SystemSettings &setting, Update onUpdate, Reset onReset, QWidget *parent)
    : Panel(parent), m_setting(setting), m_onUpdate(std::move(onUpdate)), m_onReset(std::move(onReset))
{
    setObjectName(QStringLiteral("settingItem"));
    m_switchValue = display::switchOn(setting);
    build(isCompact(parent ? parent : this));
}

void SettingItem::build(bool narrow)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    const display::Category cat = display::category(m_setting.category);
    const QColor colour = QColor::fromRgba(cat.colour);
    auto *column = new QVBoxLayout(this);
    const int pad = sized(narrow, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(narrow, 10, 8));

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("categoryBadge"));
    badge->setPixmap(systemicons::pixmap(categoryIcon(cat.icon), sized(narrow, 20, 18), colour, dpr));
    badge->setContentsMargins(6, 6, 6, 6);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint(colour, 0.1)));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *title = new QLabel(display::settingTitle(m_setting.settingKey), this);
    title->setObjectName(QStringLiteral("settingTitle"));
    title->setWordWrap(true);
    title->setMinimumWidth(20);
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(narrow, 15, 13)));
    header->addWidget(title, 1);
    auto *reset = new QPushButton(this);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setAccessibleName(QStringLiteral("بازنشانی"));
    reset->setToolTip(QStringLiteral("بازنشانی"));
    reset->setFlat(true);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setIcon(QIcon(systemicons::pixmap(systemicons::Icon::restore, sized(narrow, 22, 18), kBlue, dpr)));
    reset->setIconSize(QSize(sized(narrow, 22, 18), sized(narrow, 22, 18)));
    reset->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 4px;"));
    connect(reset, &QPushButton::clicked, this, [this] {
        if (m_onReset)
            m_onReset(m_setting.settingKey);
    });
    header->addWidget(reset, 0, Qt::AlignTop);
    column->addLayout(header);

    if (!m_setting.description.isEmpty()) {
        auto *description = new QLabel(m_setting.description, this);
        description->setObjectName(QStringLiteral("settingDescription"));
        description->setWordWrap(true);
        description->setMinimumWidth(20);
        description->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                       .arg(t.muted.name(QColor::HexArgb))
                                       .arg(sized(narrow, 13, 12)));
        column->addWidget(description);
    }

    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("valueBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#valueBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(t.boxFill.name(QColor::HexArgb), t.boxBorder.name(QColor::HexArgb)));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 6, 10, 6);
    const QString type = m_setting.dataType;
    if (type == QLatin1String("boolean")) {
        m_switchFrame = new QWidget(box);
        m_switchFrame->setObjectName(QStringLiteral("switchFrame"));
        m_switchFrame->setAttribute(Qt::WA_StyledBackground);
        auto *frameRow = new QHBoxLayout(m_switchFrame);
        frameRow->setContentsMargins(4, 2, 4, 2);
        m_switch = new ToggleSwitch(m_switchFrame);
        m_switch->setObjectName(QStringLiteral("settingSwitch"));
        m_switch->setAccessibleName(display::settingTitle(m_setting.settingKey));
        frameRow->addWidget(m_switch);
        boxRow->addWidget(m_switchFrame);
        m_switchLabel = new QLabel(box);
        m_switchLabel->setObjectName(QStringLiteral("switchLabel"));
        boxRow->addWidget(m_switchLabel);
        boxRow->addStretch();
        connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
            OwnedTask::start(this, handleToggleChange(on), "handleToggleChange");
        });
    } else if (type == QLatin1String("json")) {
        auto *note = new QLabel(QStringLiteral("داده ساختاریافته"), box);
        note->setObjectName(QStringLiteral("structuredNote"));
        note->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-style: italic; font-size: %2px;")
                                .arg(t.muted.name(QColor::HexArgb))
                                .arg(sized(narrow, 14, 12)));
        boxRow->addWidget(note);
        boxRow->addStretch();
    } else {
        m_field = new QLineEdit(box);
        m_field->setObjectName(QStringLiteral("valueField"));
        m_field->setFrame(false);
        m_field->setReadOnly(true);
        m_field->setFocusPolicy(Qt::ClickFocus);
        m_field->setAccessibleName(display::settingTitle(m_setting.settingKey));
        // Numbers get the number keyboard on touch screens; nothing is checked here.
        if (type == QLatin1String("number"))
            m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1;"
                                              " font-family: Vazirmatn; font-size: %2px; }")
                                   .arg(t.text.name())
                                   .arg(sized(narrow, 15, 13)));
        m_field->installEventFilter(this);
        connect(m_field, &QLineEdit::returnPressed, this, [this] {
            if (m_editing)
                saveTextChanges();
        });
        boxRow->addWidget(m_field, 1);
    }
    column->addWidget(box);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *chip = new QLabel(cat.name, this);
    chip->setObjectName(QStringLiteral("categoryChip"));
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                       " padding: 2px 8px; font-family: Vazirmatn; font-size: %4px;")
                            .arg(colour.name(), tint(colour, 0.1), tint(colour, 0.3))
                            .arg(sized(narrow, 12, 11)));
    footer->addWidget(chip);
    footer->addStretch();
    m_footerTime = new FittedLabel(QString(), 1, this);
    m_footerTime->setObjectName(QStringLiteral("settingUpdated"));
    m_footerTime->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_footerTime->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                    .arg(t.faint.name(QColor::HexArgb))
                                    .arg(sized(narrow, 11, 10)));
    footer->addWidget(m_footerTime, 1);
    column->addLayout(footer);
    showValue();
}

QString SettingItem::editorText() const
{
    return m_field ? m_field->text() : QString();
}

void SettingItem::showValue()
{
    if (m_field && m_field->text() != m_setting.settingValue)
        m_field->setText(m_setting.settingValue);
    if (m_switch) {
        m_switch->setChecked(m_switchValue);
        const QColor on = kBlue;
        m_switchFrame->setStyleSheet(QStringLiteral("#switchFrame { border: 1px solid %1; border-radius: 14px; }")
                                         .arg(m_switchValue ? on.name() : QStringLiteral("#9E9E9E")));
        m_switchLabel->setText(m_switchValue ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
        m_switchLabel->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: 13px;")
                                         .arg(m_switchValue ? on.name() : QStringLiteral("#9E9E9E")));
    }
    static_cast<FittedLabel *>(m_footerTime)
        ->setFullText(QStringLiteral("آخرین تغییر: ") + formatDate(m_setting.updatedAt, DatePattern::DateTime));
}

void SettingItem::setSetting(const SystemSettings &setting)
{
    const bool changed = setting.settingValue != m_setting.settingValue;
    m_setting = setting;
    if (!changed) {
        showValue();
        return;
    }
    m_switchValue = display::switchOn(setting);
    if (m_field)
        m_field->setText(setting.settingValue);
    showValue();
}

bool SettingItem::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere else ends the editing as the loss of focus does, also on a text or a
    // bare part of the page that takes no focus itself (such a press would leave the field
    // focused, and the change unsaved until Enter).
    if (m_editing && m_field && event->type() == QEvent::MouseButtonPress &&
        watched->isWidgetType() && watched != m_field &&
        !m_field->isAncestorOf(static_cast<QWidget *>(watched))) {
        m_field->clearFocus();
        if (m_editing)
            saveTextChanges();
    }
    if (watched == m_field) {
        if (event->type() == QEvent::MouseButtonPress && !m_editing)
            startEditing();
        else if (event->type() == QEvent::FocusOut && m_editing)
            saveTextChanges();
    }
    return Panel::eventFilter(watched, event);
}

void SettingItem::startEditing()
{
    m_editing = true;
    qApp->installEventFilter(this);
    m_field->setReadOnly(false);
    m_field->setFocus(Qt::MouseFocusReason);
}

void SettingItem::saveTextChanges()
{
    const QString text = m_field->text();
    // Ends the editing first, so the loss of focus that follows an Enter saves nothing more.
    m_editing = false;
    qApp->removeEventFilter(this);
    m_field->setReadOnly(true);
    if (text != m_setting.settingValue) {
        OwnedTask::start(this, send(text), "send");
    }
}

QCoro::Task<void> SettingItem::handleToggleChange(bool on)
{
    m_switchValue = on;
    showValue();
    auto sent = send(on ? QStringLiteral("true") : QStringLiteral("false"));
    co_await sent;
}

QCoro::Task<void> SettingItem::send(QString value)
{
    if (!m_onUpdate)
        co_return;
    QPointer<SettingItem> self(this);
    auto update = m_onUpdate(m_setting.settingKey, value);
    const bool taken = co_await update;
    if (!self || taken)
        co_return;
    // Refused: show the value the service still holds, not the one it turned down.
    m_switchValue = display::switchOn(m_setting);
    if (m_field && !m_editing)
        m_field->setText(m_setting.settingValue);
    showValue();
}

} // namespace admin
