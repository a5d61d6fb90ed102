#include "config/pending_approval_links.h"
#include "l10n/app_localizations.h"
#include "screens/pending_approval_screen.h"
#include "support/fake_url_launcher.h"
#include "support/widget_test_support.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class tst_PendingApprovalScreen : public QObject
{
    Q_OBJECT
    FakeUrlLauncher m_launcher;

    SupportContacts contacts(const QString &phone, const QString &handle)
    {
        SupportContacts c;
        c.localPhone = phone;
        c.telegramHandle = handle;
        c.email = QStringLiteral("help@example.com");
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        QLocale::setDefault(QLocale(QLocale::English));
        UrlLauncher::setInstance(&m_launcher);
    }
    void cleanupTestCase() { UrlLauncher::setInstance(nullptr); }
    void init()
    {
        m_launcher.opened.clear();
        m_launcher.mode = FakeUrlLauncher::Mode::succeed;
    }

    void addresses()
    {
        const auto messaging = PendingApprovalLinks::messaging(contacts("0701234567", "@vm"));
        QCOMPARE(messaging.size(), 3);
        QCOMPARE(messaging[0].toString(), QStringLiteral("https://wa.me/93701234567"));
        QCOMPARE(messaging[1].toString(), QStringLiteral("whatsapp://send?phone=93701234567"));
        QCOMPARE(messaging[2].toString(), QStringLiteral("sms:0701234567"));
        QCOMPARE(PendingApprovalLinks::phoneCall(contacts("0701 234 567", ""))[0].toString(),
                 QStringLiteral("tel:0701234567"));
        // A handle without the at sign is used unchanged.
        for (const QString &handle : {QStringLiteral("@vandri"), QStringLiteral("vandri")}) {
            const auto channel = PendingApprovalLinks::channel(contacts("0701234567", handle));
            QCOMPARE(channel[0].toString(), QStringLiteral("https://t.me/vandri"));
            QCOMPARE(channel[1].toString(), QStringLiteral("tg://resolve?domain=vandri"));
        }
        const QUrl mail =
            PendingApprovalLinks::email(contacts("0", ""), "Vandri Mel support", "Hello, I need help.")[0];
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("help@example.com"));
        QVERIFY(mail.query(QUrl::FullyDecoded).contains("subject=Vandri Mel support"));
    }

    // Each failing attempt moves on; one bar names the action when all have failed.
    void messagingFallsBackThenReports()
    {
        PendingApprovalScreen screen;
        screen.resize(420, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        m_launcher.mode = FakeUrlLauncher::Mode::raise;
        QTest::mouseClick(screen.findChild<QPushButton *>("pendingMessaging"), Qt::LeftButton);
        QCOMPARE(m_launcher.opened.size(), 3);
        const auto bars = screen.findChildren<QWidget *>("appMessageBar");
        QCOMPARE(bars.size(), 1);
        // A completed attempt ends the action even when nothing took the link.
        m_launcher.opened.clear();
        m_launcher.mode = FakeUrlLauncher::Mode::fail;
        QTest::mouseClick(screen.findChild<QPushButton *>("pendingJoinChannel"), Qt::LeftButton);
        QCOMPARE(m_launcher.opened.size(), 1);
    }

    void signOutGoesToLoginAtOnce()
    {
        PendingApprovalScreen screen;
        QSignalSpy replaced(&screen, &PendingApprovalScreen::replaceRequested);
        screen.show();
        QTest::mouseClick(screen.findChild<QPushButton *>("pendingLogout"), Qt::LeftButton);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.at(0).at(0).toString(), QStringLiteral("/login"));
    }

    void spacingFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("spacing");
        QTest::newRow("320") << 320 << 8;
        QTest::newRow("349") << 349 << 8;
        QTest::newRow("350") << 350 << 12;
        QTest::newRow("399") << 399 << 12;
        QTest::newRow("400") << 400 << 16;
    }
    void spacingFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, spacing);
        QCOMPARE(PendingApprovalScreen::spacingFor(width), spacing);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::newRow("en") << "en" << 420;
        QTest::newRow("fa") << "fa_AF" << 320;
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        PendingApprovalScreen screen;
        screen.setLocale(QLocale(locale));
        screen.setLayoutDirection(QLocale(locale).textDirection());
        screen.resize(width, 1100);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (auto *w : screen.findChildren<QWidget *>())
            if (w->isVisible())
                QVERIFY2(w->mapTo(&screen, QPoint(w->width(), 0)).x() <= width + 1,
                         qPrintable(w->objectName()));
        QVERIFY(!WidgetTestSupport::saveScreenshot(&screen, "pending_approval_" + locale).isEmpty());
    }
};

QTEST_MAIN(tst_PendingApprovalScreen)
#include "tst_pending_approval_screen.moc"
