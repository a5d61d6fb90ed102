// The QR image of a two-factor set-up and its key: the server's image (Base64, with or
// without a data-URL prefix) in a rounded square, the key with a copy button, and four lines
// of instructions. An image text that is not Base64 or not an image shows a framed notice in
// place of the picture, so the key can still be typed by hand.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

class QrCodeDisplay : public QWidget
{
    Q_OBJECT
public:
    // Windows narrower than this draw the image at 0.8 of the given size.
    static constexpr int kCompactWidth = 360;

    // The admin console: Persian texts whatever the language, and its own message bars
    // (copied tells whether the clipboard took the key; text is the message to show).
    using CopyReporter = std::function<void(bool copied, const QString &text)>;

    // persianOnly: given, the panel speaks Persian in every language and reports copies
    // through it instead of the application's message bar.
    QrCodeDisplay(QString qrImage, QString secret, int size, QWidget *parent = nullptr,
                  CopyReporter persianOnly = {});

    // The decoded picture; nothing when the text held none.
    const std::optional<QImage> &image() const { return m_image; }
    // The side of the drawn square for the current window.
    int imageSide() const;
    QString secret() const { return m_secret; }

    // Copies the key and says so in a floating message.
    void copySecret();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    void updateImage();
    QString pick(const QString &en, const QString &fa, const QString &ps) const;

    QString m_secret;
    int m_size;
    bool m_persianOnly = false;
    CopyReporter m_copyReporter;
    std::optional<QImage> m_image;
    int m_drawnSide = -1;
    QLabel *m_picture = nullptr;
    QLabel *m_keyLabel = nullptr;
    QLabel *m_keyText = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_instructions = nullptr;
};

// A copy symbol (two overlapping rounded sheets) in one colour.
QPixmap copyIconPixmap(int size, const QColor &colour, qreal devicePixelRatio = 1.0);
