// A label that keeps the heights its wrapped text takes at the widths its layouts ask for.
// While a page is built and laid out, its layouts ask a wrapping label the same few widths over
// and over (each pass forgets its items' answers), and QLabel lays the whole text out again for
// every answer: shaping a Persian heading fifty times on the way to the home's first paint.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QVarLengthArray>

class MeasuredLabel : public QLabel
{
public:
    explicit MeasuredLabel(const QString &text = {}, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;

private:
    // Everything a plain text's height at a width follows from.
    struct Inputs
    {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QMargins contents;
        QSize minimum;
        int margin = 0;
        int indent = -1;
        int frame = 0;
        bool operator==(const Inputs &) const = default;
    };
    Inputs inputs() const;
    // Rich or selectable text is laid out by a document, which the label may change itself.
    bool keepsHeights() const;

    struct Height
    {
        int width;
        int height;
    };
    mutable Inputs m_measured;
    mutable QVarLengthArray<Height, 8> m_heights;
};
