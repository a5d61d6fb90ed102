// The application's own push button: four colour variants, a visible press movement and a
// keyboard-focus ring. A tap, or Space or Enter while it has focus, runs the action. The button
// draws its own content, so an icon stays before the label in right-to-left layouts too.
#pragma once

#include <QIcon>
#include <QPushButton>

#include <functional>

class QVariantAnimation;

enum class AppButtonVariant { primary, secondary, tertiary, danger };

class AppButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AppButton(const QString &label, std::function<void()> onPressed = {},
                       AppButtonVariant variant = AppButtonVariant::primary,
                       const QIcon &icon = QIcon(), bool fullWidth = false,
                       QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    void setOnPressed(std::function<void()> onPressed) { m_onPressed = std::move(onPressed); }
    AppButtonVariant variant() const { return m_variant; }
    void setVariant(AppButtonVariant variant);
    bool fullWidth() const { return m_fullWidth; }
    void setFullWidth(bool fullWidth);

    // The pressed flag: set by pressing down, cleared on release or cancel.
    bool isPressedFlag() const { return m_pressed; }
    // How far (0..1 logical pixel) the box is drawn below its rest position now; always 0 when
    // the platform asks for reduced motion.
    qreal pressOffset() const;

    // Colours of the variant in the theme in effect.
    QColor backgroundColour(bool pressed) const;
    QColor borderColour() const; // invalid: no border
    QColor labelColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setPressed(bool pressed);
    QFont labelFont() const;
    QSize contentSize() const;

    QString m_label;
    std::function<void()> m_onPressed;
    AppButtonVariant m_variant;
    bool m_fullWidth = false;
    bool m_pressed = false;
    qreal m_progress = 0; // 0 at rest, 1 pressed: drives colour and position
    QVariantAnimation *m_animation = nullptr;
};
