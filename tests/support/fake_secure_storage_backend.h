// An in-memory key store for tests, with switches for the ways a real one misbehaves.
#pragma once

#include "security/secure_store.h"
#include "utils/async_completion.h"

#include <QMap>
#include <QString>

#include <memory>

class FakeSecureStorageBackend final : public SecureStorageBackend
{
public:
    // What the test sees and steers; shared so it outlives the backend the store owns.
    struct Control
    {
        QMap<QString, QString> entries;
        bool unavailable = false;           // every call fails like a missing key store
        std::optional<QString> probeAnswer; // the text a read of "_ss_probe" gives instead
        bool hang = false;                  // calls never finish until release()
        bool writeFails = false;            // writes throw
        int failCalls = 0; // the next this many calls fail, as a store busy with another copy
        int probeWrites = 0;                // writes of "_ss_probe"
        int reads = 0;
        int writes = 0;
        int removes = 0;
        AsyncCompletion<void> gate; // what hanging calls wait for

        // Lets hanging calls go on (they then act on the entries as usual).
        void release() { gate.setValue(); }
    };

    explicit FakeSecureStorageBackend(
        std::shared_ptr<Control> control = std::make_shared<Control>());

    std::shared_ptr<Control> control() const { return m_control; }

    QCoro::Task<bool> probeAvailable() override;
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

    // Installs a factory in SecureStore that hands out fakes steered by the returned control,
    // and forgets any earlier store.
    static std::shared_ptr<Control> install();

private:
    QCoro::Task<void> enter();
    std::shared_ptr<Control> m_control;
};
