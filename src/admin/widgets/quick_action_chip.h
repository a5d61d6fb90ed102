// A quick action of the admin dashboard: a gradient tile with an icon, a one-line label and a
// subtitle of at most two lines, both cut with an ellipsis. A click anywhere runs the action.
#pragma once

#include "widgets/app_icons.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace admin {

class QuickActionChip : public QWidget
{
    Q_OBJECT
public:
    QuickActionChip(AppIcon icon, QString label, QString subtitle, QColor colour,
                    std::function<void()> action, QWidget *parent = nullptr);

    // The texts as drawn at the current width (elided).
    QString shownLabel() const;
    QStringList shownSubtitleLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList subtitleLines(int width) const;
    QFont labelFont() const;
    QFont subtitleFont() const;

    AppIcon m_icon;
    QString m_label;
    QString m_subtitle;
    QColor m_colour;
    std::function<void()> m_action;
};

} // namespace admin
