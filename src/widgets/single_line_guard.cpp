#include "widgets/single_line_guard.h"

#include "utils/single_line_text.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

const char *const kGuarded = "_vandrimelSingleLineGuarded";
constexpr int kQtDefaultMaxLength = 32767;

void tidy(QLineEdit *field, const QString &text)
{
    if (field->echoMode() != QLineEdit::Normal)
        return;
    const QString shown = SingleLineText::typedForm(text);
    if (shown == text)
        return;
    // The caret stays after the same character it followed; a run of breaks counts once.
    const int caret = int(SingleLineText::typedForm(text.left(field->cursorPosition())).size());
    field->setText(shown);
    field->setCursorPosition(qBound(0, caret, int(shown.size())));
    // setText reports no edit; listeners of the user's edits see what the field shows.
    Q_EMIT field->textEdited(shown);
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *field = qobject_cast<QLineEdit *>(watched))
                SingleLineGuard::guard(field);
        return false;
    }
};

} // namespace

namespace SingleLineGuard {

void install()
{
    static QPointer<Filter> installed;
    if (installed || !qApp)
        return;
    installed = new Filter(qApp);
    qApp->installEventFilter(installed);
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            guard(field);
}

void guard(QLineEdit *field)
{
    if (!field || field->property(kGuarded).toBool())
        return;
    field->setProperty(kGuarded, true);
    // A longer text already in the field (shown read-only, or loaded for editing) is never cut.
    if (field->maxLength() == kQtDefaultMaxLength && field->echoMode() == QLineEdit::Normal
        && !field->isReadOnly() && field->text().size() <= SingleLineText::kMaxLength)
        field->setMaxLength(SingleLineText::kMaxLength);
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [field](const QString &text) { tidy(field, text); });
}

} // namespace SingleLineGuard
