/*
 * Shows a title bar over one centred element, first a busy ring and then a notice sentence. The
 * constructor builds the ring version at once and queues a switch to the ready state for the next
 * event loop turn. Both that switch and a change in the holder go through build(), which replaces
 * the whole body under the one lasting outer column.
 */
#include "screens/e2ee_notice_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/e2ee_client_localizations.h"
#include "l10n/three_form_picker.h"
#include "providers/sync_v2_provider.h"
#include "utils/app_theme.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_theme_applier.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

QLabel *text(const QString &value, int size, int weight, const QColor &colour, QWidget *parent,
             const QString &name = {})
{
    auto *label = new QLabel(value, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(themedFont(size, weight));
    setLabelColour(label, colour);
    // An explicit minimum overrides the label's own minimum size hint, so a long word cannot keep
    // a narrow window from shrinking.
    label->setMinimumWidth(1);
    StartAlignment::apply(label);
    return label;
}

QWidget *titleBar(QWidget *owner, QWidget *parent, const QString &title, const QString &name,
                  std::function<void()> onBack)
{
    auto *appBar = new AppBar(parent, title);
    appBar->setObjectName(name);
    // Child names derive from the bar's: "e2ee-notice" gives "e2ee-notice-back" and
    // "e2ee-notice-title".
    appBar->backButton()->setObjectName(name + QStringLiteral("-back"));
    appBar->backButton()->setAccessibleName(ThreeFormPicker::t(
        catalogueOf(owner), QStringLiteral("Back"), QStringLiteral("بازگشت"), QStringLiteral("شاته")));
    QObject::connect(appBar, &AppBar::backRequested, owner, [onBack] { onBack(); });
    appBar->titleLabel()->setObjectName(name + QStringLiteral("-title"));
    return appBar;
}

} // namespace

E2eeNoticeScreen::E2eeNoticeScreen(Kind kind, SyncV2Provider *holder, QWidget *parent)
    : Page(parent), m_kind(kind)
{
    setObjectName(kind == Kind::clientAccess ? QStringLiteral("e2ee-client-access")
                                             : QStringLiteral("e2ee-devices"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    build();
    // The holder may be null, and the client-access kind ignores even one that is given.
    if (holder && kind == Kind::trustedDevices)
        connect(holder, &SyncV2Provider::changed, this, [this] { build(); });
    QPointer<E2eeNoticeScreen> self(this);
    // A zero delay runs after the current event handling, so m_ready is still false when the
    // constructor returns and isReady() turns true only later.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->m_ready = true;
            self->build();
        }
    });
}

void E2eeNoticeScreen::build()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    if (m_body) {
        m_column->removeWidget(m_body);
        // Deletion waits for the event loop, so the old body is hidden now to keep it from showing
        // beside its replacement.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    const QString title = m_kind == Kind::clientAccess
                              ? l10n.e2eeClientAccessTitle()
                              : E2eeClientLocalizations(l10n).e2eeDeviceAccessTitle();
    column->addWidget(titleBar(this, m_body, title, QStringLiteral("e2ee-notice"),
                               [this] { Q_EMIT backRequested(); }));
    column->addStretch(1);
    if (!m_ready) {
        column->addWidget(new AppBusyRing(32, theme.scheme.primary, m_body), 0, Qt::AlignHCenter);
    } else {
        // Each page says what it is that this build leaves out.
        const QString sentence = m_kind == Kind::clientAccess
                                     ? l10n.e2eeClientFeatureDisabled()
                                     : E2eeClientLocalizations(l10n).e2eeDeviceFeatureDisabled();
        QLabel *notice = text(sentence, 15, 500, theme.scheme.onSurface,
                              m_body, QStringLiteral("e2ee-notice-text"));
        // Must follow text(), which applies the start alignment that this replaces.
        notice->setAlignment(Qt::AlignCenter);
        column->addWidget(notice);
    }
    // Equal stretches above and below keep the ring or the sentence vertically centred under the
    // bar.
    column->addStretch(1);
    m_column->addWidget(m_body);
}
