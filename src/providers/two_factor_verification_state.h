// The second step of a sign-in with two-step verification, apart from its widgets, the same for
// an accountant and an administrator: the code typed (one text shared by the code field and the
// backup-code field), whether the backup-code box is open, whether a check runs, and the check
// itself. Each kind of user has its own check (the accountant's through the sign-in state, the
// administrator's through the console's two-factor holder), its own pause before leaving and
// its own dashboard; the flow is one. The page owns the state: an answer that arrives after the
// page has gone changes nothing and asks for nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AuthProvider;
class PermissionProvider;
class TwoFactorProvider;

class TwoFactorVerificationState : public QObject
{
    Q_OBJECT
public:
    enum class UserKind { accountant, administrator };

    // What one check of a code came to.
    struct Answer
    {
        enum class Kind { signedIn, refused };
        Kind kind = Kind::refused;
        // A refusal's own words and error code, where the check gives them.
        QString message;
        QString code;
    };

    struct Sources
    {
        // Checks the code with the challenge; throws when the check could not be made.
        std::function<QCoro::Task<Answer>(QString userId, QString code, QString twoFaToken)> verify;
        // The wait between a completed sign-in and the request to leave.
        std::function<QCoro::Task<void>()> pauseBeforeLeaving;
        // Where a completed sign-in leaves for, every earlier page closed.
        QString dashboardRoute;

        // The accountant's, through the sign-in state; a completed sign-in hands the profile to
        // the permissions and leaves for "/dashboard" once the current frame is done. The
        // administrator's come with the console's two-factor holder
        // (admin::TwoFactorProvider::signInSources).
        static Sources standard(AuthProvider *auth, PermissionProvider *permissions);
    };

    // What verify() did, for the page's messages.
    struct Attempt
    {
        enum class Kind { ignored, emptyCode, signedIn, refused, failed };
        Kind kind = Kind::ignored;
        QString message;
        QString code;
    };

    static constexpr int kCodeLength = 6;

    // holder: the kind's two-factor holder, whose check flag and error the page shows (may be
    // null).
    TwoFactorVerificationState(UserKind kind, QString userId, QString twoFaToken, Sources sources,
                               TwoFactorProvider *holder, QObject *parent = nullptr);

    UserKind kind() const { return m_kind; }
    QString userId() const { return m_userId; }
    QString twoFaToken() const { return m_twoFaToken; }
    QString codeText() const { return m_codeText; }
    bool isBackupCodeShown() const { return m_showBackupCode; }
    // A check runs, or one succeeded and the page is leaving (nothing more starts then).
    bool isSubmitting() const { return m_isSubmitting; }
    // The verify button's busy look: this check or the holder's.
    bool isBusy() const;
    // The holder's last check error, shown in the page's error box.
    std::optional<QString> error() const;

    void setCodeText(const QString &text);
    // Opens the backup-code box; it stays open.
    void showBackupCode();
    // True when a code typed into the code field is one to send by itself: six characters and
    // no check running.
    bool sendsByItself(const QString &typed) const;

    // Sends the trimmed code with the challenge. A success keeps isSubmitting set and, after
    // the kind's pause, emits leaveRequested. A refusal empties the code.
    QCoro::Task<Attempt> verify();

Q_SIGNALS:
    void changed();
    // Every page closes; the route becomes the only one.
    void leaveRequested(const QString &route);

private:
    void setSubmitting(bool submitting);

    UserKind m_kind;
    QString m_userId;
    QString m_twoFaToken;
    Sources m_sources;
    QPointer<TwoFactorProvider> m_holder;
    QString m_codeText;
    bool m_showBackupCode = false;
    bool m_isSubmitting = false;
};
