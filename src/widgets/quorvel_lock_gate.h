// The app-lock gate around the navigator: every page lies under it. While the signed-in
// accountant's lock is on and the application is locked it shows the lock surface (the
// unlock card, or the online-recovery card) instead of the pages; while that accountant's
// lock is still being read it shows the branded loading view; otherwise the pages as they
// are. The logic lives in QuorvelLockGateModel; this widget mirrors it and owns the fields.
//
// While locked, the window's open dialogs, sheets and their dimming layers are hidden as
// well (they float above the pages) and come back, as they were, after the unlock.
#pragma once

#include "providers/quorvel_lock_gate_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AuthProvider;
class ApplicationStateSource;
class QStackedLayout;

class QuorvelLockGate : public QWidget
{
    Q_OBJECT
public:
    // controller: not owned; lifecycle: not owned, or nullptr for the platform's own.
    QuorvelLockGate(QWidget *content, AuthProvider *auth,
                    QuorvelLockController *controller = &QuorvelLockController::instance(),
                    ApplicationStateSource *lifecycle = nullptr, QWidget *parent = nullptr);
    ~QuorvelLockGate() override;

    QuorvelLockGateModel *model() const { return m_model; }
    QWidget *content() const { return m_content; }
    // The view shown now: the content, the loading view or the lock surface.
    QWidget *currentView() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    class Surface;

    void sync();
    void coverOverlays();
    void uncoverOverlays();

    QuorvelLockGateModel *m_model = nullptr;
    QWidget *m_content = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    Surface *m_surface = nullptr;
    QuorvelLockGateModel::View m_shown = QuorvelLockGateModel::View::content;
    QList<QPointer<QWidget>> m_covered;
};
