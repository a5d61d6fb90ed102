// The workspace's safe (cash box): confirmed balance per safe currency, today's cash in and
// out, the pending, opening and conflict notices, the three safe operations with their dialogs
// and the latest entries with a currency filter and the actions of manual entries. Everything
// is read from and written to the local store; after each write the screen asks for a sync
// pass and reloads. Data-changed notices reload it too.
#pragma once

#include "providers/safe_state.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QLabel;

class SafeScreen : public Page
{
    Q_OBJECT
public:
    // source: the safe summary (the store's when not given).
    explicit SafeScreen(SafeState::Sources sources = SafeState::Sources::standard(),
                        QWidget *parent = nullptr);

    SafeState *state() const { return m_state; }
    QString currencyFilter() const { return m_filter; }
    void setCurrencyFilter(const QString &currency);

    QCoro::Task<void> load();
    // "confirm", "void" or "restore" on a manual entry.
    QCoro::Task<void> applyEntryAction(QVariantMap entry, QString action);
    // The entry dialog of "ManualAdd", "ManualRemove" or "Correction".
    QCoro::Task<void> entryDialog(QString kind);
    QCoro::Task<void> setupOpenings(QStringList openingCurrencies);

    // The label of a currency in the active language; other texts unchanged.
    QString currencyLabel(const QString &currency) const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildEntryCard(const QVariantMap &entry, QWidget *parent);

    SafeState *m_state = nullptr;
    QString m_filter;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    int m_builtForWidth = -1;
    bool m_rebuildQueued = false;
};
