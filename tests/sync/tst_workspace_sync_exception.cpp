/*
 * Checks how a failed sync pass is reduced to a short diagnostic code and to flags that classify
 * the failure. Table rows feed either the exception's constructor or the parser for HTTP error
 * answers; both end in diagnosticCode(), which joins phase, status and code, with LOCAL for a
 * missing status and UNSPECIFIED for a missing code. Local database errors take a separate path
 * that yields an optional code, empty when the error is not one it recognises. The tests share no
 * state, so their order does not matter.
 */
#include "local/local_database_open_exception.h"
#include "local/sql_error.h"
#include "net/http_transport.h"
#include "sync/workspace_sync_exception.h"
#include "sync/workspace_sync_service.h"

#include <QTest>

#include <stdexcept>

// Test table columns are stored through Qt's meta-type system, which needs these types declared
// before addColumn and QFETCH use them. The macro has to stand outside any namespace or class.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_WorkspaceSyncException : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void derivedValues_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("diagnostic");
        QTest::addColumn<bool>("contract");
        QTest::addColumn<bool>("deviceApproval");
        using S = std::optional<int>;
        using C = std::optional<QString>;
        // The phase is put in upper case: "pull" with 503 and no code becomes
        // PULL-503-UNSPECIFIED.
        QTest::newRow("pull 503 without code")
            << "pull" << S(503) << C() << "PULL-503-UNSPECIFIED" << false << false;
        QTest::newRow("local open failure") << "open_db" << S() << C("SECURE_STORE")
                                            << "OPEN_DB-LOCAL-SECURE_STORE" << false << false;
        QTest::newRow("rejected operations") << "push_ops" << S(200) << C("OPERATION_REJECTED")
                                             << "PUSH_OPS-200-OPERATION_REJECTED" << true << false;
        // Same phase and status as the row above but no code, and still a contract failure: this
        // phase does not depend on the code.
        QTest::newRow("push_ops whatever the code")
            << "push_ops" << S(200) << C() << "PUSH_OPS-200-UNSPECIFIED" << true << false;
        // A code of nothing but blanks counts as missing.
        QTest::newRow("blank code")
            << "ack" << S(500) << C("   ") << "ACK-500-UNSPECIFIED" << false << false;
        // Blanks are trimmed and case is ignored for the classification, but the diagnostic keeps
        // the case as sent: " validation_error " prints as validation_error and still sets the
        // contract flag.
        QTest::newRow("400 validation error") << "push" << S(400) << C(" validation_error ")
                                              << "PUSH-400-validation_error" << true << false;
        // The same code with 422 is no contract failure, and neither is 400 with another code
        // below; it takes the two together.
        QTest::newRow("422 validation error") << "push" << S(422) << C("VALIDATION_ERROR")
                                              << "PUSH-422-VALIDATION_ERROR" << false << false;
        QTest::newRow("400 other code")
            << "pull" << S(400) << C("BAD_CURSOR") << "PULL-400-BAD_CURSOR" << false << false;
        QTest::newRow("device access denied, lower case")
            << "push" << S(403) << C("  device_access_denied ") << "PUSH-403-device_access_denied"
            << false << true;
    }
    void derivedValues()
    {
        QFETCH(QString, phase);
        QFETCH(std::optional<int>, status);
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, diagnostic);
        QFETCH(bool, contract);
        QFETCH(bool, deviceApproval);
        const WorkspaceSyncException e(phase, status, code);
        QCOMPARE(e.diagnosticCode(), diagnostic);
        QCOMPARE(e.isServerContractFailure(), contract);
        QCOMPARE(e.isDeviceApprovalFailure(), deviceApproval);
        QCOMPARE(e.toString(), "WorkspaceSyncException(" + diagnostic + ")");
        // what() has to carry the same text, so code that catches a plain std::exception logs the
        // same diagnostic.
        QCOMPARE(QString::fromUtf8(e.what()), e.toString());
    }

    void failureForResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("diagnostic");
        // An unreadable body must not hide the failure: the status is kept and just the code is
        // missing.
        QTest::newRow("not json") << 503 << QByteArray("<html>busy</html>")
                                  << "PULL-503-UNSPECIFIED";
        // `reason` stands in when there is no `code`; with both present, as in the next row,
        // `code` is used.
        QTest::newRow("reason only")
            << 401 << QByteArray(R"({"reason":"token_expired"})") << "PULL-401-token_expired";
        QTest::newRow("code wins")
            << 409 << QByteArray(R"({"code":"X","reason":"y"})") << "PULL-409-X";
        // Valid JSON, but not an object, so there are no keys to look up.
        QTest::newRow("array") << 500 << QByteArray("[1]") << "PULL-500-UNSPECIFIED";
        QTest::newRow("neither key")
            << 500 << QByteArray(R"({"message":"m"})") << "PULL-500-UNSPECIFIED";
    }
    void failureForResponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, diagnostic);
        const WorkspaceSyncException e =
            WorkspaceSyncService::failureForResponse("pull", HttpResponse{status, body});
        // The status is kept as a number too, not only inside the diagnostic text.
        QCOMPARE(e.httpStatus(), std::optional<int>(status));
        QCOMPARE(e.diagnosticCode(), diagnostic);
    }

    void localFailureCodes()
    {
        // Without a storage condition, the stage at which the open failed gives the code.
        const QList<QPair<LocalDatabaseOpenStage, QString>> stages{
            {LocalDatabaseOpenStage::platform, "PLATFORM"},
            {LocalDatabaseOpenStage::nativeCipher, "NATIVE_CIPHER"},
            {LocalDatabaseOpenStage::storagePath, "STORAGE_PATH"},
            {LocalDatabaseOpenStage::secureStore, "SECURE_STORE"},
            {LocalDatabaseOpenStage::masterKey, "MASTER_KEY"},
            {LocalDatabaseOpenStage::configure, "CONFIGURE"},
            {LocalDatabaseOpenStage::createSchema, "CREATE_SCHEMA"},
            {LocalDatabaseOpenStage::upgradeSchema, "UPGRADE_SCHEMA"},
            {LocalDatabaseOpenStage::engine, "ENGINE"},
            {LocalDatabaseOpenStage::repairSchema, "REPAIR_SCHEMA"}};
        for (const auto &[stage, code] : stages)
            QCOMPARE(WorkspaceSyncService::localFailureCode(LocalDatabaseOpenException(stage)),
                     std::optional<QString>(code));
        // SQLite's word on the storage names the failure, at the open or later in the pass.
        QCOMPARE(WorkspaceSyncService::localFailureCode(LocalDatabaseOpenException(
                     LocalDatabaseOpenStage::nativeCipher, "full", LocalDatabaseCondition::storageFull)),
                 std::optional<QString>("STORAGE_FULL"));
        // The condition outranks the stage: this gives DATABASE_DAMAGED, not REPAIR_SCHEMA.
        QCOMPARE(WorkspaceSyncService::localFailureCode(LocalDatabaseOpenException(
                     LocalDatabaseOpenStage::repairSchema, "bad", LocalDatabaseCondition::damagedFile)),
                 std::optional<QString>("DATABASE_DAMAGED"));
        // 13 is SQLite's result code for a full disk or database, so an error later in the pass
        // gets the same code as one at the open.
        QCOMPARE(WorkspaceSyncService::localFailureCode(SqlError(13, "database or disk is full")),
                 std::optional<QString>("STORAGE_FULL"));
        // 11 (corrupt) and 26 (not a database) share one code, since both mean that the file's
        // content cannot be used.
        QCOMPARE(WorkspaceSyncService::localFailureCode(
                     SqlError(11, "database disk image is malformed")),
                 std::optional<QString>("DATABASE_DAMAGED"));
        QCOMPARE(WorkspaceSyncService::localFailureCode(SqlError(26, "file is not a database")),
                 std::optional<QString>("DATABASE_DAMAGED"));
        // A constraint violation concerns one statement, not the storage, so it gets no local
        // code.
        QCOMPARE(WorkspaceSyncService::localFailureCode(SqlError(19, "UNIQUE constraint failed")),
                 std::nullopt);
        QCOMPARE(WorkspaceSyncService::localFailureCode(std::runtime_error("x")), std::nullopt);
        // An exception pointer can hold something that is not a std::exception, here an int. The
        // answer is an empty optional, and nothing may escape from the call.
        QCOMPARE(WorkspaceSyncService::localFailureCode(std::make_exception_ptr(42)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceSyncException)
#include "tst_workspace_sync_exception.moc"
