// The encrypted synchronisation centre (route "/sync-center"), switched off in this build: the
// status banner, the outbox counts, transfer progress, details, the actions the state allows
// (enable, sync now and erase always disabled; pause and resume behind the authenticator
// step-up), and the notice that the feature is off. Pulling it down reloads the counts.
// Also the two notice screens of the disabled encrypted client access.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PullRefreshArea;
class QLineEdit;
class QVBoxLayout;
class SyncV2Provider;

class SyncCenterScreen : public QWidget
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
    void backRequested();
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

// "Confirm with your authenticator": six digits at most, shown as dots; Enter closes only with
// exactly six digits, the verify button with whatever was typed.
class AuthenticatorCodeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AuthenticatorCodeDialog(QWidget *parent);
    QString code() const;
    QLineEdit *field() const { return m_field; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
};

// A title bar and, once its start-up step has run, the "disabled in this build" notice.
class E2eeNoticeScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { clientAccess, trustedDevices };
    // holder: the trusted-devices screen follows it (and shows nothing from it).
    explicit E2eeNoticeScreen(Kind kind, SyncV2Provider *holder = nullptr,
                              QWidget *parent = nullptr);
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void backRequested();

private:
    void build();
    Kind m_kind;
    bool m_ready = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};

// "/encrypted-client-access": nothing in the system opens it.
class E2eeClientManagementScreen : public E2eeNoticeScreen
{
    Q_OBJECT
public:
    explicit E2eeClientManagementScreen(QWidget *parent = nullptr)
        : E2eeNoticeScreen(Kind::clientAccess, nullptr, parent)
    {
    }
};

// "/encrypted-devices": follows the encrypted-sync holder.
class E2eeDeviceManagementScreen : public E2eeNoticeScreen
{
    Q_OBJECT
public:
    explicit E2eeDeviceManagementScreen(SyncV2Provider *holder, QWidget *parent = nullptr)
        : E2eeNoticeScreen(Kind::trustedDevices, holder, parent)
    {
    }
};
