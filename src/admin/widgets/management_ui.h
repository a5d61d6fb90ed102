// Shared pieces of the console's client and announcement pages (navy accent): the coloured
// message bars, choice chips in a sideways-scrolling row, tinted
// tags, label-value rows and the header of their sheets. Tones, glyphs and panels come
// from the security pages (securityui); the long lists are card lists (card_list.h).
#pragma once

#include "admin/widgets/security_ui.h"
#include "l10n/friendly_message.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

class BottomSheet;
class QHBoxLayout;

namespace admin::managementui {

inline const QColor kNavy = QColor(0xFF1E3A8A);
inline const QColor kGreen = QColor(0xFF10B981);
inline const QColor kRed = QColor(0xFFF44336);
inline const QColor kAmber = QColor(0xFFF59E0B);
inline const QColor kOrange = QColor(0xFFFF9800);
inline const QColor kSlate = QColor(0xFF64748B);
inline const QColor kChipGrey = QColor(0xFF6B7280);
inline const QColor kChipBorder = QColor(0xFFE5E7EB);

// "rgba(r,g,b,a)" for style sheets.
QString rgba(QColor c, qreal alpha);
// The application's bar at the bottom of the window for 4 s; the console's bars queue.
void showBar(QWidget *context, const QString &text, AppMessageKind kind);

// A chip with a value; marked it is filled with its colour, white text and a check mark,
// otherwise the surface with grey text and a light border. A click always reports.
class ChoiceChip : public QPushButton
{
    Q_OBJECT
public:
    ChoiceChip(const QString &label, const QString &value, const QColor &colour,
               QWidget *parent = nullptr);
    const QString &value() const { return m_value; }
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);
    void restyle(bool compact);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString m_value;
    QColor m_colour;
    bool m_marked = false;
    bool m_compact = false;
    int m_styledDark = -1;
};

// A row of widgets that scrolls sideways when it does not fit (no visible bar).
class SideScroller : public QScrollArea
{
    Q_OBJECT
public:
    explicit SideScroller(QWidget *parent = nullptr);
    QHBoxLayout *row() const { return m_row; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QHBoxLayout *m_row;
};

// A label of at most maxLines lines whose last line ends in an ellipsis when the text is
// longer; the whole text is its tooltip and accessible text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(int maxLines = 1, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }
    bool isElided() const { return m_elided; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateText();
    QString m_full;
    int m_maxLines;
    bool m_elided = false;
};

// The text in the colour on the colour at 10 %, rounded; bold when asked.
QLabel *tag(const QString &name, const QString &text, const QColor &colour, int pixelSize,
            bool bold = false, QWidget *parent = nullptr);

// "label:" in a column of the given width (0: as wide as it needs) and the value beside it,
// wrapping. The value label is named name + "Value".
QWidget *infoRow(const QString &name, const QString &label, const QString &value,
                 int labelWidth, bool compact, QWidget *parent = nullptr);

// Pull to refresh on a scroll area: a drag down past the top, or the wheel turned up while at
// the top, reports pulled() once (while enabled and not refreshing); a ring turns at the top
// until setRefreshing(false).
class PullToRefresh : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPullDistance = 80;
    explicit PullToRefresh(QAbstractScrollArea *area);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }
    // Tests: a pull as the user makes it.
    void pull();

Q_SIGNALS:
    void pulled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *m_area;
    QWidget *m_ring;
    bool m_enabled = true;
    bool m_refreshing = false;
    int m_dragStartY = -1;
};

// A drawn close cross.
QPixmap crossPixmap(int size, const QColor &colour, qreal dpr);
// Wrapping value labels (named "...Value") under root start at the page's start side, also
// for a text in another script.
void alignValues(QWidget *root);
// The navy accent, lightened in the dark theme where navy on dark would not read.
QColor accent();

// A sheet's bold title and a close button that rejects the sheet.
QWidget *sheetHeader(const QString &title, BottomSheet *sheet, bool compact);

// The navy ring centred on a page's list area while its first page loads ("listLoading").
QWidget *makeFirstLoadView(QWidget *parent);

// The row under a list that loads a page on request ("listFooter"): a ring while a page
// loads and "بارگذاری بیشتر" ("loadMoreButton") while pages are left. bottomMargin keeps room
// under the row; the button is centred or as wide as the row.
struct LoadMoreFooter
{
    QWidget *row = nullptr;
    QWidget *ring = nullptr;
    QPushButton *more = nullptr;
};
LoadMoreFooter makeLoadMoreFooter(int bottomMargin, bool centredButton);

} // namespace admin::managementui
