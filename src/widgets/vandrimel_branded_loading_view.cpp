/*
 * Shows a logo badge, the application's name and a busy ring as one centred column on the
 * backdrop. The constructor builds the column, hands it to the backdrop and then fills in the
 * name; a change of locale fills it in again.
 */
#include "widgets/vandrimel_branded_loading_view.h"

#include "l10n/app_localizations.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

VandrimelBrandedLoadingView::VandrimelBrandedLoadingView(QWidget *parent) : AppLockBackdrop(parent)
{
    setObjectName(QStringLiteral("vandrimel-branded-loading-view"));
    auto *group = new QWidget;
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    // This stretch and the equal one at the end keep the column in the middle of any height.
    column->addStretch(1);
    column->addWidget(new AppLogoBadge(104, group), 0, Qt::AlignHCenter);
    m_name = new QLabel(group);
    m_name->setObjectName(QStringLiteral("loading-app-name"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_name->setFont(themedFont(32, 900));
    setLabelColour(m_name, Qt::white);
    column->addWidget(m_name);
    column->addWidget(new AppBusyRing(22, Qt::white, group), 0, Qt::AlignHCenter);
    column->addStretch(1);
    setContent(group);
    retranslate();
}

void VandrimelBrandedLoadingView::changeEvent(QEvent *event)
{
    AppLockBackdrop::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

void VandrimelBrandedLoadingView::retranslate()
{
    // Without a catalogue for the locale the earlier texts stay.
    if (const auto catalogue = AppLocalizations::lookup(locale())) {
        m_name->setText(catalogue->appName());
        setAccessibleName(catalogue->appName());
    }
}
