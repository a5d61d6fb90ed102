// The console's long lists: one QListView per list, a model of typed records, and one delegate
// that paints each record as a card. A card is described, not built: a tree of rows and
// columns of texts, tags, icons, buttons and switches that the delegate lays out for the width
// it has (mirrored in right to left) and paints with the theme's colours of the moment. Parts
// that act (buttons, switches) carry an element key; a press on one reports the key, a press
// anywhere else on a card that opens something opens it. From the keyboard, the arrows move
// between cards and between a card's controls, Enter or Space acts, the menu key lists them.
#pragma once

#include "admin/widgets/security_ui.h"

#include <QAbstractListModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QTimer;

namespace admin::cardlist {

// An icon drawn for a size and a colour.
using IconPainter = std::function<QPixmap(int size, const QColor &colour, qreal dpr)>;
IconPainter glyphIcon(securityui::Glyph g);

// Where a colour comes from: the theme's tones when painted, or the part's own colour.
enum class Ink { text, body, muted, faint, surface, custom };

struct Block
{
    enum class Kind { text, tag, dot, icon, iconBox, button, toggle, progress, space, row, column };
    Kind kind = Kind::text;
    QString key; // element key: hit tests, keyboard and tests find the part by it
    QString text;
    Ink ink = Ink::body;
    QColor colour;   // custom ink; the colour of a tag, dot, box, button or bar
    int size = 13;   // text pixel size; icon, dot or box side
    int weight = 400;
    int maxLines = 1; // texts: 0 wraps without limit
    bool leftToRight = false; // addresses, amounts, file names read left to right
    bool filled = false;      // button: solid colour and white text; otherwise a tint of it
    bool flat = false;        // button: an underlined link, no frame
    bool edits = false;       // text: a value edited in place (the list opens its field on it)
    QColor line;              // boxes: a frame of this colour
    bool checked = false;     // toggle
    bool enabled = true;      // button, toggle
    qreal progress = -1;      // progress bar 0..1
    int stretch = 0;          // rows: share of the width left over
    int spacing = 8;          // rows and columns
    int fixedWidth = 0;       // space, progress; 0: as the row gives
    int padding = 0;          // columns: inner room; with a colour the column is a tinted box
    bool alignTop = false;    // rows: children at the top instead of centred
    IconPainter icon;
    QString accessibleName;   // buttons and toggles
    QList<Block> children;

    bool acts() const
    {
        return (kind == Kind::button || kind == Kind::toggle || (kind == Kind::text && edits)) &&
               !key.isEmpty();
    }
};

// Builders for the parts the cards share.
Block text(const QString &key, const QString &text, int size, int weight = 400,
           Ink ink = Ink::body, int maxLines = 1);
Block inkText(const QString &key, const QString &text, int size, const QColor &colour,
              int weight = 400, int maxLines = 1);
Block tag(const QString &key, const QString &text, const QColor &colour, int size,
          IconPainter icon = {}, bool bold = false);
Block dot(const QColor &colour, int size = 10);
Block icon(IconPainter painter, int size, const QColor &colour = {}, Ink ink = Ink::custom);
Block iconBox(IconPainter painter, int side, int iconSize, const QColor &colour);
// An icon line: the icon in the ink, the text beside it cut to the width.
Block iconLine(const QString &key, IconPainter painter, const QString &text, int size,
               Ink ink = Ink::muted, const QColor &colour = {});
Block iconButton(const QString &key, IconPainter painter, int size, const QColor &colour,
                 const QString &accessibleName);
Block textButton(const QString &key, const QString &text, const QColor &colour, int size,
                 bool filled, IconPainter painter = {});
// A switch; with a ring colour it sits in a rounded frame of that colour, padding wide.
Block linkButton(const QString &key, const QString &text, const QColor &colour, int size);
Block toggle(const QString &key, bool checked, bool enabled, const QString &accessibleName,
             const QColor &ring = {}, int padding = 0);
Block progress(qreal value, const QColor &colour);
Block space(int width = 0, int stretch = 1);
Block row(QList<Block> children, int spacing = 8, bool alignTop = false);
Block column(QList<Block> children, int spacing = 4, int stretch = 1);
// A column on a rounded tint of the colour.
Block box(const QString &key, QList<Block> children, const QColor &tint, int padding = 8,
          int spacing = 2);
inline Block stretched(Block b, int stretch = 1)
{
    b.stretch = stretch;
    return b;
}

// The part with the key in a card's tree (nullptr: none).
const Block *findPart(const Block &root, const QString &key);

struct Card
{
    Block body; // usually a column
    QColor border; // none when invalid
    qreal borderWidth = 0;
    QColor fill;   // the surface tone when invalid
    int padding = 16;
    bool opens = false; // a press anywhere but on a control opens the record
};

// A placed part: its key, kind and rectangle (in the item's coordinates, already mirrored).
struct Placed
{
    const Block *block;
    QRect rect;
};

// Rows of cards. Subclasses hold the records; the view and the delegate see cards.
class CardListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    virtual Card card(int row, bool compact) const = 0;
    virtual QString idAt(int row) const = 0;
    int rowOfId(const QString &id) const;

    QVariant data(const QModelIndex &index, int role) const override;
};

// A model of typed records with a function that describes one as a card. New records keep the
// rows that stay the same (an appended page adds rows, a changed record repaints its row), so
// the scroll position, the current card and the keyboard focus stay where they were.
template <class Record>
class RecordCardModel : public CardListModel
{
public:
    using Describe = std::function<Card(const Record &, bool compact)>;
    using IdOf = std::function<QString(const Record &)>;

    RecordCardModel(IdOf idOf, Describe describe, QObject *parent = nullptr)
        : CardListModel(parent), m_idOf(std::move(idOf)), m_describe(std::move(describe))
    {
    }

    void setRecords(QList<Record> records)
    {
        const qsizetype old = m_records.size();
        bool prefix = records.size() >= old;
        for (qsizetype i = 0; prefix && i < old; ++i)
            prefix = m_idOf(m_records.at(i)) == m_idOf(records.at(i));
        if (!prefix) {
            beginResetModel();
            m_records = std::move(records);
            endResetModel();
            return;
        }
        if (records.size() > old) {
            beginInsertRows({}, int(old), int(records.size() - 1));
            m_records = std::move(records);
            endInsertRows();
        } else {
            m_records = std::move(records);
        }
        if (old > 0)
            Q_EMIT dataChanged(index(0), index(int(old - 1)));
    }
    const QList<Record> &records() const { return m_records; }
    const Record &recordAt(int row) const { return m_records.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    Card card(int row, bool compact) const override
    {
        return m_describe(m_records.at(row), compact);
    }
    QString idAt(int row) const override { return m_idOf(m_records.at(row)); }

private:
    IdOf m_idOf;
    Describe m_describe;
    QList<Record> m_records;
};

class CardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMarginV = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Room below the last card (the list's status row lives there).
    void setTrailingRoom(int pixels) { m_trailingRoom = pixels; }
    // Room at each side of the cards (the list's own margin; 0 inside a panel).
    void setSideMargin(int pixels) { m_marginH = pixels; }
    int sideMargin() const { return m_marginH; }
    int trailingRoom() const { return m_trailingRoom; }
    // The control the keyboard is on: painted with a ring.
    void setFocusedPart(const QModelIndex &index, const QString &key);

    // Every part of the card in itemRect, placed for the direction.
    QList<Placed> placeParts(const Card &card, const QRect &itemRect,
                             Qt::LayoutDirection direction, bool compact,
                             QRect *cardRect = nullptr) const;

private:
    int m_trailingRoom = 0;
    int m_marginH = 12;
    QPersistentModelIndex m_focusIndex;
    QString m_focusKey;
};

class CardListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kRestMs = 120;

    explicit CardListView(QWidget *parent = nullptr);
    ~CardListView() override;

    void setCardModel(CardListModel *model);
    CardListModel *cardModel() const { return m_model; }
    CardDelegate *cardDelegate() const { return m_delegate; }
    int rowCount() const { return m_model ? m_model->rowCount() : 0; }

    // The status row after the last card (may be nullptr); it follows its own visibility.
    void setFooter(QWidget *footer);

    // Parts of a card, found by element key (in the viewport's coordinates; null when the card
    // has no such part).
    QRect partRect(int row, const QString &key);
    QString partText(int row, const QString &key);
    // The texts of every part with the key, in reading order (repeated lines share a key).
    QStringList partTexts(int row, const QString &key);
    bool hasPart(int row, const QString &key) { return !partRect(row, key).isNull(); }
    // The part's whole block (texts, checked state, colours).
    std::optional<Block> part(int row, const QString &key);
    // The controls of a card in reading order.
    QStringList actionKeys(int row);
    // The control the keyboard is on (empty: the card itself).
    QString focusedAction() const { return m_focusKey; }

    bool isCompact() const { return securityui::isCompact(this); }

    // A short list inside a page that scrolls: as tall as its cards, the wheel left to the page.
    void setFitToContents(bool fit);

    // Edits a text part in place: one line field over it (one at a time, named by the key).
    // Enter, the loss of focus or a press anywhere else commits it (partEdited, also when
    // unchanged); Escape drops it.
    void editPart(int row, const QString &key);
    QLineEdit *partEditor() const { return m_editor; }
    bool isEditing() const { return m_editor != nullptr; }
    // The record whose part is being edited.
    const QString &editedId() const { return m_editId; }

Q_SIGNALS:
    void cardActivated(int row);
    void actionTriggered(int row, const QString &key);
    // A scroll that came to rest (no movement for a moment, the bar not held) exactly at the
    // end; once per stop.
    void restedAtEnd();
    void partEdited(int row, const QString &key, const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Hit
    {
        int row = -1;
        QString key; // empty: the card outside its controls
        bool onCard = false;
    };
    Hit hitAt(const QPoint &pos);
    void act(int row, const QString &key);
    void setFocusedAction(const QString &key);
    void placeFooter();
    void relayoutFooter();
    void placeEditor();
    void finishEditing(bool commit);

    CardListModel *m_model = nullptr;
    CardDelegate *m_delegate;
    QPointer<QWidget> m_footer;
    QTimer *m_rest;
    Hit m_pressed;
    QString m_focusKey;
    QString m_currentId; // the current card's record across a reset
    bool m_compact = false;
    bool m_fit = false;
    QPointer<QLineEdit> m_editor;
    QString m_editId;
    QString m_editKey;
};

} // namespace admin::cardlist
