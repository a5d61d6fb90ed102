// One health figure of the server: the full card of the health page's grid (name, value with
// its unit, status chip, a bar for percentages, the time since it was measured) or the compact
// one-line row of its list. A tap runs the caller's callback.
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/security_ui.h"

#include <functional>

class QVariantAnimation;

namespace admin {

// The fill of a percentage: a rounded track with the share from the start edge; a new share
// slides over 500 ms.
class MetricBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double fraction READ fraction)
    Q_PROPERTY(QColor fillColor READ fillColor)
public:
    MetricBar(double fraction, const QColor &fill, int height, QWidget *parent = nullptr);
    double fraction() const { return m_target; }
    // What is painted now: the value itself from the start; only a change moves towards it.
    double drawnFraction() const { return m_shown; }
    QColor fillColor() const { return m_fill; }
    void setFraction(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_target;
    double m_shown = 0;
    QColor m_fill;
    QVariantAnimation *m_animation;
};

class HealthMetricCard : public securityui::Panel
{
    Q_OBJECT
    Q_PROPERTY(QColor valueColor READ valueColor)
public:
    HealthMetricCard(const HealthMetric &metric, bool isCompact, std::function<void()> onTap,
                     QWidget *parent = nullptr);

    const HealthMetric &metric() const { return m_metric; }
    bool isCompactForm() const { return m_compactForm; }
    QColor valueColor() const { return m_valueColor; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildFull(bool narrow);
    void buildCompact(bool narrow);

    HealthMetric m_metric;
    bool m_compactForm;
    std::function<void()> m_onTap;
    QColor m_valueColor;
    bool m_hover = false;
};

} // namespace admin
