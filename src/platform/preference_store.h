// The key-value preference store: plain user choices and identifiers that are not secret
// (theme, language, signed-in profile, device identifiers, cache flags). Secrets never go
// here; they belong in SecureStore.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

class PreferenceStore
{
public:
    // An INI file under the application's config directory.
    PreferenceStore();
    // A store over a given INI file (tests).
    explicit PreferenceStore(const QString &iniPath);
    virtual ~PreferenceStore();

    virtual QVariant value(const QString &key, const QVariant &fallback = {}) const;
    // Text value, or a null QString when the key is missing.
    QString string(const QString &key) const;
    virtual void setValue(const QString &key, const QVariant &value);
    virtual void remove(const QString &key);
    virtual bool contains(const QString &key) const;
    virtual QStringList keys() const;
    // Writes pending changes to disk now.
    void sync();

    // Process-wide store; tests install their own (not owned) and pass nullptr to restore.
    static PreferenceStore &instance();
    static void setInstance(PreferenceStore *store);

private:
    std::unique_ptr<QSettings> m_settings;
};
