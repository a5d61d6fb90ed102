// Prepares the verifier of a new client's password while the accountant is still on the form,
// so that the creation rarely waits for the expensive key derivation. Each change of the text
// restarts a quiet period of 250 ms on the clock; when it ends the verifier of that exact text
// is computed off the UI thread. An unchanged text is never prepared twice, and a verifier is
// handed out only for the text it was made from.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"

class ClientPasswordPreparation : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQuietMs = 250;
    static constexpr int kMinimumLength = 6;

    // Computes a verifier; by default ClientPasswordHasher::hashInBackground.
    using Hasher = std::function<QCoro::Task<QString>(QString password)>;

    explicit ClientPasswordPreparation(Hasher hasher = {}, QObject *parent = nullptr);
    ~ClientPasswordPreparation() override;

    // The password text changed (also when only the selection moved).
    void passwordChanged(const QString &text);
    // The prepared verifier of exactly this text, waiting for a preparation that runs; none
    // when nothing was prepared for it, the preparation failed, or the text changed meanwhile.
    QCoro::Task<std::optional<QString>> take(QString password);
    // Drops the timer and the preparation (the screen closes).
    void clear();

    // The text a verifier is prepared (or being prepared) for.
    std::optional<QString> preparedPassword() const { return m_preparedPassword; }
    bool timerPending() const { return m_timerPending; }

    // One preparation's outcome, shared by whoever waits for it.
    class Pending;

private:
    void start(const QString &text);

    Hasher m_hasher;
    std::unique_ptr<Clock::Handle> m_timer;
    bool m_timerPending = false;
    std::optional<QString> m_preparedPassword;
    std::shared_ptr<Pending> m_pending;
};

class ClientPasswordPreparation::Pending : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    QString verifier; // empty: the computation failed
Q_SIGNALS:
    void finished();
};
