#include "widgets/single_line_guard.h"

#include "utils/single_line_text.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace {

const char *const kGuarded = "_vandrimelSingleLineGuarded";
const char *const kLengthChecked = SingleLineGuard::kLengthCheckedProperty;
constexpr int kQtDefaultMaxLength = 32767;

// A validator that never refuses: it rewrites the text before the field takes it, so the
// field and every listener of its edits see one line only (a handler connected to the edits
// would run after listeners connected earlier and leave later ones with the pasted text).
class OneLine final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        const QString shown = SingleLineText::typedForm(input);
        if (shown != input) {
            // The caret stays after the same character it followed; a run of breaks counts once.
            pos = int(SingleLineText::typedForm(input.left(qBound(0, pos, int(input.size())))).size());
            input = shown;
        }
        return Acceptable;
    }
};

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
    // A field whose form checks the length itself keeps a pasted text whole, so the refusal can
    // say why instead of cutting it silently.
    if (field->maxLength() == kQtDefaultMaxLength && !field->property(kLengthChecked).toBool() && field->echoMode() == QLineEdit::Normal
        && !field->isReadOnly() && field->text().size() <= SingleLineText::kMaxLength)
        field->setMaxLength(SingleLineText::kMaxLength);
    // A field with a validator of its own (numbers, codes) already keeps to its characters.
    if (!field->validator() && field->echoMode() == QLineEdit::Normal)
        field->setValidator(new OneLine(field));
}

} // namespace SingleLineGuard
