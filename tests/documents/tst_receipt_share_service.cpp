/*
 * Follows shareTo along its routes. Text alone goes to an app link and then a web link, or to the
 * share sheet; with an image, the picture is copied and an application or a chooser is opened,
 * except that Telegram is first offered the file directly. The desktop, links, clipboard and share
 * sheet are fakes that init installs through setInstance; they record calls and return what the
 * test has set. RecordingHost plays the screen, so each case compares recorded calls and messages
 * once the task has ended.
 */
#include "documents/receipt_share_service.h"

#include "support/fake_receipt_desktop_io.h"
#include "support/fake_url_launcher.h"

#include <QTest>
#include <QUrlQuery>
#include <qcoro/qcorotask.h>

namespace {

// Supplies the locale and the open state and keeps the messages in order. The fields are public so
// that a test can set them before the call and read them after it.
class RecordingHost final : public ReceiptShareHost
{
public:
    QString localeName() const override { return locale; }
    bool isOpen() const override { return open; }
    void showMessage(const QString &text) override { messages << text; }
    QString locale = QStringLiteral("en");
    bool open = true;
    QStringList messages;
};

// Waits until the coroutine has finished, so the checks that follow see its calls and messages
// complete. The task is moved because it cannot be copied.
void run(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

// No such file is made here: the path only has to come back unchanged in the recorded calls.
const QString kImage = QStringLiteral("/tmp/receipt_Shop_abc.png");
// A receipt text whose client name holds quotes of every kind and URL delimiters.
const QString kText = QStringLiteral("رسید: O'Neil \u2018a\u2019 \u201Ab\u201B \"c\" \u201Cd\u201D & x=1 #2 +3");

} // namespace

// Needed for the enum values to pass through test data columns and QFETCH.
Q_DECLARE_METATYPE(ReceiptShareTarget)
Q_DECLARE_METATYPE(FakeUrlLauncher::Mode)

class tst_ReceiptShareService : public QObject
{
    Q_OBJECT
private:
    // Members, not locals, because the registered instances are pointers to them and have to
    // outlive each test body.
    FakeReceiptDesktopIo m_io;
    FakeUrlLauncher m_links;
    FakeClipboard m_clipboard;
    FakeShareSheet m_sheet;
    RecordingHost m_host;

private Q_SLOTS:
    void init()
    {
        // Assigning fresh values drops recorded calls and restores the default results without
        // changing the addresses. A test can therefore also call init halfway through.
        m_io = FakeReceiptDesktopIo();
        m_links = FakeUrlLauncher();
        m_clipboard = FakeClipboard();
        m_sheet = FakeShareSheet();
        m_host = RecordingHost();
        ReceiptDesktopIo::setInstance(&m_io);
        UrlLauncher::setInstance(&m_links);
        Clipboard::setInstance(&m_clipboard);
        ShareSheet::setInstance(&m_sheet);
    }
    void cleanup()
    {
        // Unhooks the fakes after each test, so no pointer to them stays registered.
        ReceiptDesktopIo::setInstance(nullptr);
        UrlLauncher::setInstance(nullptr);
        Clipboard::setInstance(nullptr);
        ShareSheet::setInstance(nullptr);
    }

    // Every link carries the text percent-encoded: no quote, "&", "#" or "+" stays raw, and
    // the value reads back whole.
    void linksEncodeTheText()
    {
        const QList<QUrl> links{ReceiptShareService::telegramAppLink(kText),
                                ReceiptShareService::telegramWebLink(kText),
                                ReceiptShareService::whatsAppAppLink(kText),
                                ReceiptShareService::whatsAppWebLink(kText)};
        for (const QUrl &url : links) {
            // The fully encoded form is what leaves the program; the default form may show some
            // characters decoded and hide a missing escape.
            const QString wire = url.toString(QUrl::FullyEncoded);
            // "&" is not in this list because it also separates the parameters of a link. If the
            // one in the text stayed raw, the value read back below would break off there.
            for (const QChar c : QStringLiteral("'\"\u2018\u2019\u201A\u201B\u201C\u201D#+ "))
                QVERIFY2(!wire.contains(c), qPrintable(wire));
            QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), kText);
        }
        QVERIFY(ReceiptShareService::telegramAppLink(kText)
                    .toString(QUrl::FullyEncoded)
                    .startsWith(QStringLiteral("tg://msg_url?url=https%3A%2F%2F")));
        QCOMPARE(ReceiptShareService::telegramWebLink(kText).path(), QStringLiteral("/share/url"));
        // Without a text the link has no query; this is the form used when an image is shared.
        QVERIFY(ReceiptShareService::whatsAppAppLink().toString() == QStringLiteral("whatsapp://send"));
        QCOMPARE(ReceiptShareService::imoAppLink().toString(), QStringLiteral("imo://"));
    }

    void textOnlyAppLinkThenWeb_data()
    {
        QTest::addColumn<ReceiptShareTarget>("target");
        QTest::addColumn<FakeUrlLauncher::Mode>("mode");
        QTest::addColumn<QStringList>("schemes");
        QTest::newRow("Telegram app") << ReceiptShareTarget::telegram << FakeUrlLauncher::Mode::succeed
                                      << QStringList{"tg"};
        // The mode holds for every link of the case, so the web link fails too; the fake records
        // attempts, not successes.
        QTest::newRow("Telegram web") << ReceiptShareTarget::telegram << FakeUrlLauncher::Mode::fail
                                      << QStringList{"tg", "https"};
        // An exception from the launcher is treated like a plain failure: the web link is still
        // tried.
        QTest::newRow("WhatsApp link throws") << ReceiptShareTarget::whatsApp
                                              << FakeUrlLauncher::Mode::raise
                                              << QStringList{"whatsapp", "https"};
        QTest::newRow("imo web") << ReceiptShareTarget::imo << FakeUrlLauncher::Mode::fail
                                 << QStringList{"imo", "https"};
    }
    void textOnlyAppLinkThenWeb()
    {
        QFETCH(ReceiptShareTarget, target);
        QFETCH(FakeUrlLauncher::Mode, mode);
        QFETCH(QStringList, schemes);
        m_links.mode = mode;
        // nullopt for the image selects the text-only route.
        run(ReceiptShareService::shareTo(m_host, target, kText, std::nullopt));
        QStringList opened;
        for (const QUrl &url : m_links.opened)
            opened << url.scheme();
        QCOMPARE(opened, schemes);
        // Without an image neither the desktop nor its applications are involved.
        QVERIFY(m_io.calls.isEmpty());
        // Only imo copies the text and says so, whichever way it opened.
        if (target == ReceiptShareTarget::imo) {
            QCOMPARE(m_clipboard.text, kText);
            QCOMPARE(m_host.messages, QStringList{"Receipt text copied for sharing in imo."});
        } else {
            QVERIFY(m_host.messages.isEmpty());
        }
    }

    void otherAppsTextOnlyUsesTheShareSheet_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("subject");
        QTest::newRow("en") << "en" << "Receipt";
        QTest::newRow("fa_AF") << "fa_AF" << u"رسید"_qs;
        QTest::newRow("ps") << "ps" << u"رسید"_qs;
    }
    void otherAppsTextOnlyUsesTheShareSheet()
    {
        QFETCH(QString, locale);
        m_host.locale = locale;
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::otherApps, kText, std::nullopt));
        QCOMPARE(m_sheet.shared, QStringList{kText});
        // value(0) gives an empty string when nothing was shared, so the row fails on the
        // comparison and not on an index out of range.
        QTEST(m_sheet.subjects.value(0), "subject");
    }

    // The chooser's result decides first: if it did not open, the message is the same whether or
    // not the image was copied. If it did open, a message appears only when the copy worked.
    void otherAppsWithImage_data()
    {
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("both") << true << true
                              << QStringList{"Choose an installed app. The receipt image is also copied."};
        QTest::newRow("opened, not copied") << false << true << QStringList{};
        QTest::newRow("not opened, copied")
            << true << false << QStringList{"The Windows app chooser could not be opened."};
        QTest::newRow("neither") << false << false
                                 << QStringList{"The Windows app chooser could not be opened."};
    }
    void otherAppsWithImage()
    {
        QFETCH(bool, copied);
        QFETCH(bool, opened);
        m_io.copyResult = copied;
        m_io.chooserResult = opened;
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::otherApps, kText, kImage));
        // Copied before the chooser opens, so the image is on the clipboard by the time an
        // application is picked; the chooser is tried even after a failed copy.
        QCOMPARE(m_io.calls, (QStringList{"copy(" + kImage + ")", "chooser(" + kImage + ")"}));
        QTEST(m_host.messages, "messages");
        QVERIFY(m_sheet.shared.isEmpty());
    }

    // appOpened is the start through the desktop, linkOpened the fallback through the app link.
    // Either one counts as opened, and the message then depends on whether the image was copied.
    void messagingAppWithImage_data()
    {
        QTest::addColumn<ReceiptShareTarget>("target");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("appOpened");
        QTest::addColumn<bool>("linkOpened");
        QTest::addColumn<QString>("appCall");
        QTest::addColumn<QString>("message"); // "" for none

        QTest::newRow("WhatsApp opened, copied")
            << ReceiptShareTarget::whatsApp << "en" << true << true << false
            << "app(WhatsApp, whatsapp://send)"
            << "The receipt image is copied. In WhatsApp, press Ctrl+V to attach it.";
        // No message here: the hint to press Ctrl+V would be untrue without an image on the
        // clipboard.
        QTest::newRow("WhatsApp opened, not copied")
            << ReceiptShareTarget::whatsApp << "en" << false << true << false
            << "app(WhatsApp, whatsapp://send)" << "";
        QTest::newRow("imo through its link, Dari")
            << ReceiptShareTarget::imo << "fa" << true << false << true << "app(imo, imo://)"
            << u"تصویر رسید کپی شد. در imo کلیدهای Ctrl+V را برای پیوست\u200Cکردن بزنید."_qs;
        // Opening failed but the copy worked, so the message reports both, and the locale with a
        // region gets the Pashto text.
        QTest::newRow("imo not opened, copied, Pashto")
            << ReceiptShareTarget::imo << "ps_AF" << true << false << false << "app(imo, imo://)"
            << u"imo خلاص نه شو. د رسید انځور کاپي شوی او نښلولو ته چمتو دی."_qs;
        QTest::newRow("WhatsApp not opened, not copied")
            << ReceiptShareTarget::whatsApp << "en" << false << false << false
            << "app(WhatsApp, whatsapp://send)"
            << "WhatsApp could not be opened and the receipt image could not be copied.";
    }
    void messagingAppWithImage()
    {
        QFETCH(ReceiptShareTarget, target);
        QFETCH(QString, locale);
        QFETCH(bool, copied);
        QFETCH(bool, appOpened);
        QFETCH(bool, linkOpened);
        QFETCH(QString, appCall);
        QFETCH(QString, message);
        m_host.locale = locale;
        m_io.copyResult = copied;
        m_io.appResult = appOpened;
        // Matters only in rows where appOpened is false, since the link is not tried otherwise.
        m_links.mode = linkOpened ? FakeUrlLauncher::Mode::succeed : FakeUrlLauncher::Mode::fail;
        run(ReceiptShareService::shareTo(m_host, target, kText, kImage));
        // The whole list is compared: one copy, then one start, with the application's name and
        // link as passed on.
        QCOMPARE(m_io.calls, (QStringList{"copy(" + kImage + ")", appCall}));
        // The application link is tried only when the application was not started.
        QCOMPARE(m_links.opened.size(), appOpened ? 0 : 1);
        QCOMPARE(m_host.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    }

    // Telegram with an image: Telegram Desktop takes the file itself; when it is not found,
    // no other messenger is started for it and the message names Telegram.
    void telegramWithImage()
    {
        m_io.telegramResult = true;
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::telegram, kText, kImage));
        // The file was handed over directly, so there is no copy to the clipboard and no start of
        // an application.
        QCOMPARE(m_io.calls, QStringList{"telegram(" + kImage + ")"});
        QCOMPARE(m_host.messages,
                 QStringList{"The receipt image is ready in Telegram. Choose a chat to send it."});

        // Clears the calls and messages of the first half; otherwise the counts and lists below
        // would include them.
        init();
        m_io.telegramResult = false;
        m_io.appResult = false;
        m_links.mode = FakeUrlLauncher::Mode::fail;
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::telegram, kText, kImage));
        // The direct hand-over, then the copy, then the start by name, which is why the
        // application call is at position 2.
        QCOMPARE(m_io.calls.size(), 3);
        // Unlike the WhatsApp link with an image, this one still carries the text.
        QVERIFY(m_io.calls[2].startsWith(QStringLiteral("app(Telegram, tg://msg_url?")));
        QCOMPARE(m_links.opened.value(0).scheme(), QStringLiteral("tg"));
        QCOMPARE(m_host.messages,
                 QStringList{"Telegram could not be opened. The receipt image is copied and ready to paste."});
    }

    void closedScreenGetsNoMessage()
    {
        // Stands for a screen that is closed while sharing goes on. The three calls below take
        // routes that would each show a message on an open one.
        m_host.open = false;
        m_io.chooserResult = false;
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::otherApps, kText, kImage));
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::imo, kText, std::nullopt));
        m_io.appResult = false;
        run(ReceiptShareService::shareTo(m_host, ReceiptShareTarget::whatsApp, kText, kImage));
        QVERIFY(m_host.messages.isEmpty());
        // The programs were still started.
        QVERIFY(m_io.calls.contains("chooser(" + kImage + ")"));
    }

    void dialogTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("otherApps");
        QTest::addColumn<QString>("imo");
        // "FA_af" shows that neither letter case nor region keeps a locale from getting its texts.
        QTest::newRow("en") << "en" << "Share receipt" << "Other apps" << "imo";
        QTest::newRow("fa") << "FA_af" << u"اشتراک\u200Cگذاری رسید"_qs << u"سایر برنامه\u200Cها"_qs
                            << "imo";
        QTest::newRow("ps") << "ps" << u"رسید شریک کړئ"_qs << u"نور اپونه"_qs << "imo";
    }
    void dialogTexts()
    {
        QFETCH(QString, locale);
        const auto texts = ReceiptShareService::dialogTexts(locale);
        QTEST(texts.title, "title");
        QTEST(texts.otherApps, "otherApps");
        QTEST(texts.imo, "imo");
    }
};

// Clipboard and share sheet are fakes, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_ReceiptShareService)
#include "tst_receipt_share_service.moc"
