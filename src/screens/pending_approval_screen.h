// Shown to an accountant whose account the service has not approved yet: what happens next,
// the ways to reach support and the channel, and sign-out. It keeps no state of its own.
#pragma once

#include "providers/pending_approval_state.h"
#include "utils/app_theme.h"
#include "widgets/page.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class QFrame;
class QPushButton;
class QVBoxLayout;

class PendingApprovalScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/pending-approval");

    explicit PendingApprovalScreen(QWidget *parent = nullptr);
    // sources: the service when not given (tests script them).
    explicit PendingApprovalScreen(PendingApprovalState::Sources sources, QWidget *parent = nullptr);

    // Spacing of the column for a page width: 8 under 350, 12 under 400, 16 otherwise.
    static int spacingFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    // The cards under the title: what happens next, training with the channel's button, and
    // the ways to reach support.
    QFrame *infoCard();
    QFrame *trainingCard();
    QPushButton *joinChannelButton();
    QFrame *supportCard();
    void restyle();
    // Tries each address in turn; names the action in an error bar when the last one fails.
    void launch(const QList<QUrl> &addresses, const QString &name);
    void signOut();
    QString pick(const QString &en, const QString &fa, const QString &ps) const;

    PendingApprovalState *m_state = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    int m_styledSpacing = -1;
    Brightness m_styledBrightness = Brightness::light;
};
