// Client writes of the offline store. A new client gets a sign-in user name unique across the
// whole database, its first account period and its opening balances in the same transaction
// as its row; its password leaves the store only as a verifier inside the outbox payload.
#include "ledger/offline_store.h"

#include "ledger/client_account_period_service.h"
#include "ledger/offline_store_rows.h"
#include "ledger/offline_write_exception.h"
#include "local/repos/outbox_repo.h"
#include "models/ledger_amount.h"
#include "platform/clock.h"
#include "security/client_password_hasher.h"
#include "utils/accounting_time_service.h"
#include "utils/iso_date_time.h"
#include "utils/search_folding.h"
#include "utils/phone_utils.h"
#include "utils/single_line_text.h"
#include "utils/uuid.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

using OfflineStoreRows::textOr;

namespace {

// A one-line text field as stored: breaks and tabs as one space, trimmed; no value stays none.
QVariant oneLine(const QVariant &value)
{
    // Null is passed through, so a field left out of the form reaches its column as null and not
    // as an empty text.
    if (ValueReaders::isNull(value))
        return value;
    return SingleLineText::clean(ValueReaders::textForm(value));
}

// Password lengths are counted with QString::size, in UTF-16 units, so a character outside the
// basic plane, such as an emoji, counts as two.
constexpr int kMinPasswordLength = 6;
constexpr int kMaxPasswordLength = 256;
// Equal to the number of ledger currencies in openingBalances: as a currency may appear once only,
// a longer list could not be valid anyway. The two have to change together.
constexpr int kMaxOpeningBalances = 7;

// One opening entry that has passed the checks of openingBalances. openingTransactionRow writes it
// without checking again, so entries have to come from there.
struct OpeningBalance
{
    double amount = 0;
    QString currency;
    QString type;
};

// Keeps only 0 to 9 after other digit forms are converted, so signs and spaces in a phone do not
// count: "+93 70" gives "9370". clientUsernameBase takes the last two digits of this.
QString digits(const QString &text)
{
    QString result;
    for (const QChar c : PhoneUtils::convertToEnglishDigits(text)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result.append(c);
    }
    return result;
}

// At most seven entries, each with a positive finite amount, a distinct ledger currency and a
// type; anything else is a validation failure.
QList<OpeningBalance> openingBalances(const QVariant &value)
{
    // No list means a client without opening balances, which is valid; a value of another type is
    // refused below.
    if (ValueReaders::isNull(value))
        return {};
    // The type has to match exactly: a QStringList is refused too, although QVariant could convert
    // it to a list.
    if (value.typeId() != QMetaType::QVariantList)
        throw OfflineWriteException::clientValidation();
    const QVariantList entries = value.toList();
    if (entries.size() > kMaxOpeningBalances)
        throw OfflineWriteException::clientValidation();

    // Compared letter for letter, so "dollar" is refused where "Dollar" passes.
    static const QStringList currencies = {QStringLiteral("Rial"),    QStringLiteral("ChequeToman"),
                                           QStringLiteral("Afghani"), QStringLiteral("Dollar"),
                                           QStringLiteral("Kaldar"),  QStringLiteral("Euro"),
                                           QStringLiteral("Lira")};
    QList<OpeningBalance> result;
    QStringList seen;
    for (const QVariant &entryValue : entries) {
        if (entryValue.typeId() != QMetaType::QVariantMap)
            throw OfflineWriteException::clientValidation();
        const QVariantMap entry = entryValue.toMap();
        const QVariant rawAmount = entry.value(QStringLiteral("amount"));
        double amount = 0;
        // The amount may come as a number or as text. Text is read in the C locale: " 1500.5 "
        // gives 1500.5, while "1,500", an empty text or a word fails the whole list.
        if (ValueReaders::isNumber(rawAmount)) {
            amount = rawAmount.toDouble();
        } else {
            bool ok = false;
            amount = ValueReaders::textForm(rawAmount).trimmed().toDouble(&ok);
            if (!ok)
                throw OfflineWriteException::clientValidation();
        }
        if (!LedgerAmount::withinLimit(amount) || amount <= 0)
            throw OfflineWriteException::clientValidation();
        const QString currency = ValueReaders::textForm(entry.value(QStringLiteral("currency")));
        if (!currencies.contains(currency) || seen.contains(currency))
            throw OfflineWriteException::clientValidation();
        // Recorded only after the test above, which is what makes a second entry in the same
        // currency refuse the list: Dollar 100 followed by Dollar 50 is a failure, not a sum of
        // 150.
        seen.append(currency);
        const QString type = ValueReaders::textForm(entry.value(QStringLiteral("type")));
        if (type != QLatin1String("Deposit") && type != QLatin1String("Withdrawal"))
            throw OfflineWriteException::clientValidation();
        result.append(OpeningBalance{amount, currency, type});
    }
    return result;
}

// The probe spans every client of every workspace, deleted ones too, as the user-name index
// does.
QString allocateClientUsername(Db &t, const QString &workspacePhone, const QString &clientPhone,
                               const QDateTime &createdAt)
{
    // Throws the validation error when either phone has fewer than two digits, so a client without
    // a phone can be created only with a requested user name.
    const QString base = OfflineStore::clientUsernameBase(workspacePhone, clientPhone, createdAt);
    // Tries the plain base and then the suffixes 01 to 99, one hundred names in all:
    // "VM001234051430", "VM00123405143001", "VM00123405143002" and so on. The suffix stays at two
    // digits because the pattern in createClientInDatabase accepts ten or twelve digits after
    // "VM00".
    for (int n = 0; n < 100; ++n) {
        const QString candidate =
            n == 0 ? base : base + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        // Both sides are lowered, so a stored name differing only in case counts as taken. The
        // probe runs in the transaction that inserts the client, so the name found free is used in
        // the same unit of work.
        const bool taken =
            t.queryOne(QStringLiteral("SELECT 1 FROM client WHERE LOWER(username) = ? LIMIT 1;"),
                       QVariantList{candidate.toLower()})
                .has_value();
        if (!taken)
            return candidate;
    }
    // Reached when the base and all 99 suffixes are taken. The exception leaves the write, so no
    // client row is stored.
    throw OfflineWriteException::clientUsernameExhausted();
}

// Throws when another live client of the workspace has the same phone. The numbers are compared
// here and not in SQL, where equality would see two spellings of one number as different. Deleted
// clients are left out, so their numbers can be used again, unlike their user names.
void assertClientPhoneAvailableInWorkspace(Db &t, const QString &phone, const QString &wsId,
                                           const std::optional<QString> &excludingClientId = {})
{
    // One number whatever digits it was typed in: "۰۷۰۰۰۰۰۰۰۱" is "0700000001".
    const QList<QVariantMap> phones = t.query(
        QStringLiteral("SELECT client_id, phone_number FROM client WHERE ws_id = ? AND "
                       "phone_number IS NOT NULL AND deleted_at IS NULL;"),
        QVariantList{wsId});
    for (const QVariantMap &row : phones) {
        // An update passes the client's own id; without this skip its stored phone would collide
        // with itself.
        if (excludingClientId && textOr(row, QStringLiteral("client_id")) == *excludingClientId)
            continue;
        if (SearchFolding::same(textOr(row, QStringLiteral("phone_number")), phone))
            throw OfflineWriteException::clientPhoneAlreadyInWorkspace();
    }
}

// Overlays the listed keys of source on target. A key that is present with a null value overwrites
// and so clears the column; an absent key keeps what target has. Keys outside the list, such as
// "rev" or "username", are ignored, so a caller cannot change them this way.
QVariantMap copyAllowed(const QVariantMap &source, QVariantMap target, const QStringList &allowed)
{
    for (const QString &key : allowed) {
        if (source.contains(key))
            target.insert(key, source.value(key));
    }
    return target;
}

// Builds the confirmed transaction for one opening balance, with the client as sender in both
// directions. A deposit of 500 Dollar names the accountant's account as receiver and leaves the
// receiver amount and currency null; a withdrawal of 500 Dollar names the client itself and
// repeats 500 Dollar on the receiver side.
QVariantMap openingTransactionRow(const OpeningBalance &opening, const QString &clientId,
                                  const QString &stamp, const QString &wsId)
{
    const bool withdrawal = opening.type == QLatin1String("Withdrawal");
    QVariantMap row;
    row.insert(QStringLiteral("tx_id"), Uuid::v7());
    row.insert(QStringLiteral("ws_id"), wsId);
    row.insert(QStringLiteral("date_time"), stamp);
    row.insert(QStringLiteral("type"), opening.type);
    row.insert(QStringLiteral("sender_id"), clientId);
    row.insert(QStringLiteral("receiver_id"), QVariant());
    row.insert(QStringLiteral("receiver_type"), QStringLiteral("Other"));
    row.insert(QStringLiteral("custom_receiver_name"),
               withdrawal ? QStringLiteral("__SELF__") : QStringLiteral("__ACCOUNTANT_ACCOUNT__"));
    row.insert(QStringLiteral("sender_amount"), opening.amount);
    row.insert(QStringLiteral("sender_currency"), opening.currency);
    row.insert(QStringLiteral("receiver_amount"),
               withdrawal ? QVariant(opening.amount) : QVariant());
    row.insert(QStringLiteral("receiver_currency"),
               withdrawal ? QVariant(opening.currency) : QVariant());
    row.insert(QStringLiteral("commission_amount"), 0.0);
    row.insert(QStringLiteral("receiver_phone_number"), QVariant());
    row.insert(QStringLiteral("note"), QVariant());
    row.insert(QStringLiteral("status"), QStringLiteral("Confirmed"));
    row.insert(QStringLiteral("is_confirmed"), 1);
    row.insert(QStringLiteral("corrects_tx_id"), QVariant());
    row.insert(QStringLiteral("voided_at"), QVariant());
    // Matches the revision pair 0, 1 with which the creation is put in the outbox.
    row.insert(QStringLiteral("rev"), 1);
    row.insert(QStringLiteral("created_at"), stamp);
    row.insert(QStringLiteral("updated_at"), stamp);
    row.insert(QStringLiteral("deleted_at"), QVariant());
    row.insert(QStringLiteral("money_route"), QStringLiteral("OpeningBalance"));
    row.insert(QStringLiteral("transfer_group_id"), QVariant());
    row.insert(QStringLiteral("transfer_leg"), QVariant());
    return row;
}

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<QVariantMap> createClientInDatabase(std::shared_ptr<LocalDatabase> database,
                                                QString deviceId, QVariantMap form,
                                                std::optional<QString> preparedPasswordHash,
                                                QString wsId)
{
    // The parameters are taken by value because this coroutine suspends while hashing and while
    // writing; its frame has to own them until then.
    const QString fullName = SingleLineText::clean(textOr(form, QStringLiteral("full_name")));
    // Neither trimmed nor cleaned: spaces count towards the length and are hashed as typed. The
    // length is checked even when a prepared verifier replaces the hashing, so the form needs a
    // valid password in both cases.
    const QString password = textOr(form, QStringLiteral("password"));
    // Names keep the forms' bound here too: nothing longer reaches the outbox and the service.
    if (fullName.isEmpty() || password.size() < kMinPasswordLength ||
        password.size() > kMaxPasswordLength || !SingleLineText::nameFits(fullName) ||
        !SingleLineText::nameFits(textOr(form, QStringLiteral("father_name"))))
        throw OfflineWriteException::clientValidation();

    QString verifier;
    // A blank prepared verifier counts as none. Hashing is finished before the database job
    // starts, so no transaction is open while it runs.
    if (preparedPasswordHash && !preparedPasswordHash->trimmed().isEmpty()) {
        verifier = preparedPasswordHash->trimmed();
    } else {
        QCoro::Task<QString> hashing = ClientPasswordHasher::hashInBackground(password);
        verifier = co_await hashing;
    }
    ClientPasswordHasher::parse(verifier); // a verifier not in canonical form fails here

    // One instant serves the whole creation: the row's stamps, the first period, the opening
    // transactions and the day, hour and minute in the user name. Reading the clock again could
    // make them disagree.
    const QDateTime createdAt = Clock::instance().nowUtc().toUTC();
    const QString stamp = IsoDateTime::toUtcStamp(createdAt);
    const QString clientId = Uuid::v7();
    const QString phone = SingleLineText::clean(textOr(form, QStringLiteral("phone_number")));

    QVariantMap row;
    row.insert(QStringLiteral("client_id"), clientId);
    row.insert(QStringLiteral("ws_id"), wsId);
    row.insert(QStringLiteral("full_name"), fullName);
    row.insert(QStringLiteral("father_name"), oneLine(form.value(QStringLiteral("father_name"))));
    row.insert(QStringLiteral("national_id"), oneLine(form.value(QStringLiteral("national_id"))));
    // A blank phone becomes null, which the duplicate check leaves out; stored as empty text it
    // would be compared like a number.
    row.insert(QStringLiteral("phone_number"), phone.isEmpty() ? QVariant() : QVariant(phone));
    // Filled in inside the transaction below, since finding a free name needs the database.
    row.insert(QStringLiteral("username"), QVariant());
    // Set for a requested user name as well, which has to match the same pattern as a generated
    // one. updateClientInDatabase reads this mark before it lets the phone change.
    row.insert(QStringLiteral("username_generated"), 1);
    // Stored as given, without oneLine, so an address may keep its line breaks.
    row.insert(QStringLiteral("address"), form.value(QStringLiteral("address")));
    row.insert(QStringLiteral("rev"), 1);
    row.insert(QStringLiteral("created_at"), stamp);
    row.insert(QStringLiteral("updated_at"), stamp);
    row.insert(QStringLiteral("deleted_at"), QVariant());

    // Captures copies because the job runs later, through withDb, and is mutable because it puts
    // the user name into its own copy of row. Whatever is thrown inside ends the transaction, so
    // the client, its period, its openings and their outbox operations are stored together or not
    // at all.
    auto write = [=](Db &t) mutable -> QVariantMap {
        const QString requested = textOr(form, QStringLiteral("username")).trimmed().toUpper();
        const std::optional<QVariantMap> workspace =
            t.queryOne(QStringLiteral("SELECT phone FROM workspace WHERE ws_id = ? LIMIT 1;"),
                       QVariantList{wsId});
        // Without a workspace row the phone is empty and a generated name fails validation; a
        // requested name does not need it.
        const QString workspacePhone =
            workspace ? textOr(*workspace, QStringLiteral("phone")) : QString();
        const QString username = requested.isEmpty()
                                     ? allocateClientUsername(t, workspacePhone, phone, createdAt)
                                     : requested;
        // Ten digits are the plain base, twelve the base with its suffix. \A and \z bind the whole
        // text; $ would also match before a closing line break.
        static const QRegularExpression pattern(QStringLiteral("\\A(?:VM00[0-9]{10}(?:[0-9]{2})?)\\z"));
        if (!pattern.match(username).hasMatch())
            throw OfflineWriteException::clientValidation();
        row.insert(QStringLiteral("username"), username);

        // Read before the first insert, so a bad opening entry is found while nothing has been
        // written.
        const QList<OpeningBalance> openings =
            openingBalances(form.value(QStringLiteral("opening_balances")));
        if (!phone.isEmpty())
            assertClientPhoneAvailableInWorkspace(t, phone, wsId);

        // The client row goes first, because its period and its transactions refer to it; the
        // period comes next, so that it exists when the opening transactions are linked.
        OfflineStoreRows::insert(t, QStringLiteral("client"), OfflineStoreRows::newClientColumns(),
                                 row);
        ClientAccountPeriodService::ensureClientPeriod(t, clientId, stamp, wsId);
        OutboxRepo outbox(t, deviceId);
        // The verifier goes into this copy only; row, from which the result is built, stays
        // without it.
        QVariantMap payload = row;
        payload.insert(QStringLiteral("password_hash"), verifier);
        // Queued ahead of the opening transactions, so that the outbox holds the client's creation
        // before operations that name the client.
        outbox.enqueue(wsId, QStringLiteral("client"), clientId, QStringLiteral("create"), payload,
                       0, 1);

        QVariantList openingRows;
        for (const OpeningBalance &opening : openings) {
            // Each opening is a transaction of its own, with its row, its period link and its
            // outbox operation. Leaving out one of the three would leave it stored but unlinked or
            // never sent.
            const QVariantMap tx = openingTransactionRow(opening, clientId, stamp, wsId);
            OfflineStoreRows::insert(t, QStringLiteral("transaction"),
                                     OfflineStoreRows::transactionColumns(), tx);
            ClientAccountPeriodService::associateTransaction(t, tx, wsId);
            const QString txId = tx.value(QStringLiteral("tx_id")).toString();
            outbox.enqueue(wsId, QStringLiteral("transaction"), txId, QStringLiteral("create"), tx,
                           0, 1);
            openingRows.append(OfflineStoreRows::withId(tx, txId));
        }

        QVariantMap result = OfflineStoreRows::withId(row, clientId);
        result.insert(QStringLiteral("opening_transactions"), openingRows);
        return result;
    };
    auto job = [write = std::move(write)](Db &db) mutable { return db.transaction(write); };
    QCoro::Task<QVariantMap> writing = database->withDb(std::move(job));
    co_return co_await writing;
}

// Starts from the stored row, overlays the permitted values, then writes and queues the whole row
// under the next revision. The lambda may capture by reference because db.transaction runs it
// before this function returns.
QVariantMap updateClientInDatabase(Db &db, const QString &deviceId, const QString &clientId,
                                   const QVariantMap &values, const QString &wsId)
{
    static const QStringList allowed = {QStringLiteral("full_name"), QStringLiteral("father_name"),
                                        QStringLiteral("national_id"),
                                        QStringLiteral("phone_number"), QStringLiteral("address")};
    auto write = [&](Db &t) -> QVariantMap {
        const std::optional<QVariantMap> stored =
            t.queryOne(QStringLiteral("SELECT * FROM client WHERE client_id = ? AND ws_id = ? "
                                      "AND deleted_at IS NULL LIMIT 1;"),
                       QVariantList{clientId, wsId});
        // A plain logic_error, unlike the coded OfflineWriteException of the other refusals here.
        if (!stored)
            throw std::logic_error("Client not found");
        QVariantMap row = copyAllowed(values, *stored, allowed);
        // Cleans the stored values too, not only those sent, so any edit also tidies an older name
        // that holds a line break.
        for (const QString &key : {QStringLiteral("full_name"), QStringLiteral("father_name"),
                                   QStringLiteral("national_id")}) {
            if (row.contains(key))
                row.insert(key, oneLine(row.value(key)));
        }
        // Only names that were sent are measured: a stored name over the bound does not block an
        // edit of, say, the address.
        for (const QString &key : {QStringLiteral("full_name"), QStringLiteral("father_name")})
            if (values.contains(key) && !SingleLineText::nameFits(textOr(row, key)))
                throw OfflineWriteException::clientValidation();
        // Stored as creation stores it: trimmed, and no phone when nothing is left, so the
        // duplicate check compares like with like.
        if (values.contains(QStringLiteral("phone_number")) &&
            !ValueReaders::isNull(values.value(QStringLiteral("phone_number")))) {
            const QString trimmed =
                SingleLineText::clean(textOr(values, QStringLiteral("phone_number")));
            row.insert(QStringLiteral("phone_number"),
                       trimmed.isEmpty() ? QVariant() : QVariant(trimmed));
        }

        // A phone change is refused until the client has a generated user name: the sign-in
        // name was made from the phone. An empty phone and no phone are the same phone.
        if (!ValueReaders::isNull(values.value(QStringLiteral("phone_number")))) {
            const QString next = textOr(values, QStringLiteral("phone_number")).trimmed();
            const QString current = textOr(*stored, QStringLiteral("phone_number")).trimmed();
            // Compares the trimmed texts, so the same number typed in other digits counts as a
            // change here, even though the duplicate check treats both as one number.
            if (next != current) {
                const QVariant generated = stored->value(QStringLiteral("username_generated"));
                // The mark may arrive as a boolean or as an integer; true and 1 count, while null
                // or another value means the name was not generated.
                const bool isGenerated =
                    (generated.typeId() == QMetaType::Bool && generated.toBool()) ||
                    (ValueReaders::isInteger(generated) && generated.toLongLong() == 1);
                if (textOr(*stored, QStringLiteral("username")).trimmed().isEmpty() || !isGenerated)
                    throw OfflineWriteException::clientPhoneRequiresUsername();
            }
        }
        // Taken from the merged row, so the check also runs when the phone was not sent, against
        // the stored number.
        const QString phone = textOr(row, QStringLiteral("phone_number")).trimmed();
        if (!phone.isEmpty())
            assertClientPhoneAvailableInWorkspace(t, phone, wsId, clientId);

        // The next revision is derived from the row read in this same transaction. A stored
        // revision of 4 writes 5 and queues the pair 4, 5, telling which revision the edit was
        // based on.
        const qlonglong storedRev = OfflineStoreRows::revisionOf(*stored);
        // Puts the identity columns back from the stored row, so they hold even if the allowed
        // list is ever extended.
        row.insert(QStringLiteral("client_id"), stored->value(QStringLiteral("client_id")));
        row.insert(QStringLiteral("ws_id"), stored->value(QStringLiteral("ws_id")));
        row.insert(QStringLiteral("rev"), storedRev + 1);
        row.insert(QStringLiteral("updated_at"), IsoDateTime::nowStamp());
        OfflineStoreRows::updateWhereKeyAndWorkspace(t, QStringLiteral("client"), row.keys(), row,
                                                     QStringLiteral("client_id"));
        OutboxRepo outbox(t, deviceId);
        outbox.enqueue(wsId, QStringLiteral("client"), clientId, QStringLiteral("update"), row,
                       storedRev, storedRev + 1);
        return OfflineStoreRows::withId(row, clientId);
    };
    return db.transaction(write);
}

} // namespace

QString OfflineStore::clientUsernameBase(const QString &workspacePhone, const QString &clientPhone,
                                         const QDateTime &createdAt)
{
    const QString workspaceDigits = digits(workspacePhone);
    const QString clientDigits = digits(clientPhone);
    // With fewer digits right(2) would return a shorter text and the name would miss the ten
    // digits its pattern demands.
    if (workspaceDigits.size() < 2 || clientDigits.size() < 2)
        throw OfflineWriteException::clientValidation();
    const QDateTime kabul = AccountingTimeService::inKabul(createdAt);
    const auto two = [](int value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    // A workspace phone ending in 12, a client phone ending in 34 and a creation on the 5th at
    // 10:00 UTC, 14:30 in Kabul, give "VM001234051430". Two clients with the same endings in the
    // same minute get the same base, which is why allocateClientUsername adds suffixes.
    return QStringLiteral("VM00") + workspaceDigits.right(2) + clientDigits.right(2) +
           two(kabul.date().day()) + two(kabul.time().hour()) + two(kabul.time().minute());
}

// Three checks come first and the deletions after them, in one transaction, so the state that was
// checked is the state that is deleted and a refusal removes nothing.
void OfflineStore::discardClientPhoneCollisionInDatabase(const QString &clientId, Db &db,
                                                         const QString &wsId)
{
    auto write = [&](Db &t) {
        // Only a creation in conflict for exactly this error qualifies; a client refused for
        // another reason stays.
        const bool refused =
            t.queryOne(QStringLiteral("SELECT 1 FROM change_log WHERE ws_id = ? AND entity = "
                                      "'client' AND entity_id = ? AND change_type = 'create' AND "
                                      "sync_state = 'conflict' AND "
                                      "error = 'client_phone_already_registered' LIMIT 1;"),
                       QVariantList{wsId, clientId})
                .has_value();
        if (!refused)
            throw OfflineWriteException::clientPhoneCollisionNotResolvable();
        // Voided and deleted transactions count as well, on either side, since their rows still
        // name the client.
        const bool hasTransactions =
            t.queryOne(QStringLiteral("SELECT 1 FROM \"transaction\" WHERE ws_id = ? AND "
                                      "(sender_id = ? OR receiver_id = ?) LIMIT 1;"),
                       QVariantList{wsId, clientId, clientId})
                .has_value();
        if (hasTransactions)
            throw OfflineWriteException::clientPhoneCollisionHasTransactions();
        // Looks at every operation of the client, not only its creation: one acknowledged
        // operation means the server has accepted something about it, and deleting the local row
        // would leave the two sides apart.
        const bool acked =
            t.queryOne(QStringLiteral("SELECT 1 FROM change_log WHERE ws_id = ? AND entity = "
                                      "'client' AND entity_id = ? AND sync_state = 'acked' "
                                      "LIMIT 1;"),
                       QVariantList{wsId, clientId})
                .has_value();
        if (acked)
            throw OfflineWriteException::clientPhoneCollisionNotResolvable();

        // The ids are collected before anything is deleted, because conflict rows are found only
        // through op_id. The conflicts then go before the operations they belong to.
        const QList<QVariantMap> operations =
            t.query(QStringLiteral("SELECT op_id FROM change_log WHERE ws_id = ? AND entity = "
                                   "'client' AND entity_id = ? AND sync_state <> 'acked';"),
                    QVariantList{wsId, clientId});
        for (const QVariantMap &operation : operations)
            t.execute(QStringLiteral("DELETE FROM conflict WHERE op_id = ?;"),
                      QVariantList{operation.value(QStringLiteral("op_id"))});
        for (const QVariantMap &operation : operations)
            t.execute(QStringLiteral("DELETE FROM change_log WHERE op_id = ?;"),
                      QVariantList{operation.value(QStringLiteral("op_id"))});
        // Links and periods name the client by foreign key, so they go first.
        t.execute(QStringLiteral("DELETE FROM transaction_client_period WHERE ws_id = ? AND "
                                 "client_id = ?;"),
                  QVariantList{wsId, clientId});
        t.execute(QStringLiteral("DELETE FROM client_account_period WHERE ws_id = ? AND "
                                 "client_id = ?;"),
                  QVariantList{wsId, clientId});
        // The row is really removed, not marked with deleted_at: a marked row would keep its user
        // name taken in allocateClientUsername.
        t.execute(QStringLiteral("DELETE FROM client WHERE client_id = ? AND ws_id = ?;"),
                  QVariantList{clientId, wsId});
    };
    db.transaction(write);
}

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<QVariantMap> OfflineStore::createClient(QVariantMap form,
                                                    std::optional<QString> preparedPasswordHash)
{
    std::exception_ptr failure;
    try {
        // Opening is inside the try as well, so a missing identity or a failed database is
        // converted like a failed write. It also refreshes the workspace row whose phone the user
        // name is made from.
        QCoro::Task<WorkspaceDb> opening = open();
        const WorkspaceDb handle = co_await opening;
        QCoro::Task<QVariantMap> creating =
            createClientInDatabase(handle.database, handle.deviceId, std::move(form),
                                   std::move(preparedPasswordHash), handle.wsId);
        // Awaited here and not handed on as a task, so that an exception from the write is raised
        // inside this try.
        co_return co_await creating;
    } catch (...) {
        failure = std::current_exception();
    }
    throw OfflineWriteException::fromCause(failure);
}

// Unlike createClient, this lets errors pass unchanged, so a caller can meet std::logic_error and
// storage errors besides OfflineWriteException.
QCoro::Task<QVariantMap> OfflineStore::updateClient(QString clientId, QVariantMap values)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The job owns its copies; updateClientInDatabase takes references to them, which stay valid
    // while the job runs.
    auto job = [deviceId = handle.deviceId, clientId = std::move(clientId),
                values = std::move(values), wsId = handle.wsId](Db &db) {
        return updateClientInDatabase(db, deviceId, clientId, values, wsId);
    };
    QCoro::Task<QVariantMap> writing = handle.database->withDb(std::move(job));
    co_return co_await writing;
}

QCoro::Task<QSet<QString>> OfflineStore::clientPhoneCollisionCreateIds()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId](Db &db) {
        // No device id is given, as this only reads and queues no operation.
        return OutboxRepo(db).clientPhoneCollisionCreateIds(wsId);
    };
    QCoro::Task<QSet<QString>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<void> OfflineStore::discardClientPhoneCollision(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The checks are made again inside the job, so an id listed earlier by
    // clientPhoneCollisionCreateIds is refused if its state has changed since.
    auto job = [wsId = handle.wsId, clientId = std::move(clientId)](Db &db) {
        discardClientPhoneCollisionInDatabase(clientId, db, wsId);
    };
    QCoro::Task<void> writing = handle.database->withDb(std::move(job));
    co_await writing;
}
