// The encrypted synchronisation centre (route "/sync-center"), switched off in this build: the
// status banner, the outbox counts, transfer progress, details, the actions the state allows
// (enable, sync now and erase always disabled; pause and resume behind the authenticator
// step-up), and the notice that the feature is off. Pulling it down reloads the counts.
#pragma once

#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PullRefreshArea;
class QEvent;
class QVBoxLayout;
class SyncV2Provider;

class SyncCenterScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/sync-center");
    // Verifies an authenticator code (the step-up); throws when it is refused.
    using StepUp = std::function<QCoro::Task<void>(QString code)>;

    // stepUp: the service's step-up client when empty.
    explicit SyncCenterScreen(SyncV2Provider *holder, StepUp stepUp = {},
                              QWidget *parent = nullptr);

    // The step-up sequence around an action (pause or resume).
    QCoro::Task<void> withFreshAuthenticator(std::function<QCoro::Task<void>()> action,
                                             QString failureText);

Q_SIGNALS:
    void messageShown(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<std::optional<QString>> promptAuthenticatorCode();
    void build();
    void rebuildContent();
    void showSnack(const QString &text);

    QPointer<SyncV2Provider> m_holder;
    StepUp m_stepUp;
    bool m_builtDark = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    PullRefreshArea *m_scroll = nullptr;
};
