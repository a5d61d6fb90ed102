/*
 * Builds the widgets the account pages have in common and hands them back for the page to fill. A
 * page gets a column from freshBody, puts a titleBar and a scrollPage into it, and then adds
 * cards, labels and chips to the scroll page's column. Theme colours are looked up at the moment a
 * piece is built, so a page that wants the colours of another theme builds its body again.
 */
#include "screens/account_screen_parts.h"

#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "utils/app_colors.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/busy_ring.h"
#include "widgets/dashboard_icons.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace AccountScreenParts {

QVBoxLayout *freshBody(QWidget *screen, QVBoxLayout *screenColumn, QWidget *&body)
{
    if (body) {
        // A rebuild may be started by a click on a button inside this very body, whose signal is
        // still being delivered, so the body is deleted later and not at once. Until then it is
        // out of the layout and hidden, so it takes no space beside the new one.
        screenColumn->removeWidget(body);
        body->hide();
        body->deleteLater();
    }
    body = new QWidget(screen);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    screenColumn->addWidget(body);
    return bodyColumn;
}

QToolButton *addRefreshAction(const TitleBar &bar, const QString &name, const QString &tooltip)
{
    QToolButton *refresh = barAction(
        bar.frame, name,
        dashboardIconPixmap(DashboardIcon::refresh, 24, AppThemeApplier::current().appBar.foreground),
        tooltip);
    bar.frame->addTrailing(refresh);
    return refresh;
}

ScrollPage scrollPage(const QWidget *screen, QVBoxLayout *bodyColumn, const QString &name,
                      int margin, int spacing)
{
    ScrollPage page;
    page.scroll = new QScrollArea(bodyColumn->parentWidget());
    page.scroll->setObjectName(name);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setWidgetResizable(true);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent, because setWidget below hands it to the scroll area, which then owns
    // it.
    page.content = new QWidget;
    // There is no parent yet to inherit language and direction from, so both are copied from the
    // screen. Values set like this no longer follow the parent, so a later change needs a new
    // page.
    page.content->setLocale(screen->locale());
    page.content->setLayoutDirection(screen->layoutDirection());
    page.column = new QVBoxLayout(page.content);
    page.column->setContentsMargins(margin, margin, margin, 24);
    page.column->setSpacing(spacing);
    page.scroll->setWidget(page.content);
    bodyColumn->addWidget(page.scroll, 1);
    return page;
}

QString pick(const QWidget *widget, const QString &en, const QString &fa, const QString &ps)
{
    return ThreeFormPicker::t(AppLocalizations::of(widget), en, fa, ps);
}

bool isEnglish(const QWidget *widget)
{
    // Sends marker words through the same picker as the visible texts, so the answer cannot differ
    // from what the page shows: a Dari widget gets "fa" back, which is not "en", and the result is
    // false.
    return pick(widget, QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("ps")) ==
           QLatin1String("en");
}

TitleBar titleBar(QWidget *owner, const QString &prefix, const QString &title)
{
    TitleBar bar;
    bar.frame = new AppBar(owner, title);
    bar.frame->setObjectName(prefix + QStringLiteral("AppBar"));
    bar.back = bar.frame->backButton();
    bar.back->setObjectName(prefix + QStringLiteral("Back"));
    bar.title = bar.frame->titleLabel();
    bar.title->setObjectName(prefix + QStringLiteral("Title"));
    return bar;
}

QToolButton *barAction(QWidget *parent, const QString &name, const QPixmap &icon,
                       const QString &tooltip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    // The button shows an icon without words, so the tooltip is also the name a screen reader
    // speaks.
    button->setAccessibleName(tooltip);
    return button;
}

QFrame *card(const QString &name, QWidget *parent, int margin, int spacing)
{
    return WidgetParts::card(parent, name, margin, spacing);
}

QVBoxLayout *column(QFrame *card)
{
    // The cast checks nothing, so pass only a frame whose layout is a QVBoxLayout, as those from
    // card() are.
    return static_cast<QVBoxLayout *>(card->layout());
}

QLabel *label(const QString &text, const QString &name, int pixelSize, int weight,
              QWidget *parent)
{
    return WidgetParts::label(text, parent,
                              {.size = pixelSize,
                               .weight = weight,
                               .colour = AppThemeApplier::current().scheme.onSurface,
                               .plainText = true},
                              name);
}

QColor secondaryText()
{
    return AppColors::textSecondaryOnTintThemed(AppThemeApplier::current().brightness);
}

void colour(QLabel *label, const QColor &c)
{
    setLabelColour(label, c);
}

QWidget *centredBusy(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    // This stretch and the equal one at the end share the spare height, which keeps the ring and
    // its text in the middle.
    layout->addStretch(1);
    auto *ring = new BusyRing(32, box);
    ring->setColor(AppThemeApplier::current().scheme.primary);
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    if (!text.isEmpty()) {
        QLabel *l = label(text, name + QStringLiteral("Text"), 14, 400, box);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addStretch(1);
    return box;
}

QLabel *chip(const QString &text, const QColor &c, const QString &name)
{
    // Has no parent yet; the layout the caller adds it to gives it one.
    auto *l = new QLabel(text);
    l->setObjectName(name);
    l->setFont(themedFont(12, 600));
    // One colour yields all three parts: a shade of it suited to the theme's brightness for the
    // text, the colour at 0.12 opacity as background, and the colour itself as border.
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                    " border-radius: 10px; padding: 2px 8px; }")
                         .arg(cssColor(AppColors::textShadeOf(c, AppThemeApplier::current().brightness)),
                              cssColor(withOpacity(c, 0.12)), cssColor(c)));
    return l;
}

} // namespace AccountScreenParts
