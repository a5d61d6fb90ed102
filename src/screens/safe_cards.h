// The pieces of the safe page. Each is built once and brought up to date in place by apply():
// the page keeps its widgets (and with them scroll position, focus and open menus) across
// reloads, theme and language changes.
#pragma once

#include "widgets/dashboard_icons.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include "models/safe_summary.h"
#include <QWidget>

#include <algorithm>
#include <functional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

// Setters that leave a widget alone when it already shows the value, so a refresh touches
// only what changed.
namespace SafeLook {
void icon(QLabel *label, DashboardIcon icon, int size, const QColor &colour);
// Text, the theme's font at size and weight, and colour.
void text(QLabel *label, const QString &text, int size, int weight, const QColor &colour);
void colour(QLabel *label, const QColor &colour);
void sheet(QWidget *widget, const QString &sheet);
} // namespace SafeLook

// Cards in a fixed number of equal columns; each row is as high as the tallest of its cards
// asks for at its width, or a fixed height.
class SafeCardGrid : public QWidget
{
    Q_OBJECT
public:
    SafeCardGrid(int columns, int hgap, int vgap, int fixedHeight, QWidget *parent);
    void setColumns(int columns);
    // The cards in order; a card left out is no longer placed (the caller deletes it).
    void setCards(const QList<QWidget *> &cards);
    const QList<QWidget *> &cards() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {100, 10}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int cellHeight(QWidget *w, int cellWidth) const;
    int place(int width, bool apply) const;

    int m_columns;
    int m_hgap;
    int m_vgap;
    int m_fixedHeight;
    QList<QWidget *> m_items;
};

// A section's header: icon box, title, subtitle.
class SafeSectionHeader : public QWidget
{
    Q_OBJECT
public:
    SafeSectionHeader(const QString &name, DashboardIcon icon, QWidget *parent);
    void apply(const QString &title, const QString &subtitle);

private:
    DashboardIcon m_icon;
    QLabel *m_iconBox = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A notice card above the figures: an icon, a title and a subtitle. Tinted notices (pending,
// opening conflicts) wear a wash of their colour; the plain one (opening set-up) is the theme's
// card with a button at its end.
class SafeNotice : public QFrame
{
    Q_OBJECT
public:
    SafeNotice(const QString &name, DashboardIcon icon, bool tinted, QWidget *parent);
    // tint: the wash of a tinted notice, the icon's colour of a plain one.
    void apply(const QColor &tint, const QString &title, const QString &subtitle);
    void addTrailing(QWidget *widget);

private:
    DashboardIcon m_icon;
    bool m_tinted;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

class SafeFittedAmount;

// A currency's balance: accent stripe on the right edge, icon box, currency, amount, and the
// negative flag under a negative amount.
class SafeBalanceCard : public QFrame
{
    Q_OBJECT
public:
    SafeBalanceCard(int index, QWidget *parent);
    void apply(const QString &currencyLabel, const QString &amount, bool negative,
               const QString &negativeText);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return std::max(64, int(w / 1.35)); }
    QSize sizeHint() const override { return {140, heightForWidth(140)}; }
    QSize minimumSizeHint() const override { return {60, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor accent() const;

    int m_index;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    SafeFittedAmount *m_amount = nullptr;
    QLabel *m_flag = nullptr;
};

// Today's cash in or out: the title, then each safe currency with its amount in the accent.
class SafeMovementCard : public QFrame
{
    Q_OBJECT
public:
    SafeMovementCard(const QString &name, const QStringList &currencies, QWidget *parent);
    // labels and amounts: one per currency, in the order given at construction.
    void apply(const QString &title, DashboardIcon icon, const QColor &accent,
               const QStringList &labels, const QStringList &amounts);

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QList<QLabel *> m_labels;
    QList<QLabel *> m_amounts;
};

// One safe entry: direction circle, amount and currency (struck through when voided), note and
// state, and the action menu of a manual entry.
class SafeEntryCard : public QFrame
{
    Q_OBJECT
public:
    // onAction: a menu item was chosen, with the entry as last applied.
    SafeEntryCard(const QString &id, std::function<void(SafeEntry, QString)> onAction,
                  QWidget *parent);

    struct Look
    {
        QString title;
        QString subtitle;
        bool in = false;
        bool voided = false;
        bool rightToLeft = false;
        // Action keys with their captions; empty: no menu.
        QStringList actions;
        QStringList captions;
        QString actionsTip;
    };
    void apply(const SafeEntry &entry, const Look &look);
    QString id() const { return m_id; }

private:
    void applyMenu(const Look &look);

    QString m_id;
    std::function<void(SafeEntry, QString)> m_onAction;
    SafeEntry m_entry;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_circle = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_menuButton = nullptr;
    QStringList m_menuShown;
};
