/*
 * Puts the console's yes/no questions to the user by filling in a Confirmation and awaiting
 * askConfirmation(). ask() does the work for a given page; askSignOut() only supplies fixed
 * wording and element keys and hands over to it.
 */
#include "admin/widgets/console_confirmation.h"

#include <QPointer>

namespace ConsoleConfirmation {

QCoro::Task<bool> ask(QWidget *page, QString title, QString text, QString confirmText,
                      bool destructive, Keys keys)
{
    QPointer<QWidget> self(page);
    Confirmation question;
    question.title = title;
    question.text = text;
    question.confirmText = confirmText;
    question.cancelText = QStringLiteral("انصراف");
    question.destructive = destructive;
    question.name = keys.dialog;
    question.titleName = keys.title;
    question.textName = keys.text;
    question.confirmName = keys.accept;
    question.cancelName = keys.cancel;
    QCoro::Task<bool> asked = askConfirmation(page, question);
    const bool confirmed = co_await std::move(asked);
    // The page can be destroyed while the question is open, so self is read after the wait: a
    // confirmed answer for a page that is gone comes back as false.
    co_return self && confirmed;
}

QCoro::Task<bool> askSignOut(QWidget *page)
{
    Keys keys;
    keys.dialog = QStringLiteral("adminLogoutDialog");
    keys.title = QStringLiteral("adminLogoutTitle");
    keys.text = QStringLiteral("adminLogoutText");
    keys.accept = QStringLiteral("adminLogoutConfirm");
    keys.cancel = QStringLiteral("adminLogoutCancel");
    return ask(page, QStringLiteral("خروج از سیستم"),
               QStringLiteral("آیا مطمئن هستید که می\u200Cخواهید از پنل مدیریت خارج شوید؟"),
               QStringLiteral("خروج"), true, keys);
}

} // namespace ConsoleConfirmation
