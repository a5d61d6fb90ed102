// The statement's PDF button in the running application: the statement page is handed the
// application's exporter over the document service, so a signed-in accountant gets a saved PDF
// holding the statement's rows, and an accountant whose rights do not allow it is refused before
// anything is written.
#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "documents/pdf/pdf_file_save_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "providers/locale_provider.h"
#include "providers/permission_provider.h"
#include "repositories/local_first_repository.h"
#include "screens/client_reports_screen.h"
#include "security/secure_store.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_url_launcher.h"
#include "support/pdf_text_extraction.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/pdf_page_setup_dialog.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Builds one stored transaction: a confirmed 1000 Afghani deposit by c1 that `changes` then
// overrides key by key. For example, t2 passes a type and an amount and becomes a 400 Afghani
// withdrawal, while its date, names and status stay as below.
QVariantMap storedRow(const QString &id, const QVariantMap &changes)
{
    QVariantMap row{{"id", id},
                    {"sender_id", "c1"},
                    {"type", "Deposit"},
                    {"status", "Confirmed"},
                    {"date_time", "2024-03-20T10:00:00Z"},
                    {"sender_name", "Ahmad"},
                    {"receiver_type", "Other"},
                    {"custom_receiver_name", "Rahim"},
                    {"sender_amount", 1000.0},
                    {"sender_currency", "Afghani"},
                    {"commission_amount", 0.0}};
    // Inserting into the map replaces the value of a key that is already there, so the changes
    // must come after the defaults.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// One client with three confirmed rows and one pending row.
ClientStatementState::Sources statement()
{
    ClientStatementState::Sources s;
    s.clients = []() -> QCoro::Task<Reply<QList<Client>>> {
        Client ahmad;
        ahmad.id = "c1";
        ahmad.fullName = "Ahmad";
        ahmad.fatherName = "Karim";
        ahmad.phoneNumber = "0700111222";
        co_return Reply<QList<Client>>::agreed({ahmad});
    };
    // The client id and the period scope are ignored, so the rows are the same whichever range the
    // screen asks for.
    s.pages = [](QString, int page,
                 AccountingPeriodScope) -> QCoro::Task<Reply<QList<ClientTransactionRow>>> {
        QList<ClientTransactionRow> list;
        // The four rows come on the first page. A later page is answered with an empty list, still
        // as an agreed reply and not as a failure.
        if (page <= 1) {
            for (const QVariantMap &row :
                 {storedRow("t1", {{"note", "rentmarch"}}),
                  storedRow("t2", {{"type", "Withdrawal"}, {"sender_amount", 400.0}}),
                  storedRow("t3", {{"sender_amount", 75.0}, {"sender_currency", "Dollar"}}),
                  storedRow("t4", {{"status", "Pending"}})})
                list.append(ClientTransactionRow::fromStoreRow(row));
        }
        co_return Reply<QList<ClientTransactionRow>>::agreed(list);
    };
    return s;
}

} // namespace

class tst_ClientReportPdfExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Its file lies inside m_dir, so the store is created after the directory and released before
    // it.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    FakeConnectivitySource m_connectivity;
    // Installed by address for the whole run, which is why it is a member and is taken out in
    // cleanupTestCase.
    FakeUrlLauncher m_launcher;

    // Leaves behind what a finished sign-in would have stored. It needs the stores that init()
    // installs and must run before MyApp is constructed, because the root restores the account
    // from them.
    void signInAccountant(const QString &profileJson)
    {
        awaitTask(ApiService::setToken("tok-a"));
        ApiService::resetForTesting(); // the root reads it from the store
        m_prefs->setValue("userType", "accountant");
        // The profile is filed under the user type's own name, the same word that was stored under
        // "userType" above.
        m_prefs->setValue("accountant", profileJson);
    }

    // Lists the plain files in the test's own documents directory, so an empty list means that
    // nothing was saved there.
    QStringList documents() const { return QDir(m_dir->filePath("documents")).entryList(QDir::Files); }

private Q_SLOTS:
    void initTestCase()
    {
        // Points Qt's standard locations at test directories, away from the user's real settings
        // and data.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        UrlLauncher::setInstance(&m_launcher); // the saved file "opens" without a viewer
    }
    void cleanupTestCase() { UrlLauncher::setInstance(nullptr); }

    // Gives each data row its own directory, preferences and key store, so a sign-in or a saved
    // file from one row can't be seen by the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath("documents"));
        DocumentsLocation::setPathForTesting(m_dir->filePath("documents"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        // The expected message and the PDF's labels are compared as English text, so the language
        // is fixed before any screen is made.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, "english");
        m_keys = FakeSecureStorageBackend::install();
        ApiService::resetForTesting();
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(&m_connectivity);
        // The page format is confirmed as offered; any other dialog is closed.
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            if (qobject_cast<PdfPageSetupDialog *>(dialog)) {
                // The click waits for the event loop, by which time the dialog has been handed
                // over. With the dialog as context object, the call is dropped if the dialog is
                // destroyed first.
                QTimer::singleShot(0, dialog, [dialog] {
                    dialog->findChild<AppButton *>(QStringLiteral("pdf-page-setup-create"))->click();
                });
                // Gives no ready result, so the dialog ends through its own create button and
                // supplies the page format it was showing.
                return std::nullopt;
            }
            return QDialog::Rejected;
        });
    }

    void cleanup()
    {
        setDialogAnswerer({});
        DocumentsLocation::setPathForTesting(QString());
        WorkspaceSyncCoordinator::resetForTesting();
        LocalFirstRepository::setConnectivitySource(nullptr);
        LocalFirstRepository::resetForTesting();
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // The global pointer is cleared before the store it points to is destroyed on the next
        // line.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
        m_dir.reset();
    }

    // An accountant who may export gets the statement as a PDF file: its client, its range's
    // scope, its rows counted and a row's note; an accountant whose account is suspended is
    // refused with the service's text and no file is written.
    void statementButtonWritesThePdf_data()
    {
        QTest::addColumn<QString>("profile");
        // An empty refusal marks a row where the export must succeed; otherwise it is the exact
        // message expected.
        QTest::addColumn<QString>("refusal");
        // Status and access level pull in opposite directions in the two rows: active with
        // view_only may export, suspended with full may not. So it is the status that decides
        // here.
        QTest::newRow("allowed")
            << R"({"id":"a1","full_name":"Nadir","shop_name":"Nadir Exchange","status":"active","access_level":"view_only"})"
            << QString();
        QTest::newRow("suspended")
            << R"({"id":"a1","full_name":"Nadir","status":"suspended","access_level":"full"})"
            << QStringLiteral("PDF export is not available for your account.");
    }
    void statementButtonWritesThePdf()
    {
        QFETCH(QString, profile);
        QFETCH(QString, refusal);
        signInAccountant(profile);
        MyApp app;
        AuthProvider *auth = app.state().holder<AuthProvider>();
        // The account is restored asynchronously; its role can't be checked until that has
        // finished.
        QTRY_VERIFY(auth->isInitialized());
        QVERIFY(auth->isAccountant());

        // The page gets its data from statement(), but its account, permissions and exporter from
        // the running application. That exporter wiring is what the test exercises.
        ClientReportsScreen screen(
            {auth, app.state().holder<PermissionProvider>(), statementPdfExporter(app.state())},
            std::nullopt, statement());
        screen.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        screen.resize(420, 900);
        screen.show();
        QTRY_VERIFY(!screen.state().isLoading() && !screen.state().isLoadingRows()
                    && screen.state().selectedClient());
        // All four rows are listed, the pending one included; the PDF splits them into three and
        // one further down.
        QCOMPARE(screen.state().filteredTransactions().size(), 4);

        screen.findChild<QToolButton *>("clientReportPdf")->click();
        AppMessageBar *bar = nullptr;
        // The bar is looked up again on each poll, because it may not exist until the export
        // reports its outcome. The long limit leaves room for producing the PDF.
        QTRY_VERIFY_WITH_TIMEOUT((bar = screen.findChild<AppMessageBar *>()) && !bar->text().isEmpty(), 60000);
        if (!refusal.isEmpty()) {
            QCOMPARE(bar->text(), refusal);
            QVERIFY(documents().isEmpty());
            return;
        }
        const QStringList files = documents();
        QCOMPARE(files.size(), 1);
        // The message must name the saved file, so the name is taken from the directory and not
        // assumed.
        QVERIFY2(bar->text().contains(files.first()), qPrintable(bar->text()));
        QFile saved(QDir(m_dir->filePath("documents")).filePath(files.first()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray pdf = saved.readAll();
        QVERIFY(pdf.startsWith("%PDF-"));
        const QString raw = PdfTextExtraction::pdfToText(pdf);
        // A null result means the text tool could not be used. By then the saving, the message and
        // the file header have already been checked.
        if (raw.isNull())
            QSKIP("pdftotext is not installed");
        const QString text = PdfTextExtraction::normalized(raw);
        QVERIFY2(text.contains("Client: Ahmad"), qPrintable(text));
        QVERIFY(text.contains("Accountant: Nadir"));
        // t1, t2 and t3 are confirmed, whatever their type or currency, which gives 3; t4 is the
        // one pending row.
        QVERIFY(text.contains("Confirmed transactions: 3"));
        QVERIFY(text.contains("Pending transactions: 1"));
        QVERIFY(text.contains("Current period"));
        // This word is the note of t1 alone, so finding it shows that the row's own content
        // reached the file.
        QVERIFY(text.contains("rentmarch"));
    }
};

QTEST_MAIN(tst_ClientReportPdfExport)
#include "tst_client_report_pdf_export.moc"
