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
    co_return self && confirmed;
}

} // namespace ConsoleConfirmation
