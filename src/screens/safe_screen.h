// The workspace's safe (cash box): confirmed balance per safe currency, today's cash in and
// out, the pending, opening and conflict notices, the three safe operations with their dialogs
// and the latest entries with a currency filter and the actions of manual entries. Everything
// is read from and written to the local store; after each write the screen asks for a sync
// pass and reloads. Data-changed notices reload it too.
//
// The page is built once; a reload, a filter, a resize, a theme or a language brings its parts
// up to date in place, entry cards found again by their id, so scroll position, focus and an
// open menu survive.
#pragma once

#include "providers/safe_state.h"
#include "utils/coalesced_call.h"
#include "widgets/page.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AppBar;
class CenteredContent;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class AppButton;
class SafeBalanceCard;
class SafeCardGrid;
class SafeEntryCard;
class SafeMovementCard;
class SafeNotice;
class SafeSectionHeader;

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
    QCoro::Task<void> applyEntryAction(SafeEntry entry, QString action);
    // The entry dialog of "ManualAdd", "ManualRemove" or "Correction".
    QCoro::Task<void> entryDialog(QString kind);
    QCoro::Task<void> setupOpenings(QStringList openingCurrencies);

    // The label of a currency in the active language; other texts unchanged.
    QString currencyLabel(const QString &currency) const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildBar();
    void buildLoading();
    // The scrolling page, built when the first load ends.
    void buildPage();
    void buildOperations(QVBoxLayout *column);
    void buildFilter(QVBoxLayout *column);

    // Brings every part to the state, the language, the theme and the width in effect.
    void refresh();
    void queueRefresh();
    void refreshBar();
    void applyWidth();
    void refreshNotices(const SafeSummary &summary);
    void refreshFigures(const SafeSummary &summary);
    void refreshOperations();
    void refreshFilter();
    void refreshEntries(const SafeSummary &summary);
    // Shows a notice while wanted, made when it first is and removed when it no longer is;
    // answers it while shown. position: its place among the notices.
    SafeNotice *keepNotice(QPointer<SafeNotice> &notice, bool wanted, int position,
                           const std::function<SafeNotice *()> &make);

    SafeState *m_state = nullptr;
    QString m_filter;
    CoalescedCall m_refreshCall{this, [this] { refresh(); }};

    QVBoxLayout *m_body = nullptr;
    AppBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_loading = nullptr;

    QScrollArea *m_scroll = nullptr;
    CenteredContent *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    int m_side = -1;
    QPointer<SafeNotice> m_pendingNotice;
    QPointer<SafeNotice> m_openingPrompt;
    QPointer<SafeNotice> m_conflictNotice;
    AppButton *m_setup = nullptr;
    SafeSectionHeader *m_balancesHeader = nullptr;
    QList<SafeBalanceCard *> m_balanceCards;
    SafeSectionHeader *m_todayHeader = nullptr;
    QBoxLayout *m_movements = nullptr;
    SafeMovementCard *m_cashIn = nullptr;
    SafeMovementCard *m_cashOut = nullptr;
    QFrame *m_operations = nullptr;
    QLabel *m_operationsIcon = nullptr;
    QLabel *m_operationsTitle = nullptr;
    QLabel *m_operationsSubtitle = nullptr;
    QList<AppButton *> m_operationButtons;
    SafeSectionHeader *m_entriesHeader = nullptr;
    QWidget *m_chips = nullptr;
    QList<QPushButton *> m_chipButtons;
    SafeCardGrid *m_entryGrid = nullptr;
    QPointer<QFrame> m_noEntries;
    QLabel *m_noEntriesText = nullptr;
    // In the order shown.
    QList<SafeEntryCard *> m_entryCards;
};
