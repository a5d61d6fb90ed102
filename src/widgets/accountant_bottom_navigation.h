// The floating bottom bar of the dashboard's compact layout: four destinations and a raised
// centre button for a new transaction. It only reports taps (index 0 to 4); the dashboard
// decides what each opens and rebuilds the bar with its current index.
#pragma once

#include "utils/app_theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class NavDestination;
class QFrame;
class QVariantAnimation;

class AccountantBottomNavigation : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 88;

    AccountantBottomNavigation(int currentIndex, std::function<void(int)> onTap,
                               const QString &homeLabel, const QString &clientsLabel,
                               const QString &transactionsLabel, const QString &moreLabel,
                               QWidget *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    int m_currentIndex;
    std::function<void(int)> m_onTap;
    QFrame *m_bar = nullptr;
    QList<NavDestination *> m_destinations;
    QAbstractButton *m_centre = nullptr;
    Brightness m_styledFor = Brightness::light;
};

// One destination of the bar: icon over label in a rounded box, filled while selected.
class NavDestination : public QAbstractButton
{
    Q_OBJECT
public:
    NavDestination(int icon, const QString &label, QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor contentColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_icon;
    bool m_selected = false;
    qreal m_progress = 0; // 0 plain, 1 selected; animates between the two looks
    QVariantAnimation *m_animation = nullptr;
};
