/*
 * Checks sharing a receipt from a screen, with fakes in place of desktop, links, clipboard and
 * share sheet. Each test presets what the user does in the dialog, waits for the share to end, and
 * then reads from the fakes what left the program and from the message bars what the user was
 * told. The paths covered are a rendered image handed to WhatsApp, text alone when no image can be
 * written, cancelling, and a screen deleted under the open dialog. The layout test builds the
 * dialog directly and measures its buttons.
 */
#include "widgets/receipt_share_dialog.h"

#include "support/fake_receipt_desktop_io.h"
#include "support/fake_url_launcher.h"
#include "support/widget_test_support.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>

namespace {

// The shop name has a space on purpose of the file name check: it shows up as KabulExchange there.
ReceiptImageData receipt()
{
    ReceiptImageData d;
    d.shopName = QStringLiteral("Kabul Exchange");
    d.accountName = QStringLiteral("احمد ولد محمود");
    d.amount = QStringLiteral("۵,۰۰۰");
    d.amountInWords = QStringLiteral("پنج هزار");
    d.currency = QStringLiteral("افغانی");
    d.date = QStringLiteral("۱۴۰۳/۰۱/۰۵");
    d.time = QStringLiteral("۰۹:۱۵");
    return d;
}

// Object names in the order findChildren gives them, with cancel first. The order is the same for
// a share with and without an image.
const QStringList kButtonOrder{"receipt-share-cancel", "receipt-share-telegram", "receipt-share-imo",
                               "receipt-share-whatsapp", "receipt-share-other"};

QStringList barTexts(QWidget *window)
{
    QStringList out;
    for (AppMessageBar *bar : window->findChildren<AppMessageBar *>())
        out << bar->text();
    return out;
}

} // namespace

class tst_ReceiptShareDialog : public QObject
{
    Q_OBJECT
private:
    // The fakes are members, so the addresses installed by init stay valid for the whole run.
    FakeReceiptDesktopIo m_io;
    FakeUrlLauncher m_links;
    FakeClipboard m_clipboard;
    FakeShareSheet m_sheet;
    QTemporaryDir m_tmp;

    // Lets the dialog show, then runs act on it from the event loop, as a user would.
    void answerWith(std::function<void(ReceiptShareDialog *)> act)
    {
        // Returning nullopt leaves the dialog open. act is copied because the timer fires after
        // this call has ended.
        setDialogAnswerer([act](QDialog *dialog) -> std::optional<int> {
            QTimer::singleShot(0, dialog, [dialog, act] {
                act(qobject_cast<ReceiptShareDialog *>(dialog));
            });
            return std::nullopt;
        });
    }

    static void press(ReceiptShareDialog *dialog, const QString &name)
    {
        auto *button = dialog->findChild<AppButton *>(name);
        // Names the button that is missing, and returns before a null pointer is clicked.
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        QVERIFY(m_tmp.isValid());
        // On Unix this is where Qt takes its temporary folder from, so receipt images land in
        // m_tmp and are removed with it.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }
    void init()
    {
        // Fresh values clear the recorded calls, links and shared texts, so each test can count
        // from zero.
        m_io = FakeReceiptDesktopIo();
        m_links = FakeUrlLauncher();
        m_sheet = FakeShareSheet();
        ReceiptDesktopIo::setInstance(&m_io);
        UrlLauncher::setInstance(&m_links);
        Clipboard::setInstance(&m_clipboard);
        ShareSheet::setInstance(&m_sheet);
    }
    void cleanup()
    {
        // The last answerer may hold references to locals of the test that has ended.
        setDialogAnswerer({});
        ReceiptDesktopIo::setInstance(nullptr);
        UrlLauncher::setInstance(nullptr);
        Clipboard::setInstance(nullptr);
        ShareSheet::setInstance(nullptr);
        // Put back here and not in textOnlyWhenRenderingFails, so that it also happens when a
        // check there fails and returns early.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }

    // The image is rendered to its own file and handed to WhatsApp; the Dari message shows
    // over the screen.
    void whatsAppWithTheRenderedImage()
    {
        QWidget screen;
        screen.setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        screen.resize(400, 700);
        screen.show();
        QStringList order;
        QString title;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        answerWith([&](ReceiptShareDialog *dialog) {
            // Read while the dialog is open; the checks follow after the share has ended.
            for (AppButton *b : dialog->findChildren<AppButton *>())
                order << b->objectName();
            title = dialog->windowTitle();
            direction = dialog->layoutDirection();
            press(dialog, QStringLiteral("receipt-share-whatsapp"));
        });
        QCoro::waitFor(ReceiptShare::shareReceipt(&screen, QStringLiteral("text"), receipt()));

        QCOMPARE(order, kButtonOrder);
        QCOMPARE(title, u"اشتراک\u200Cگذاری رسید"_qs);
        QCOMPARE(direction, Qt::RightToLeft);
        QCOMPARE(m_io.calls.size(), 2);
        // The call is recorded as copy(path). Five characters stand before the path and one after
        // it, so copy(/t/a.png) with 14 characters gives mid(5, 8), which is /t/a.png.
        const QString path = m_io.calls[0].mid(5, m_io.calls[0].size() - 6);
        QVERIFY2(m_io.calls[0].startsWith(QStringLiteral("copy(")), qPrintable(m_io.calls[0]));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("receipt_KabulExchange_")));
        // The share has ended by now, and the file must still be there.
        QVERIFY(QFileInfo::exists(path));
        // The copy comes first, so the image is ready to paste when WhatsApp opens.
        QCOMPARE(m_io.calls[1], QStringLiteral("app(WhatsApp, whatsapp://send)"));
        QCOMPARE(barTexts(&screen),
                 QStringList{u"تصویر رسید کپی شد. در WhatsApp کلیدهای Ctrl+V را برای پیوست\u200Cکردن بزنید."_qs});
    }

    // Rendering fails: the same dialog for the text alone, after a word that the image is
    // missing; Other apps opens the share sheet.
    void textOnlyWhenRenderingFails()
    {
        // A temporary folder that cannot be made: a file stands where its parent should be.
        const QString blocker = m_tmp.filePath(QStringLiteral("blocker"));
        // No directory can be made below a plain file, so writing the image fails whatever rights
        // the user has.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("TMPDIR", (blocker + QStringLiteral("/folder")).toUtf8());
        QWidget screen;
        screen.setLocale(QLocale(QLocale::Pashto, QLocale::Afghanistan));
        screen.show();
        QStringList order;
        QString imoLabel;
        answerWith([&](ReceiptShareDialog *dialog) {
            for (AppButton *b : dialog->findChildren<AppButton *>())
                order << b->objectName();
            imoLabel = dialog->findChild<AppButton *>(QStringLiteral("receipt-share-imo"))->label();
            press(dialog, QStringLiteral("receipt-share-other"));
        });
        // Starts like the WhatsApp test, with receipt data for an image; only the folder makes the
        // difference.
        QCoro::waitFor(ReceiptShare::shareReceipt(&screen, QStringLiteral("receipt text"), receipt()));
        QCOMPARE(order, kButtonOrder);
        QCOMPARE(imoLabel, QStringLiteral("imo"));
        QCOMPARE(m_sheet.shared, QStringList{"receipt text"});
        QCOMPARE(m_sheet.subjects, QStringList{u"رسید"_qs});
        // Neither a copy nor the start of an app was recorded: the text went through the share
        // sheet alone.
        QVERIFY(m_io.calls.isEmpty());
        // The missing image is not passed over in silence.
        QVERIFY(barTexts(&screen).contains(
            u"د رسید انځور خوندي نه شو؛ یوازې د رسید متن لېږل کېږي."_qs));
    }

    void cancelSharesNothing()
    {
        QWidget screen;
        screen.show();
        answerWith([](ReceiptShareDialog *dialog) { press(dialog, "receipt-share-cancel"); });
        // share takes a text only, so no image is rendered here.
        QCoro::waitFor(ReceiptShare::share(&screen, QStringLiteral("t")));
        QVERIFY(m_io.calls.isEmpty());
        QVERIFY(m_links.opened.isEmpty());
        QVERIFY(m_sheet.shared.isEmpty());
    }

    // The screen closes while the dialog is open: nothing is shared and nothing crashes.
    void screenClosedWhileTheDialogIsOpen()
    {
        // On the heap, because the answer below deletes it while the share is still running.
        auto *screen = new QWidget;
        screen->show();
        // Runs from the event loop inside waitFor. The dialog argument has no name, as nothing may
        // touch it after the screen is gone.
        answerWith([screen](ReceiptShareDialog *) { delete screen; });
        // The share has to come to an end even though its screen no longer exists.
        QCoro::waitFor(ReceiptShare::share(screen, QStringLiteral("t")));
        QVERIFY(m_links.opened.isEmpty());
        QVERIFY(m_sheet.shared.isEmpty());
    }

    // Dari and English, narrow and wide, light and dark: every button is inside the dialog.
    void layout_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("fa 320 light") << QLocale(QLocale::Persian, QLocale::Afghanistan) << 320 << false;
        QTest::newRow("fa 700 dark") << QLocale(QLocale::Persian, QLocale::Afghanistan) << 700 << true;
        QTest::newRow("en 320 dark") << QLocale(QLocale::English) << 320 << true;
        QTest::newRow("en 700 light") << QLocale(QLocale::English) << 700 << false;
        QTest::newRow("ps 320 light") << QLocale(QLocale::Pashto, QLocale::Afghanistan) << 320 << false;
    }
    void layout()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme is set before the dialog is built and holds for the whole application.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        QWidget screen;
        screen.setLocale(locale);
        ReceiptShareDialog dialog(activeLocaleName(&screen), &screen);
        // As a plain child the dialog keeps the width given here and is not sized by the window
        // system.
        dialog.setWindowFlags(Qt::Widget);
        dialog.setFixedWidth(width);
        dialog.adjustSize();
        // heightForWidth is -1 when the height does not depend on the width; the size hint is used
        // then.
        dialog.resize(width, dialog.heightForWidth(width) > 0 ? dialog.heightForWidth(width)
                                                              : dialog.sizeHint().height());
        dialog.show();
        QCoreApplication::processEvents();
        WidgetTestSupport::saveScreenshot(&dialog, QStringLiteral("receipt-share-%1-%2-%3")
                                                       .arg(locale.name())
                                                       .arg(width)
                                                       .arg(dark ? "dark" : "light"));
        const QRect inside = dialog.rect();
        for (AppButton *b : dialog.findChildren<AppButton *>()) {
            // Mapped to the dialog, since a button may sit in a nested widget.
            const QRect r(b->mapTo(&dialog, QPoint(0, 0)), b->size());
            QVERIFY2(inside.contains(r), qPrintable(b->objectName() + " outside"));
            // A button can be inside the dialog and still be squeezed, so its width is checked
            // against the least it asks for.
            QVERIFY2(b->width() >= b->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("%1 %2 < %3").arg(b->objectName()).arg(b->width()).arg(b->minimumSizeHint().width())));
        }
        if (dialog.layoutDirection() == Qt::RightToLeft) {
            // Cancel, the first button, stands at the right edge.
            auto *cancel = dialog.findChild<AppButton *>(QStringLiteral("receipt-share-cancel"));
            // The point is the button's right edge. At a width of 320 it must lie beyond 160, in
            // the right half.
            QVERIFY(cancel->mapTo(&dialog, QPoint(cancel->width(), 0)).x() > width / 2);
        }
        // Later tests start with the light theme again.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

QTEST_MAIN(tst_ReceiptShareDialog)
#include "tst_receipt_share_dialog.moc"
