// The accountant's own activity log: counters, a filter by event type, the entries page by
// page as the list is scrolled, and a details dialog per entry with the values before and
// after the change. Everything is read from the service and lives only while the screen is open.
#pragma once

#include "providers/accountant_audit_log_state.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class AccountantAuditLogsScreen : public Page
{
    Q_OBJECT
public:
    explicit AccountantAuditLogsScreen(QWidget *parent = nullptr);

    AccountantAuditLogState &state() { return *m_state; }
    bool isFilterOpen() const { return m_filterOpen; }

    QCoro::Task<void> refresh();
    // The details of one entry; completes when the dialog closes.
    QCoro::Task<void> showLogDetails(AuditLogEntry entry);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    void rebuild();
    QFrame *statsCard(QWidget *content, const AccountantAuditLogState::Stats &stats);
    QFrame *filterCard(QWidget *content);
    QWidget *emptyView(QWidget *content);
    void stateChanged();
    void appendEntries();
    void showNotice(AccountantAuditLogState::Notice kind, const QString &message);
    void scrolled(int value);
    QWidget *entryCard(const AuditLogEntry &entry);

    AccountantAuditLogState *m_state = nullptr;
    bool m_filterOpen = false;
    bool m_builtLoading = true;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_moreSpinner = nullptr;
    qsizetype m_shown = 0;
};
