// A fresh preference file and a fake clock, installed as the process's preference store and
// clock for the life of the object and taken out again on destruction. Each object gets its
// own temporary directory, so QSettings (which caches files by path) never sees an old file.
#pragma once

#include "platform/preference_store.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

class PrefsClockFixture
{
public:
    PrefsClockFixture() : m_prefs(m_dir.filePath(QStringLiteral("prefs.ini")))
    {
        PreferenceStore::setInstance(&m_prefs);
        Clock::setInstance(&m_clock);
    }
    ~PrefsClockFixture()
    {
        Clock::setInstance(nullptr);
        PreferenceStore::setInstance(nullptr);
    }
    PrefsClockFixture(const PrefsClockFixture &) = delete;
    PrefsClockFixture &operator=(const PrefsClockFixture &) = delete;

    PreferenceStore &prefs() { return m_prefs; }
    FakeClock &clock() { return m_clock; }

private:
    QTemporaryDir m_dir;
    PreferenceStore m_prefs;
    FakeClock m_clock;
};
