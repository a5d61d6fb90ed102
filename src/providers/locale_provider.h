// The user's choice of interface language, kept under the preference "app_language_v1", and
// the one locale the application shows: Dari ("fa", "AF"), Pashto ("ps", "AF") or English
// ("en", "US"). While the choice is to follow the device, the operating system's language
// decides; any language other than the three gives Dari.
#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

enum class AppLanguage { system, dari, pashto, english };

class LocaleProvider : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("app_language_v1");

    // Follows the operating system's preferred locale and its changes.
    explicit LocaleProvider(QObject *parent = nullptr);
    // With a given device locale (a language tag such as "fa-IR"), for tests and previews.
    explicit LocaleProvider(const QString &deviceLocale, QObject *parent = nullptr);
    ~LocaleProvider() override;

    // Loads the stored choice; the root starts it and does not wait.
    QCoro::Task<void> initialize();
    // Sets the choice, tells observers at once, then stores it.
    QCoro::Task<void> setLanguage(AppLanguage language);

    AppLanguage language() const { return m_language; }
    QString deviceLocale() const { return m_deviceLocale; }
    bool isLoaded() const { return m_loaded; }
    // The locale to use now.
    QLocale locale() const;

    // The stored form of a choice: "system", "dari", "pashto", "english".
    static QString storedForm(AppLanguage language);
    // The member whose stored form equals the text exactly; system for a null or unknown text.
    static AppLanguage parsePreference(const QString &stored);
    // One of the three application locales; deviceLocale is a language tag ("prs", "en_GB",
    // "fa-IR"), of which only the canonical language code counts.
    static QLocale resolveLocale(AppLanguage language, const QString &deviceLocale);

    // The operating system's preferred locales changed; the first one becomes the device
    // locale. Observers hear of it only while the choice is to follow the device.
    void didChangeLocales(const QStringList &locales);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLanguage m_language = AppLanguage::system;
    QString m_deviceLocale;
    bool m_loaded = false;
    bool m_observingSystem = false;
};
