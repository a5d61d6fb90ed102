/*
 * Shows the state of a sync as a line of text above a thin bar. The constructor builds both with
 * the bar busy; each apply() then sets colours, font, text and bar again, so a new theme or
 * language shows at the next call.
 */
#include "widgets/sync_progress_strip.h"

#include "l10n/app_localizations.h"
#include "l10n/sync_texts.h"
#include "widgets/app_theme_applier.h"
#include "widgets/themed_text.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// The bar's steps: fine enough that a megabyte of a large answer moves it.
constexpr int kBarSteps = 1000;
} // namespace

SyncProgressStrip::SyncProgressStrip(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dashboard-sync-progress-strip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("dashboard-sync-progress-text"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("dashboard-sync-progress-bar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    // With minimum and maximum both 0, QProgressBar shows a busy state instead of a share done.
    m_bar->setRange(0, 0);
    column->addWidget(m_bar);
}

void SyncProgressStrip::apply(const WorkspaceSyncProgress &progress, const AppLocalizations &l10n)
{
    const AppTheme &theme = AppThemeApplier::current();
    // A plain child widget leaves its Window colour unpainted unless this is set.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.scheme.surface);
    setPalette(palette);
    m_text->setFont(themedFont(13, 600));
    setLabelColour(m_text, theme.scheme.onSurface);

    const QString where = SyncTexts::progress(l10n, progress);
    m_text->setText(where.isEmpty() ? l10n.syncInProgress() : where);
    m_bar->setAccessibleName(m_text->text());
    // A fraction of 0.4567 sets the bar to 457 of 1000. Without one the range returns to 0, since
    // an earlier call may have set it.
    if (const std::optional<double> done = progress.fraction()) {
        m_bar->setRange(0, kBarSteps);
        m_bar->setValue(qRound(*done * kBarSteps));
    } else {
        m_bar->setRange(0, 0);
    }
}
