// A statistic of the admin dashboard: accent icon, trend chip, the figure and its title, in
// the colours of the theme in effect (restyled when it changes).
#pragma once

#include "widgets/app_icons.h"

#include <QColor>
#include <QFrame>

class QLabel;

namespace admin {

class StatCard : public QFrame
{
    Q_OBJECT
public:
    struct Spec
    {
        QString title;
        QString value;
        QString change; // empty: no trend chip
        bool positive = true;
        AppIcon icon = AppIcon::info;
        QColor colour;
        bool currency = false;
    };

    explicit StatCard(Spec spec, QWidget *parent = nullptr);

    QString shownValue() const;
    bool hasTrendChip() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Spec m_spec;
    QLabel *m_value = nullptr;
    QWidget *m_chip = nullptr;
};

} // namespace admin
