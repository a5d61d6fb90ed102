/*
 * Drives AccountantProfileState through loads, saves, password changes and two-factor actions with
 * scripted answers, checking what it shows, tells and remembers. Gates builds the Sources the
 * state calls; each asynchronous call adds an unanswered gate to a list and waits on it, so a test
 * starts an action, looks at the state while it is pending, then resolves the gate by index. A
 * gate exists only once its call was made, so answers have to follow the order of the state's
 * calls. Gates has to outlive the state, as its lambdas hold its address.
 */
#include "providers/accountant_profile_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"
#include "utils/service_reply.h"

#include <QSignalSpy>
#include <QTest>

// The data tables carry these replies as column values, and addColumn and QFETCH need the types
// known to the meta-type system.
Q_DECLARE_METATYPE(Reply<AccountantProfile>)
Q_DECLARE_METATYPE(Reply<Done>)
Q_DECLARE_METATYPE(Reply<qlonglong>)

namespace {

AccountantProfile named(const QString &fullName)
{
    AccountantProfile p;
    p.fullName = fullName;
    return p;
}

Reply<AccountantProfile> profileAnswer(const AccountantProfile &record)
{
    return Reply<AccountantProfile>::agreed(record);
}

Reply<Done> accepted()
{
    return Reply<Done>::agreed(Done{});
}

// Empty text becomes no value at all, so a row can say that the service sent no message or no
// code: refused("", "locked") is a reply with the code "locked" and no message.
std::optional<QString> given(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Reply<Done> refused(const QString &message = {}, const QString &code = {})
{
    return Reply<Done>::refused(given(message), given(code));
}

// No address and no receipt scale are set, and tests rely on that: the save test expects an empty
// address in the body, and a refused receipt unit has to leave the scale without a value.
const AccountantProfile kRecord = [] {
    AccountantProfile p;
    p.id = "acc-1";
    p.fullName = "Ahmad Karimi";
    p.fatherName = "Rahim";
    p.nationalId = "1234567890";
    p.shopName = "Karimi";
    p.province = "کابل";
    p.twoFactorEnabled = true;
    return p;
}();

// Service and holder calls that answer only when the test says so, one gate per call, in
// call order; "log" keeps the order of calls and tells across all of them.
struct Gates
{
    // Entry n of a list belongs to the call number n of its kind, counted from zero, so bodies[n]
    // was sent with updates[n] and passwordPairs[n] with passwords[n].
    QList<AsyncCompletion<Reply<AccountantProfile>>> profiles;
    QList<AsyncCompletion<Reply<Done>>> updates;
    QList<QVariantMap> bodies;
    QList<AsyncCompletion<Reply<qlonglong>>> receipts;
    QList<AsyncCompletion<Reply<Done>>> passwords;
    QStringList passwordPairs; // "current>next" as sent
    QList<AsyncCompletion<bool>> disables;
    QList<AsyncCompletion<std::optional<QStringList>>> regenerations;
    QStringList users; // the ids the two-factor holder was asked about
    // Read through a lambda at each call, so a test can sign the user out with reset() after the
    // state was built and the state's next look finds nobody.
    std::optional<AccountantProfile> signedIn = kRecord;
    QList<AccountantProfile> remembered;
    std::optional<QString> twoFactorError;
    // Has to be set before sources() is called, which reads it once; a later change does not reach
    // a state that is already built.
    bool withTwoFactor = true;
    QStringList log;

    AccountantProfileState::Sources sources()
    {
        AccountantProfileState::Sources s;
        s.profile = [this]() -> QCoro::Task<Reply<AccountantProfile>> {
            log << "profile";
            profiles.emplaceBack();
            // A copy of the gate is awaited, since a later call can make the list move its
            // elements. Copies share one result, so setValue() on the list's entry still resumes
            // this wait. Nothing captured is used after the wait: captures live in the closure,
            // not in the coroutine, and the closure can be destroyed with the state while this
            // call is suspended.
            const auto gate = profiles.last();
            co_return co_await gate;
        };
        s.update = [this](QVariantMap body) -> QCoro::Task<Reply<Done>> {
            log << "update";
            bodies << body;
            updates.emplaceBack();
            const auto gate = updates.last();
            co_return co_await gate;
        };
        // Calls of this source and of regenerateBackupCodes add no log entry, so a comparison of
        // the log says nothing about them; tests look at their gate lists instead.
        s.receiptScale = [this](qlonglong) -> QCoro::Task<Reply<qlonglong>> {
            receipts.emplaceBack();
            const auto gate = receipts.last();
            co_return co_await gate;
        };
        s.changePassword = [this](QString current, QString next) -> QCoro::Task<Reply<Done>> {
            log << "password";
            passwordPairs << current + '>' + next;
            passwords.emplaceBack();
            const auto gate = passwords.last();
            co_return co_await gate;
        };
        s.signedInProfile = [this] { return signedIn; };
        s.rememberProfile = [this](AccountantProfile record) { remembered << record; };
        s.forgetSignedInTwoFactor = [this] {
            log << "signed-in off";
            if (signedIn)
                signedIn->twoFactorEnabled = false;
        };
        // Without a two-factor holder these four functions stay empty, and the state then answers
        // disableTwoFactor() with no_profile before it sends any password.
        if (withTwoFactor) {
            s.disableTwoFactor = [this](QString user) -> QCoro::Task<bool> {
                log << "disable";
                users << user;
                disables.emplaceBack();
                const auto gate = disables.last();
                co_return co_await gate;
            };
            s.regenerateBackupCodes =
                [this](QString user) -> QCoro::Task<std::optional<QStringList>> {
                users << user;
                regenerations.emplaceBack();
                const auto gate = regenerations.last();
                co_return co_await gate;
            };
            s.twoFactorError = [this] { return twoFactorError; };
            s.heldBackupCodes = [] { return std::optional<QStringList>(); };
        }
        return s;
    }

    PageTell tell()
    {
        // Writes an outcome as one log entry, so that the telling can be ordered against the
        // service calls. A success drops its code and message. A refusal without a code and with
        // the message "Not allowed" becomes "told :Not allowed", and an absent message is written
        // as "-", which keeps it apart from an empty one.
        return [this](const PageOutcome &outcome) {
            log << (outcome.ok ? QStringLiteral("told ok")
                               : QStringLiteral("told ") + outcome.code + QLatin1Char(':') +
                                     outcome.message.value_or(QStringLiteral("-")));
        };
    }
};

void settleEvents()
{
    // Several passes, because a resumed coroutine can queue further events. It takes no task and
    // waits for none to end, so it fits the moments when an action has moved on to its next gate
    // and is still pending there.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class tst_AccountantProfileState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadTakesTheServiceRecordElseTheSignedInProfile_data()
    {
        QTest::addColumn<Reply<AccountantProfile>>("answer");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("service record") << profileAnswer(named("Fresh")) << "Fresh" << true;
        QTest::newRow("refused") << Reply<AccountantProfile>::refused(QStringLiteral("down"))
                                 << "Ahmad Karimi" << false;
        QTest::newRow("refused without a word")
            << Reply<AccountantProfile>::refused(std::nullopt) << "Ahmad Karimi" << false;
    }
    void loadTakesTheServiceRecordElseTheSignedInProfile()
    {
        QFETCH(Reply<AccountantProfile>, answer);
        QFETCH(QString, shownName);
        QFETCH(bool, remembered);
        Gates gates;
        AccountantProfileState state(gates.sources());
        QSignalSpy changed(&state, &AccountantProfileState::changed);
        // load() runs up to its first wait before it returns, so the loading flag and the first
        // change signal can be checked at once; the second signal comes with the end of the load.
        auto load = watchTask(state.load());
        QVERIFY(state.isLoading());
        QCOMPARE(changed.count(), 1);
        gates.profiles[0].setValue(answer);
        settle(load);
        QVERIFY(!state.isLoading());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(state.accountantData()->fullName, shownName);
        // Only a record that came from the service is handed to rememberProfile; the signed-in
        // profile that stands in after a refusal is not written back.
        QCOMPARE(gates.remembered.size(), remembered ? 1 : 0);
        if (remembered)
            QCOMPARE(gates.remembered[0], *state.accountantData());

        // Nobody signed in and no record: nothing to show.
        gates.signedIn.reset();
        auto again = watchTask(state.load(false));
        gates.profiles[1].setValue(Reply<AccountantProfile>::refused(std::nullopt));
        settle(again);
        // After a refused first load the state holds no service record, so with the signed-in
        // profile gone as well nothing is left to show. The row that did get a record makes no
        // claim about this second refusal.
        if (!remembered) {
            QVERIFY(!state.accountantData());
            QVERIFY(!state.shownProfile());
        }
    }

    void signedInProfileShowsAtOnce()
    {
        Gates gates;
        AccountantProfileState state(gates.sources());
        QVERIFY(!state.isInitialized());
        QVERIFY(state.showSignedInProfile());
        QVERIFY(state.isInitialized());
        // Having something to show and having finished the first loads are separate: the signed-in
        // profile gives the first, and the second waits for finishFirstLoads().
        QVERIFY(!state.hasFinishedFirstLoads());
        QCOMPARE(state.accountantData()->fullName, "Ahmad Karimi");
        // A silent load keeps the content up.
        auto load = watchTask(state.load(false));
        QVERIFY(!state.isLoading());
        gates.profiles[0].setValue(profileAnswer(named("Fresh")));
        settle(load);
        state.finishFirstLoads();
        QVERIFY(state.hasFinishedFirstLoads());
        QCOMPARE(state.shownProfile()->fullName, "Fresh");

        gates.signedIn.reset();
        // A second state on the same Gates, whose signed-in profile is now empty: the false return
        // says that nothing was shown, and the state stays uninitialized.
        AccountantProfileState nobody(gates.sources());
        QVERIFY(!nobody.showSignedInProfile());
        QVERIFY(!nobody.isInitialized());
    }

    void supersededLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    void supersededLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        AccountantProfileState state(gates.sources());
        // The first call waits on gate 0, the second on gate 1. Starting the second makes the
        // first stale whichever answer lands first, so both rows end with "Newer" on show and a
        // single remembered record.
        auto first = watchTask(state.load(false));
        auto second = watchTask(state.load(false));
        const Reply<AccountantProfile> older = profileAnswer(named("Older"));
        const Reply<AccountantProfile> newer = profileAnswer(named("Newer"));
        if (olderAnswersLast) {
            gates.profiles[1].setValue(newer);
            settleEvents();
            gates.profiles[0].setValue(older);
        } else {
            gates.profiles[0].setValue(older);
            settleEvents();
            // The older answer is dropped although the newer one is still pending, so nothing is
            // shown yet and no outdated name appears in between.
            QVERIFY(!state.accountantData());
            gates.profiles[1].setValue(newer);
        }
        settle(first);
        settle(second);
        QCOMPARE(state.accountantData()->fullName, "Newer");
        QCOMPARE(gates.remembered.size(), 1);
    }

    // The body carries all six details, the held ones under the changes; the outcome is
    // told before the reload, and the loading view lasts until the reload ends.
    void saveSendsSixDetailsAndTellsBeforeTheReload()
    {
        Gates gates;
        AccountantProfileState state(gates.sources());
        auto load = watchTask(state.load(false));
        gates.profiles[0].setValue(profileAnswer(kRecord));
        settle(load);
        // Removes the "profile" entry of the first load, so the one expected below can only be the
        // reload after the save.
        gates.log.clear();

        auto save = watchTask(state.save({{"province", "هرات"}}, gates.tell()));
        QVERIFY(state.isLoading());
        QCOMPARE(gates.bodies.size(), 1);
        const QVariantMap body = gates.bodies[0];
        // A single change goes out as six keys: province is taken from the change, full_name from
        // the held record, and address, which the record lacks, reads back as empty text.
        QCOMPARE(body.keys().size(), 6);
        QCOMPARE(body.value("full_name").toString(), "Ahmad Karimi");
        QCOMPARE(body.value("address").toString(), QString());
        QCOMPARE(body.value("province").toString(), "هرات");
        gates.updates[0].setValue(accepted());
        settleEvents();
        QCOMPARE(gates.log, (QStringList{"update", "told ok", "profile"}));
        QVERIFY(state.isLoading());
        // The change is already in the held record while the reload is unanswered, so the new
        // province is on show before gate 1 resolves.
        QCOMPARE(state.accountantData()->province, "هرات");
        QCOMPARE(state.accountantData()->fullName, "Ahmad Karimi");
        AccountantProfile fresh = kRecord;
        fresh.province = "هرات";
        gates.profiles[1].setValue(profileAnswer(fresh));
        settle(save);
        QVERIFY(save->get().ok);
        QVERIFY(!state.isLoading());
    }

    void refusedSaveKeepsTheRecord_data()
    {
        QTest::addColumn<Reply<Done>>("answer");
        QTest::addColumn<QString>("told");
        QTest::newRow("with a message") << refused("Not allowed") << "told :Not allowed";
        QTest::newRow("without one") << refused() << "told :-";
        QTest::newRow("with a code") << refused("", "locked") << "told locked:-";
    }
    void refusedSaveKeepsTheRecord()
    {
        QFETCH(Reply<Done>, answer);
        QFETCH(QString, told);
        Gates gates;
        AccountantProfileState state(gates.sources());
        auto load = watchTask(state.load(false));
        gates.profiles[0].setValue(profileAnswer(kRecord));
        settle(load);
        gates.log.clear();
        auto save = watchTask(state.save({{"shop_name", "New"}}, gates.tell()));
        gates.updates[0].setValue(answer);
        settle(save);
        // No "profile" entry follows: a refused save ends without a reload, the held shop name
        // stays "Karimi" and the loading view closes.
        QCOMPARE(gates.log, (QStringList{"update", told}));
        QCOMPARE(state.accountantData()->shopName, "Karimi");
        QVERIFY(!state.isLoading());
    }

    // Shown from the signed-in profile only: the service's record is asked for first, and a
    // save without it sends nothing, so a stand-by profile never blanks the service's fields.
    void saveWithoutAServiceRecordAsksFirst()
    {
        Gates gates;
        AccountantProfileState state(gates.sources());
        state.showSignedInProfile();
        auto save = watchTask(state.save({{"shop_name", "New"}}, gates.tell()));
        gates.profiles[0].setValue(Reply<AccountantProfile>::refused(QStringLiteral("down")));
        settle(save);
        QCOMPARE(gates.log, (QStringList{"profile", "told :down"}));
        QVERIFY(gates.bodies.isEmpty());
        QVERIFY(!state.isLoading());

        auto again = watchTask(state.save({{"shop_name", "New"}}, gates.tell()));
        // This record has a national id and no name. The empty full_name in the body shows that
        // the details came from it and not from the signed-in profile, whose name is "Ahmad
        // Karimi".
        AccountantProfile idOnly;
        idOnly.nationalId = "1234567890";
        gates.profiles[1].setValue(profileAnswer(idOnly));
        settleEvents();
        QCOMPARE(gates.bodies.size(), 1);
        QCOMPARE(gates.bodies[0].value("national_id").toString(), "1234567890");
        QCOMPARE(gates.bodies[0].value("full_name").toString(), QString());
        // A refusal ends the save here; an accepted update would go on to a reload and wait on a
        // third profile gate.
        gates.updates[0].setValue(refused());
        settle(again);
    }

    void receiptScale_data()
    {
        QTest::addColumn<Reply<qlonglong>>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("stored");
        // The service's answer wins over the chosen unit: the test asks for 1000000, the service
        // says 1000, and 1000 is what gets held and remembered.
        QTest::newRow("echo of another unit") << Reply<qlonglong>::agreed(1000) << true << 1000LL;
        QTest::newRow("the chosen unit") << Reply<qlonglong>::agreed(1000000) << true << 1000000LL;
        QTest::newRow("refused") << Reply<qlonglong>::refused(QStringLiteral("No")) << false << 0LL;
        QTest::newRow("refused without a word")
            << Reply<qlonglong>::refused(std::nullopt) << false << 0LL;
    }
    void receiptScale()
    {
        QFETCH(Reply<qlonglong>, answer);
        QFETCH(bool, ok);
        QFETCH(qlonglong, stored);
        Gates gates;
        AccountantProfileState state(gates.sources());
        state.showSignedInProfile();
        auto save = watchTask(state.saveReceiptScale(1000000));
        QVERIFY(state.isLoading());
        gates.receipts[0].setValue(answer);
        settle(save);
        QVERIFY(!state.isLoading());
        QCOMPARE(save->get().ok, ok);
        if (ok) {
            QCOMPARE(state.accountantData()->tomanReceiptScale, std::optional<qlonglong>(stored));
            QCOMPARE(gates.remembered.size(), 1);
            // The remembered record is the whole profile on show with only the scale replaced, so
            // a write-back loses none of the other fields.
            AccountantProfile expected = kRecord;
            expected.tomanReceiptScale = stored;
            QCOMPARE(gates.remembered[0], expected);
        } else {
            QVERIFY(!state.accountantData()->tomanReceiptScale); // the held one: none said
            QVERIFY(gates.remembered.isEmpty());
        }
    }

    void passwordChange()
    {
        Gates gates;
        AccountantProfileState state(gates.sources());
        auto change = watchTask(state.changePassword("old-pass", "new-pass"));
        QVERIFY(state.isLoading());
        QCOMPARE(gates.passwordPairs, QStringList{"old-pass>new-pass"});
        gates.passwords[0].setValue(refused("Wrong"));
        settle(change);
        QVERIFY(!state.isLoading());
        // This action takes no tell callback, so the refusal and its message reach the caller
        // through the returned outcome alone.
        QCOMPARE(change->get().ok, false);
        QCOMPARE(change->get().message, std::optional<QString>("Wrong"));
    }

    // Switching two-factor sign-in off: the password is checked by changing it to itself, then
    // the holder is asked; after a success the record says off until the reload brings the
    // service's word.
    void disablingTwoFactor_data()
    {
        QTest::addColumn<QString>("setup"); // "", "no profile", "no holder"
        QTest::addColumn<Reply<Done>>("check");
        QTest::addColumn<int>("disabled"); // -1: not asked, 0: refused, 1: done
        QTest::addColumn<QStringList>("log");
        const Reply<Done> right = accepted();
        // The order is part of the rule: the page is told first, then the signed-in profile is
        // switched off, then the reload is asked for.
        QTest::newRow("done") << "" << right << 1
                              << QStringList{"password", "disable", "told ok", "signed-in off", "profile"};
        // The holder answers with a bare false, so the message comes from twoFactorError, which
        // the test sets to "Code expired".
        QTest::newRow("holder refuses")
            << "" << right << 0 << QStringList{"password", "disable", "told refused:Code expired"};
        // The service's own text "x" is not passed on; a failed password check is told by its code
        // alone.
        QTest::newRow("wrong password") << "" << refused("x", "invalid_password") << -1
                                        << QStringList{"password", "told wrong_password:-"};
        // Being offline is recognised by the offline text together with an absent code. Only then
        // is the text passed on, under the code network.
        QTest::newRow("service unreachable")
            << "" << refused(ServiceReply::offlineMessage()) << -1
            << QStringList{"password", "told network:" + ServiceReply::offlineMessage()};
        QTest::newRow("the offline text with a code is the service's")
            << "" << refused(ServiceReply::offlineMessage(), "500") << -1
            << QStringList{"password", "told wrong_password:-"};
        QTest::newRow("nobody signed in") << "no profile" << right << -1
                                          << QStringList{"told no_profile:-"};
        QTest::newRow("no two-factor holder") << "no holder" << right << -1
                                              << QStringList{"told no_profile:-"};
    }
    void disablingTwoFactor()
    {
        QFETCH(QString, setup);
        QFETCH(Reply<Done>, check);
        QFETCH(int, disabled);
        QFETCH(QStringList, log);
        Gates gates;
        gates.withTwoFactor = setup != "no holder";
        gates.twoFactorError = QStringLiteral("Code expired");
        AccountantProfileState state(gates.sources());
        state.showSignedInProfile();
        // Signed out after the profile is on show, so the state still holds a record. The action
        // goes by the signed-in profile at the moment of the call, and therefore stops before the
        // password check.
        if (setup == "no profile")
            gates.signedIn.reset();
        auto act = watchTask(state.disableTwoFactor("pw-1", gates.tell()));
        // Rows that stop early sent no password and so have no gate to resolve; indexing the empty
        // list would fail.
        if (!gates.passwords.isEmpty()) {
            QVERIFY(state.isLoading());
            gates.passwords[0].setValue(check);
            settleEvents();
        }
        if (disabled >= 0) {
            QCOMPARE(gates.users, QStringList{"acc-1"});
            gates.disables[0].setValue(disabled == 1);
            settleEvents();
        }
        if (disabled == 1) {
            QVERIFY(state.isLoading());
            QCOMPARE(state.accountantData()->twoFactorEnabled, std::optional<bool>(false));
            gates.profiles[0].setValue(profileAnswer(kRecord));
        }
        settle(act);
        QCOMPARE(gates.log, log);
        QCOMPARE(gates.passwordPairs, gates.passwords.isEmpty() ? QStringList() : QStringList{"pw-1>pw-1"});
        QVERIFY(!state.isLoading());
        QCOMPARE(act->get().ok, disabled == 1);
    }

    void regeneratingBackupCodes_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("new codes") << true;
        QTest::newRow("holder refuses") << false;
    }
    void regeneratingBackupCodes()
    {
        QFETCH(bool, answered);
        Gates gates;
        AccountantProfileState state(gates.sources());
        // Nothing was loaded or shown before this call, so the signed-in profile alone is enough
        // for it.
        auto act = watchTask(state.regenerateBackupCodes("pw-1"));
        gates.passwords[0].setValue(accepted());
        settleEvents();
        QVERIFY(state.isLoading());
        gates.regenerations[0].setValue(answered ? std::optional<QStringList>({"11", "22"})
                                                 : std::nullopt);
        settle(act);
        QVERIFY(!state.isLoading());
        const BackupCodesOutcome outcome = act->get();
        QCOMPARE(outcome.ok, answered);
        QCOMPARE(outcome.codes, answered ? QStringList({"11", "22"}) : QStringList());
        QCOMPARE(outcome.code, answered ? QString() : QStringLiteral("refused"));
        QVERIFY(gates.profiles.isEmpty()); // no reload
    }

    // The page is closed while an answer is on the wire: the state is gone when it comes.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << "load";
        QTest::newRow("save") << "save";
        QTest::newRow("receipt unit") << "receipt";
        QTest::newRow("password") << "password";
        QTest::newRow("two-factor off") << "disable";
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, action);
        Gates gates;
        // On the heap so that it can be deleted while a call waits. The slot captures a local by
        // reference; the connection ends with the state, which is gone before this function
        // returns.
        auto *state = new AccountantProfileState(gates.sources());
        // A save without a service record would ask for the profile first and wait on that gate,
        // so updates[0] would not exist below.
        if (action == "save") {
            auto load = watchTask(state->load(false));
            gates.profiles[0].setValue(profileAnswer(kRecord));
            settle(load);
        }
        int changes = 0;
        connect(state, &AccountantProfileState::changed, this, [&changes] { ++changes; });
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "load") {
            auto load = watchTask(state->load());
            delete state;
            const int before = changes;
            gates.profiles[0].setValue(profileAnswer(kRecord));
            settle(load);
            QVERIFY(!load->error);
            QCOMPARE(changes, before);
            QVERIFY(gates.remembered.isEmpty());
            return;
        }
        if (action == "save") {
            act = watchTask(state->save({{"shop_name", "New"}}, gates.tell()));
            delete state;
            gates.updates[0].setValue(accepted());
        } else if (action == "receipt") {
            act = watchTask(state->saveReceiptScale(1000000));
            delete state;
            gates.receipts[0].setValue(Reply<qlonglong>::agreed(1000000));
        } else if (action == "password") {
            act = watchTask(state->changePassword("a", "b"));
            delete state;
            gates.passwords[0].setValue(accepted());
        } else {
            act = watchTask(state->disableTwoFactor("a", gates.tell()));
            delete state;
            gates.passwords[0].setValue(accepted());
        }
        const int before = changes;
        settle(act);
        QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, before);
        QVERIFY(!gates.log.contains("told ok"));
        // In the save row the one remembered record and the one profile call belong to the load in
        // the setup; the accepted save adds neither a write-back nor a reload.
        QCOMPARE(gates.remembered.size(), action == "save" ? 1 : 0);
        // An accepted password check does not lead on to the two-factor holder once the state is
        // gone.
        QVERIFY(gates.disables.isEmpty());
        QCOMPARE(gates.profiles.size(), action == "save" ? 1 : 0);
    }
};

// No window is made here, so a QCoreApplication is enough to give the coroutines an event loop.
QTEST_GUILESS_MAIN(tst_AccountantProfileState)
#include "tst_accountant_profile_state.moc"
