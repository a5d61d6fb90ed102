/*
 * Runs a fake service with demo data and keeps its state in a JSON file between runs. load()
 * restores that file or, when there is none, seeds accounts, ledgers, notices and events and saves
 * them. After that, received requests schedule a save that takes the state on the object's thread
 * and writes it on a worker. At most one background write runs at a time, and two flags remember
 * changes still waiting for one. save() and the destructor wait for the worker before they write
 * themselves, so an older state can't overwrite a newer one.
 */
#include "support/dev_service.h"

#include <QDateTime>

#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/json_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#include <utility>

// Ties the sync log to the service's saved state and wires up saving. Nothing is read here: the
// state stays empty until load() is called.
DevService::DevService(QString stateFile, QObject *parent)
    : QObject(parent), m_stateFile(std::move(stateFile))
{
    m_service.recordSignInDevices(true);
    // Under this name the ledgers travel inside the service's own state, in its "parts" map.
    // load() looks for the same name to tell whether a file has ledgers, so the two must stay
    // equal.
    m_service.addStatePart(
        QStringLiteral("sync_log"), [this] { return m_syncLog.saveState(); },
        [this](const QVariant &state) { m_syncLog.restoreState(state); });
    // After the request has been answered, so the saved state includes its effect.
    connect(&m_service, &FakeService::requestReceived, this, [this] {
        // A burst of requests within one turn of the event loop shares a single save: the first
        // sets the flag, the rest return here.
        if (m_savePending)
            return;
        m_savePending = true;
        // A zero timer fires once control is back in the event loop. With this object as its
        // context it is dropped if the object dies first; the flag then stays set and the
        // destructor does the save.
        QTimer::singleShot(0, this, [this] {
            m_savePending = false;
            saveInBackground();
        });
    });
    // The worker's result is its error text, and an empty one means the file was written. A failed
    // save is only logged, so the service goes on answering.
    connect(&m_saving, &QFutureWatcher<QString>::finished, this, [this] {
        if (const QString error = m_saving.result(); !error.isEmpty())
            qWarning("dev service: %s", qPrintable(error));
        // The flag is cleared before the next save starts, so a request that comes in during that
        // save can set it again.
        if (std::exchange(m_saveAgain, false))
            saveInBackground();
    });
}

// Saves what the event loop had no chance to. The finished handler can't run while this blocks, so
// a repeat asked for during the last write still shows in m_saveAgain, and a timer that hasn't
// fired shows in m_savePending. With neither set, the file is already up to date and isn't written
// again.
DevService::~DevService()
{
    m_saving.waitForFinished();
    if (m_saveAgain || m_savePending) {
        QString error;
        if (!save(&error))
            qWarning("dev service: %s", qPrintable(error));
    }
}

// Starts one write, or notes that another is needed. Five calls during a running write lead to one
// more write, not five, because that one takes the state as it is when it starts.
void DevService::saveInBackground()
{
    if (m_saving.isRunning()) {
        m_saveAgain = true;
        return;
    }
    // The state is taken here (its values are shared, not copied); writing a large ledger
    // takes seconds, which must not hold up the answers meanwhile (a pull would wait for it).
    const QVariant state = m_service.saveState();
    // The worker gets its own copies of the path and the state and no pointer to this object, so
    // it shares no members with the thread that answers requests.
    m_saving.setFuture(QtConcurrent::run([file = m_stateFile, state] {
        QString error;
        writeState(file, state, &error);
        return error;
    }));
}

// The generic data location holds no application name, so the subfolder is spelled out here and
// doesn't depend on what the running program is called.
QString DevService::defaultStateFile()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("VandriMel/dev-service/state.json"));
}

namespace {
// Events the service's monitoring raised, so the security pages have something to show.
void seedDemoSecurityEvents(FakeService &service)
{
    // All stamps count back from this one moment, so the events keep their exact distances:
    // stamp(50) lies 180000 seconds before it, stamp(1) 3600.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto stamp = [&now](int hours) {
        return now.addSecs(-3600 * hours).toString(Qt::ISODateWithMs);
    };
    service.addSecurityEvent({{QStringLiteral("event_type"), QStringLiteral("password_change")},
                              {QStringLiteral("severity"), QStringLiteral("low")},
                              {QStringLiteral("description"), QStringLiteral("رمز عبور مدیر تغییر کرد")},
                              {QStringLiteral("affected_user"), QStringLiteral("demo.admin")},
                              {QStringLiteral("created_at"), stamp(50)},
                              {QStringLiteral("resolved"), true}});
    service.addSecurityEvent({{QStringLiteral("event_type"), QStringLiteral("data_export")},
                              {QStringLiteral("severity"), QStringLiteral("medium")},
                              {QStringLiteral("description"), QStringLiteral("خروجی کامل از لیست صرافان گرفته شد")},
                              {QStringLiteral("affected_user"), QStringLiteral("demo.admin")},
                              {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
                              {QStringLiteral("created_at"), stamp(20)}});
    // This address and the one in the last event come from ranges reserved for documentation, so
    // they belong to no real host.
    service.addSecurityEvent({{QStringLiteral("event_type"), QStringLiteral("ip_blocked")},
                              {QStringLiteral("severity"), QStringLiteral("high")},
                              {QStringLiteral("description"), QStringLiteral("دسترسی از یک IP ناشناس مسدود شد")},
                              {QStringLiteral("ip_address"), QStringLiteral("203.0.113.45")},
                              {QStringLiteral("created_at"), stamp(6)}});
    service.addSecurityEvent({{QStringLiteral("event_type"), QStringLiteral("suspicious_activity")},
                              {QStringLiteral("severity"), QStringLiteral("critical")},
                              {QStringLiteral("description"), QStringLiteral("تلاش‌های پیاپی ورود از چند آدرس در چند دقیقه")},
                              {QStringLiteral("ip_address"), QStringLiteral("198.51.100.7")},
                              {QStringLiteral("created_at"), stamp(1)}});
}
// What the console's notification centre shows beside the demo ledgers' clients (which the
// console lists from the ledgers themselves): one accountant waiting for approval (a
// registration notice) and three announcements (a draft, a live one and a scheduled one).
void seedDemoConsoleData(FakeService &service, const QString &accountant, const QString &twoStep)
{
    // The account has to be added before the state is taken below; otherwise the restore at the
    // end would bring back a state without it.
    service.addAccountant(QStringLiteral("0799555444"), QStringLiteral("demo-pending"),
                          {{QStringLiteral("full_name"), QStringLiteral("کریم صدیقی")},
                           {QStringLiteral("shop_name"), QStringLiteral("صرافی صدیقی")},
                           {QStringLiteral("province"), QStringLiteral("هرات")},
                           {QStringLiteral("status"), QStringLiteral("pending")}});

    // The announcements are put in by editing a saved state and restoring it. Each toMap() gives a
    // copy, so the changed maps must be inserted back from the inside out: world into parts, parts
    // into state.
    QVariantMap state = service.saveState();
    QVariantMap parts = state.value(QStringLiteral("parts")).toMap();
    QVariantMap world = parts.value(QStringLiteral("admin_world")).toMap();
    // One that went out (to the accountants' own lists), one kept back, one scheduled.
    const auto announcement = [](const QString &id, const QString &title, const QString &message,
                                 const QString &type, const QString &audience, bool active,
                                 const QVariant &scheduled, bool sent) {
        // An announcement that wasn't sent has an empty string as its sending time, whereas one
        // without a schedule has a null there.
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("target_audience"), audience},
                           {QStringLiteral("is_active"), active},
                           {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000Z")},
                           {QStringLiteral("scheduled_for"), scheduled},
                           {QStringLiteral("sent_at"), sent ? QStringLiteral("2026-03-01T08:05:00.000Z")
                                                            : QString()},
                           {QStringLiteral("sent_count"), 0},
                           {QStringLiteral("read_count"), 0},
                           {QStringLiteral("created_by_name"), QStringLiteral("Demo Administrator")}};
    };
    // This replaces the whole list, so announcements already in the state would be lost.
    world.insert(QStringLiteral("announcements"),
                 QVariantList{announcement(QStringLiteral("n-1"), QStringLiteral("ساعات کاری عید"),
                                           QStringLiteral("دفاتر روز جمعه بسته است."), QStringLiteral("announcement"),
                                           QStringLiteral("clients"), false, QVariant::fromValue(nullptr), false),
                              announcement(QStringLiteral("n-2"), QStringLiteral("رسید پیامکی نیم‌بها"),
                                           QStringLiteral("رسیدهای پیامکی این ماه نیم‌بها است."),
                                           QStringLiteral("promotional"), QStringLiteral("accountants"), true,
                                           QVariant::fromValue(nullptr), true),
                              announcement(QStringLiteral("n-3"), QStringLiteral("به‌روزرسانی سرور"),
                                           QStringLiteral("سرویس شب جمعه از ساعت ۲ تا ۳ در دسترس نیست."),
                                           QStringLiteral("system"), QStringLiteral("all"), true,
                                           QStringLiteral("2030-01-02T09:05:00.000"), false)});
    // The ids n-1 to n-3 are in use, so the counter goes on from 4.
    world.insert(QStringLiteral("next_id"), 4);
    parts.insert(QStringLiteral("admin_world"), world);
    state.insert(QStringLiteral("parts"), parts);
    // The whole state makes this round trip, including the ledgers and accounts seeded earlier.
    service.restoreState(state);
}

} // namespace

// Returns true once the service has a usable state, be it restored or freshly seeded and saved. On
// false the reason is in error, which must not be null. Demo data added to an older file isn't
// written here; it reaches the disk with the next save.
bool DevService::load(QString *error)
{
    QFile file(m_stateFile);
    if (!file.exists()) {
        seedDemoAccounts();
        return save(error);
    }
    // A file that exists but can't be opened is an error, not a reason to seed: seeding would
    // replace the user's saved state with demo data.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(m_stateFile, file.errorString());
        return false;
    }
    bool ok = false;
    const QVariant state = JsonCodec::tryDecode(file.readAll(), &ok);
    // Valid JSON of another shape, such as a list, is refused as well, because the restore needs a
    // map.
    if (!ok || state.typeId() != QMetaType::QVariantMap) {
        *error = QStringLiteral("%1 is not a saved state; move it away to start afresh")
                     .arg(m_stateFile);
        return false;
    }
    // The restore comes before the checks below, since they count and look up what it brought
    // back.
    m_service.restoreState(state.toMap());
    // A state saved before the security events were kept gets the demo ones.
    if (!state.toMap().value(QStringLiteral("parts")).toMap().contains(QStringLiteral("admin_security")))
        seedDemoSecurityEvents(m_service);
    // A state saved before notifications were kept gets the demo ones.
    if (m_service.notificationCount() == 0)
        seedDemoNotifications(QString());
    // A state saved before the service kept ledgers gets the demo ones.
    if (!state.toMap().value(QStringLiteral("parts")).toMap().contains(QStringLiteral("sync_log"))) {
        for (const QString &phone : {kAccountantPhone, kTwoStepPhone}) {
            // A demo account that is absent from the saved state is skipped. No client id is
            // passed, so the ledger's demo client gets a generated one and isn't tied to a portal
            // account.
            if (const auto a = m_service.accountantByPhone(phone))
                seedDemoLedger(a->id);
        }
    }
    return true;
}

// Replaces the file as a whole or not at all: QSaveFile writes to a temporary file and renames it
// over the old one in commit(). It works on its arguments alone, which lets both the worker and
// save() call it.
bool DevService::writeState(const QString &path, const QVariant &state, QString *error)
{
    // A folder that can't be made shows up as a failed open just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // It holds the demo passwords and live session tokens: the owner's alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false.
    file.write(JsonCodec::encode(state, true));
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Writes on the calling thread and returns when the file is in place, for callers that need to
// know the result.
bool DevService::save(QString *error)
{
    // A save in the background must not land after this one with an older state.
    m_saving.waitForFinished();
    // The state taken on the next line already covers what the repeat was for. Cleared here, the
    // flag also keeps the finished handler, which runs later, from starting another write.
    m_saveAgain = false;
    return writeState(m_stateFile, m_service.saveState(), error);
}

// Fills an empty service. The order follows the ids: accounts come first because the ledgers,
// devices, audit entries and notices are attached to the ids they return.
void DevService::seedDemoAccounts()
{
    const QString accountant = m_service.addAccountant(
        kAccountantPhone, kAccountantPassword,
        {{QStringLiteral("full_name"), QStringLiteral("Demo Accountant")},
         {QStringLiteral("shop_name"), QStringLiteral("Demo Exchange")}});
    // The portal shows this client's movements as the service computes them from the
    // accountant's ledger (seedDemoLedger), like any client an accountant creates and syncs.
    const QString client =
        m_service.addClient(kClientUserName, kClientPassword, accountant,
                            {{QStringLiteral("full_name"), DemoLedger::kDemoClientName},
                             {QStringLiteral("phone_number"), QStringLiteral("0790000001")}});
    // With the client's id the notices include a personal receipt, besides the general ones.
    seedDemoNotifications(client);
    // Something to see on the device and activity screens.
    m_service.addDevice(accountant, QStringLiteral("demo-office-pc"), QStringLiteral("Office PC"),
                        true);
    m_service.addDevice(accountant, QStringLiteral("demo-laptop"), QStringLiteral("Laptop"), false);
    m_service.addAuditEntry(accountant,
                            {{QStringLiteral("event_type"), QStringLiteral("login")},
                             {QStringLiteral("event_description"), QStringLiteral("Signed in")},
                             {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
                             {QStringLiteral("user_agent"), QStringLiteral("VandriMel desktop")}});
    m_service.addAuditEntry(
        accountant,
        {{QStringLiteral("event_type"), QStringLiteral("profile_update")},
         {QStringLiteral("event_description"), QStringLiteral("Profile updated")},
         {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
         {QStringLiteral("old_values"), QVariantMap{{QStringLiteral("shop_name"), QStringLiteral("Demo")}}},
         {QStringLiteral("new_values"),
          QVariantMap{{QStringLiteral("shop_name"), QStringLiteral("Demo Exchange")}}}});
    const QString twoStep = m_service.addAccountant(
        kTwoStepPhone, kTwoStepPassword,
        {{QStringLiteral("full_name"), QStringLiteral("Demo Two-Step Accountant")},
         {QStringLiteral("shop_name"), QStringLiteral("Demo Two-Step Exchange")}});
    // The two-step accountant and the two-step administrator share one secret and one set of
    // backup codes, so a single authenticator entry serves both.
    m_service.enableTwoFactor(twoStep, kTwoStepSecret, kTwoStepBackupCodes);
    // Passing the client's id gives the ledger entry the same id as the portal account, which is
    // how the portal finds this client's movements.
    seedDemoLedger(accountant, client);
    // Permanent deletion asks for a two-step code: this workspace is where it can be tried.
    seedDemoLedger(twoStep);
    m_service.addAdmin(kAdminUserName, kAdminPassword, QStringLiteral("Demo Administrator"),
                       QStringLiteral("admin@example.com"));
    const QString twoStepAdmin =
        m_service.addAdmin(kTwoStepAdminUserName, kTwoStepAdminPassword,
                           QStringLiteral("Demo Two-Step Administrator"));
    m_service.enableTwoFactor(twoStepAdmin, kTwoStepSecret, kTwoStepBackupCodes);
    seedDemoSecurityEvents(m_service);
    // Accountants of every status and access level for the admin console's list: more than
    // one page, some waiting for approval, some suspended (password "demo-pass").
    const QStringList names{QStringLiteral("احمد کریمی"),  QStringLiteral("محمود رحیمی"),
                            QStringLiteral("فریدون نوری"), QStringLiteral("سلیمان حکیمی"),
                            QStringLiteral("نجیب الله صافی"), QStringLiteral("زرغونه احمدی"),
                            QStringLiteral("عبدالله کاکړ"), QStringLiteral("رحمت الله یوسفی"),
                            QStringLiteral("شکیلا امیری"), QStringLiteral("حمید قادری"),
                            QStringLiteral("Wali Sherzad"), QStringLiteral("Jamil Durrani")};
    // Statuses, levels and provinces are read at the same position, so they form fixed
    // combinations: pending goes with pending, suspended with restricted, and active with either
    // full or view-only. Reordering one list alone would mix them up.
    const QStringList statuses{QStringLiteral("active"), QStringLiteral("pending"),
                               QStringLiteral("suspended"), QStringLiteral("active")};
    const QStringList levels{QStringLiteral("full"), QStringLiteral("pending"),
                             QStringLiteral("restricted"), QStringLiteral("view_only")};
    const QStringList provinces{QStringLiteral("کابل"), QStringLiteral("هرات"), QStringLiteral("بلخ"),
                                QStringLiteral("قندهار")};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Twelve names over four combinations give three accountants of each. For i = 5 the position
    // is 1, so that one is pending.
    for (int i = 0; i < names.size(); ++i) {
        // Adding 10 keeps the suffix at two digits, so the phones run from 0799000010 to
        // 0799000021 and all have ten digits. The creation times step back three days each: one
        // hour ago for i = 0, six days and one hour ago for i = 2.
        m_service.addAccountant(
            QStringLiteral("07990000%1").arg(i + 10), QStringLiteral("demo-pass"),
            {{QStringLiteral("full_name"), names.at(i)},
             {QStringLiteral("father_name"), QStringLiteral("Demo Father")},
             {QStringLiteral("national_id"), QStringLiteral("1400-%1").arg(1000 + i)},
             {QStringLiteral("shop_name"), QStringLiteral("صرافی نمونه %1").arg(i + 1)},
             {QStringLiteral("province"), provinces.at(i % provinces.size())},
             {QStringLiteral("address"), QStringLiteral("Demo street %1").arg(i + 1)},
             {QStringLiteral("status"), statuses.at(i % statuses.size())},
             {QStringLiteral("access_level"), levels.at(i % levels.size())},
             {QStringLiteral("created_at"), now.addDays(-3 * i).addSecs(-3600).toString(Qt::ISODateWithMs)}});
    }
    // Comes last, as it saves and restores the state built up to here.
    seedDemoConsoleData(m_service, accountant, twoStep);
}

// Adds general notices for accountants and for clients and, if a client id is given, one receipt
// for that client.
void DevService::seedDemoNotifications(const QString &clientId)
{
    // The service sends every notice in the words its office wrote, and the demo office, like
    // the exchange offices it stands for, writes Dari: no page of any language composes them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto hoursAgo = [&](int h) { return now.addSecs(-3600 * h); };
    m_service.addNotification(QStringLiteral("accountant"), QStringLiteral("وقفه خدمات"),
                              QStringLiteral("خدمات روز جمعه از ساعت دو تا سه بامداد (به وقت "
                                             "کابل) برای مرمت متوقف می\u200Cشود."),
                              QStringLiteral("system"), true, hoursAgo(30));
    m_service.addNotification(QStringLiteral("accountant"), QStringLiteral("شکل تازه گزارش"),
                              QStringLiteral("گزارش دوره\u200Cای اکنون هر ارز را در صفحه "
                                             "جداگانه نشان می\u200Cدهد."),
                              QStringLiteral("announcement"), false, hoursAgo(5));
    m_service.addNotification(QStringLiteral("accountant"), QStringLiteral("کارمزد کمتر حواله"),
                              QStringLiteral("کارمزد حواله\u200Cهای داخلی در این هفته کمتر است."),
                              QStringLiteral("promotional"), false, hoursAgo(50));
    m_service.addNotification(QStringLiteral("client"), QStringLiteral("ساعات کار روز پنج\u200Cشنبه"),
                              QStringLiteral("دفترها روز پنج\u200Cشنبه زودتر بسته می\u200Cشوند."),
                              QStringLiteral("announcement"), true, hoursAgo(20));
    m_service.addNotification(QStringLiteral("client"), QStringLiteral("خوش آمدید"),
                              QStringLiteral("از این\u200Cجا مانده حساب\u200Cهای خود را دنبال "
                                             "کرده می\u200Cتوانید."),
                              QStringLiteral("system"), false, hoursAgo(72));
    // load() passes an empty id when it tops up an older state, so the receipt, which needs a
    // recipient, is left out.
    if (clientId.isEmpty())
        return;
    // The receipt lines as the office prints them: its solar date and Kabul time.
    const QDateTime at = hoursAgo(2);
    // Date and time are both taken from the converted moment. Kabul is four and a half hours ahead
    // of UTC, so 20:00 UTC is already 00:30 on the next day there.
    const QDateTime kabul = AccountingTimeService::inKabul(at);
    const QString when = AfghanCalendar::toAfghanDate(kabul.date()) + QStringLiteral(" - ") +
                         AfghanCalendar::convertToPersianNumbers(
                             kabul.time().toString(QStringLiteral("HH:mm")));
    // The message shows Kabul time as text, while created_at keeps the same moment in UTC.
    m_service.addTransactionNotification(
        clientId, {{QStringLiteral("title"), QStringLiteral("رسید پول به حساب شما")},
                   {QStringLiteral("message"),
                    QStringLiteral("مبلغ: ۵۰۰ دالر\nتاریخ: %1\n\nتشکر از اعتماد شما").arg(when)},
                   {QStringLiteral("notification_type"), QStringLiteral("deposit")},
                   {QStringLiteral("accountant_name"), QStringLiteral("Demo Accountant")},
                   {QStringLiteral("shop_name"), QStringLiteral("Demo Exchange")},
                   {QStringLiteral("transaction_type"), QStringLiteral("deposit")},
                   {QStringLiteral("created_at"), at.toString(Qt::ISODateWithMs)}});
}

// For an accountant's phone ending in 34 and the client phone 0790000002 this gives
// "VM003402011030". An empty phone adds no digits, so the name gets shorter. Within one ledger
// only the client's last two digits differ, so they must not repeat.
QString DevService::demoUserName(const QString &accountantPhone, const QString &clientPhone)
{
    // Made as an accountant's device makes one: "VM00", the last two digits of both phones,
    // then the day, hour and minute (Kabul time) of the creation, 1 March 2024 06:00 UTC. So
    // no two demo clients share one, as the service's user names are unique.
    return QStringLiteral("VM00") + accountantPhone.right(2) + clientPhone.right(2) +
           QStringLiteral("011030");
}

// Writes a small ledger into the sync log as if an office device had created it: four clients, one
// settled, one with an open balance, one with an archived period and one closed. An empty
// demoClientId makes the first client get a generated id like the others.
void DevService::seedDemoLedger(const QString &accountantId, const QString &demoClientId)
{
    const QString start = QStringLiteral("2024-03-01T06:00:00.000Z");
    // An unknown account gives an empty phone rather than an error; the user names then lack its
    // two digits.
    const auto owner = m_service.account(accountantId);
    const QString accountantPhone = owner ? owner->login : QString();
    // One counter numbers clients and movements alike, so each entry of this ledger has its own
    // op_id. The ids depend only on the account and the position, so seeding the same account
    // again would produce the same ones.
    int serial = 0;
    const auto add = [&](const QString &entity, const QString &id, const QVariantMap &payload) {
        m_syncLog.append(accountantId,
                         {{QStringLiteral("op_id"),
                           QStringLiteral("demo:%1:%2").arg(accountantId).arg(++serial)},
                          {QStringLiteral("ws_id"), accountantId},
                          {QStringLiteral("entity"), entity},
                          {QStringLiteral("entity_id"), id},
                          {QStringLiteral("change_type"), QStringLiteral("create")},
                          {QStringLiteral("device_id"), QStringLiteral("demo-office-pc")},
                          {QStringLiteral("payload"), payload},
                          {QStringLiteral("client_rev"), 1}});
    };
    // The id is taken by value because it may be filled in here. It is returned so that the
    // movements and lifecycle changes below can refer to it.
    const auto client = [&](QString id, const QString &name, const QString &phone) {
        const QString userName = demoUserName(accountantPhone, phone);
        // The accountant's id is part of the generated id, which keeps the clients of the two demo
        // ledgers apart.
        if (id.isEmpty())
            id = QStringLiteral("demo-%1-%2").arg(accountantId, userName.toLower());
        add(QStringLiteral("client"), id,
            {{QStringLiteral("client_id"), id},
             {QStringLiteral("ws_id"), accountantId},
             {QStringLiteral("full_name"), name},
             {QStringLiteral("phone_number"), phone},
             {QStringLiteral("username"), userName},
             {QStringLiteral("username_generated"), 0},
             {QStringLiteral("lifecycle_state"), QStringLiteral("Active")},
             {QStringLiteral("lifecycle_rev"), 1},
             {QStringLiteral("current_period_id"), QStringLiteral("period:%1:initial").arg(id)},
             {QStringLiteral("rev"), 1},
             {QStringLiteral("created_at"), start},
             {QStringLiteral("updated_at"), start},
             {QStringLiteral("deleted_at"), QVariant()}});
        return id;
    };
    const auto movement = [&](const QString &clientId, const QString &name, const QString &type,
                              double amount, const QString &currency, const QString &status,
                              int day) {
        // add() raises the counter afterwards, so serial + 1 is the number this entry is about to
        // get. The first client is entry 1, and the first movement has 2 in both its tx_id and its
        // op_id.
        const QString id = QStringLiteral("demo-tx-%1-%2").arg(accountantId).arg(serial + 1);
        // The day is padded to two digits, so 2 becomes "02" and the text stays a valid ISO date.
        // Days from 2 up keep movements later than the clients' creation on the 1st.
        const QString at = QStringLiteral("2024-03-%1T08:30:00.000Z").arg(day, 2, 10, QLatin1Char('0'));
        add(QStringLiteral("transaction"), id,
            {{QStringLiteral("tx_id"), id},
             {QStringLiteral("ws_id"), accountantId},
             {QStringLiteral("date_time"), at},
             {QStringLiteral("type"), type},
             {QStringLiteral("sender_id"), clientId},
             {QStringLiteral("sender_name"), name},
             {QStringLiteral("receiver_type"), QStringLiteral("Other")},
             {QStringLiteral("custom_receiver_name"), QStringLiteral("Counter")},
             {QStringLiteral("sender_amount"), amount},
             {QStringLiteral("sender_currency"), currency},
             {QStringLiteral("commission_amount"), 0.0},
             {QStringLiteral("status"), status},
             {QStringLiteral("is_confirmed"), status == QLatin1String("Confirmed") ? 1 : 0},
             {QStringLiteral("money_route"), QStringLiteral("Safe")},
             {QStringLiteral("rev"), 1},
             {QStringLiteral("created_at"), at},
             {QStringLiteral("updated_at"), at}});
    };
    const QString &demoName = DemoLedger::kDemoClientName;
    const QString demo = client(demoClientId, demoName, QStringLiteral("0790000001"));
    // 25000 in on the 2nd and 25000 out on the 9th leave this client with movements to show but a
    // balance of zero.
    movement(demo, demoName, QStringLiteral("Deposit"), 25000, QStringLiteral("Afghani"),
             QStringLiteral("Confirmed"), 2);
    movement(demo, demoName, QStringLiteral("Withdrawal"), 25000, QStringLiteral("Afghani"),
             QStringLiteral("Confirmed"), 9);
    const QString &owingName = DemoLedger::kOwingClientName;
    const QString owing = client({}, owingName, QStringLiteral("0790000002"));
    // With no withdrawal to match it, this deposit is what stays open. Amount and currency come
    // from shared constants, so code that uses them agrees with the ledger.
    movement(owing, owingName, QStringLiteral("Deposit"), DemoLedger::kOwingAmount,
             DemoLedger::kOwingCurrency, QStringLiteral("Confirmed"), 4);
    const QString &archivedName = DemoLedger::kArchivedPeriodClientName;
    const QString archived = client({}, archivedName, QStringLiteral("0790000003"));
    // 300 Euro in and 300 out settle the period before it is archived.
    movement(archived, archivedName, QStringLiteral("Deposit"), 300, QStringLiteral("Euro"),
             QStringLiteral("Confirmed"), 5);
    movement(archived, archivedName, QStringLiteral("Withdrawal"), 300, QStringLiteral("Euro"),
             QStringLiteral("Confirmed"), 12);
    // Must follow the movements: they belong to the period that this closes, and a new one begins
    // after it.
    m_syncLog.changeLifecycle(accountantId, archived, QStringLiteral("archive-period"),
                              QStringLiteral("Year-end settlement"));
    // This client has no movements at all, so it is closed with nothing owed on either side.
    const QString closed = client({}, DemoLedger::kClosedClientName, QStringLiteral("0790000004"));
    m_syncLog.changeLifecycle(accountantId, closed, QStringLiteral("close"),
                              QStringLiteral("Moved abroad"));
}
