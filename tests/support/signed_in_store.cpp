/*
 * Builds a signed-in session on a test database by installing its own preference store and clock
 * process-wide and writing the accountant record there. Clients go through OfflineStore, while
 * query, execute and dump reach the database directly. As the instances are global, two of these
 * objects must not be alive at once.
 */
#include "signed_in_store.h"

#include "db_dump.h"
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "security/client_password_hasher.h"
#include "utils/json_codec.h"

SignedInStore::SignedInStore(const QString &wsId, const QString &phone)
    : m_database(std::make_unique<TestDatabase>())
{
    m_prefs = std::make_unique<PreferenceStore>(m_database->dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(m_prefs.get());
    DeviceIdentityService::resetForTesting();
    Clock::setInstance(&m_clock);
    signIn(wsId, phone);
}

SignedInStore::~SignedInStore()
{
    // The database goes first, while the preferences and clock are still installed; the members
    // behind those pointers are destroyed only after this body.
    m_database.reset();
    DeviceIdentityService::resetForTesting();
    PreferenceStore::setInstance(nullptr);
    Clock::setInstance(nullptr);
}

void SignedInStore::signIn(const QString &wsId, const QString &phone)
{
    QVariantMap record;
    record.insert("id", wsId);
    record.insert("full_name", "Accountant " + wsId);
    record.insert("phone_number", phone);
    m_prefs->setValue("accountant", QString::fromUtf8(JsonCodec::encode(record)));
}

void SignedInStore::signOut()
{
    m_prefs->remove("accountant");
}

QString SignedInStore::verifier()
{
    // A function-local static, so the hash is computed once and reused by later addClient calls.
    static const QString made = ClientPasswordHasher::hash("secret1");
    return made;
}

QString SignedInStore::addClient(const QString &name, const QString &phone)
{
    ++m_clients;
    QVariantMap form;
    form.insert("full_name", name);
    form.insert("password", "secret1");
    form.insert("phone_number", phone);
    // The counter is raised first, so the first client asks for VM009000000001 and names never
    // repeat within one store.
    form.insert("username", QStringLiteral("VM00%1").arg(9000000000LL + m_clients));
    const QVariantMap row = wait(OfflineStore::createClient(form, verifier()));
    return row.value("id").toString();
}

QList<QVariantMap> SignedInStore::query(const QString &sql, const QVariantList &params)
{
    auto db = m_database->open();
    return wait(db->query(sql, params));
}

qint64 SignedInStore::execute(const QString &sql, const QVariantList &params)
{
    auto db = m_database->open();
    return wait(db->execute(sql, params));
}

QString SignedInStore::dump()
{
    auto db = m_database->open();
    auto job = [](Db &d) { return DbDump::dump(d); };
    return wait(db->withDb(std::move(job)));
}
