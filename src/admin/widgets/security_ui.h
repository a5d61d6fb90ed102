// Shared pieces of the console's security pages: their tones (the fixed light colours, the
// theme's neutrals in dark mode), glyphs, the white title bar with back and refresh, the
// loading view, the blue floating bar, and a card list that builds its rows as they scroll
// into view and reports a scroll that came to rest exactly at its end.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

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

// The blue floating bar of these pages (queued, 4 s); centred text for the events page.
void showBar(QWidget *context, const QString &text, bool centred = false);

// The white title bar: back arrow, bold centred title, a blue refresh action.
class PageBar : public QWidget
{
    Q_OBJECT
public:
    explicit PageBar(const QString &title, QWidget *parent = nullptr);
    void restyle(bool compact);
    // A further blue action before the refresh.
    QPushButton *addAction(const QString &name, Glyph icon, const QString &accessibleName);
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

// Rows made on demand by a factory: only those near the visible part are built, more as the
// list scrolls. A scroll that stops (no movement for a moment, the bar not held) at exactly
// the end, with every row built, is reported once per stop.
class LazyCardList : public QScrollArea
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int index)>;
    static constexpr int kRestMs = 120;
    static constexpr int kFirstRows = 6;

    explicit LazyCardList(QWidget *parent = nullptr);

    // New rows: the ones built are replaced, as many as before are built again (so a page
    // appended or a row changed keeps the place the reader had scrolled to).
    void setRows(int count, Factory factory);
    // The status row after the last card (may be nullptr).
    void setFooter(QWidget *footer);
    int rowCount() const { return m_count; }
    int builtCount() const { return int(m_built.size()); }
    QWidget *builtRow(int index) const { return m_built.value(index); }

Q_SIGNALS:
    void restedAtEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fill(int atLeast = 0);
    void checkRest();

    QWidget *m_content;
    QVBoxLayout *m_layout;
    QWidget *m_footer = nullptr;
    Factory m_factory;
    int m_count = 0;
    QList<QWidget *> m_built;
    int m_builtHeight = 0;
    QTimer *m_rest;
};

} // namespace admin::securityui
