#include "widgets/dialog_presenter.h"

#include "widgets/modal_barrier.h"

#include <QDialog>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace {
DialogAnswerer &answerer()
{
    static DialogAnswerer instance;
    return instance;
}
} // namespace

void setDialogAnswerer(DialogAnswerer answerer)
{
    ::answerer() = std::move(answerer);
}

QCoro::Task<int> presentDialog(QDialog *dialog)
{
    // The promise lives apart from the dialog, so deleting the dialog cannot lose the wake-up.
    auto closed = std::make_shared<QPromise<int>>();
    closed->start();
    auto finish = [closed](int result) {
        if (!closed->future().isFinished()) {
            closed->addResult(result);
            closed->finish();
        }
    };
    QObject::connect(dialog, &QDialog::finished, dialog, finish);
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(QDialog::Rejected); });
    if (answerer()) {
        if (const std::optional<int> answer = answerer()(dialog)) {
            // From the event loop, as a user's answer would come: never inside the caller.
            QTimer::singleShot(0, dialog, [dialog, code = *answer] { dialog->done(code); });
            co_return co_await closed->future();
        }
    }
    if (QWidget *window = dialog->parentWidget()) {
        // Not modal to the toolkit: the barrier over the window blocks it instead, so that a
        // tap outside the dialog can close it.
        dialog->setWindowModality(Qt::NonModal);
        new ModalBarrier(window->window(), dialog);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    } else {
        dialog->open();
    }
    co_return co_await closed->future();
}

QCoro::Task<int> presentAndDispose(QDialog *dialog, std::function<void()> readWhileAlive)
{
    QPointer<QDialog> alive(dialog);
    const int result = co_await presentDialog(dialog);
    if (!alive)
        co_return QDialog::Rejected;
    if (readWhileAlive)
        readWhileAlive();
    alive->deleteLater();
    co_return result;
}
