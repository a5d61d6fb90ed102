/*
 * Builds the frame around a notification screen's content: a fresh body holding an app bar above a
 * pull-to-refresh area, put into the screen's column in place of the body before it. User actions
 * leave through the callbacks in Actions, and the Parts handed back let the screen fill and update
 * what was built. build gives the filter button no icon or tooltip, so showFilter has to run after
 * each build and again when the unread setting changes.
 */
#include "screens/notification_screen_frame.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "providers/notification_screen_rules.h"
#include "utils/app_theme.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/notification_glyphs.h"
#include "widgets/notification_widgets.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace NotificationScreenFrame {

// Pointers in a Parts from an earlier call belong to the old body, so the caller has to replace
// them with the returned ones. The three callbacks must be set, since an empty std::function
// throws when its signal fires.
Parts build(QWidget *screen, QVBoxLayout *column, QWidget *oldBody, const QString &appBarName,
            const QString &prefix, const Actions &actions)
{
    const AppTheme &theme = AppThemeApplier::current();
    const AppLocalizations l10n = catalogueOf(screen);
    const NotificationTexts texts(l10n);
    // On a first build there is no old body. Otherwise it is hidden at once, so two bodies don't
    // show together, and deleted later, because the rebuild may have been started by one of its
    // own buttons.
    if (oldBody) {
        column->removeWidget(oldBody);
        oldBody->hide();
        oldBody->deleteLater();
    }
    Parts parts;
    parts.body = new QWidget(screen);
    auto *bodyColumn = new QVBoxLayout(parts.body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    auto *appBar = new AppBar(parts.body, texts.title());
    parts.appBar = appBar;
    appBar->setObjectName(appBarName);
    const QColor fg = theme.appBar.foreground;
    const auto named = [&prefix](const char *part) { return prefix + QLatin1String(part); };
    auto toolButton = [&](const QString &name) {
        auto *button = new QToolButton(appBar);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(24, 24));
        return button;
    };
    QToolButton *back = appBar->backButton();
    back->setObjectName(named("-back"));
    // The callback is copied into the connection, so it outlives the caller's Actions; with the
    // screen as context, the connection ends when the screen does.
    QObject::connect(appBar, &AppBar::backRequested, screen, [leave = actions.back] { leave(); });
    appBar->titleLabel()->setObjectName(named("-title"));
    parts.bell = new NotificationBellButton(appBar);
    parts.bell->setObjectName(named("-bell"));
    parts.bell->setGlyphColour(fg);
    parts.bell->setAccessibleName(texts.title());
    parts.filter = toolButton(named("-filter"));
    QObject::connect(parts.filter, &QToolButton::clicked, screen, actions.toggleFilter);
    QToolButton *refresh = toolButton(named("-refresh"));
    refresh->setIcon(QIcon(appIconPixmap(AppIcon::restart, 24, fg, 2.0)));
    refresh->setAccessibleName(texts.title());
    QObject::connect(refresh, &QToolButton::clicked, screen, actions.refresh);
    appBar->addTrailing(parts.bell);
    appBar->addTrailing(parts.filter);
    appBar->addTrailing(refresh);
    bodyColumn->addWidget(appBar);

    parts.scroll = new PullRefreshArea(parts.body);
    parts.scroll->setObjectName(named("-scroll"));
    parts.scroll->setFrameShape(QFrame::NoFrame);
    parts.scroll->setWidgetResizable(true);
    parts.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pulling the page runs the same callback as the refresh button. The area gets no content
    // widget here; that is left to the caller.
    QObject::connect(parts.scroll, &PullRefreshArea::refreshRequested, screen, actions.refresh);
    bodyColumn->addWidget(parts.scroll, 1);
    column->addWidget(parts.body);
    return parts;
}

void showFilter(QToolButton *filter, bool unreadOnly, const NotificationTexts &texts)
{
    const QColor fg = AppThemeApplier::current().appBar.foreground;
    filter->setIcon(QIcon(glyphPixmap(
        [&](QPainter &p, const QRectF &r) { paintFilterGlyph(p, r, fg, unreadOnly); }, 24)));
    // The tooltip names what a click will do, not the present state: while only unread items show,
    // it offers to show all.
    filter->setToolTip(unreadOnly ? texts.showAll() : texts.unreadOnly());
    filter->setAccessibleName(filter->toolTip());
}

QPixmap glyphPixmap(const std::function<void(QPainter &, const QRectF &)> &paint, int size)
{
    // For size 24 the pixmap has 48 by 48 real pixels, and the ratio of 2 lets the painter go on
    // working in a 24 by 24 square. The fill is needed because a new pixmap's contents are
    // undefined.
    QPixmap pixmap(QSize(size, size) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size));
    return pixmap;
}

} // namespace NotificationScreenFrame
