// The card of one sign-in session (device, place, address, last activity, dates, and either the
// current-device badge or a sign-out button) and the statistics card (counts and the device
// and browser shares).
#pragma once

#include "models/accountant_session.h"

#include <QFrame>

#include <functional>

class SessionCard : public QFrame
{
    Q_OBJECT
public:
    SessionCard(const AccountantSession &session, std::function<void()> signOutAction,
                QWidget *parent = nullptr);
};

class SessionStatsCard : public QFrame
{
    Q_OBJECT
public:
    explicit SessionStatsCard(const SessionStats &stats, QWidget *parent = nullptr);
};
