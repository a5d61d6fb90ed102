/*
 * Holds the chosen interface language and the device's locale tag, and derives the application's
 * locale from the two on each call to locale(). The choice comes from the preference store through
 * initialize() or from the user through setLanguage(); the tag comes from the constructor and
 * later from system locale changes seen by the event filter. Whoever shows text listens to
 * changed() and asks for locale() again.
 */
#include "providers/locale_provider.h"

#include "platform/preference_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtDebug>

#include <exception>

namespace {

// The first subtag of a language tag, lower-cased, with the deprecated and three-letter codes
// the language registry replaces mapped to their current ones.
QString canonicalLanguageCode(const QString &tag)
{
    // Each cut handles one way a tag may continue: "fa-IR" gives "fa", and "en_GB.UTF-8" becomes
    // "en_GB.UTF", then "en".
    QString code = tag.section(QLatin1Char('-'), 0, 0)
                       .section(QLatin1Char('_'), 0, 0)
                       .section(QLatin1Char('.'), 0, 0)
                       .section(QLatin1Char('@'), 0, 0)
                       .trimmed()
                       .toLower();
    // resolveLocale compares only with "ps" and "en", so without this table "pus" and "eng" would
    // fall through to Dari.
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("drw"), QStringLiteral("prs")},
        {QStringLiteral("tnf"), QStringLiteral("prs")},
        {QStringLiteral("fas"), QStringLiteral("fa")},
        {QStringLiteral("per"), QStringLiteral("fa")},
        {QStringLiteral("pus"), QStringLiteral("ps")},
        {QStringLiteral("eng"), QStringLiteral("en")},
    };
    return replaced.value(code, code);
}

QString systemLocaleTag()
{
    const QLocale system = QLocale::system();
    const QStringList languages = system.uiLanguages();
    // The name has the form "en_US" while the UI languages use hyphens; canonicalLanguageCode
    // accepts both.
    return languages.isEmpty() ? system.name() : languages.first();
}

} // namespace

LocaleProvider::LocaleProvider(QObject *parent) : LocaleProvider(systemLocaleTag(), parent)
{
    // The application object must exist by now. Without one, the locale read at construction stays
    // until didChangeLocales() is called directly.
    if (auto *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_observingSystem = true;
    }
}

LocaleProvider::LocaleProvider(const QString &deviceLocale, QObject *parent)
    : QObject(parent), m_deviceLocale(deviceLocale)
{
}

LocaleProvider::~LocaleProvider()
{
    if (m_observingSystem) {
        // The application may already be gone at shutdown, so it is looked up again rather than
        // kept as a pointer.
        if (auto *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
}

bool LocaleProvider::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, and widgets get
    // LocaleChange of their own; the first test keeps those from counting as a system change.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        didChangeLocales(QLocale::system().uiLanguages());
    return QObject::eventFilter(watched, event);
}

QCoro::Task<void> LocaleProvider::initialize()
{
    QString stored;
    try {
        const QVariant value = PreferenceStore::instance().value(kPreferenceKey);
        if (value.isValid())
            stored = value.toString();
    } catch (const std::exception &error) {
        // The device language stays in effect; nothing is shown.
        qWarning("Could not read the language preference: %s", error.what());
        co_return;
    }
    // A preference that was never stored leaves the text null, which parses as system. After a
    // failed read this point is not reached, so m_loaded stays false.
    m_language = parsePreference(stored);
    m_loaded = true;
    emit changed();
}

QCoro::Task<void> LocaleProvider::setLanguage(AppLanguage language)
{
    // m_loaded matters because the choice starts as system: picking system before a successful
    // load must still be stored, although nothing seems to change.
    if (language == m_language && m_loaded)
        co_return;
    m_language = language;
    m_loaded = true;
    // The frame switches language before anything is stored.
    emit changed();
    try {
        PreferenceStore &store = PreferenceStore::instance();
        store.setValue(kPreferenceKey, storedForm(language));
        store.sync();
    } catch (const std::exception &error) {
        // The new language stays in effect for this run.
        qWarning("Could not store the language preference: %s", error.what());
    }
}

QLocale LocaleProvider::locale() const
{
    return resolveLocale(m_language, m_deviceLocale);
}

QString LocaleProvider::storedForm(AppLanguage language)
{
    // These words are the stored format: renaming one would make choices saved earlier parse as
    // system.
    switch (language) {
    case AppLanguage::dari:
        return QStringLiteral("dari");
    case AppLanguage::pashto:
        return QStringLiteral("pashto");
    case AppLanguage::english:
        return QStringLiteral("english");
    case AppLanguage::system:
        break;
    }
    return QStringLiteral("system");
}

AppLanguage LocaleProvider::parsePreference(const QString &stored)
{
    if (stored.isNull())
        return AppLanguage::system;
    // Comparing through storedForm keeps the two directions in agreement. A new language must be
    // added to this list as well, or its stored form would be read back as system.
    for (AppLanguage language :
         {AppLanguage::system, AppLanguage::dari, AppLanguage::pashto, AppLanguage::english}) {
        if (storedForm(language) == stored)
            return language;
    }
    return AppLanguage::system;
}

QLocale LocaleProvider::resolveLocale(AppLanguage language, const QString &deviceLocale)
{
    const QLocale dari(QLocale::Persian, QLocale::Afghanistan);
    const QLocale pashto(QLocale::Pashto, QLocale::Afghanistan);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    switch (language) {
    case AppLanguage::english:
        return english;
    case AppLanguage::pashto:
        return pashto;
    case AppLanguage::dari:
        return dari;
    case AppLanguage::system:
        break;
    }
    // Reached only when following the device. "pus-AF" becomes "ps" and gives Pashto, while
    // "de-DE" becomes "de" and gives Dari.
    const QString code = canonicalLanguageCode(deviceLocale);
    if (code == QLatin1String("ps"))
        return pashto;
    if (code == QLatin1String("en"))
        return english;
    return dari; // "fa", "prs" and every other language
}

void LocaleProvider::didChangeLocales(const QStringList &locales)
{
    if (locales.isEmpty())
        return;
    // Kept up to date under an explicit choice too, so that switching back to system later uses
    // the current device language.
    m_deviceLocale = locales.first();
    if (m_language == AppLanguage::system)
        emit changed();
}
