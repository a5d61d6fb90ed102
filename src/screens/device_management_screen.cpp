/*
 * Lists the devices of an account and lets the user approve, rename or remove them.
 * DeviceManagementState does the loading and the actions; each change it signals makes this screen
 * discard its body and build a new one, so the widgets hold nothing that must last. Text typed
 * into a name field would be lost that way and is therefore kept in m_names. An action runs as a
 * coroutine that waits for the state's outcome and passes it to finishAction, which shows a
 * message and, on success, loads the list again.
 */
#include "screens/device_management_screen.h"

#include "screens/account_screen_parts.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/plain_message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AccountScreenParts;

namespace {

// Each colour keeps one meaning on this page: blue marks the current device and the save button,
// orange a device awaiting approval, green an approved device and the approve button, red errors,
// the reached limit and removal.
const QColor kBlue(0xFF1976D2);
const QColor kOrange(0xFFEF6C00);
const QColor kGreen(0xFF388E3C);
const QColor kRed(0xFFD32F2F);

// Makes a filled button for a device card. The text is white in each theme, so the background
// passed in has to be dark enough to read it on.
QPushButton *actionButton(const QString &text, const QPixmap &icon, const QColor &background,
                          const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setMinimumWidth(0);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                         " border-radius: 8px; padding: 8px 14px; }")
                              .arg(cssColor(background)));
    return button;
}

} // namespace

// Uses the standard sources; the other constructor accepts different ones and does all the set-up.
DeviceManagementScreen::DeviceManagementScreen(QWidget *parent)
    : DeviceManagementScreen(DeviceManagementState::Sources::standard(), parent)
{
}

DeviceManagementScreen::DeviceManagementScreen(DeviceManagementState::Sources sources,
                                               QWidget *parent)
    : Page(parent), m_state(new DeviceManagementState(std::move(sources), this))
{
    // Connected before the load starts, so that no change the load signals is missed.
    connect(m_state, &DeviceManagementState::changed, this,
            &DeviceManagementScreen::onStateChanged);
    setObjectName(QStringLiteral("deviceManagementScreen"));
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Gives the page a body before the first load reports anything. It needs m_column, which is
    // why the layout is created first.
    rebuild();
    OwnedTask::start(this, loadDeviceData(), "loadDeviceData");
}

// Picks one of three wordings for this widget. The order is English, Persian, Pashto at each call,
// and a swapped pair would go unnoticed by the compiler.
QString DeviceManagementScreen::t(const QString &en, const QString &fa, const QString &ps) const
{
    return pick(this, en, fa, ps);
}

// Empty means that the last load did not fail; rebuild relies on this to choose between the error
// page and the list. Otherwise the state's own text follows a translated prefix.
QString DeviceManagementScreen::fetchError() const
{
    if (m_state->fetchFailure().isEmpty())
        return {};
    return t(QStringLiteral("Could not load devices: "),
             QStringLiteral("خطا در بارگذاری اطلاعات دستگاه‌ها: "),
             QStringLiteral("وسیلې پورته نه شوې: ")) +
           m_state->fetchFailure();
}

// Runs on each change of the state. The names are settled first, because deviceCard fills its
// fields from m_names during the rebuild.
void DeviceManagementScreen::onStateChanged()
{
    // A new generation means that a new list is shown, so the typed names give way to the stored
    // ones. While the number stays the same, for example when only a busy flag changes, unsaved
    // typing survives the rebuild.
    if (m_state->shownGeneration() != m_namesGeneration) {
        m_namesGeneration = m_state->shownGeneration();
        m_names.clear();
        for (const Device &d : m_state->devices())
            m_names.insert(d.id, d.deviceName);
    }
    rebuild();
}

// Hands back the state's own task. The result is not returned here but arrives through the changed
// signal.
QCoro::Task<void> DeviceManagementScreen::loadDeviceData()
{
    return m_state->load();
}

// The id is taken by value and so lives in the coroutine's frame. The button that supplied it may
// be destroyed by a rebuild while the request is under way, and a reference into its handler would
// dangle.
QCoro::Task<void> DeviceManagementScreen::approveDevice(QString id)
{
    QPointer<DeviceManagementScreen> self(this);
    const PageOutcome outcome = co_await m_state->approve(id);
    // The screen can be closed during the request. The outcome is then dropped, since showing it
    // needs a living widget.
    if (!self)
        co_return;
    co_await finishAction(Action::approve, outcome);
}

// Follows the same steps as approveDevice: wait for the state, make sure the screen still exists,
// then let finishAction report.
QCoro::Task<void> DeviceManagementScreen::removeDevice(QString id)
{
    QPointer<DeviceManagementScreen> self(this);
    const PageOutcome outcome = co_await m_state->remove(id);
    if (!self)
        co_return;
    co_await finishAction(Action::remove, outcome);
}

// Both strings are copies, so neither the field nor its card has to survive the request. The text
// is passed on as typed, without trimming or a test for emptiness.
QCoro::Task<void> DeviceManagementScreen::saveDeviceName(QString id, QString text)
{
    QPointer<DeviceManagementScreen> self(this);
    const PageOutcome outcome = co_await m_state->rename(id, text);
    if (!self)
        co_return;
    co_await finishAction(Action::rename, outcome);
}

// The common end of all three actions. A failure shows a message and leaves the list as it is; a
// success shows a confirmation and reloads, so the cards reflect what is now stored.
QCoro::Task<void> DeviceManagementScreen::finishAction(Action action, PageOutcome outcome)
{
    if (!outcome.ok) {
        const QString fallback = action == Action::approve  ? QStringLiteral("Unable to approve device.")
                                 : action == Action::remove ? QStringLiteral("Unable to remove device.")
                                                            : QStringLiteral("Unable to rename device.");
        // A missing message and an empty one are treated alike. A failed approval without a
        // message ends up as "Could not approve device: Unable to approve device."
        const QString message = outcome.message.value_or(QString());
        showFailure(action, message.isEmpty() ? fallback : message);
        co_return;
    }
    const QString done =
        action == Action::approve
            ? t(QStringLiteral("Device approved."), QStringLiteral("دستگاه با موفقیت تأیید شد"),
                QStringLiteral("وسیله تایید شوه."))
        : action == Action::remove
            ? t(QStringLiteral("Device removed."), QStringLiteral("دستگاه با موفقیت حذف شد"),
                QStringLiteral("وسیله لرې شوه."))
            : t(QStringLiteral("Device name saved."), QStringLiteral("نام دستگاه با موفقیت ذخیره شد"),
                QStringLiteral("د وسیلې نوم وساتل شو."));
    PlainMessageBar::show(this, done, PlainMessageBar::kGreen);
    // Nothing of the screen is used after this wait, so it needs no check that the screen still
    // exists.
    co_await loadDeviceData();
}

// Puts the translated prefix for the action before the reason, so the reason is expected to read
// on from a colon.
void DeviceManagementScreen::showFailure(Action action, const QString &failure)
{
    const QString prefix =
        action == Action::approve
            ? t(QStringLiteral("Could not approve device: "), QStringLiteral("خطا در تأیید دستگاه: "),
                QStringLiteral("وسیله تایید نه شوه: "))
        : action == Action::remove
            ? t(QStringLiteral("Could not remove device: "), QStringLiteral("خطا در حذف دستگاه: "),
                QStringLiteral("وسیله لرې نه شوه: "))
            : t(QStringLiteral("Could not save device name: "),
                QStringLiteral("خطا در ذخیره نام دستگاه: "),
                QStringLiteral("د وسیلې نوم ونه ساتل شو: "));
    PlainMessageBar::show(this, prefix + failure, PlainMessageBar::kRed);
}

// Texts, icons and colours are fixed when the widgets are made, so a new language or theme needs a
// new body. Names being typed come back from m_names.
void DeviceManagementScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::PaletteChange)
        rebuild();
}

// Builds the whole page from the present state. After the title bar it takes one of three ways: a
// busy sign, an error with a retry button, or the allowance and device cards. The bar comes first
// so that going back and refreshing stay possible in all three.
void DeviceManagementScreen::rebuild()
{
    // Has to come first: the widgets below are placed in m_body and its column, which this call
    // renews.
    QVBoxLayout *bodyColumn = freshBody(this, m_column, m_body);

    TitleBar bar = titleBar(m_body, QStringLiteral("devices"),
                            t(QStringLiteral("Manage devices"), QStringLiteral("مدیریت دستگاه‌ها"),
                              QStringLiteral("وسیلې مدیریت کړئ")));
    connect(bar.back, &QToolButton::clicked, this, &DeviceManagementScreen::backRequested);
    QToolButton *refresh = addRefreshAction(
        bar, QStringLiteral("devicesRefresh"),
        t(QStringLiteral("Refresh"), QStringLiteral("بروزرسانی"), QStringLiteral("تازه کول")));
    connect(refresh, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, loadDeviceData(), "loadDeviceData"); });
    bodyColumn->addWidget(bar.frame);

    // Tested before the failure, so a retry shows the busy sign even if the state still holds the
    // text of the previous error.
    if (m_state->isFetching()) {
        bodyColumn->addWidget(centredBusy(QStringLiteral("devicesLoading"), {}, m_body), 1);
        return;
    }
    const QString fetchFailure = fetchError();
    if (!fetchFailure.isEmpty()) {
        auto *error = new QWidget(m_body);
        error->setObjectName(QStringLiteral("devicesError"));
        auto *col = new QVBoxLayout(error);
        col->setContentsMargins(24, 24, 24, 24);
        // Together with the stretch after the button, this centres the message vertically.
        col->addStretch(1);
        auto *symbol = new QLabel(error);
        symbol->setPixmap(appIconPixmap(AppIcon::error, 56, kRed, devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        col->addWidget(symbol);
        QLabel *text = label(fetchFailure, QStringLiteral("devicesErrorText"), 15, 500, error);
        text->setAlignment(Qt::AlignCenter);
        colour(text, kRed);
        col->addWidget(text);
        auto *retry = new AppButton(
            t(QStringLiteral("Try again"), QStringLiteral("تلاش مجدد"), QStringLiteral("بیا هڅه وکړئ")),
            [this] { OwnedTask::start(this, loadDeviceData(), "loadDeviceData"); });
        retry->setParent(error);
        retry->setObjectName(QStringLiteral("devicesRetry"));
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
        bodyColumn->addWidget(error, 1);
        return;
    }

    const ScrollPage page = scrollPage(this, bodyColumn, QStringLiteral("devicesScroll"), 12, 12);
    QWidget *content = page.content;
    QVBoxLayout *col = page.column;

    QFrame *allowance = card(QStringLiteral("devicesAllowanceCard"), content);
    column(allowance)->addWidget(label(t(QStringLiteral("Device allowance"),
                                         QStringLiteral("محدودیت دستگاه‌ها"),
                                         QStringLiteral("د وسیلو اجازه")),
                                       QStringLiteral("devicesAllowanceTitle"), 16, 700, allowance));
    column(allowance)->addWidget(label(t(QStringLiteral("Available device slots: "),
                                         QStringLiteral("اسلات‌های دستگاه خالی: "),
                                         QStringLiteral("د وسیلو تش ځایونه: ")) +
                                           QString::number(m_state->availableSlots()),
                                       QStringLiteral("devicesSlots"), 14, 400, allowance));
    // Written as less than one, so a count below zero is treated as full just like zero. The line
    // above still shows the number as the state gives it.
    if (m_state->availableSlots() < 1) {
        QLabel *full = label(t(QStringLiteral("You reached the maximum number of devices. Remove one "
                                              "before adding another."),
                               QStringLiteral("شما به حداکثر تعداد دستگاه‌های مجاز رسیده‌اید. برای "
                                              "افزودن دستگاه جدید، ابتدا یک دستگاه را حذف کنید."),
                               QStringLiteral("د وسیلو اعظمي شمېر ته رسېدلي یاست. د نوې وسیلې لپاره "
                                              "یوه لرې کړئ.")),
                             QStringLiteral("devicesLimitReached"), 13, 500, allowance);
        colour(full, kRed);
        column(allowance)->addWidget(full);
    }
    col->addWidget(allowance);
    col->addWidget(label(t(QStringLiteral("Connected devices"), QStringLiteral("دستگاه‌های متصل"),
                           QStringLiteral("نښلول شوې وسیلې")),
                         QStringLiteral("devicesListTitle"), 16, 700, content));
    // An empty list is a result of its own here, since loading and failure have already returned
    // above.
    if (m_state->devices().isEmpty()) {
        QFrame *empty = card(QStringLiteral("devicesEmpty"), content, 24);
        QLabel *text = label(t(QStringLiteral("No devices found."),
                               QStringLiteral("هیچ دستگاهی یافت نشد"),
                               QStringLiteral("هیڅ وسیله ونه موندل شوه.")),
                             QStringLiteral("devicesEmptyText"), 14, 400, empty);
        text->setAlignment(Qt::AlignCenter);
        column(empty)->addWidget(text);
        col->addWidget(empty);
    } else {
        for (const Device &device : m_state->devices())
            col->addWidget(deviceCard(device, content));
    }
    // Keeps the cards together at the top when they do not fill the page.
    col->addStretch(1);
}

// Builds one card, whose parts follow from two flags. An approved device other than this one gets
// the home icon, a name field and Remove; the current device gets the phone icon, a chip and a
// name field, but no Remove; a pending device gets a chip and Approve, but no name field.
QWidget *DeviceManagementScreen::deviceCard(const Device &device, QWidget *parent)
{
    QFrame *frame = card(QStringLiteral("deviceCard"), parent, 14, 6);
    // The row's id is what the actions and m_names use. The separate deviceId is only displayed.
    frame->setProperty("deviceRowId", device.id);
    QVBoxLayout *col = column(frame);
    auto *head = new QHBoxLayout;
    auto *symbol = new QLabel(frame);
    symbol->setObjectName(QStringLiteral("deviceStatusIcon"));
    // The current device is tested first, so one that is also pending shows the phone icon,
    // although both chips appear below.
    const QPixmap pixmap =
        device.isCurrentDevice ? appIconPixmap(AppIcon::phone, 24, kBlue, devicePixelRatioF())
        : device.isPending     ? appIconPixmap(AppIcon::moreHoriz, 24, kOrange, devicePixelRatioF())
                               : dashboardIconPixmap(DashboardIcon::home, 24, kGreen);
    symbol->setPixmap(pixmap);
    head->addWidget(symbol);
    // The heading shows the stored name and not the text in the field, so an edit appears here
    // only after it was saved and the list reloaded.
    QLabel *name = label(device.deviceName.isEmpty()
                             ? t(QStringLiteral("Unnamed device"), QStringLiteral("دستگاه بدون نام"),
                                 QStringLiteral("بې نومه وسیله"))
                             : device.deviceName,
                         QStringLiteral("deviceName"), 15, 700, frame);
    head->addWidget(name, 1);
    col->addLayout(head);
    // An ordinary device has no chips; skipping the layout avoids an empty row and its spacing.
    if (device.isCurrentDevice || device.isPending) {
        auto *chips = new QHBoxLayout;
        if (device.isCurrentDevice)
            chips->addWidget(chip(t(QStringLiteral("Current device"), QStringLiteral("دستگاه فعلی"),
                                    QStringLiteral("اوسنۍ وسیله")),
                                  kBlue, QStringLiteral("deviceCurrentChip")));
        if (device.isPending)
            chips->addWidget(chip(t(QStringLiteral("Awaiting approval"),
                                    QStringLiteral("در انتظار تأیید"),
                                    QStringLiteral("د تایید په انتظار")),
                                  kOrange, QStringLiteral("devicePendingChip")));
        chips->addStretch(1);
        col->addLayout(chips);
    }
    // Adds one line of secondary text. It captures by reference, which is fine as long as it is
    // called only within this function and never stored in a handler.
    auto line = [&](const QString &name, const QString &text) {
        QLabel *l = label(text, name, 13, 400, frame);
        colour(l, secondaryText());
        col->addWidget(l);
    };
    // Identifiers and times read left to right inside a right-to-left line.
    const QChar lri(0x2066), pdi(0x2069);
    // Long identifiers have no blanks: invisible break points let them wrap on narrow cards.
    QString breakableId;
    // An identifier of 40 characters becomes pieces of 16, 16 and 8 with a break point before the
    // second and third. The label's text therefore differs from the real identifier and must not
    // be read back as one.
    for (qsizetype i = 0; i < device.deviceId.size(); i += 16)
        breakableId += (i ? QString(QChar(0x200B)) : QString()) + device.deviceId.mid(i, 16);
    line(QStringLiteral("deviceIdLine"),
         t(QStringLiteral("Device ID: "), QStringLiteral("شناسه دستگاه: "),
           QStringLiteral("د وسیلې پېژند: ")) +
             lri + breakableId + pdi);
    line(QStringLiteral("deviceActivatedLine"),
         t(QStringLiteral("Activated: "), QStringLiteral("تاریخ فعال‌سازی: "),
           QStringLiteral("د فعالېدو نېټه: ")) +
             lri + DeviceListReader::formatDateTime(device.approvedAt) + pdi);
    // A device without a recorded last use gets no line at all, rather than one with an empty
    // date.
    if (device.lastSeen) {
        line(QStringLiteral("deviceLastUsedLine"),
             t(QStringLiteral("Last used: "), QStringLiteral("آخرین استفاده: "),
               QStringLiteral("وروستی استعمال: ")) +
                 lri + DeviceListReader::formatDateTime(*device.lastSeen) + pdi);
    }
    // The handlers below outlive this call, and the device reference may not outlive the next
    // load, so they capture a copy of the id.
    const QString id = device.id;
    if (!device.isPending) {
        auto *nameRow = new QHBoxLayout;
        // Filled from m_names rather than from the device, which is how unsaved typing returns
        // after a rebuild. An id without an entry gives an empty field.
        auto *field = new QLineEdit(m_names.value(id), frame);
        field->setObjectName(QStringLiteral("deviceNameField"));
        field->setPlaceholderText(t(QStringLiteral("Device name"), QStringLiteral("نام دستگاه"),
                                    QStringLiteral("د وسیلې نوم")));
        field->setAccessibleName(field->placeholderText());
        field->setMinimumWidth(0);
        // textEdited reports only what the user types, not text set by code, so m_names is not
        // written while the card is being built.
        connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString &text) { m_names.insert(id, text); });
        nameRow->addWidget(field, 1);
        auto *save = new QToolButton(frame);
        save->setObjectName(QStringLiteral("deviceNameSave"));
        save->setIcon(QIcon(appIconPixmap(AppIcon::check, 20, kBlue, devicePixelRatioF())));
        save->setAutoRaise(true);
        save->setCursor(Qt::PointingHandCursor);
        save->setAccessibleName(field->placeholderText());
        // The field may be captured as a pointer because it shares its parent with the button and
        // is destroyed along with it. Its text is read at the moment of the click and handed over
        // as a copy.
        connect(save, &QToolButton::clicked, this, [this, id, field] {
            OwnedTask::start(this, saveDeviceName(id, field->text()), "saveDeviceName");
        });
        // Enter goes through the button's click, so both ways of saving run the same handler.
        connect(field, &QLineEdit::returnPressed, save, &QToolButton::click);
        nameRow->addWidget(save);
        col->addLayout(nameRow);
    }
    // Approve and Remove exclude each other. A pending device gets only Approve, even if it is the
    // current one, and the current device is never offered Remove.
    if (device.isPending) {
        QPushButton *approve = actionButton(
            t(QStringLiteral("Approve device"), QStringLiteral("تأیید دستگاه"),
              QStringLiteral("وسیله تایید کړئ")),
            appIconPixmap(AppIcon::check, 18, Qt::white), kGreen, QStringLiteral("deviceApprove"),
            frame);
        connect(approve, &QPushButton::clicked, this,
                [this, id] { OwnedTask::start(this, approveDevice(id), "approveDevice"); });
        col->addWidget(approve);
    } else if (!device.isCurrentDevice) {
        QPushButton *remove = actionButton(
            t(QStringLiteral("Remove device"), QStringLiteral("حذف دستگاه"),
              QStringLiteral("وسیله لرې کړئ")),
            clientIconPixmap(ClientIcon::deleteBin, 18, Qt::white), kRed,
            QStringLiteral("deviceRemove"), frame);
        connect(remove, &QPushButton::clicked, this,
                [this, id] { OwnedTask::start(this, removeDevice(id), "removeDevice"); });
        col->addWidget(remove);
    }
    return frame;
}
