// The raised card that frames the sections of the admin login and dashboard: the theme's
// surface, rounded corners, a thin border and two soft shadows; follows the theme.
#pragma once

#include <QFrame>

namespace admin {

class RaisedCard : public QFrame
{
    Q_OBJECT
public:
    explicit RaisedCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

} // namespace admin
