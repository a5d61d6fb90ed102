#include "admin/providers/admin_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/accountant_details_screen.h"
#include "admin/screens/accountant_management_screen.h"
#include "admin/widgets/accountant_card.h"
#include "admin/widgets/add_accountant_dialog.h"
#include "admin/widgets/admin_message.h"
#include "admin/widgets/restriction_notification_dialog.h"
#include "admin/widgets/search_filter_bar.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/dialog_presenter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace admin;

// The accountant list, its dialogs and the details page against the test service.
class tst_AccountantManagement : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TwoFactorProvider> m_twoFactor;
    std::unique_ptr<AdminProvider> m_admin;
    QStringList m_ids;

    std::unique_ptr<AccountantManagementScreen> open()
    {
        auto screen = std::make_unique<AccountantManagementScreen>(m_admin.get());
        screen->setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        screen->setLayoutDirection(Qt::RightToLeft);
        screen->resize(420, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen;
    }
    QList<RecordedRequest> listRequests() const
    {
        return m_service->requestsTo("/api/admin/accountants");
    }
    // Sends the notice of the next restriction dialog as a user pressing "ارسال اعلان" would.
    void sendNotices()
    {
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            if (auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog)) {
                QTimer::singleShot(0, notice, [notice] {
                    auto task = notice->sendNotification();
                    Q_UNUSED(task);
                });
                return std::nullopt;
            }
            return QDialog::Accepted;
        });
    }
    QStringList bars(QWidget *screen) const
    {
        QStringList all;
        if (!AdminMessage::shownText(screen).isEmpty())
            all << AdminMessage::shownText(screen);
        return all + AdminMessage::queuedTexts(screen);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_service->addAdmin("root.admin", "admin-pass", "Root Admin", "root@example.com");
        m_ids.clear();
        for (int i = 1; i <= 12; ++i)
            m_ids << m_service->addAccountant(QStringLiteral("07000000%1").arg(i, 2, 10, QChar('0')), "pw",
                                              {{"full_name", QStringLiteral("Accountant %1").arg(i)},
                                               {"status", i == 1 ? "active" : "pending"},
                                               {"access_level", i == 1 ? "full" : "pending"}});
        m_twoFactor = std::make_unique<TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        QVERIFY(awaitTask(m_admin->login("root.admin", "admin-pass")).success);
    }

    void cleanup()
    {
        setDialogAnswerer({});
        Clock::setInstance(nullptr);
        m_admin.reset();
        m_twoFactor.reset();
        m_service.reset();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void openingAndPaging()
    {
        auto screen = open();
        QTRY_COMPARE(m_admin->accountants().size(), 10);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(listRequests().size(), 1);
        const QUrlQuery first = listRequests().first().query;
        QCOMPARE(first.queryItemValue("page"), QString("1"));
        QCOMPARE(first.queryItemValue("limit"), QString("10"));
        QVERIFY(first.hasQueryItem("search") && first.queryItemValue("search").isEmpty());
        QVERIFY(!first.hasQueryItem("status"));
        // Counters come from the dashboard statistics, loaded here since none were held.
        QTRY_COMPARE(screen->findChild<QWidget *>("accountantsCounter-total")
                         ->findChild<QLabel *>("accountantsCounterValue")->text(),
                     QString("12"));
        QVERIFY(screen->builtCards() > 0 && screen->builtCards() <= 10);
        // A failed page 2 leaves the page number, so the next press asks for page 2 again.
        m_service->on("GET", "/api/admin/accountants",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "x"}}, 500));
        awaitTask(screen->loadMore());
        QCOMPARE(screen->page(), 1);
        QCOMPARE(listRequests().last().query.queryItemValue("page"), QString("2"));
        QVERIFY(bars(screen.get()).contains("x"));
    }

    void searchWaitsForTheLastKeystroke()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(listRequests().size(), 1);
        auto *field = screen->searchBar()->searchField();
        for (const char *typed : {"A", "Ac", "Acc"}) {
            field->setText(typed);
            clock.advance(200);
        }
        QCOMPARE(listRequests().size(), 1);
        clock.advance(AccountantManagementScreen::kSearchPauseMs);
        QTRY_COMPARE(listRequests().size(), 2);
        QCOMPARE(listRequests().last().query.queryItemValue("search"), QString("Acc"));
    }

    void chipDuringALoadRunsOnceAfterIt()
    {
        auto screen = open();
        QTRY_VERIFY(screen->isLoading());
        screen->chooseStatus("active");
        screen->chooseAccessLevel("full");
        QTRY_COMPARE(listRequests().size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        QTest::qWait(50);
        QCOMPARE(listRequests().size(), 2);
        const QUrlQuery second = listRequests().last().query;
        QCOMPARE(second.queryItemValue("status"), QString("active"));
        QCOMPARE(second.queryItemValue("access_level"), QString("full"));
        QCOMPARE(m_admin->accountants().size(), 1);
    }

    void suspendingSendsTheNoticeThenTheChange()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        sendNotices();
        Accountant first = m_admin->accountants().first();
        awaitTask(screen->changeStatus(first, "suspended"));
        QTRY_COMPARE(m_service->requestsTo("/api/admin/accountants/" + first.id + "/status").size(), 1);
        QCOMPARE(m_service->restrictionNotices().size(), 1);
        const QVariantMap notice = m_service->restrictionNotices().first().toMap();
        QCOMPARE(notice.value("message").toString(),
                 QString("وضعیت حساب شما از فعال به تعلیق شده تغییر یافت."));
        QCOMPARE(notice.value("reason").toString(), QString("بدون دلیل مشخص"));
        QTRY_COMPARE(bars(screen.get()),
                     QStringList({"اعلان محدودیت با موفقیت ارسال شد",
                                  "وضعیت Accountant 1 با موفقیت تغییر یافت و اعلان ارسال شد"}));
        QTRY_COMPARE(m_admin->accountants().first().status, QString("suspended"));
    }

    void refusedNoticeChangesNothing()
    {
        m_service->on("POST", "/api/admin/notifications/restriction",
                      FakeReply::json(QVariantMap{{"success", "true"}}));
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        sendNotices();
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            QTimer::singleShot(0, notice, [notice] {
                auto send = [](RestrictionNotificationDialog *d) -> QCoro::Task<void> {
                    auto task = d->sendNotification();
                    co_await task;
                    d->reject();
                };
                auto task = send(notice);
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(screen->changeStatus(m_admin->accountants().first(), "suspended"));
        QTest::qWait(50);
        QCOMPARE(bars(screen.get()), QStringList{"خطا در ارسال اعلان محدودیت"});
        QCOMPARE(m_service->requestsTo("/api/admin/accountants/" + m_ids.first() + "/status").size(), 0);
    }

    void acceptedNoticeOfAClosedDialogStillChanges()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            QTimer::singleShot(0, notice, [notice] {
                auto task = notice->sendNotification();
                Q_UNUSED(task);
                notice->reject(); // closed while the notice is on its way
            });
            return std::nullopt;
        });
        awaitTask(screen->changeStatus(m_admin->accountants().first(), "suspended"));
        QTRY_COMPARE(m_service->requestsTo("/api/admin/accountants/" + m_ids.first() + "/status").size(), 1);
        QCOMPARE(m_service->restrictionNotices().size(), 1);
    }

    void registrationAddsAnAccountant()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            auto *add = qobject_cast<AddAccountantDialog *>(dialog);
            if (!add)
                return QDialog::Rejected;
            QTimer::singleShot(0, add, [add] {
                add->field("full_name")->setText("  New One ");
                add->field("father_name")->setText("F");
                add->field("national_id")->setText("99");
                add->field("shop_name")->setText("S");
                add->addressField()->setPlainText("A");
                add->provinceBox()->setCurrentIndex(2);
                add->field("phone_number")->setText("۰۷۹۹۹۹۹۹۹۹");
                add->field("password")->setText("secret1");
                add->field("password_repeat")->setText("secret1");
                auto task = add->submit();
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(screen->addAccountant());
        const auto sent = m_service->requestsTo("/api/admin/accountants/register");
        QCOMPARE(sent.size(), 1);
        const QVariantMap body = sent.first().jsonObject();
        QCOMPARE(body.value("full_name").toString(), QString("New One"));
        QCOMPARE(body.value("phone_number").toString(), QString("0799999999"));
        QCOMPARE(body.value("province").toString(), QString("هرات"));
        QCOMPARE(body.size(), 8);
        QTRY_COMPARE(listRequests().size(), 2);
        QTRY_COMPARE(m_admin->accountants().size(), 10);
        QVERIFY(bars(screen.get()).contains("صراف جدید با موفقیت ثبت شد"));
    }

    void detailsOfAnUnknownIdRetries()
    {
        AccountantDetailsScreen details("no-such-id", m_admin.get());
        details.resize(420, 800);
        details.show();
        QTRY_VERIFY(!details.isLoading());
        QVERIFY(!details.accountant());
        QVERIFY(details.findChild<QWidget *>("detailsError")->isVisible());
        awaitTask(details.loadAccountantDetails());
        QCOMPARE(m_service->requestsTo("/api/admin/accountants/no-such-id").size(), 2);
    }

    void accessChangeUsesBothNames()
    {
        AccountantDetailsScreen details(m_ids.first(), m_admin.get());
        details.resize(420, 800);
        details.show();
        QTRY_VERIFY(details.accountant());
        QString summary;
        setDialogAnswerer([&summary](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            summary = notice->summaryText();
            QTimer::singleShot(0, notice, [notice] {
                auto task = notice->sendNotification();
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(details.updateAccountantAccessLevel("restricted"));
        QVERIFY(summary.contains("محدود شده"));
        QTRY_COMPARE(details.accountant()->accessLevel, QString("restricted"));
        QTRY_VERIFY(bars(&details).contains("سطح دسترسی به محدود تغییر یافت و اعلان ارسال شد"));
    }

    void screenshots()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QTest::qWait(50);
        WidgetTestSupport::saveScreenshot(screen.get(), "admin_accountants-fa-420");
        screen->resize(800, 900);
        screen->searchBar()->setFilterOpen(true);
        QTest::qWait(50);
        QVERIFY(!WidgetTestSupport::saveScreenshot(screen.get(), "admin_accountants-fa-800").isEmpty());
        AccountantDetailsScreen details(m_ids.first(), m_admin.get());
        details.setLayoutDirection(Qt::RightToLeft);
        details.resize(359, 800);
        details.show();
        QTRY_VERIFY(details.accountant());
        QTest::qWait(50);
        QVERIFY(!WidgetTestSupport::saveScreenshot(&details, "admin_accountant_details-fa-359").isEmpty());
    }
};

QTEST_MAIN(tst_AccountantManagement)
#include "tst_accountant_management.moc"
