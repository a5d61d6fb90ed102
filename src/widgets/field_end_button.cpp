#include "widgets/field_end_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace FieldEndButton {
namespace {

constexpr int kInset = 6; // between the field's edge and the button
constexpr int kGap = 4;   // between the text and the button

// Text margins are counted from the left and the right, not from the start and the end: the
// field's end side must be worked out again whenever its direction changes.
class EndMargin : public QObject
{
public:
    EndMargin(QLineEdit *field, QAbstractButton *button)
        : QObject(field), m_field(field), m_button(button)
    {
        field->installEventFilter(this);
        button->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((watched == m_field && type == QEvent::LayoutDirectionChange) ||
            (watched == m_button && (type == QEvent::Resize || type == QEvent::Show ||
                                     type == QEvent::Hide)))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (!m_field || !m_button)
            return;
        const int end = m_button->isHidden() ? 0 : kInset + m_button->width() + kGap;
        const QMargins margins = m_field->textMargins();
        if (m_field->layoutDirection() == Qt::RightToLeft)
            m_field->setTextMargins(end, margins.top(), 0, margins.bottom());
        else
            m_field->setTextMargins(0, margins.top(), end, margins.bottom());
    }

    QLineEdit *m_field;
    QPointer<QAbstractButton> m_button;
};

} // namespace

void attach(QLineEdit *field, QAbstractButton *button)
{
    // A box layout runs from the start side: the stretch first puts the button at the end.
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->addStretch(1);
    row->addWidget(button);
    new EndMargin(field, button);
}

} // namespace FieldEndButton
