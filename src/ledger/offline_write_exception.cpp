/*
 * Turns whatever went wrong during an offline write into one exception type with a fixed ASCII
 * code for programs, a Persian message for the user and the original exception as cause. fromCause
 * sorts by exception type and passes SQL errors on to fromDatabaseError, which looks at the result
 * code first and the error text second. The client factories describe refusals that have no
 * underlying exception, so their cause is null.
 */
#include "ledger/offline_write_exception.h"

#include "local/encrypted_db_exception.h"
#include "local/local_database_open_exception.h"
#include "local/sql_error.h"
#include "local/workspace_identity.h"
#include "security/secure_store.h"

namespace {

// The code must be plain Latin-1 text, while the messages come in already decoded from UTF-8. A
// null cause is allowed.
OfflineWriteException coded(const char *code, const QString &message, std::exception_ptr cause)
{
    return OfflineWriteException(QString::fromLatin1(code), message, std::move(cause));
}

const QString kSecureStorage = QString::fromUtf8(
    "ذخیره\u200Cسازی امن دستگاه در دسترس نیست. تنظیمات امنیتی دستگاه را بررسی کرده و برنامه را "
    "دوباره باز کنید.");
const QString kWorkspace = QString::fromUtf8(
    "اطلاعات حساب شما در این دستگاه کامل نیست. لطفاً یک\u200Cبار از حساب خارج شده و دوباره وارد "
    "شوید.");
const QString kStorageFull = QString::fromUtf8(
    "فضای ذخیره\u200Cسازی دستگاه کافی نیست. مقداری فضا آزاد کرده و دوباره تلاش کنید.");
const QString kSchemaRepair = QString::fromUtf8(
    "ذخیره\u200Cسازی آفلاین دستگاه نیاز به ترمیم دارد. برنامه را دوباره باز کنید؛ اگر مشکل ادامه "
    "داشت با پشتیبانی تماس بگیرید.");
const QString kWriteFailed = QString::fromUtf8(
    "ثبت مشتری در این دستگاه انجام نشد. برنامه را دوباره باز کرده و مجدداً تلاش کنید.");

OfflineWriteException fromDatabaseError(const SqlError &error, std::exception_ptr cause)
{
    // SqlError uses -1 for its own refusals, which carry no SQLite result code.
    if (error.code() >= 0) {
        // Extended SQLite codes keep the primary code in their low byte, so 267 is treated as 11,
        // a corrupt database.
        const int primary = error.code() & 0xff;
        // 13 is SQLITE_FULL. It has its own code because the user can solve it by freeing space.
        if (primary == 13)
            return coded("offline_storage_full", kStorageFull, cause);
        // Corruption, a changed schema and a file that is not a database all lead to the same
        // repair message.
        if (primary == 11 || primary == 17 || primary == 26 || error.indicatesDamage())
            return coded("offline_schema_repair_required", kSchemaRepair, cause);
    }
    // Reached by errors without a result code and by codes not handled above. A missing table, for
    // instance, comes with SQLite's generic error code, so only its text tells it apart. The
    // checks on message are case-sensitive; those on text compare in lower case.
    const QString message = error.message();
    const QString text = QString::fromUtf8(error.what()).toLower();
    if (message.contains(QStringLiteral("no such table: ")) ||
        message.contains(QStringLiteral("syntax error")) ||
        text.contains(QStringLiteral("no such column")) ||
        text.contains(QStringLiteral("malformed")) ||
        text.contains(QStringLiteral("foreign key mismatch")))
        return coded("offline_schema_repair_required", kSchemaRepair, cause);
    return coded("offline_client_write_failed", kWriteFailed, cause);
}

} // namespace

// m_what is built from m_code because the code parameter has already been moved from. This relies
// on m_code being declared before m_what in the class. The text holds only the code, for example
// OfflineWriteException(offline_storage_full).
OfflineWriteException::OfflineWriteException(QString code, QString message,
                                             std::exception_ptr cause)
    : m_code(std::move(code)), m_message(std::move(message)), m_cause(std::move(cause)),
      m_what(("OfflineWriteException(" + m_code + ")").toUtf8())
{
}

OfflineWriteException OfflineWriteException::fromCause(std::exception_ptr cause)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty cause is answered before
    // the try.
    if (!cause)
        return coded("offline_client_write_failed", kWriteFailed, cause);
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The first matching
        // handler wins, so a handler for a base class must stay below those for its derived
        // classes.
        std::rethrow_exception(cause);
    } catch (const OfflineWriteException &e) {
        // An error that is already classified passes through unchanged, so calling fromCause at
        // several levels keeps the first code and cause.
        return e;
    } catch (const SecureStorageUnavailable &) {
        return coded("offline_secure_storage_unavailable", kSecureStorage, cause);
    } catch (const EncryptedDbException &) {
        return coded("offline_secure_storage_unavailable", kSecureStorage, cause);
    } catch (const WorkspaceIdentityException &) {
        return coded("offline_workspace_unavailable", kWorkspace, cause);
    } catch (const SqlError &e) {
        return fromDatabaseError(e, cause);
    } catch (const LocalDatabaseOpenException &e) {
        // The database could not be opened: a full disk and a damaged file are named, as they
        // are for a write.
        if (e.condition() == LocalDatabaseCondition::storageFull)
            return coded("offline_storage_full", kStorageFull, cause);
        if (e.condition() == LocalDatabaseCondition::damagedFile)
            return coded("offline_schema_repair_required", kSchemaRepair, cause);
        // Opening failures for other conditions get the general write failure, as do unknown
        // exceptions below.
        return coded("offline_client_write_failed", kWriteFailed, cause);
    } catch (...) {
        return coded("offline_client_write_failed", kWriteFailed, cause);
    }
}

// The message mentions a minimum of six characters for the password, but the check is made by the
// caller; keep the two in step.
OfflineWriteException OfflineWriteException::clientValidation()
{
    return coded("offline_client_validation",
                 QString::fromUtf8("نام مشتری و رمز عبور را بررسی کنید. رمز عبور باید حداقل ۶ "
                                   "نویسه باشد."),
                 nullptr);
}

OfflineWriteException OfflineWriteException::clientUsernameExhausted()
{
    return coded("offline_client_username_exhausted",
                 QString::fromUtf8("نام کاربری یکتا ساخته نشد. یک دقیقه بعد دوباره تلاش کنید."),
                 nullptr);
}

OfflineWriteException OfflineWriteException::clientPhoneAlreadyInWorkspace()
{
    return coded("offline_client_phone_already_in_workspace",
                 QString::fromUtf8("شماره تلفن این مشتری قبلاً در همین حساب ثبت شده است."), nullptr);
}

OfflineWriteException OfflineWriteException::clientPhoneRequiresUsername()
{
    // Unlike the other codes here, this one has no offline_ prefix, so callers should compare the
    // whole code.
    return coded("client_phone_requires_username",
                 QString::fromUtf8("شماره تلفن این مشتری پس از دریافت نام کاربری قابل ویرایش است."),
                 nullptr);
}

OfflineWriteException OfflineWriteException::clientPhoneCollisionHasTransactions()
{
    return coded("offline_client_phone_collision_has_transactions",
                 QString::fromUtf8("این مشتریِ همگام\u200Cنشده معامله دارد و برای حفظ اطلاعات "
                                   "مالی نمی\u200Cتواند حذف شود."),
                 nullptr);
}

OfflineWriteException OfflineWriteException::clientPhoneCollisionNotResolvable()
{
    return coded("offline_client_phone_collision_not_resolvable",
                 QString::fromUtf8("این مورد قابل حذف امن نیست. برنامه را به\u200Cروزرسانی کرده و "
                                   "با پشتیبانی تماس بگیرید."),
                 nullptr);
}
