// The application's check box: a rounded box filled with the theme's primary colour and a white
// check mark when ticked, an outline in the text colour when not, beside a label in the text
// colour. The platform's box is a white square with a grey bevel in either theme.
#pragma once

#include <QCheckBox>

class AppCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit AppCheckBox(const QString &text = QString(), QWidget *parent = nullptr);

    // Colours of the box in the theme in effect: its fill (transparent when not ticked) and
    // its outline.
    QColor boxFill() const;
    QColor boxOutline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
