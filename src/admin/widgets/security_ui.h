// Shared pieces of the console's security pages: their tones (the fixed light colours, the
// theme's neutrals in dark mode), glyphs, the white title bar with back and refresh, the
// loading view and the blue floating bar. Their long lists are card lists (card_list.h).
#pragma once

#include "widgets/load_error_view.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace admin::securityui {

inline const QColor kBlue = QColor(0xFF1565C0);

struct Tones
{
    QColor page;    // page background
    QColor surface; // cards, bars, bands
    QColor text;    // titles
    QColor body;    // running text
    QColor muted;   // labels
    QColor faint;   // dates, hints
    QColor empty;   // big empty-state icons
    QColor boxFill;
    QColor boxBorder;
};
Tones tones();

// Below 360 logical pixels of window width the pages use their smaller sizes.
bool isCompact(const QWidget *widget);
inline int sized(bool compact, int regular, int small)
{
    return compact ? small : regular;
}

enum class Glyph : int {
    back,
    refresh,
    assignment,
    shield,
    people,
    warning,
    globe,
    analytics,
    settings,
    person,
    check,
    checkCircle,
    add,
    deleteBin,
    info,
    clock,
    timer,
    logout,
    history,
    download,
    computer,
    search,
    close,
    play,
    pause,
    more,
};
QPixmap glyph(Glyph g, int size, const QColor &colour, qreal dpr);

// The floating bar of these pages (queued, 4 s) for a note that is neither a success nor a
// failure; centred text for the events page.
void showBar(QWidget *context, const QString &text, bool centred = false);
// The console's one outcome bar: green for what was done, red for what failed (queued, 4 s).
void showOutcome(QWidget *context, const QString &text, bool ok, bool centred = false);

// The white title bar: back arrow, bold centred title, a blue refresh action.
class PageBar : public QWidget
{
    Q_OBJECT
public:
    explicit PageBar(const QString &title, QWidget *parent = nullptr);
    void restyle(bool compact);
    // A further blue action before the refresh.
    QPushButton *addAction(const QString &name, Glyph icon, const QString &accessibleName);
    // A further action the page draws itself (an icon with a badge), before the refresh.
    void addOwnAction(QWidget *action);
    void setActionGlyph(QPushButton *action, Glyph icon);
    QPushButton *refreshButton() const { return m_refresh; }
    // The colour of the refresh and further actions (blue unless set).
    void setAccent(const QColor &accent);

Q_SIGNALS:
    void backRequested();
    void refreshRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_compact = false;
    QColor m_accent = kBlue;
    int m_styled = -1; // dark * 2 + right-to-left of the last restyle
    QLabel *m_title;
    QPushButton *m_back;
    QPushButton *m_refresh;
    QList<QPair<QPushButton *, Glyph>> m_extra;
};

// Text cut with an ellipsis to the label's width, on at most maxLines lines.
class FittedLabel : public QLabel
{
public:
    FittedLabel(const QString &text, int maxLines = 1, QWidget *parent = nullptr);
    const QString &fullText() const { return m_full; }
    void setFullText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();
    QString m_full;
    int m_maxLines;
};

// Runs a rebuild once on the next turn of the event loop however often it is asked for, so
// a notification never deletes the widget whose signal led to it.
class RebuildLater : public QObject
{
public:
    RebuildLater(QObject *owner, std::function<void()> rebuild)
        : QObject(owner), m_rebuild(std::move(rebuild))
    {
    }
    void request();

private:
    std::function<void()> m_rebuild;
    bool m_pending = false;
};

// True once per theme: a screen restyles for a new theme only (a style sheet raises a
// palette change of its own).
bool themeChanged(int &styledDark);

// The centred blue ring above a grey text.
QWidget *makeLoadingView(const QString &text, QWidget *parent = nullptr);

// A label that wraps and may shrink to minimumWidth, so a narrow window wraps it instead of
// growing the page.
QLabel *wrappedLabel(const QString &name, const QString &text, QWidget *parent, int minimumWidth = 20);

// What a list shows when it has nothing ("emptyView"): a large icon ("emptyIcon", drawn by the
// page's restyle) over a centred text ("emptyText") and, when given, a hint ("emptyHint").
QWidget *makeEmptyView(const QString &text, QWidget *parent, const QString &hint = QString());

// What a page shows in place of its list or figures when the service did not answer their
// load: the shared error view (objectName name) with its retry, in the catalogue's words for a
// lost connection. An empty answer keeps the empty view; this is for no answer at all.
LoadErrorView *makeOutageView(const QString &name, std::function<void()> retry, QWidget *parent);
// Brings a page's floating button above the page's content, but never above a dimming layer
// open over the same page (a dialog's barrier, a drawer's scrim: widgets named "modalBarrier"
// or with the "scrim" property), which stay over it, bright button included.
void raiseFloatingButton(QWidget *button);
// A figure of an earlier answer, shown while the service does not answer: kept but greyed,
// with a tooltip that says so ("stale" property true).
void markStale(QWidget *figure, bool stale);

// The system pages' filter chip: an outlined pill in its colour, filled when selected.
QPushButton *filterChip(const QString &name, const QString &label, const QColor &colour, bool selected,
                        bool compact, QWidget *parent);
// Deletes a chip row's chips; the stretch that closes the row stays.
void clearChips(QHBoxLayout *row);

// A filter choice: the value the service is asked for and the label shown.
struct FilterOption
{
    QString value;
    QString label;
};

// A filter selector that starts with no choice, so the hint shows instead of a label.
QComboBox *hintSelector(const QString &name, const QString &hint, const QList<FilterOption> &options,
                        QWidget *parent);

// The status row under a paged card list ("listStatusRow"): a ring while a page loads and
// endText ("endOfListText") once no page is left. column takes what a page adds under them.
struct ListStatusRow
{
    QWidget *row = nullptr;
    QWidget *ring = nullptr;
    QLabel *endText = nullptr;
    QVBoxLayout *column = nullptr;
};
ListStatusRow makeListStatusRow(const QString &endText);
void showListStatus(QWidget *ring, QLabel *endText, bool loading, bool hasMore);

// A console question's buttons at the trailing end of column: Cancel ("انصراف") rejects the
// dialog, the confirm button accepts it.
void addAnswerButtons(QVBoxLayout *column, QDialog *dialog, const QString &cancelKey,
                      const QString &confirmKey, const QString &confirmText);

// A rounded frame in the surface tone with a faint shadow line.
class Panel : public QWidget
{
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);
    void setBorder(const QColor &colour, qreal width) { m_border = colour; m_borderWidth = width; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
    qreal m_borderWidth = 0;
};

} // namespace admin::securityui
