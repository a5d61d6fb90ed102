/*
 * Decodes the QR picture once at construction and draws it at a side that depends on the window's
 * width, beside a key that can be copied. The constructor builds empty widgets and ends in
 * retranslate, which sets the styles and texts and forces a redraw through updateImage. Show,
 * layout and resize events call updateImage again, which returns early when the side is unchanged.
 * A copy reporter given at construction switches both the language of the texts and the way the
 * result of a copy is reported.
 */
#include "widgets/qr_code_display.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "models/two_factor_models.h"
#include "platform/clipboard.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

QPixmap copyIconPixmap(int size, const QColor &colour, qreal devicePixelRatio)
{
    // The pixmap holds device pixels while the painter works in logical ones: size 22 at a ratio
    // of 2 gives 44 by 44 pixels, still drawn in a 22 by 22 space.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line of a twelfth of the size, but never thinner than 1.5: size 22 gives about 1.83, size
    // 12 gives 1.5.
    const qreal pen = qMax(1.5, size / 12.0);
    painter.setPen(QPen(colour, pen));
    const qreal s = size;
    painter.drawRoundedRect(QRectF(s * 0.32, s * 0.12, s * 0.52, s * 0.6), s * 0.08, s * 0.08);
    // The back sheet was drawn as an outline without a brush; the filled front sheet comes second
    // and covers the overlap.
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(s * 0.16, s * 0.3, s * 0.52, s * 0.6), s * 0.08, s * 0.08);
    return pixmap;
}

// Members are initialised in the order the class declares them, so m_persianOnly tests the
// reporter before the next member moves it away. Keep m_persianOnly declared before
// m_copyReporter, or the test would read a moved-from function.
QrCodeDisplay::QrCodeDisplay(QString qrImage, QString secret, int size, QWidget *parent,
                             CopyReporter persianOnly)
    : QWidget(parent),
      m_secret(std::move(secret)),
      m_size(size),
      m_persianOnly(bool(persianOnly)),
      m_copyReporter(std::move(persianOnly))
{
    setObjectName(QStringLiteral("qrCodeDisplay"));
    // Both failures, a text that cannot be decoded and bytes that are no image, leave m_image
    // empty, and updateImage then shows the notice.
    if (const auto bytes = TwoFactorSetup::decodeQrImage(qrImage)) {
        QImage decoded;
        if (decoded.loadFromData(*bytes) && !decoded.isNull())
            m_image = decoded;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Made without a parent, like the other widgets below; adding them to the layout makes them
    // children of this panel.
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("qrCodeImage"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setWordWrap(true);
    column->addWidget(m_picture, 0, Qt::AlignHCenter);

    auto *keyBox = new QFrame;
    keyBox->setObjectName(QStringLiteral("qrSecretBox"));
    auto *keyRow = new QHBoxLayout(keyBox);
    keyRow->setContentsMargins(12, 8, 8, 8);
    auto *keyColumn = new QVBoxLayout;
    m_keyLabel = new QLabel;
    m_keyLabel->setObjectName(QStringLiteral("qrSecretLabel"));
    keyColumn->addWidget(m_keyLabel);
    m_keyText = new QLabel;
    m_keyText->setObjectName(QStringLiteral("qrSecretText"));
    m_keyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The key is Latin letters and digits: left to right, broken anywhere when narrow.
    m_keyText->setLayoutDirection(Qt::LeftToRight);
    m_keyText->setWordWrap(true);
    // A break opportunity after every four characters, so a long key wraps on a narrow
    // window; copying takes the key itself.
    QString breakable;
    // A zero-width space goes before the indexes 4, 8 and so on: ABCDEFGHIJ becomes ABCD, EFGH and
    // IJ with an invisible break between them. The test for i > 0 keeps one from standing at the
    // start, and an empty key gives an empty text.
    for (qsizetype i = 0; i < m_secret.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            breakable.append(QChar(0x200B));
        breakable.append(m_secret.at(i));
    }
    m_keyText->setText(breakable);
    // The key's length does not set the panel's width; the label takes the width it is given and
    // wraps within it.
    m_keyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    keyColumn->addWidget(m_keyText);
    keyRow->addLayout(keyColumn, 1);
    m_copy = new QPushButton;
    m_copy->setObjectName(QStringLiteral("qrCopySecretButton"));
    m_copy->setFlat(true);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setFixedSize(40, 40);
    m_copy->setIconSize(QSize(22, 22));
    connect(m_copy, &QPushButton::clicked, this, [this] { copySecret(); });
    keyRow->addWidget(m_copy, 0, Qt::AlignVCenter);
    column->addWidget(keyBox);

    m_instructions = new QLabel;
    m_instructions->setObjectName(QStringLiteral("qrInstructions"));
    m_instructions->setWordWrap(true);
    column->addWidget(m_instructions);

    retranslate();
}

// Picks one of three texts by the panel's locale; with a reporter given, the Persian one is
// returned before the locale is looked at.
QString QrCodeDisplay::pick(const QString &en, const QString &fa, const QString &ps) const
{
    if (m_persianOnly)
        return fa;
    return ThreeFormPicker::t(AppLocalizations::of(this), en, fa, ps);
}

// Measures the window, not this widget. With a size of 200, a window 359 wide gives 160 and one
// 360 wide gives 200.
int QrCodeDisplay::imageSide() const
{
    const QWidget *w = window();
    const int windowWidth = w ? w->width() : width();
    return windowWidth < kCompactWidth ? qRound(m_size * 0.8) : m_size;
}

void QrCodeDisplay::updateImage()
{
    const int side = imageSide();
    // Needed for more than speed: setFixedSize below can cause a new layout request, which event
    // answers by calling this method again. The second call finds the same side and stops.
    if (side == m_drawnSide)
        return;
    m_drawnSide = side;
    m_picture->setFixedSize(side, side);
    // The notice uses the same label and the same square as the picture would, so the rest of the
    // panel keeps its place.
    if (!m_image) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(pick(QStringLiteral("The QR image could not be shown. Enter the secret "
                                               "key below by hand."),
                                QStringLiteral("تصویر QR نمایش داده نشد. کلید مخفی زیر را دستی "
                                               "وارد کنید."),
                                QStringLiteral("د QR انځور ونه ښودل شو. لاندې پټ کیلي په لاس "
                                               "ولیکئ.")));
        return;
    }
    // Rounded corners, the picture scaled without smoothing so modules stay sharp.
    const qreal ratio = devicePixelRatioF();
    // Drawn at device resolution: a side of 160 on a screen with ratio 1.5 gives 240 by 240
    // pixels, and the painter still uses 0 to 160.
    QPixmap rounded(QSize(side, side) * ratio);
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 12, 12);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, side, side), *m_image);
    // The painter must let go of the pixmap before the label takes it.
    painter.end();
    m_picture->setPixmap(rounded);
}

// Sets one style sheet for the whole panel, reaching the parts by their object names, so renaming
// an object loses its style. The copy icon is a drawn pixmap that no style sheet can colour, so it
// is drawn anew here.
void QrCodeDisplay::restyle()
{
    const auto &theme = AppThemeApplier::current();
    setStyleSheet(QStringLiteral(
        "#qrCodeImage { border: 1px solid rgba(128,128,128,0.4); border-radius: 12px;"
        "  color: %1; padding: 8px; }"
        "#qrSecretBox { background: rgba(128,128,128,0.10); border-radius: 10px; }"
        "#qrSecretLabel { font-weight: bold; color: %1; }"
        "#qrSecretText { font-family: monospace; color: %1; }"
        "#qrCopySecretButton { border: none; background: transparent; }"
        "#qrInstructions { color: %1; }")
                      .arg(theme.scheme.onSurface.name()));
    m_copy->setIcon(QIcon(copyIconPixmap(22, theme.scheme.primary, devicePixelRatioF())));
}

// Refills everything that depends on the language. It also serves as the last step of the
// constructor, so each widget it touches must exist by then.
void QrCodeDisplay::retranslate()
{
    restyle();
    m_keyLabel->setText(pick(QStringLiteral("Secret key:"), QStringLiteral("کلید مخفی:"),
                             QStringLiteral("پټ کیلي:")));
    const QString copyText = pick(QStringLiteral("Copy secret key"), QStringLiteral("کپی کلید مخفی"),
                                  QStringLiteral("پټ کیلي کاپي کړئ"));
    m_copy->setToolTip(copyText);
    m_copy->setAccessibleName(copyText);
    // Only the start of the locale name counts, in lower case: a name such as fa_AF takes the
    // Persian lines, one starting with ps the Pashto lines, and others the English ones.
    const QStringList lines =
        m_persianOnly ||
                AppLocalizations::of(this).localeName().toLower().startsWith(QLatin1String("fa"))
            ? QStringList{QStringLiteral("۱. برنامه Google Authenticator را نصب کنید"),
                          // The Latin name set apart: as the first strong text of its line
                          // it would turn the line left to right.
                          QStringLiteral("۲. \u2068QR code\u2069 بالا را اسکن کنید"),
                          QStringLiteral("۳. یا کلید مخفی را دستی وارد کنید"),
                          QStringLiteral("۴. کد ۶ رقمی ایجاد شده را در مرحله بعد وارد کنید")}
        : AppLocalizations::of(this).localeName().toLower().startsWith(QLatin1String("ps"))
            ? QStringList{QStringLiteral("۱. \u2068Google Authenticator\u2069 نصب کړئ"),
                          QStringLiteral("۲. پورته QR کوډ سکن کړئ"),
                          QStringLiteral("۳. یا پټ کیلي په لاس ولیکئ"),
                          QStringLiteral("۴. جوړ شوی ۶ رقمي کوډ په بل ګام کې ولیکئ")}
            : QStringList{QStringLiteral("1. Install Google Authenticator"),
                          QStringLiteral("2. Scan the QR code above"),
                          QStringLiteral("3. Or enter the secret key manually"),
                          QStringLiteral("4. Enter the generated 6-digit code in the next step")};
    m_instructions->setText(lines.join(QLatin1Char('\n')));
    // Right-aligned whatever the language.
    m_instructions->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    // No real side equals -1, so updateImage cannot return early and the notice is written again
    // in the new language.
    m_drawnSide = -1;
    updateImage();
}

// A standard exception from the clipboard counts as a failed copy and does not leave this method.
// The result goes to the reporter when there is one, otherwise to the application's message bar,
// never to both.
void QrCodeDisplay::copySecret()
{
    bool copied = false;
    try {
        Clipboard::instance().setText(m_secret);
        copied = true;
    } catch (const std::exception &) {
        copied = false;
    }
    if (m_copyReporter) {
        m_copyReporter(copied, copied ? QStringLiteral("کلید مخفی کپی شد")
                                      : QStringLiteral("خطا در کپی کردن کلید"));
        return;
    }
    if (copied)
        AppMessage::snackBar(this, AppMessageKind::success,
                             pick(QStringLiteral("Secret key copied."),
                                  QStringLiteral("کلید مخفی کپی شد"),
                                  QStringLiteral("پټ کیلي کاپي شوه.")));
    else
        AppMessage::snackBar(this, AppMessageKind::error,
                             pick(QStringLiteral("Could not copy the key."),
                                  QStringLiteral("خطا در کپی کردن کلید"),
                                  QStringLiteral("کیلي کاپي نه شوه.")));
}

// Most resizes change nothing here: the picture is redrawn only when the window has crossed
// kCompactWidth since the last drawing.
void QrCodeDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateImage();
}

bool QrCodeDisplay::event(QEvent *event)
{
    // The window's width decides the size: follow it when it is shown or resized.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        updateImage();
    return QWidget::event(event);
}

void QrCodeDisplay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events can arrive while the constructor still runs. The instructions label is the
    // last widget made, so once it is set the others exist too.
    if (!m_instructions)
        return;
    // A panel that speaks only Persian has no text that depends on the locale, so a locale change
    // is ignored there.
    if (event->type() == QEvent::LocaleChange && !m_persianOnly)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        m_copy->setIcon(QIcon(copyIconPixmap(22, AppThemeApplier::current().scheme.primary,
                                             devicePixelRatioF())));
}
