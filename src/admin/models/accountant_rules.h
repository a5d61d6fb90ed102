// Rules of the accountant management pages that hold no widget: the age text of an account,
// the labels of the restriction notice, the notice body, and the checks of the registration
// and password-reset forms.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace admin {

struct Accountant;

namespace AccountantRules {

// "امروز", "دیروز", "n روز پیش" below a week, else the Gregorian date "yyyy/MM/dd" (fa). Whole
// days from createdAt to now; a creation time in the future reads "امروز".
QString creationText(const QDateTime &createdAt, const QDateTime &now);

// The notice dialog's own labels (they name "restricted" and "limited" the other way round
// from the record's labels: these are the accountant side's names). Unknown values unchanged.
QString noticeStatusLabel(const QString &value);
QString noticeAccessLabel(const QString &value);
// The label of value for the change kind ("status" or anything else for the access level).
QString noticeLabel(const QString &restrictionType, const QString &value);
QString defaultNoticeMessage(const QString &restrictionType, const QString &previousValue,
                             const QString &newValue);
// The notice as sent: seven keys in order (a reason of nothing but blanks counts as given).
QList<QPair<QString, QString>> noticeBody(const QString &accountantId,
                                          const QString &restrictionType,
                                          const QString &message, const QString &previousValue,
                                          const QString &newValue, const QString &reason);

// The registration form's fields in the order sent.
struct Registration
{
    QString fullName;
    QString fatherName;
    QString nationalId;
    QString shopName;
    QString address;
    QString phoneNumber;
    QString province; // empty: none chosen
    QString password;
    QString passwordRepeat;
};
// Keys of the field messages: "full_name", "father_name", "national_id", "shop_name",
// "address", "province", "phone_number", "password", "password_repeat".
QMap<QString, QString> registrationErrors(const Registration &form);
// Empty when the two passwords match exactly, else the mismatch message.
QString passwordMismatch(const Registration &form);
// The eight texts sent, in order: trimmed, the password as typed.
QList<QPair<QString, QString>> registrationBody(const Registration &form);
QStringList provinces();

// The details page's reset: the message that stops it, or nothing when it may be sent.
std::optional<QString> resetPasswordProblem(const QString &password, const QString &repeat);

} // namespace AccountantRules
} // namespace admin
