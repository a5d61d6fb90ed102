/*
 * Exercises the pending approval screen and the contact links behind its buttons. The link
 * builders and the spacing rule are called directly; the other cases show a real screen, find its
 * buttons by object name and read the outcome from a fake launcher, a signal spy or rendered
 * pixels. One launcher serves the whole run: it is installed before the first case, emptied and
 * set back to succeed before each one, and uninstalled at the end.
 */
#include "config/pending_approval_links.h"
#include "l10n/app_localizations.h"
#include "screens/pending_approval_screen.h"
#include "support/fake_url_launcher.h"
#include "support/widget_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

class tst_PendingApprovalScreen : public QObject
{
    Q_OBJECT
    FakeUrlLauncher m_launcher;

    // The email address is fixed, so a case varies just the phone number and the handle.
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
    // The global pointer is cleared while m_launcher still exists, so it does not outlive the
    // object it points to.
    void cleanupTestCase() { UrlLauncher::setInstance(nullptr); }
    // Qt Test runs this before each case and data row, so a failing mode or recorded links from
    // one case do not reach the next.
    void init()
    {
        m_launcher.opened.clear();
        m_launcher.mode = FakeUrlLauncher::Mode::succeed;
    }

    void addresses()
    {
        const auto messaging = PendingApprovalLinks::messaging(contacts("0701234567", "@vm"));
        QCOMPARE(messaging.size(), 3);
        // The WhatsApp links need the international form: the leading 0 of 0701234567 is dropped
        // and 93 put in front, giving 93701234567. The sms link keeps the local number.
        QCOMPARE(messaging[0].toString(), QStringLiteral("https://wa.me/93701234567"));
        QCOMPARE(messaging[1].toString(), QStringLiteral("whatsapp://send?phone=93701234567"));
        QCOMPARE(messaging[2].toString(), QStringLiteral("sms:0701234567"));
        // Spaces in the stored number are removed, since the link has to hold one unbroken number.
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
        // The spaces in the subject may be percent-encoded in the link, so the query is decoded
        // before the comparison.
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
        // All three links were attempted in raise mode, while fail mode below stops after the
        // first. The two halves together pin down which kind of failure moves on to the next link.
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
        // The count is read straight after the click with no waiting, so a signal sent from a
        // later event would fail here.
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.at(0).at(0).toString(), QStringLiteral("/login"));
    }

    // The rows sit on both sides of each step: 349 still gives 8 and 350 gives 12, 399 still gives
    // 12 and 400 gives 16.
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
        // Locale and direction are set on the screen itself, which leaves the application's
        // defaults alone for later cases.
        screen.setLocale(QLocale(locale));
        screen.setLayoutDirection(QLocale(locale).textDirection());
        screen.resize(width, 1100);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The right edge of each visible widget is mapped into the screen's coordinates. At width
        // 320 an edge up to 321 passes; anything further would be cut off.
        for (auto *w : screen.findChildren<QWidget *>())
            if (w->isVisible())
                QVERIFY2(w->mapTo(&screen, QPoint(w->width(), 0)).x() <= width + 1,
                         qPrintable(w->objectName()));
        QVERIFY(!WidgetTestSupport::saveScreenshot(&screen, "pending_approval_" + locale).isEmpty());
    }

    // The channel button's icon stands at the start side of its text, beside it and never on
    // it, in both directions and at narrow widths. The application runs in the language's
    // direction, as the root sets it.
    void joinButtonKeepsItsIconBesideItsText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        for (const char *locale : {"en", "fa_AF", "ps_AF"})
            for (int width : {408, 320, 1200})
                QTest::addRow("%s %d", locale, width) << QString(locale) << width;
    }
    void joinButtonKeepsItsIconBesideItsText()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        const Qt::LayoutDirection direction = QLocale(locale).textDirection();
        QApplication::setLayoutDirection(direction);
        // A failed check returns from the function early, so a scope guard puts the application's
        // direction back on every way out.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        PendingApprovalScreen screen;
        screen.setLocale(QLocale(locale));
        screen.setLayoutDirection(direction);
        screen.resize(width, 1100);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *join = screen.findChild<QPushButton *>("pendingJoinChannel");
        // A red icon of the same size, to tell its ink from the white text's.
        QPixmap marker(18, 18);
        marker.fill(Qt::red);
        join->findChild<QLabel *>("pendingJoinChannelIcon")->setPixmap(marker);
        // The new pixmap is painted from the event loop, so events must run before the window is
        // grabbed.
        QCoreApplication::processEvents();
        // As the screen shows it: the window's backing store (a grab of the button alone is
        // painted differently from the window's own painting).
        const QRect inWindow(join->mapTo(&screen, QPoint(0, 0)), join->size());
        const QImage image =
            screen.screen()->grabWindow(screen.winId()).toImage().copy(inWindow);
        // The ranges start inside out, so the first matching column sets both ends. A right end
        // still at -1 means that no such pixel was found.
        int iconLeft = image.width(), iconRight = -1, textLeft = image.width(), textRight = -1;
        for (int x = 0; x < image.width(); ++x) {
            // The middle rows: the rounded corners show the light card behind them.
            for (int y = 12; y < image.height() - 12; ++y) {
                const QColor c = image.pixelColor(x, y);
                // Strong red with little green and blue is the marker, and near white is the text.
                // Other colours, such as blended glyph edges, count for neither.
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                    iconLeft = qMin(iconLeft, x);
                    iconRight = qMax(iconRight, x);
                } else if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                    textLeft = qMin(textLeft, x);
                    textRight = qMax(textRight, x);
                }
            }
        }
        QVERIFY(iconRight >= 0 && textRight >= 0);
        const QString where = QString("icon %1-%2, text %3-%4 in %5")
                                  .arg(iconLeft).arg(iconRight).arg(textLeft).arg(textRight)
                                  .arg(image.width());
        // Start side first, then a small gap, then the text; the pair in the middle.
        const int gap = direction == Qt::RightToLeft ? iconLeft - textRight : textLeft - iconRight;
        QVERIFY2(gap > 1 && gap <= 10, qPrintable(where));
        // The icon and text are centred as one pair: spanning 90 to 213 in an image 300 wide,
        // their middle is 151, within 8 of 150.
        const int middle = (qMin(iconLeft, textLeft) + qMax(iconRight, textRight)) / 2;
        QVERIFY2(qAbs(middle - image.width() / 2) <= 8, qPrintable(where));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included below rather
// than built from a header.
QTEST_MAIN(tst_PendingApprovalScreen)
#include "tst_pending_approval_screen.moc"
