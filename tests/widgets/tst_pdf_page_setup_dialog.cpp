/*
 * Drives the page setup dialog as a user would: an answerer lets it open, a zero timer then works
 * its boxes and buttons, and the awaited result is compared with the expected page. Data rows
 * cover paper and orientation, and further rows check texts and button places in three languages.
 * Cancelling, or asking from a screen that is not shown, must give no format. The last test turns
 * to opening a saved file, with a fake launcher installed for its duration.
 */
#include "widgets/pdf_page_setup_dialog.h"

#include "support/fake_url_launcher.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/dialog_presenter.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>

// Lets the format be a test data column; it has to stand at global scope, before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(PdfPageFormat)

class tst_PdfPageSetupDialog : public QObject
{
    Q_OBJECT
private:
    // Leaves the dialog open and runs act on it from the event loop. act is copied into both
    // lambdas because they run after this method has returned.
    void answerWith(std::function<void(PdfPageSetupDialog *)> act)
    {
        setDialogAnswerer([act](QDialog *dialog) -> std::optional<int> {
            QTimer::singleShot(0, dialog, [dialog, act] {
                act(qobject_cast<PdfPageSetupDialog *>(dialog));
            });
            return std::nullopt;
        });
    }
    // QVERIFY returns from this helper when the button is missing, so a null pointer is not
    // clicked.
    static void press(QDialog *dialog, const char *name)
    {
        auto *button = dialog->findChild<AppButton *>(QLatin1String(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    // The answerer is process-wide and may hold references to locals of the test that has just
    // ended.
    void cleanup() { setDialogAnswerer({}); }

    void formats_data()
    {
        QTest::addColumn<PdfPageFormat>("current");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<PdfPageFormat>("expected");
        // Sizes are in points, 72 to the inch: A4 is 297 mm by 210 mm, and 297 / 25.4 * 72 =
        // 841.8898. The margin 56.6929 is 20 mm. An empty paper name leaves the box as it was
        // shown.
        QTest::newRow("A4 landscape confirmed at once")
            << PdfPageFormat::a4().landscape() << "" << true
            << PdfPageFormat{841.8898, 595.2756, 56.6929};
        // Only the orientation of the current format is taken over, not its paper: A3 goes in and
        // A4 comes out.
        QTest::newRow("A3 portrait starts as A4 portrait")
            << PdfPageFormat::a3() << "" << false << PdfPageFormat{595.2756, 841.8898, 56.6929};
        // Letter is 8.5 by 11 inches, so 8.5 * 72 = 612 and 11 * 72 = 792, here with a margin of
        // one inch.
        QTest::newRow("Letter portrait") << PdfPageFormat::a4().landscape() << "Letter" << false
                                         << PdfPageFormat{612, 792, 72};
        QTest::newRow("A3 landscape") << PdfPageFormat::a4() << "A3" << true
                                      << PdfPageFormat{1190.5512, 841.8898, 56.6929};
    }
    void formats()
    {
        QFETCH(PdfPageFormat, current);
        QFETCH(QString, paper);
        QFETCH(bool, landscape);
        QFETCH(PdfPageFormat, expected);
        QWidget screen;
        screen.setLocale(QLocale(QLocale::English));
        screen.show();
        QString shownPaper;
        // No valid index, so the check below fails if the dialog was never worked.
        int shownOrientation = -1;
        answerWith([&](PdfPageSetupDialog *dialog) {
            auto *paperBox = dialog->findChild<QComboBox *>("pdf-paper-size");
            auto *orientation = dialog->findChild<QComboBox *>("pdf-orientation");
            shownPaper = paperBox->currentText();
            shownOrientation = orientation->currentIndex();
            if (!paper.isEmpty())
                paperBox->setCurrentText(paper);
            // Index 0 is landscape and 1 is portrait.
            orientation->setCurrentIndex(landscape ? 0 : 1);
            press(dialog, "pdf-page-setup-create");
        });
        // Waiting runs an event loop, in which the timer of answerWith can fire. The locals caught
        // by reference live until it ends.
        const auto chosen = QCoro::waitFor(PdfPageSetupDialog::choosePageFormat(&screen, current, true));
        QCOMPARE(shownPaper, QStringLiteral("A4"));
        QCOMPARE(shownOrientation, current.isLandscape() ? 0 : 1);
        QVERIFY(chosen);
        QCOMPARE(*chosen, expected);
    }

    void cancelGivesNothing()
    {
        QWidget screen;
        screen.show();
        answerWith([](PdfPageSetupDialog *dialog) { press(dialog, "pdf-page-setup-cancel"); });
        QVERIFY(!QCoro::waitFor(PdfPageSetupDialog::choosePageFormat(&screen, PdfPageFormat::a4())));
        // A screen no longer shown gets no dialog.
        QWidget hidden;
        bool asked = false;
        // Would accept any dialog, so both an unwanted dialog and an unwanted result would show.
        setDialogAnswerer([&asked](QDialog *) -> std::optional<int> {
            asked = true;
            return QDialog::Accepted;
        });
        QVERIFY(!QCoro::waitFor(PdfPageSetupDialog::choosePageFormat(&hidden, PdfPageFormat::a4())));
        QVERIFY(!asked);
    }

    void texts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("create");
        QTest::addColumn<int>("width");
        QTest::newRow("en") << QLocale(QLocale::English) << "PDF page setup" << "Create PDF" << 360;
        QTest::newRow("fa") << QLocale(QLocale::Persian, QLocale::Afghanistan) << u"تنظیم صفحه PDF"_qs
                            << u"ایجاد PDF"_qs << 320;
        QTest::newRow("ps") << QLocale(QLocale::Pashto, QLocale::Afghanistan) << u"د PDF پاڼې تنظیم"_qs
                            << u"PDF جوړول"_qs << 360;
    }
    void texts()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, width);
        QWidget screen;
        screen.setLocale(locale);
        PdfPageSetupDialog dialog(locale.name(), PdfPageFormat::a4().landscape(), &screen);
        // As a plain child widget the dialog is not a window of its own, so the window system does
        // not change the width under test.
        dialog.setWindowFlags(Qt::Widget);
        dialog.resize(width, dialog.sizeHint().height());
        dialog.show();
        QCoreApplication::processEvents();
        // QTEST compares with the named column of the current row.
        QTEST(dialog.windowTitle(), "title");
        QTEST(dialog.findChild<AppButton *>("pdf-page-setup-create")->label(), "create");
        // Buttons may sit in nested widgets, so their corners are mapped to the dialog before
        // comparing.
        for (AppButton *b : dialog.findChildren<AppButton *>())
            QVERIFY(dialog.rect().contains(QRect(b->mapTo(&dialog, QPoint()), b->size())));
        WidgetTestSupport::saveScreenshot(&dialog, "pdf-page-setup-" + locale.name() + "-" +
                                                        QString::number(width));
    }

    void openSavedFileUsesTheDesktopHandler()
    {
        FakeUrlLauncher links;
        UrlLauncher::setInstance(&links);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.pdf");
        QFile file(path);
        // An empty file will do: it only has to exist.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(PdfPreviewService::openSavedFile(path));
        QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(!PdfPreviewService::openSavedFile(dir.filePath("missing.pdf")));
        // A launcher that raises must also end in false, with no exception leaving the call.
        links.mode = FakeUrlLauncher::Mode::raise;
        QVERIFY(!PdfPreviewService::openSavedFile(path));
        // links is a local, so it must not stay installed past this test.
        UrlLauncher::setInstance(nullptr);
    }
};

QTEST_MAIN(tst_PdfPageSetupDialog)
#include "tst_pdf_page_setup_dialog.moc"
