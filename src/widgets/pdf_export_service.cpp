/*
 * Runs PDF exports as coroutines and hands the building of the bytes to a worker thread. Client
 * and accountant reports check the user's right, fill a StatementPdfInput and share
 * exportStatement; the at-a-glance list walks the same steps in its own coroutine. The order is
 * fixed: page format, build, save, open, report. The screen can go away during an await, so it is
 * held in a QPointer and tested again before a message is shown. The preview gets the saved path
 * and a callback that rebuilds the document for painting when no viewer opens.
 */
#include "widgets/pdf_export_service.h"

#include "documents/pdf/painter_page_canvas.h"
#include "documents/pdf/pdf_file_save_service.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "utils/background.h"
#include "widgets/active_locale.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/pdf_page_setup_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// Carries the outcome of a build from the worker back to the UI thread. Failures travel as fields
// instead of exceptions, so the code after the await can choose between a bar and a throw.
struct BuiltDocument
{
    QByteArray bytes;
    QString fileName;
    bool fontsMissing = false;
    QString error; // empty when built
};

// A file name or folder inside a sentence of either direction is one left-to-right island:
// ".pdf" stays at the end of the name, a path does not break at its slashes, and the words
// around it keep their own order.
QString leftToRight(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// The export's own messages, in the language of the screen that started it.
QString fontsFailed(const PdfLocaleText &locale)
{
    // pick() takes the English, Persian and Pashto wording in that order; a new message must keep
    // it.
    return locale.pick(QStringLiteral("The PDF fonts could not be loaded."),
                       QStringLiteral("خطا در بارگذاری فونت‌ها"),
                       QStringLiteral("د PDF فونټونه پورته نه شول."));
}

QString creationFailed(const PdfLocaleText &locale)
{
    return locale.pick(QStringLiteral("Could not create the PDF."), QStringLiteral("خطا در ایجاد PDF"),
                       QStringLiteral("PDF جوړ نه شو."));
}

QString savingFailed(const PdfLocaleText &locale)
{
    return locale.pick(QStringLiteral("Could not save the PDF."), QStringLiteral("خطا در ذخیره PDF"),
                       QStringLiteral("PDF خوندي نه شو."));
}

// The success bar of a saved document: the message, the folder it went to, and a button that
// opens that folder. It stays up longer than a plain bar, since it offers a step to take.
void showSaved(QWidget *screen, const PdfLocaleText &locale, const QString &message,
               const QString &path)
{
    // The button's callback holds its own copy of the folder, since it is clicked long after this
    // function has returned.
    const QString folder = QFileInfo(path).absolutePath();
    AppMessage::snackBarWithAction(
        screen, AppMessageKind::success, message, leftToRight(QDir::toNativeSeparators(folder)),
        locale.pick(QStringLiteral("Open folder"), QStringLiteral("باز کردن پوشه"),
                    QStringLiteral("فولډر پرانیزئ")),
        [folder] { UrlLauncher::instance().openExternal(QUrl::fromLocalFile(folder)); },
        2 * AppMessage::kDisplayMs);
}

// Shown while the document is built on the worker thread; the window stays responsive.
class ExportProgress
{
public:
    ExportProgress(QWidget *context, const PdfLocaleText &locale)
    {
        // The screen may already be destroyed when the page format has been chosen. No dialog is
        // made then, and the destructor deletes a null pointer, which does nothing.
        if (!context || !context->window())
            return;
        m_dialog = new QProgressDialog(context->window());
        m_dialog->setObjectName(QStringLiteral("pdf-export-progress"));
        m_dialog->setLabelText(locale.pick(QStringLiteral("Creating the PDF…"),
                                           QStringLiteral("در حال ایجاد PDF…"),
                                           QStringLiteral("PDF جوړېږي…")));
        m_dialog->setLayoutDirection(locale.direction() == PdfTextDirection::RightToLeft
                                         ? Qt::RightToLeft
                                         : Qt::LeftToRight);
        m_dialog->setRange(0, 0); // busy: the build has no steps to count
        m_dialog->setCancelButton(nullptr);
        // Blocks input to the screen's window while the build runs, so a second export cannot be
        // started from it meanwhile.
        m_dialog->setWindowModality(Qt::WindowModal);
        // By default a progress dialog waits some seconds before it appears; 0 removes that delay.
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    }
    ~ExportProgress()
    {
        // Gone before any message bar appears, so no bar is placed over it.
        delete m_dialog.data();
    }

private:
    // The dialog is a child of the window. If the window is destroyed first, it takes the dialog
    // along and this pointer turns null, so the destructor does not delete it twice.
    QPointer<QProgressDialog> m_dialog;
};

// A screen that is hidden counts as closed, just like one that is destroyed, so no message is put
// on a page that is not showing.
bool isOpen(const QPointer<QWidget> &screen)
{
    return screen && screen->isVisible();
}

void showError(const QPointer<QWidget> &screen, const QString &text)
{
    if (isOpen(screen))
        AppMessage::snackBar(screen, AppMessageKind::error, text);
}

// Shared path of both statement kinds. The input is taken by value because the coroutine still
// needs it after its first suspension, when the caller's own objects may be gone. The kind selects
// the document and also how a failed build is reported: the accountant's report throws, the
// client's shows a bar.
QCoro::Task<void> exportStatement(QWidget *context, StatementPdfKind kind, StatementPdfInput input)
{
    const QPointer<QWidget> screen(context);
    // The language is settled once, before the first suspension. The worker and the print preview
    // both get this string, so their pages agree even if the application's language changes in
    // between.
    const QString language = PdfLocaleText(activeLocaleName(context)).language();
    const PdfStatementValues values{PdfLocaleText(language)};

    auto chooser = PdfPageSetupDialog::choosePageFormat(context, PdfPageFormat::a4().landscape(), true);
    const std::optional<PdfPageFormat> format = co_await std::move(chooser);
    // Empty when the user cancelled or the screen was no longer visible; neither calls for a
    // message.
    if (!format)
        co_return;

    BuiltDocument built;
    {
        // The inner block sets the dialog's lifetime: it appears before the job starts and goes
        // when the block is left, also when the await throws.
        ExportProgress progress(screen, values.locale());
        const PdfPageFormat chosen = *format;
        // Runs on the worker thread, so it touches no widget and works on copies. The input is
        // copied, not moved, because the preview's paint callback below needs it again.
        auto build = [kind, language, input, chosen]() -> BuiltDocument {
            BuiltDocument result;
            try {
                StatementPdfDocument document(kind, language, input, chosen);
                result.bytes = document.toPdf();
                result.fileName = document.fileName();
            } catch (const PdfFontLoadError &e) {
                // This flag is tested before error, so the user reads the font message and not the
                // general one about creation.
                result.fontsMissing = true;
                result.error = QString::fromUtf8(e.what());
            } catch (const std::exception &e) {
                result.error = QString::fromUtf8(e.what());
                // An empty error means success to the code after the await, so an exception
                // without text must still leave something here.
                if (result.error.isEmpty())
                    result.error = QStringLiteral("unknown error");
            }
            return result;
        };
        auto job = Background::run(std::move(build));
        built = co_await std::move(job);
    }
    const PdfLocaleText &locale = values.locale();
    if (built.fontsMissing) {
        showError(screen, fontsFailed(locale));
        co_return;
    }
    if (!built.error.isEmpty()) {
        // The font layer's own words (English, about glyphs) are no message for the user.
        qWarning("PDF export failed: %s", qPrintable(built.error));
        // The exception is kept in the task and comes out where generateAccountantReport awaits
        // it, and from there reaches the screen. No bar is shown here, or the user would see the
        // failure twice.
        if (kind == StatementPdfKind::Accountant)
            throw PdfExportError(creationFailed(locale));
        showError(screen, creationFailed(locale));
        co_return;
    }

    QString path;
    try {
        // A failed save ends in a bar for both kinds, unlike a failed build. Nothing is opened
        // then, as there is no path to open.
        path = PdfFileSaveService::writeUnique(built.bytes, DocumentsLocation::path(), built.fileName);
    } catch (const std::exception &e) {
        qWarning("PDF could not be saved: %s", e.what());
        showError(screen, savingFailed(locale));
        co_return;
    }
    // Taken from the path and not from built.fileName, because the save may have picked another
    // name to keep it unique.
    const QString shownName = QFileInfo(path).fileName();

    // The print preview paints the same pages again, here on the UI thread.
    const PdfPageFormat chosen = *format;
    // Everything is captured by value, since the preview can ask for its pages more than once
    // while this coroutine is suspended. Each call builds a new document from the same kind,
    // language, input and format as the saved file.
    auto paint = [kind, language, input, chosen](PageCanvas &canvas) {
        StatementPdfDocument document(kind, language, input, chosen);
        document.render(canvas);
    };
    auto opening = PdfPreviewDialog::show(screen, path, shownName, chosen, paint);
    const bool opened = co_await std::move(opening);
    // The file is already on disk at this point, so the message is a warning that says so and not
    // an error.
    if (!opened) {
        if (isOpen(screen))
            AppMessage::snackBar(screen, AppMessageKind::warning,
                                 values.locale().pick(
                                     QStringLiteral("The PDF was saved, but the preview could not be opened."),
                                     QStringLiteral("PDF ذخیره شد، اما پیش‌نمایش آن باز نشد."),
                                     QStringLiteral("PDF خوندي شو، خو مخکتنه یې پرانیستل نه شوه.")));
        co_return;
    }
    // The preview may have stayed open for a long time and the screen may have closed behind it.
    // The saved file remains; just the bar is left out.
    if (!isOpen(screen))
        co_return;
    const QString saved = locale.pick(QStringLiteral("PDF saved: "),
                                      QStringLiteral("PDF با موفقیت ذخیره شد: "),
                                      QStringLiteral("PDF په بریالیتوب خوندي شو: "))
                          + leftToRight(shownName);
    showSaved(screen, locale, saved, path);
}

// The stored accountant profile carries no "role": the sign-in's own user type says who is
// signed in, so the right is checked for every accountant (and for a client's profile that
// names itself an accountant's).
bool signedInAsAccountant(const AuthProvider *auth)
{
    if (!auth)
        return false;
    if (auth->isAccountant())
        return true;
    return auth->profile()
           && auth->profile()->value(QStringLiteral("role")).toString() == QLatin1String("accountant");
}

// The statement's last source of the client's father's name: the signed-in user's own record,
// the accountant's father's name or a client's profile as the service sent it.
QVariantMap ownRecordOf(const AuthProvider *auth)
{
    if (!auth)
        return {};
    // An accountant's record is reduced to the single key "father_name", one of the four spellings
    // that generateClientReport looks up.
    if (auth->accountant())
        return {{QStringLiteral("father_name"), auth->accountant()->fatherName}};
    return auth->profile().value_or(QVariantMap());
}

// Only words the refusal; the callers test the right and throw.
QString refusal(const PdfLocaleText &locale, bool accountantReport)
{
    if (accountantReport)
        return locale.pick(QStringLiteral("Accountant PDF export is not available for your account."),
                           QStringLiteral("⛔ دسترسی شما به سرویس PDF حسابدار محدود شده است."),
                           QStringLiteral("ستاسو حساب ته د صراف د PDF راپور اجازه نشته."));
    return locale.pick(QStringLiteral("PDF export is not available for your account."),
                       QStringLiteral("⛔ دسترسی شما به سرویس PDF محدود شده است."),
                       QStringLiteral("ستاسو حساب ته د PDF جوړولو اجازه نشته."));
}

} // namespace

QCoro::Task<void> PdfExportService::generateClientReport(QWidget *context, const AuthProvider *auth,
                                                         const PermissionProvider *permissions,
                                                         StatementPdfInput input)
{
    const PdfLocaleText locale(activeLocaleName(context));
    // A missing permission provider counts as a refusal. As this is a coroutine, the caller meets
    // the exception when it awaits the task, not at the call itself.
    if (signedInAsAccountant(auth)
        && !(permissions && permissions->canUseService(QStringLiteral("pdf_export_service"))))
        throw PdfExportError(refusal(locale, false));
    const QVariantMap own = ownRecordOf(auth);
    // Each spelling adds one entry, empty when the key is missing, so the list always grows by
    // four in this order. For an accountant whose father's name is "Karim" the entries are "", "",
    // "Karim", "". Names the caller had already put in the list stay in front.
    for (const char *key : {"client_father_name", "clientFatherName", "father_name", "fatherName"}) {
        const QVariant value = own.value(QLatin1String(key));
        input.profileFatherNames.append(value.isNull() ? QString() : value.toString());
    }
    auto run = exportStatement(context, StatementPdfKind::Client, std::move(input));
    co_await std::move(run);
}

QCoro::Task<void> AccountantPdfExportService::generateAccountantReport(
    QWidget *context, const PermissionProvider *permissions, QList<Transaction> rows,
    QString accountantName, QString shopName, QString accountantAddress, QString accountantPhone,
    std::optional<QString> endDate, QString periodLabel, std::optional<QString> startDate)
{
    const PdfLocaleText locale(activeLocaleName(context));
    // There is no question here of who is signed in: this report needs the right from every
    // caller, and a missing provider refuses it.
    if (!(permissions && permissions->canUseService(QStringLiteral("accountant_pdf_export_service"))))
        throw PdfExportError(refusal(locale, true));
    // Fields not assigned below keep the defaults of StatementPdfInput, among them
    // profileFatherNames, which only the client report fills.
    StatementPdfInput input;
    input.transactions = std::move(rows);
    input.accountantName = std::move(accountantName);
    input.shopName = std::move(shopName);
    input.accountantAddress = std::move(accountantAddress);
    input.accountantPhone = std::move(accountantPhone);
    input.endDate = std::move(endDate);
    input.periodScopeLabel = std::move(periodLabel);
    input.startDate = std::move(startDate);
    auto run = exportStatement(context, StatementPdfKind::Accountant, std::move(input));
    co_await std::move(run);
}

QCoro::Task<bool> PdfPreviewDialog::show(QWidget *context, QString path, QString documentName,
                                         PdfPageFormat format, std::function<void(PageCanvas &)> paint)
{
    // Tried before the screen is looked at, so the saved file can still open after the screen has
    // gone. Only the print preview needs a window.
    if (PdfPreviewService::openSavedFile(path))
        co_return true;
    QPointer<QWidget> screen(context);
    if (!screen)
        co_return false;
    try {
        auto *printer = new QPrinter(QPrinter::HighResolution);
        printer->setDocName(documentName);
        // Puts the painter's origin at the corner of the paper instead of the printable area, so
        // the pages are painted in the coordinates of the whole sheet.
        printer->setFullPage(true);
        // The printer wants the upright size and turns it by the orientation set below. Landscape
        // A4, about 842 by 595 points, is passed as 595 by 842 plus Landscape; passing the wide
        // size as well would turn the page twice.
        const PdfPageFormat upright = format.portrait();
        printer->setPageSize(QPageSize(QSizeF(upright.width, upright.height), QPageSize::Point,
                                       QString(), QPageSize::ExactMatch));
        printer->setPageOrientation(format.isLandscape() ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
        auto *dialog = new QPrintPreviewDialog(printer, screen->window());
        dialog->setObjectName(QStringLiteral("pdf-print-preview"));
        dialog->setWindowTitle(documentName);
        // The signal comes whenever the preview has to lay out its pages again, so the callback
        // must be repeatable. The dialog is also the connection's context, which ends the
        // connection with it.
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                         [paint](QPrinter *target) {
                             // Declared before the canvas that uses it, so it is destroyed after
                             // it; its destructor then finishes the painting on the printer.
                             QPainter painter(target);
                             PainterPageCanvas canvas(painter, *target);
                             paint(canvas);
                         });
        // The preview reads the printer until it is gone, whenever that is.
        QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
        auto presented = presentAndDispose(dialog);
        co_await presented;
        // Reached once the preview has been closed, whichever way. False is left for a screen that
        // is gone and for an exception.
        co_return true;
    } catch (const std::exception &) {
        // A failed preview loses nothing, as the file was saved before; the caller words the
        // message.
        co_return false;
    }
}

// Follows the steps of exportStatement, but starts from upright A4, turns away an empty list
// before any dialog, and reports failures of building and saving in a bar instead of throwing.
QCoro::Task<void> AtGlancePdfExportService::generate(QWidget *context, const AuthProvider *auth,
                                                     const PermissionProvider *permissions,
                                                     QList<ClientBalanceEntry> entries,
                                                     QString accountantName, QString shopName,
                                                     QString address, QString phone)
{
    const QPointer<QWidget> screen(context);
    const PdfLocaleText locale(activeLocaleName(context));
    const QString language = locale.language();
    if (signedInAsAccountant(auth)
        && !(permissions && permissions->canUseService(QStringLiteral("pdf_export_service"))))
        throw PdfExportError(QStringLiteral("PDF export access is restricted."));
    // Comes after the check of the right, so a refused user gets the refusal even when the list is
    // empty.
    if (entries.isEmpty()) {
        if (isOpen(screen))
            AppMessage::snackBar(screen, AppMessageKind::warning,
                                 locale.pick(QStringLiteral("There are no clients to export."),
                                             QStringLiteral("مشتری برای خروجی وجود ندارد."),
                                             QStringLiteral("د صادرولو لپاره پیرودونکی نشته.")));
        co_return;
    }
    auto chooser = PdfPageSetupDialog::choosePageFormat(context, PdfPageFormat::a4(), false);
    const std::optional<PdfPageFormat> format = co_await std::move(chooser);
    if (!format)
        co_return;
    // One set of values serves both the worker and the preview, each of which captures its own
    // copy.
    const AtGlancePdfInput input{entries, accountantName, shopName, address, phone};
    const PdfPageFormat chosen = *format;
    const QString failed = locale.pick(QStringLiteral("Could not create the PDF report."),
                                       QStringLiteral("خطا در ایجاد گزارش PDF."),
                                       QStringLiteral("د PDF راپور جوړول ناکام شول."));
    // fontsMissing stays false in this export: a font failure is reported like any other failed
    // build.
    BuiltDocument built;
    {
        ExportProgress progress(screen, locale);
        auto build = [language, input, chosen]() -> BuiltDocument {
            BuiltDocument result;
            try {
                AtGlancePdfDocument document(language, input, chosen);
                result.bytes = document.toPdf();
                result.fileName = document.fileName();
            } catch (const std::exception &e) {
                result.error = QString::fromUtf8(e.what());
                if (result.error.isEmpty())
                    result.error = QStringLiteral("unknown error");
            }
            return result;
        };
        auto job = Background::run(std::move(build));
        built = co_await std::move(job);
    }
    // Also serves as the success mark: a failed build never assigns it and a failed save leaves it
    // empty, so one test below covers both. The log tells the two apart.
    QString path;
    if (built.error.isEmpty()) {
        try {
            // A unique name: an earlier export of the same day is kept, not overwritten.
            path = PdfFileSaveService::writeUnique(built.bytes, DocumentsLocation::path(), built.fileName);
        } catch (const std::exception &e) {
            qWarning("PDF could not be saved: %s", e.what());
        }
    } else {
        qWarning("PDF export failed: %s", qPrintable(built.error));
    }
    if (path.isEmpty()) {
        if (isOpen(screen))
            AppMessage::snackBar(screen, AppMessageKind::error, failed);
        co_return;
    }
    auto paint = [language, input, chosen](PageCanvas &canvas) {
        AtGlancePdfDocument document(language, input, chosen);
        document.render(canvas);
    };
    auto opening = PdfPreviewDialog::show(screen, path, QFileInfo(path).fileName(), chosen, paint);
    const bool opened = co_await std::move(opening);
    // Both outcomes below put a bar on the screen, so visibility is tested once for the two.
    if (!isOpen(screen))
        co_return;
    if (!opened) {
        AppMessage::snackBar(screen, AppMessageKind::error, failed);
        co_return;
    }
    showSaved(screen, locale,
              locale.pick(QStringLiteral("PDF saved successfully."),
                          QStringLiteral("PDF با موفقیت ذخیره شد."),
                          QStringLiteral("PDF په بریالیتوب خوندي شو.")),
              path);
}
