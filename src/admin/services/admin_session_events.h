// Where the console learns that the administrator's session is over on the service: a
// request sent with the stored token came back 401, or the administrator ended the session
// this console runs on. The application answers by signing out here and showing the
// administrator sign-in with the notice.
#pragma once

#include <QObject>
#include <QString>

namespace admin {

class AdminSessionEvents : public QObject
{
    Q_OBJECT
public:
    static AdminSessionEvents &instance();

    // What the sign-in says after each cause.
    static inline const QString kExpiredNotice =
        QStringLiteral("نشست مدیریت شما به پایان رسیده است. لطفاً دوباره وارد شوید.");
    static inline const QString kOwnSessionEndedNotice =
        QStringLiteral("نشست فعلی شما پایان یافت. برای ادامه دوباره وارد شوید.");

    void report(const QString &notice) { Q_EMIT sessionEnded(notice); }

Q_SIGNALS:
    void sessionEnded(const QString &notice);

private:
    AdminSessionEvents() = default;
};

} // namespace admin
