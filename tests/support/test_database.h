// A fresh, real encrypted workspace database for a test: its own app-data and temp
// directories, an in-memory secure store, and no shared LocalDatabase left over from an
// earlier test. Code under test keeps calling LocalDatabase::open() as in the application.
//
//   TestDatabase fixture;
//   std::shared_ptr<LocalDatabase> db = fixture.open();
//   fixture.wait(db->transaction([](Db &t) { ... }));
#pragma once

#include "fake_secure_storage_backend.h"
#include "local/local_database.h"
#include "task_watch.h"
#include "test_app_dirs.h"

#include <memory>

class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // The shared database, opened on first call; throws what the open throws.
    std::shared_ptr<LocalDatabase> open();
    // Forgets the shared database (closing it), so that the next open() opens the file again.
    void forget();

    // Runs a task to its end on the event loop and gives its value or rethrows its error;
    // allows for the slowness of real file work on a busy machine.
    template <typename T> static auto wait(QCoro::Task<T> task, int timeoutMs = 60000)
    {
        auto watch = watchTask(std::move(task));
        settle(watch, timeoutMs);
        if constexpr (std::is_void_v<T>) {
            if (watch->error)
                std::rethrow_exception(watch->error);
        } else {
            return watch->get();
        }
    }

    // A plain in-memory database with the current schema and foreign keys on, for tests of
    // code that works on a Db inside a transaction (services, repositories).
    static std::unique_ptr<Db> memoryDb();

    // Where the database file lives, and its passphrase as the secure store holds it.
    QString path() const;
    QString passphrase() const;
    FakeSecureStorageBackend::Control &secureStore() { return *m_secureStore; }
    const TestAppDirs &dirs() const { return m_dirs; }

private:
    TestAppDirs m_dirs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_secureStore;
};
