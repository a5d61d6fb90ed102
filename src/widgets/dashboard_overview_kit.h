// What the sections of the accountant's home share: the context every section reads while it
// applies its figures, the home's colours, and its drawn pieces (amount line, gradient panel,
// tap card, icons, currency picker).
#pragma once

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dashboard_icons.h"
#include "widgets/themed_text.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cmath>
#include <functional>

class QComboBox;
class QLabel;

namespace DashboardKit {

inline const QColor kGreen(0x16, 0xA3, 0x4A);
inline const QColor kRed(0xDC, 0x26, 0x26);
inline const QColor kAmber(0xD9, 0x77, 0x06);
inline const QColor kBrand(0x00, 0x4A, 0xAD);

bool isDark();
QColor secondaryText();

// What every section reads while it applies its figures: the catalogue, the theme and the
// formats of the active language.
struct Context
{
    explicit Context(const QWidget *overview);

    QString digits(const QString &t) const;
    QString digits(int n) const { return digits(QString::number(n)); }
    QString format(double amount) const;
    QString name(const QString &key) const;
    QString tr3(const char *en, const char *fa, const char *ps) const;
    // "View all" with an arrow pointing forward in the reading direction.
    QString viewAllForward() const;

    const AppLocalizations l10n;
    const CoreLocalizations core;
    const QString localeName;
    const QLocale locale;
    const AppTheme &theme;
    const QColor text;
    const QColor secondary;
    const bool dark;
    const QColor blue;
    const Qt::LayoutDirection direction;
};

// The name of a currency and its amount on one left-to-right line, shrunk to fit, at the start
// side of the reading direction.
class AmountLine : public QWidget
{
public:
    AmountLine(QString unit, QString amount, int unitSize, int amountSize, QColor colour,
               QWidget *parent, int amountWeight = 800)
        : QWidget(parent), m_unit(std::move(unit)), m_amount(std::move(amount)),
          m_unitFont(themedFont(unitSize, 600)), m_amountFont(themedFont(amountSize, amountWeight)),
          m_colour(std::move(colour))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleName(m_unit + QLatin1Char(' ') + m_amount);
    }
    QString text() const { return m_unit + QLatin1Char(' ') + m_amount; }
    void set(const QString &unit, const QString &amount, const QColor &colour)
    {
        if (unit == m_unit && amount == m_amount && colour == m_colour)
            return;
        const bool resized = unit != m_unit || amount != m_amount;
        m_unit = unit;
        m_amount = amount;
        m_colour = colour;
        if (resized)
            m_naturalWidth = -1;
        setAccessibleName(text());
        if (resized)
            updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        return {naturalWidth(), QFontMetrics(m_amountFont).height() + 2};
    }
    QSize minimumSizeHint() const override { return {24, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal natural = naturalWidth();
        const qreal scale = natural > width() ? width() / natural : 1.0;
        const QFontMetricsF unitMetrics(m_unitFont);
        const QFontMetricsF amountMetrics(m_amountFont);
        const qreal total = natural * scale;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        qreal x = rtl ? width() - total : 0;
        painter.translate(x, 0);
        painter.scale(scale, scale);
        const qreal base = (height() / scale + amountMetrics.ascent() - amountMetrics.descent()) / 2;
        painter.setPen(m_colour);
        painter.setFont(m_unitFont);
        painter.drawText(QPointF(0, base), m_unit);
        const qreal unitWidth = unitMetrics.horizontalAdvance(m_unit);
        painter.setFont(m_amountFont);
        painter.drawText(QPointF(unitWidth + 6, base), m_amount);
    }

private:
    // Asked by every layout pass and every paint; shaping the texts again each time adds up.
    int naturalWidth() const
    {
        if (m_naturalWidth < 0)
            m_naturalWidth =
                int(std::ceil(QFontMetricsF(m_unitFont).horizontalAdvance(m_unit) + 6 +
                              QFontMetricsF(m_amountFont).horizontalAdvance(m_amount))) +
                1;
        return m_naturalWidth;
    }
    QString m_unit;
    QString m_amount;
    QFont m_unitFont;
    QFont m_amountFont;
    QColor m_colour;
    mutable int m_naturalWidth = -1;
};

// A frame filled with a diagonal (or vertical) gradient and rounded corners.
class GradientPanel : public QFrame
{
public:
    GradientPanel(QColor from, QColor to, QWidget *parent, int radius = 20)
        : QFrame(parent), m_from(std::move(from)), m_to(std::move(to)), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, m_from);
        gradient.setColorAt(1, m_to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_from;
    QColor m_to;
    int m_radius;
};

// A card that reacts to a tap (when it has an action) with the usual press feedback.
class TapCard : public QAbstractButton
{
public:
    TapCard(QWidget *parent, QColor tint = QColor()) : QAbstractButton(parent), m_tint(tint)
    {
        setFocusPolicy(Qt::TabFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setTint(const QColor &tint)
    {
        if (tint == m_tint)
            return;
        m_tint = tint;
        update();
    }
    void setAction(std::function<void()> action)
    {
        m_action = std::move(action);
        setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setEnabled(true);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QSize();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override
    {
        return layout() ? layout()->totalHeightForWidth(w) : -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppThemeApplier::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(AppColors::borderThemed(theme.brightness), 1));
        painter.setBrush(m_tint.isValid() ? m_tint : theme.card.colour);
        painter.drawRoundedRect(box, 18, 18);
        if (m_action && (isDown() || underMouse())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.scheme.primary, isDown() ? 0.1 : 0.04));
            painter.drawRoundedRect(box, 18, 18);
        }
    }
    void nextCheckState() override {}
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool wasDown = isDown();
        QAbstractButton::mouseReleaseEvent(event);
        Q_UNUSED(wasDown);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

public:
    void fire()
    {
        if (m_action)
            m_action();
    }

private:
    QColor m_tint;
    std::function<void()> m_action;
};

void drawIcon(QLabel *l, DashboardIcon icon, int size, const QColor &colour,
              const QColor &background = QColor());
QLabel *iconLabel(int side, QWidget *parent);
QLabel *iconLabel(DashboardIcon icon, int size, const QColor &colour, QWidget *parent,
                  const QColor &background = QColor(), int box = 0);
// A style sheet only when it differs: setting one repolishes the widget and its children.
void setSheet(QWidget *widget, const QString &sheet);
QLabel *sectionTitle(QWidget *parent);
QString rowSheet(const AppTheme &theme);
// Rows made for new entries are shown once filled, with the section: left to their layout, each
// would be shown a turn later, one by one, after the paint that shows the entries' figures. Each
// show would lay the section out again at once; its layout is held so that they are laid out
// together, before the next paint.
template <typename Row> void showNewRows(const QList<Row> &rows, qsizetype from)
{
    if (from >= rows.size())
        return;
    QLayout *layout = rows.at(from).row->parentWidget()->layout();
    const bool enabled = layout && layout->isEnabled();
    if (enabled)
        layout->setEnabled(false);
    for (qsizetype i = from; i < rows.size(); ++i)
        rows.at(i).row->show();
    if (enabled)
        layout->setEnabled(true);
}
// Text and tint in one sheet: a colour set in code beside a sheet is lost to the colour the
// style saved with the first sheet as soon as the sheet changes.
QString tintSheet(const QColor &colour, int radius = 8, const QString &padding = {});
// A card of the home (the shared card look), its objectName name.
void makeCard(QFrame *frame, const QString &name);

// The currency choice of a section; choose hears the key picked.
QComboBox *currencyPicker(QWidget *parent, const QString &objectName,
                          std::function<void(const QString &)> choose);
void showCurrencyPicker(QComboBox *picker, const QString &selected, bool light, const Context &c);

} // namespace DashboardKit
