// The operating system's light or dark setting, read where the platform gives it. The theme
// follows it while the user's choice is the system mode.
#pragma once

#include "platform/brightness.h"

#include <QObject>

class SystemAppearance : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    virtual Brightness brightness() const = 0;

    // Process-wide appearance; tests install their own (not owned) and pass nullptr to restore.
    static SystemAppearance &instance();
    static void setInstance(SystemAppearance *appearance);

Q_SIGNALS:
    // The system setting changed (only sent where the platform reports changes).
    void changed();
};

// Real reader. Qt 6.5 and later report the colour scheme directly; on Windows the personal
// setting "AppsUseLightTheme" is read from the registry; elsewhere the lightness of the
// window colour of the platform palette, taken before the application sets its own palette.
class PlatformSystemAppearance final : public SystemAppearance
{
    Q_OBJECT
public:
    PlatformSystemAppearance();
    Brightness brightness() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Brightness read() const;
    Brightness m_last;
    int m_initialWindowLightness = -1;
};
