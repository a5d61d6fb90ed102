// Exporting a statement from a screen: the right is checked before any dialog, the file lands
// in the documents folder under a unique name, the print preview steps in when no viewer
// starts, and the outcome shows in a message bar.
#include "documents/pdf/pdf_file_save_service.h"
#include "providers/permission_provider.h"
#include "support/fake_url_launcher.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/pdf_export_service.h"
#include "widgets/pdf_page_setup_dialog.h"

#include <QDir>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace {

// Building a document takes a while on a busy machine: wait up to a minute.
void finish(QCoro::Task<void> task)
{
    // The task is moved on into the watch, so a caller's variable is spent once it is passed to
    // finish.
    auto watch = watchTask(std::move(task));
    settle(watch, 60000);
    // An exception that ended the task is thrown again here, so a test can catch it with a plain
    // try block, as refusedBeforeAnyDialog does.
    if (watch->error)
        std::rethrow_exception(watch->error);
}

// One confirmed row of 10 is enough to build a document. The client name Karim is what the tests
// look for in the message bar.
StatementPdfInput input()
{
    StatementPdfInput in;
    in.accountantName = QStringLiteral("Ahmad");
    in.shopName = QStringLiteral("Shop");
    in.clientName = QStringLiteral("Karim");
    StatementRow row;
    row.confirmed = true;
    row.type = QStringLiteral("رسید");
    row.amount = 10;
    row.currency = QStringLiteral("دالر");
    row.senderAmount = 10;
    row.senderCurrency = QStringLiteral("Dollar");
    in.rows = {row};
    return in;
}

} // namespace

// The tests share one documents folder and one launcher, and files pile up from test to test.
// savesOpensAndReports counts from zero, so it has to stay the first test that exports.
class TestPdfExportService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_documents;
    // Its list of opened addresses is not cleared between tests.
    FakeUrlLauncher m_launcher;
    // Class names of the dialogs in the order they came up. Each test that reads it clears it
    // first.
    QStringList m_presented;

    // Every dialog is recorded; the page setup is confirmed, any other dialog closed.
    void answerDialogs()
    {
        m_presented.clear();
        // The answerer returns either a result for the dialog at once, or nullopt to leave it open
        // until something in it is clicked.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            m_presented.append(QString::fromLatin1(dialog->metaObject()->className()));
            if (qobject_cast<PdfPageSetupDialog *>(dialog)) {
                // The click waits for the event loop, so it comes after this answerer has
                // returned. With the dialog as context, the timer is dropped if the dialog goes
                // first.
                QTimer::singleShot(0, dialog, [dialog] {
                    dialog->findChild<AppButton *>(QStringLiteral("pdf-page-setup-create"))->click();
                });
                return std::nullopt;
            }
            return QDialog::Rejected;
        });
    }

    // The newest bar: on a busy machine the first export's bar may still be shown.
    static QString barText(QWidget &screen)
    {
        // The search starts at the top-level window, not at the screen itself. Without a bar the
        // result is empty, which cancelledFormatWritesNothing relies on.
        const QList<AppMessageBar *> bars = screen.window()->findChildren<AppMessageBar *>();
        return bars.isEmpty() ? QString() : bars.last()->text();
    }

private slots:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        QVERIFY(m_documents.isValid());
        DocumentsLocation::setPathForTesting(m_documents.path());
        UrlLauncher::setInstance(&m_launcher);
    }
    void cleanupTestCase()
    {
        // Launcher, folder and answerer are set for the whole process, while m_launcher dies with
        // this object: the pointer has to be taken back before that.
        UrlLauncher::setInstance(nullptr);
        DocumentsLocation::setPathForTesting(QString());
        setDialogAnswerer({});
    }

    void savesOpensAndReports()
    {
        answerDialogs();
        m_launcher.mode = FakeUrlLauncher::Mode::succeed;
        QWidget screen;
        // The button text compared below is the English one.
        screen.setLocale(QLocale(QLocale::English));
        screen.resize(400, 600);
        screen.show();
        auto first = PdfExportService::generateClientReport(&screen, nullptr, nullptr, input());
        finish(std::move(first));
        auto second = PdfExportService::generateClientReport(&screen, nullptr, nullptr, input());
        finish(std::move(second));
        const QStringList files = QDir(m_documents.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2); // the second export does not overwrite the first
        // Only one of the two names carries the suffix; the check does not depend on which of them
        // sorts first.
        QVERIFY(files.at(0).contains(QStringLiteral(" (2).pdf")) || files.at(1).contains(QStringLiteral(" (2).pdf")));
        QFile saved(m_documents.filePath(files.at(0)));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, so an empty or broken file fails here.
        QVERIFY(saved.readAll().startsWith("%PDF-"));
        QCOMPARE(m_launcher.opened.size(), 2);
        QVERIFY(m_launcher.opened.last().isLocalFile());
        const QString bar = barText(screen);
        QVERIFY2(bar.contains(QStringLiteral("Karim")) && bar.contains(QStringLiteral(" (2).pdf")), qPrintable(bar));
        // One page setup for each export and no print preview, since the launcher succeeded both
        // times.
        QCOMPARE(m_presented, QStringList({"PdfPageSetupDialog", "PdfPageSetupDialog"}));
        // The bar says where the file went and opens that folder.
        const QString folder = QDir::toNativeSeparators(QDir(m_documents.path()).absolutePath());
        QVERIFY2(bar.contains(folder), qPrintable(bar));
        const QList<AppMessageBar *> bars = screen.window()->findChildren<AppMessageBar *>();
        auto *open = bars.last()->findChild<AppButton *>(QStringLiteral("appMessageAction"));
        QVERIFY(open);
        QCOMPARE(open->label(), QStringLiteral("Open folder"));
        open->click();
        // Two saved files were opened before, so the folder is the third.
        QCOMPARE(m_launcher.opened.size(), 3);
        // Both paths go through QDir, so a trailing slash makes no difference.
        QCOMPARE(QDir(m_launcher.opened.last().toLocalFile()).absolutePath(),
                 QDir(m_documents.path()).absolutePath());
    }

    // A fresh account has no Documents folder: the export makes it and saves there.
    void freshAccountWithoutADocumentsFolder()
    {
        answerDialogs();
        m_launcher.mode = FakeUrlLauncher::Mode::succeed;
        // Neither of the two levels exists yet. They lie inside the shared folder and go away with
        // it, and as a directory they do not change the file counts of the other tests.
        const QString fresh = m_documents.filePath(QStringLiteral("fresh-home/Documents"));
        DocumentsLocation::setPathForTesting(fresh);
        QWidget screen;
        screen.setLocale(QLocale(QLocale::English));
        screen.resize(400, 600);
        screen.show();
        auto run = PdfExportService::generateClientReport(&screen, nullptr, nullptr, input());
        finish(std::move(run));
        // Put back before the checks: a failing QCOMPARE returns at once and would leave the later
        // tests saving to the other folder.
        DocumentsLocation::setPathForTesting(m_documents.path());
        const QStringList files = QDir(fresh).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith(QStringLiteral(".pdf")));
        const QString bar = barText(screen);
        QVERIFY2(bar.contains(QStringLiteral("Karim")), qPrintable(bar));
    }

    void printPreviewWhenNoViewerStarts()
    {
        answerDialogs();
        m_launcher.mode = FakeUrlLauncher::Mode::fail;
        QWidget screen;
        screen.show();
        auto run = PdfExportService::generateClientReport(&screen, nullptr, nullptr, input());
        finish(std::move(run));
        // The page setup is confirmed, then the launcher fails and the preview follows;
        // answerDialogs closes it.
        QCOMPARE(m_presented, QStringList({"PdfPageSetupDialog", "QPrintPreviewDialog"}));
        QVERIFY(barText(screen).contains(QStringLiteral("PDF")));
    }

    void cancelledFormatWritesNothing()
    {
        m_presented.clear();
        // answerDialogs would confirm the page setup, so this test brings its own answerer that
        // rejects it.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            m_presented.append(QString::fromLatin1(dialog->metaObject()->className()));
            return QDialog::Rejected;
        });
        // Earlier tests left files here, so the count is compared with itself and not with zero.
        const int before = int(QDir(m_documents.path()).entryList(QDir::Files).size());
        QWidget screen;
        screen.show();
        auto run = PdfExportService::generateClientReport(&screen, nullptr, nullptr, input());
        finish(std::move(run));
        QCOMPARE(int(QDir(m_documents.path()).entryList(QDir::Files).size()), before);
        QCOMPARE(barText(screen), QString());
    }

    void refusedBeforeAnyDialog()
    {
        answerDialogs();
        QWidget screen;
        screen.setLocale(QLocale(QLocale::English));
        screen.show();
        PermissionProvider viewOnly;
        // The account is active and only its access level is view_only.
        viewOnly.updatePermissions({{QStringLiteral("status"), QStringLiteral("active")},
                                    {QStringLiteral("access_level"), QStringLiteral("view_only")}});
        QString message;
        // The message stays empty if nothing is thrown, so an export that goes through fails the
        // compare below.
        try {
            auto run = AccountantPdfExportService::generateAccountantReport(
                &screen, &viewOnly, {}, QStringLiteral("Ahmad"), QStringLiteral("Shop"), QString(),
                QString(), std::nullopt, QStringLiteral("All"), std::nullopt);
            finish(std::move(run));
        } catch (const PdfExportError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Accountant PDF export is not available for your account."));
        // The answerer was ready to record a dialog, so an empty list shows that the refusal came
        // first.
        QVERIFY(m_presented.isEmpty());
    }
};

QTEST_MAIN(TestPdfExportService)
#include "tst_pdf_export_service.moc"
