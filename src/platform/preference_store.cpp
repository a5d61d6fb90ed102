/*
 * Keeps preferences in an INI file through QSettings, with an optional process-wide replacement.
 * Reads and writes go straight to the one QSettings object each store owns; writes change its
 * memory at once and reach the disk later, or when sync is called.
 */
#include "platform/preference_store.h"

#include "platform/preference_file_check.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
PreferenceStore *g_override = nullptr;
} // namespace

PreferenceStore::PreferenceStore() : PreferenceStore(PreferenceFileCheck::defaultPath()) {}

PreferenceStore::PreferenceStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

// Defined here because the header only declares QSettings, and unique_ptr needs the full type to
// delete it.
PreferenceStore::~PreferenceStore() = default;

QVariant PreferenceStore::value(const QString &key, const QVariant &fallback) const
{
    return m_settings->value(key, fallback);
}

QString PreferenceStore::string(const QString &key) const
{
    // Goes through the virtual contains and value, so a subclass overriding those also serves this
    // method.
    if (!contains(key))
        return QString();
    return value(key).toString();
}

void PreferenceStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QStringList PreferenceStore::keys() const
{
    return m_settings->allKeys();
}

void PreferenceStore::sync()
{
    m_settings->sync();
}

PreferenceStore &PreferenceStore::instance()
{
    // Checked first, so the real store is not opened while a replacement is installed.
    if (g_override)
        return *g_override;
    static PreferenceStore store;
    return store;
}

void PreferenceStore::setInstance(PreferenceStore *store)
{
    g_override = store;
}
