// The workspace backup document (JSON, format 2): every row of the workspace's nine ledger
// tables and the outbox operations that still wait to be pushed, client creations and edits
// included, so a restore never drops a change the server has not seen yet. Import replaces the
// workspace's local data as a whole or not at all. A document is outside input: its table
// names come from the code's own list and its member names must be real columns of their
// table, and every value reaches SQL as a bound parameter.
// Export writes the document as its rows are read and import applies rows as they are parsed,
// so neither ever holds the whole workspace as values; a restore's peak memory is the backup
// file's own bytes and little more.
// Everything here runs on the database thread with the Db it is given.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class Db;

class WorkspaceBackup
{
public:
    // The nine ledger tables in document order.
    static const QStringList &tables();
    // The outbox entities that a document carries.
    static const QStringList &outboxEntities();
    // The document's list of outbox operations is stored under this table.
    static QString outboxTable() { return QStringLiteral("change_log"); }

    // The identifier trimmed; throws EncryptedDbException when it is empty or "null".
    static QString validateWorkspaceId(const QString &wsId);
    // As validateWorkspaceId, but nothing in place of the exception.
    static std::optional<QString> acceptedWorkspaceId(const QString &wsId);

    // The document of the workspace (wsId already validated or not). Throws
    // EncryptedDbException when the workspace row is missing; database errors pass.
    static QByteArray exportDocument(Db &db, const QString &wsId);

    // The same document handed to write in pieces (of about 64 KiB) as its rows are read.
    // Throws as exportDocument does, possibly after some pieces went out.
    using Writer = std::function<void(const char *data, qsizetype size)>;
    static void writeDocument(Db &db, const QString &wsId, const Writer &write);

    // A document read in pieces: read fills at most max bytes and yields how many, 0 at the
    // end. finish, when set, runs once the document was parsed, before anything is kept, and
    // throws when the bytes fail a check of their own (a sealed container's tag).
    struct Reader
    {
        std::function<qsizetype(char *into, qsizetype max)> read;
        std::function<void()> finish;
    };
    struct ImportResult
    {
        bool imported = false;
        // The workspace the document said it belongs to, when it got as far as saying so.
        std::optional<QString> documentWorkspace;
    };
    // As importDocument, reading the document from reader as its rows are applied.
    static ImportResult importFrom(Db &db, const Reader &reader, const QString &wsId);

    // The validated rows of a document, per table (the outbox under "change_log"), or
    // nothing when any check fails. wsId must be the validated identifier.
    using Tables = QMap<QString, QList<QVariantMap>>;
    static std::optional<Tables> checkDocument(Db &db, const QByteArray &document,
                                               const QString &wsId);

    // The text form of "metadata"."workspace_id" of a document, compared as the check does;
    // nothing when the bytes are no JSON object with such metadata. Tells a backup of
    // another workspace from a damaged one.
    static std::optional<QString> documentWorkspaceId(const QByteArray &document);

    // Replaces the workspace's rows by the document's in one transaction (a savepoint inside
    // a running one). Yields false, with nothing changed, on any failure.
    static bool importDocument(Db &db, const QByteArray &document, const QString &wsId);
};
