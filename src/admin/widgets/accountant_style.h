// Colours and small drawn marks shared by the accountant pages, their cards and dialogs: the
// page colours of the theme in effect, a cross for close buttons and the option squares of
// the status menus.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace admin::AccountantStyle {

struct Colours
{
    bool dark = false;
    QString background; // behind the panels
    QString surface;    // panels, cards, fields
    QString text;
    QString muted;
    QString border;
    QString accent;     // navy, lightened on dark backgrounds where it is text
};
// The colours of the theme in effect now.
Colours current();

QPixmap cross(int size, const QColor &colour, qreal devicePixelRatio);
// A rounded square bordered in colour: filled with a white tick when marked, tinted otherwise.
QPixmap optionSquare(int size, const QColor &colour, bool marked, qreal devicePixelRatio);

} // namespace admin::AccountantStyle

namespace admin {

// One line of text that ends in an ellipsis when it is wider than the label; the full text is
// its tool tip and accessible name.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString m_full;
};

} // namespace admin
