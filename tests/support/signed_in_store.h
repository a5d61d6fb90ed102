// A signed-in accountant over a fresh encrypted database, for tests of the offline store's
// operations: its own preference file with the accountant record, a fake clock, a fresh device
// identity, and shortcuts to add clients and run SQL on the database thread.
//
//   SignedInStore store;
//   const QString a = store.addClient("Ahmad", "0700000001");
//   store.wait(OfflineStore::createTransaction(form));
#pragma once

#include "platform/preference_store.h"
#include "support/fake_clock.h"
#include "support/test_database.h"

#include <QVariantMap>

#include <memory>

class SignedInStore
{
public:
    // wsId and phone of the signed-in accountant.
    explicit SignedInStore(const QString &wsId = QStringLiteral("ws-1"),
                           const QString &phone = QStringLiteral("0700000034"));
    ~SignedInStore();
    SignedInStore(const SignedInStore &) = delete;
    SignedInStore &operator=(const SignedInStore &) = delete;

    // Signs another accountant in on the same database.
    void signIn(const QString &wsId, const QString &phone);
    // Removes the accountant record: nobody is signed in.
    void signOut();

    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return TestDatabase::wait(std::move(task));
    }

    // A client made through the store with a requested user name (no hashing: a verifier made
    // once per process is passed in). Yields its id.
    QString addClient(const QString &name, const QString &phone = {});
    // A canonical verifier for "secret1".
    static QString verifier();

    // SQL on the database thread, outside any store operation.
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {});
    qint64 execute(const QString &sql, const QVariantList &params = {});
    // The whole database as text, for "nothing was written" checks.
    QString dump();

    FakeClock &clock() { return m_clock; }
    TestDatabase &database() { return *m_database; }

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<PreferenceStore> m_prefs;
    FakeClock m_clock;
    int m_clients = 0;
};
