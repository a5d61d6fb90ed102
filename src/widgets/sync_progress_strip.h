// A line under the home's app bar while the manual sync runs: where the sync is, in the page's
// language, over a thin bar of how much of that step is done (moving without an end while the
// whole is not known). Built once; apply() sets a new position.
#pragma once

#include "models/workspace_sync_progress.h"

#include <QFrame>

class AppLocalizations;
class QLabel;
class QProgressBar;

class SyncProgressStrip : public QFrame
{
public:
    explicit SyncProgressStrip(QWidget *parent = nullptr);

    // The position of the running sync; idle (the sync has not told yet) reads as "in progress".
    void apply(const WorkspaceSyncProgress &progress, const AppLocalizations &l10n);

private:
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
};
