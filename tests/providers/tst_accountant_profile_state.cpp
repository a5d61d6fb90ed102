#include "providers/accountant_profile_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"
#include "utils/service_reply.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QVariantMap profileAnswer(const QVariantMap &record)
{
    return {{"success", true}, {"data", QVariantMap{{"accountant", record}}}};
}

const QVariantMap kRecord{{"id", "acc-1"},          {"full_name", "Ahmad Karimi"},
                          {"father_name", "Rahim"}, {"national_id", "1234567890"},
                          {"shop_name", "Karimi"},  {"province", "کابل"},
                          {"two_factor_enabled", true}};

// Service and holder calls that answer only when the test says so, one gate per call, in
// call order; "log" keeps the order of calls and tells across all of them.
struct Gates
{
    QList<AsyncCompletion<QVariant>> profiles;
    QList<AsyncCompletion<QVariantMap>> updates;
    QList<QVariantMap> bodies;
    QList<AsyncCompletion<QVariant>> receipts;
    QList<AsyncCompletion<QVariantMap>> passwords;
    QStringList passwordPairs; // "current>next" as sent
    QList<AsyncCompletion<bool>> disables;
    QList<AsyncCompletion<std::optional<QStringList>>> regenerations;
    QStringList users; // the ids the two-factor holder was asked about
    std::optional<QVariantMap> signedIn = kRecord;
    QList<QVariantMap> remembered;
    std::optional<QString> twoFactorError;
    bool withTwoFactor = true;
    QStringList log;

    AccountantProfileState::Sources sources()
    {
        AccountantProfileState::Sources s;
        s.profile = [this]() -> QCoro::Task<QVariant> {
            log << "profile";
            profiles.emplaceBack();
            const auto gate = profiles.last();
            co_return co_await gate;
        };
        s.update = [this](QVariantMap body) -> QCoro::Task<QVariantMap> {
            log << "update";
            bodies << body;
            updates.emplaceBack();
            const auto gate = updates.last();
            co_return co_await gate;
        };
        s.receiptScale = [this](qlonglong) -> QCoro::Task<QVariant> {
            receipts.emplaceBack();
            const auto gate = receipts.last();
            co_return co_await gate;
        };
        s.changePassword = [this](QString current, QString next) -> QCoro::Task<QVariantMap> {
            log << "password";
            passwordPairs << current + '>' + next;
            passwords.emplaceBack();
            const auto gate = passwords.last();
            co_return co_await gate;
        };
        s.signedInProfile = [this] { return signedIn; };
        s.rememberProfile = [this](QVariantMap record) { remembered << record; };
        s.forgetSignedInTwoFactor = [this] {
            log << "signed-in off";
            if (signedIn)
                signedIn->insert("two_factor_enabled", false);
        };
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
        return [this](const PageOutcome &outcome) {
            log << (outcome.ok ? QStringLiteral("told ok")
                               : QStringLiteral("told ") + outcome.code + QLatin1Char(':') +
                                     outcome.message.value_or(QStringLiteral("-")));
        };
    }
};

void settleEvents()
{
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
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("service record") << QVariant(profileAnswer({{"full_name", "Fresh"}}))
                                        << "Fresh" << true;
        QTest::newRow("refused") << QVariant(QVariantMap{{"success", false}, {"message", "down"}})
                                 << "Ahmad Karimi" << false;
        QTest::newRow("success as text")
            << QVariant(QVariantMap{{"success", "true"},
                                    {"data", QVariantMap{{"accountant", QVariantMap{{"full_name", "X"}}}}}})
            << "Ahmad Karimi" << false;
        QTest::newRow("no accountant map")
            << QVariant(QVariantMap{{"success", true}, {"data", QVariantMap{{"accountant", "x"}}}})
            << "Ahmad Karimi" << false;
        QTest::newRow("not a map") << QVariant(QVariantList{}) << "Ahmad Karimi" << false;
    }
    void loadTakesTheServiceRecordElseTheSignedInProfile()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, shownName);
        QFETCH(bool, remembered);
        Gates gates;
        AccountantProfileState state(gates.sources());
        QSignalSpy changed(&state, &AccountantProfileState::changed);
        auto load = watchTask(state.load());
        QVERIFY(state.isLoading());
        QCOMPARE(changed.count(), 1);
        gates.profiles[0].setValue(answer);
        settle(load);
        QVERIFY(!state.isLoading());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(state.accountantData()->value("full_name").toString(), shownName);
        QCOMPARE(gates.remembered.size(), remembered ? 1 : 0);

        // Nobody signed in and no record: nothing to show.
        gates.signedIn.reset();
        auto again = watchTask(state.load(false));
        gates.profiles[1].setValue(QVariantMap{{"success", false}});
        settle(again);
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
        QVERIFY(!state.hasFinishedFirstLoads());
        QCOMPARE(state.accountantData()->value("full_name").toString(), "Ahmad Karimi");
        // A silent load keeps the content up.
        auto load = watchTask(state.load(false));
        QVERIFY(!state.isLoading());
        gates.profiles[0].setValue(profileAnswer({{"full_name", "Fresh"}}));
        settle(load);
        state.finishFirstLoads();
        QVERIFY(state.hasFinishedFirstLoads());
        QCOMPARE(state.shownProfile()->value("full_name").toString(), "Fresh");

        gates.signedIn.reset();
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
        auto first = watchTask(state.load(false));
        auto second = watchTask(state.load(false));
        const QVariant older = profileAnswer({{"full_name", "Older"}});
        const QVariant newer = profileAnswer({{"full_name", "Newer"}});
        if (olderAnswersLast) {
            gates.profiles[1].setValue(newer);
            settleEvents();
            gates.profiles[0].setValue(older);
        } else {
            gates.profiles[0].setValue(older);
            settleEvents();
            QVERIFY(!state.accountantData());
            gates.profiles[1].setValue(newer);
        }
        settle(first);
        settle(second);
        QCOMPARE(state.accountantData()->value("full_name").toString(), "Newer");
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
        gates.log.clear();

        auto save = watchTask(state.save({{"province", "هرات"}}, gates.tell()));
        QVERIFY(state.isLoading());
        QCOMPARE(gates.bodies.size(), 1);
        const QVariantMap body = gates.bodies[0];
        QCOMPARE(body.keys().size(), 6);
        QCOMPARE(body.value("full_name").toString(), "Ahmad Karimi");
        QCOMPARE(body.value("address").toString(), QString());
        QCOMPARE(body.value("province").toString(), "هرات");
        gates.updates[0].setValue(QVariantMap{{"success", true}});
        settleEvents();
        QCOMPARE(gates.log, (QStringList{"update", "told ok", "profile"}));
        QVERIFY(state.isLoading());
        QCOMPARE(state.accountantData()->value("province").toString(), "هرات");
        QVariantMap fresh = kRecord;
        fresh.insert("province", "هرات");
        gates.profiles[1].setValue(profileAnswer(fresh));
        settle(save);
        QVERIFY(save->get().ok);
        QVERIFY(!state.isLoading());
    }

    void refusedSaveKeepsTheRecord_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("told");
        QTest::newRow("with a message")
            << QVariantMap{{"success", false}, {"message", "Not allowed"}} << "told :Not allowed";
        QTest::newRow("without one") << QVariantMap{{"success", false}} << "told :-";
    }
    void refusedSaveKeepsTheRecord()
    {
        QFETCH(QVariantMap, answer);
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
        QCOMPARE(gates.log, (QStringList{"update", told}));
        QCOMPARE(state.accountantData()->value("shop_name").toString(), "Karimi");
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
        gates.profiles[0].setValue(QVariantMap{{"success", false}, {"message", "down"}});
        settle(save);
        QCOMPARE(gates.log, (QStringList{"profile", "told :down"}));
        QVERIFY(gates.bodies.isEmpty());
        QVERIFY(!state.isLoading());

        auto again = watchTask(state.save({{"shop_name", "New"}}, gates.tell()));
        gates.profiles[1].setValue(profileAnswer({{"national_id", "1234567890"}}));
        settleEvents();
        QCOMPARE(gates.bodies.size(), 1);
        QCOMPARE(gates.bodies[0].value("national_id").toString(), "1234567890");
        QCOMPARE(gates.bodies[0].value("full_name").toString(), QString());
        gates.updates[0].setValue(QVariantMap{{"success", false}});
        settle(again);
    }

    void receiptScale_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("stored");
        QTest::newRow("echo of another unit")
            << QVariant(profileAnswer({{"toman_receipt_scale", "1000"}})) << true << 1000LL;
        QTest::newRow("no data: the chosen unit")
            << QVariant(QVariantMap{{"success", true}}) << true << 1000000LL;
        QTest::newRow("refused") << QVariant(QVariantMap{{"success", false}, {"message", "No"}})
                                 << false << 0LL;
        QTest::newRow("not a map") << QVariant(QString("oops")) << false << 0LL;
    }
    void receiptScale()
    {
        QFETCH(QVariant, answer);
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
            QCOMPARE(state.accountantData()->value("toman_receipt_scale").toLongLong(), stored);
            QCOMPARE(gates.remembered.size(), 1);
            QCOMPARE(gates.remembered[0], (QVariantMap{{"toman_receipt_scale", stored}}));
        } else {
            QVERIFY(!state.accountantData()->contains("toman_receipt_scale"));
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
        gates.passwords[0].setValue(QVariantMap{{"success", false}, {"message", "Wrong"}});
        settle(change);
        QVERIFY(!state.isLoading());
        QCOMPARE(change->get().ok, false);
        QCOMPARE(change->get().message, std::optional<QString>("Wrong"));
    }

    // Switching two-factor sign-in off: the password is checked by changing it to itself, then
    // the holder is asked; after a success the record says off until the reload brings the
    // service's word.
    void disablingTwoFactor_data()
    {
        QTest::addColumn<QString>("setup"); // "", "no profile", "no holder"
        QTest::addColumn<QVariantMap>("check");
        QTest::addColumn<int>("disabled"); // -1: not asked, 0: refused, 1: done
        QTest::addColumn<QStringList>("log");
        const QVariantMap right{{"success", true}};
        QTest::newRow("done") << "" << right << 1
                              << QStringList{"password", "disable", "told ok", "signed-in off", "profile"};
        QTest::newRow("holder refuses")
            << "" << right << 0 << QStringList{"password", "disable", "told refused:Code expired"};
        QTest::newRow("wrong password")
            << "" << QVariantMap{{"success", false}, {"code", "invalid_password"}, {"message", "x"}}
            << -1 << QStringList{"password", "told wrong_password:-"};
        QTest::newRow("service unreachable")
            << "" << QVariantMap{{"success", false}, {"message", ServiceReply::offlineMessage()}}
            << -1 << QStringList{"password", "told network:" + ServiceReply::offlineMessage()};
        QTest::newRow("nobody signed in") << "no profile" << right << -1
                                          << QStringList{"told no_profile:-"};
        QTest::newRow("no two-factor holder") << "no holder" << right << -1
                                              << QStringList{"told no_profile:-"};
    }
    void disablingTwoFactor()
    {
        QFETCH(QString, setup);
        QFETCH(QVariantMap, check);
        QFETCH(int, disabled);
        QFETCH(QStringList, log);
        Gates gates;
        gates.withTwoFactor = setup != "no holder";
        gates.twoFactorError = QStringLiteral("Code expired");
        AccountantProfileState state(gates.sources());
        state.showSignedInProfile();
        if (setup == "no profile")
            gates.signedIn.reset();
        auto act = watchTask(state.disableTwoFactor("pw-1", gates.tell()));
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
            QCOMPARE(state.accountantData()->value("two_factor_enabled"), QVariant(false));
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
        auto act = watchTask(state.regenerateBackupCodes("pw-1"));
        gates.passwords[0].setValue(QVariantMap{{"success", true}});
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
        auto *state = new AccountantProfileState(gates.sources());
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
            gates.updates[0].setValue(QVariantMap{{"success", true}});
        } else if (action == "receipt") {
            act = watchTask(state->saveReceiptScale(1000000));
            delete state;
            gates.receipts[0].setValue(QVariantMap{{"success", true}});
        } else if (action == "password") {
            act = watchTask(state->changePassword("a", "b"));
            delete state;
            gates.passwords[0].setValue(QVariantMap{{"success", true}});
        } else {
            act = watchTask(state->disableTwoFactor("a", gates.tell()));
            delete state;
            gates.passwords[0].setValue(QVariantMap{{"success", true}});
        }
        const int before = changes;
        settle(act);
        QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, before);
        QVERIFY(!gates.log.contains("told ok"));
        QCOMPARE(gates.remembered.size(), action == "save" ? 1 : 0);
        QVERIFY(gates.disables.isEmpty());
        QCOMPARE(gates.profiles.size(), action == "save" ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(tst_AccountantProfileState)
#include "tst_accountant_profile_state.moc"
