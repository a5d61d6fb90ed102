#include "platform/preference_file_check.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace PreferenceFileCheck {

QString defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/preferences.ini");
}

Result keepCopyIfDamaged(const QString &path)
{
    Result result;
    if (!QFile::exists(path))
        return result;
    {
        // Only read: this object writes nothing back. The file is read at the first look
        // into it, and only then is its status known.
        const QSettings settings(path, QSettings::IniFormat);
        (void)settings.allKeys();
        if (settings.status() != QSettings::FormatError)
            return result;
    }
    result.damaged = true;
    const QString copy =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (QFile::copy(path, copy))
        result.copyPath = copy;
    else
        qWarning("A copy of the damaged preference file could not be kept: %s", qPrintable(copy));
    return result;
}

} // namespace PreferenceFileCheck
