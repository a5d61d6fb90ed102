// The explanatory dialog of one FriendlyMessage: the kind's icon and the title, the message,
// an optional boxed next step, and one closing button.
#pragma once

#include "l10n/friendly_message.h"
#include "utils/app_theme.h"

#include "widgets/rounded_surface_dialog.h"

class QLabel;
class QPushButton;

class FriendlyMessageDialog : public RoundedSurfaceDialog
{
    Q_OBJECT
public:
    FriendlyMessageDialog(const FriendlyMessage &message, const QString &localeName,
                          QWidget *parent = nullptr);

    const FriendlyMessage &message() const { return m_message; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    FriendlyMessage m_message;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_nextStepBox = nullptr;
    QLabel *m_nextStepIcon = nullptr;
    QLabel *m_nextStep = nullptr;
    QPushButton *m_ok = nullptr;
    Brightness m_styledFor = Brightness::light;
};
