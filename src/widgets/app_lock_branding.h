// The branded pieces of the app-lock surface and of the loading view: the deep-blue backdrop
// with its soft glows, the logo badge, the brand header, the rounded lock card, the feature
// tile, the primary button and a small white busy ring. Each follows the theme's brightness
// at paint time and its language on a locale change.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>

class QLabel;
class QTimer;

// Fills its area with the diagonal gradient and the glows (which take no input); the content
// lies over them.
class AppLockBackdrop : public QWidget
{
public:
    explicit AppLockBackdrop(QWidget *parent = nullptr);
    // Replaces the content (owned from now on).
    void setContent(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The application icon on a white rounded square of the given size.
class AppLogoBadge : public QWidget
{
public:
    explicit AppLogoBadge(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// Logo badge 78, the application name and the tagline, centred, white.
class AppLockBrandHeader : public QWidget
{
public:
    explicit AppLockBrandHeader(QWidget *parent = nullptr);

    // "Your secure financial workspace" in the language of locale.
    static QString tagline(const QLocale &locale);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QLabel *m_name = nullptr;
    QLabel *m_tagline = nullptr;
};

// The rounded card (radius 26, light or dark gradient, thin border, deep shadow). Its layout
// holds the content; the shadow lives in the margins.
class AppLockCard : public QFrame
{
public:
    explicit AppLockCard(QWidget *parent = nullptr);
    static constexpr int kShadow = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
};

enum class AppIcon;

// A 58-pixel blue tile with a white icon.
class AppLockFeatureIcon : public QWidget
{
public:
    AppLockFeatureIcon(AppIcon icon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
};

// A small white ring that turns while visible.
class AppBusyRing : public QWidget
{
    Q_OBJECT
public:
    explicit AppBusyRing(int size, QColor colour = Qt::white, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    QTimer *m_timer = nullptr;
    int m_angle = 0;
};

// Full-width filled blue button, at least 54 high; shows a busy ring in place of its icon
// while busy; disabled (pale blue) when it has no action or while busy.
class AppLockPrimaryButton : public QAbstractButton
{
public:
    AppLockPrimaryButton(AppIcon icon, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The secondary form: a blue outline and blue text on the card, at least 50 high.
    void setOutlined(bool outlined);
    // The colour of the outlined form's border, text and icon.
    void setAccent(const QColor &accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    bool m_busy = false;
    bool m_outlined = false;
    QColor m_accent = QColor(0x00, 0x4A, 0xAD);
    AppBusyRing *m_ring = nullptr;
};
