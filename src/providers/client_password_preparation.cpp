/*
 * Derives a password verifier ahead of time, so that a later take() can hand it out.
 * passwordChanged() arms a timer, the timer calls start(), and start() launches runPreparation(),
 * which writes its result into a shared Pending object. take() reads that object, waiting for its
 * finished signal if needed, and clear() drops both the timer and the result.
 */
#include "providers/client_password_preparation.h"

#include "security/client_password_hasher.h"
#include "utils/owned_task.h"

#include <QCoreApplication>

#include <qcoro/qcorosignal.h>

namespace {

QCoro::Task<void> runPreparation(std::shared_ptr<ClientPasswordPreparation::Pending> pending,
                                 ClientPasswordPreparation::Hasher hasher, QString text)
{
    QString verifier;
    try {
        QCoro::Task<QString> work = hasher(text);
        verifier = co_await work;
    } catch (...) {
        // A failed preparation is not reported: the store derives the verifier itself.
        verifier.clear();
    }
    // Both fields are set before the signal, because a take() resumed by it reads the verifier.
    pending->verifier = verifier;
    pending->done = true;
    Q_EMIT pending->finished();
}

} // namespace

ClientPasswordPreparation::ClientPasswordPreparation(Hasher hasher, QObject *parent)
    : QObject(parent), m_hasher(std::move(hasher))
{
    if (!m_hasher)
        m_hasher = [](QString password) { return ClientPasswordHasher::hashInBackground(password); };
}

ClientPasswordPreparation::~ClientPasswordPreparation() = default;

void ClientPasswordPreparation::passwordChanged(const QString &text)
{
    m_timer.reset();
    m_timerPending = false;
    if (text.size() >= kMinimumLength) {
        // Adding a character and deleting it again within 250 ms ends here: the timer is already
        // dropped, and m_preparedPassword still matches the first text.
        if (m_preparedPassword == text && m_pending)
            return;
        // The handle stays until the next change: deleting a timer from its own callback
        // would free the callback while it runs.
        m_timerPending = true;
        m_timer = Clock::instance().schedule(kQuietMs, [this, text] {
            m_timerPending = false;
            start(text);
        });
        return;
    }
    // A preparation still running finishes unreferenced.
    m_preparedPassword.reset();
    m_pending.reset();
}

void ClientPasswordPreparation::start(const QString &text)
{
    m_preparedPassword = text;
    m_pending = std::make_shared<Pending>();
    OwnedTask::start(QCoreApplication::instance(), runPreparation(m_pending, m_hasher, text),
                     "runPreparation");
}

QCoro::Task<std::optional<QString>> ClientPasswordPreparation::take(QString password)
{
    if (m_preparedPassword != password || !m_pending)
        co_return std::nullopt;
    std::shared_ptr<Pending> pending = m_pending;
    QPointer<ClientPasswordPreparation> self(this);
    // The signal is emitted once per preparation, so waiting for it after done is set would never
    // end.
    if (!pending->done)
        co_await qCoro(pending.get(), &Pending::finished);
    // During the wait this object may have gone or moved on to another text.
    if (!self || self->m_preparedPassword != password || pending->verifier.isEmpty())
        co_return std::nullopt;
    co_return QString(pending->verifier);
}

void ClientPasswordPreparation::clear()
{
    m_timer.reset();
    m_timerPending = false;
    m_preparedPassword.reset();
    m_pending.reset();
}
