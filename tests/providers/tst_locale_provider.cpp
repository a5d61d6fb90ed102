/*
 * Checks how LocaleProvider combines a stored language choice with the device's locale string, and
 * when it writes and signals. init() installs a fresh RecordingStore as the shared PreferenceStore
 * before each test, so a provider built in the test reaches preferences through a double that
 * counts writes and can throw. The provider's operations are coroutines; run() blocks on them, so
 * state is compared only once they have ended. Where a test counts signals, the place at which its
 * spy is attached decides whether the load's own signal is included.
 */
#include "platform/preference_store.h"
#include "providers/locale_provider.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Counts writes and can fail on demand, to see what the provider stores and when.
class RecordingStore : public PreferenceStore
{
public:
    explicit RecordingStore(const QString &path) : PreferenceStore(path) {}
    QVariant value(const QString &key, const QVariant &fallback) const override
    {
        if (failReads)
            throw std::runtime_error("unreadable");
        return PreferenceStore::value(key, fallback);
    }
    void setValue(const QString &key, const QVariant &value) override
    {
        // Counted before the failure check, so an attempt that throws still counts.
        ++writes;
        if (failWrites)
            throw std::runtime_error("unwritable");
        PreferenceStore::setValue(key, value);
    }
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;
};

void run(QCoro::Task<void> task)
{
    // A task is move-only, so ownership passes to waitFor, which processes events until the
    // coroutine has ended.
    QCoro::waitFor(std::move(task));
}

} // namespace

class tst_LocaleProvider : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so prefs.ini is shared by all tests; init() therefore has
    // to clear the key.
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingStore> m_store;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<RecordingStore>(m_dir.filePath("prefs.ini"));
        // Without this, a choice stored by an earlier test or data row would be loaded by the next
        // one.
        m_store->remove(LocaleProvider::kPreferenceKey);
        PreferenceStore::setInstance(m_store.get());
    }
    void cleanup()
    {
        // The shared instance is a raw pointer into m_store, so it is cleared before the store is
        // destroyed.
        PreferenceStore::setInstance(nullptr);
        m_store.reset();
    }

    void resolveLocale_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("expected");
        // With AppLanguage::system only the device's language matters, not its region: fa_IR gives
        // fa_AF. Underscore and hyphen both separate the parts.
        QTest::newRow("device Persian of Iran") << AppLanguage::system << "fa_IR"
                                                << "fa_AF";
        QTest::newRow("device Dari as prs") << AppLanguage::system << "prs-AF"
                                            << "fa_AF";
        QTest::newRow("device deprecated drw") << AppLanguage::system << "drw"
                                               << "fa_AF";
        QTest::newRow("device English of Britain") << AppLanguage::system << "en-GB"
                                                   << "en_US";
        QTest::newRow("device Pashto of Pakistan") << AppLanguage::system << "ps_PK"
                                                   << "ps_AF";
        QTest::newRow("device upper-case code") << AppLanguage::system << "EN_us"
                                                << "en_US";
        // A language the app does not offer falls back to fa_AF, as does an empty device string
        // below.
        QTest::newRow("device German") << AppLanguage::system << "de_DE"
                                       << "fa_AF";
        QTest::newRow("device Arabic") << AppLanguage::system << "ar-EG"
                                       << "fa_AF";
        QTest::newRow("device empty") << AppLanguage::system << ""
                                      << "fa_AF";
        // An explicit choice wins whatever the device says, even where the device's own language
        // is offered.
        QTest::newRow("chosen Pashto on English") << AppLanguage::pashto << "en_US"
                                                  << "ps_AF";
        QTest::newRow("chosen English on Dari") << AppLanguage::english << "prs"
                                                << "en_US";
        QTest::newRow("chosen Dari on German") << AppLanguage::dari << "de"
                                               << "fa_AF";
    }
    void resolveLocale()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, device);
        QFETCH(QString, expected);
        QCOMPARE(LocaleProvider::resolveLocale(language, device).name(), expected);
    }

    void storedChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("device");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("locale");
        // An invalid QVariant stands for an absent key: storedChoice() then skips the write, and
        // init() has already removed the key.
        QTest::newRow("absent follows the device")
            << QVariant() << "en_GB" << AppLanguage::system << "en_US";
        QTest::newRow("pashto wins over the device")
            << QVariant("pashto") << "en_GB" << AppLanguage::pashto << "ps_AF";
        QTest::newRow("english") << QVariant("english") << "fa_IR" << AppLanguage::english
                                 << "en_US";
        // The stored name must match exactly. "Pashto" counts as no choice, so en_GB decides and
        // gives en_US; ignoring case would give ps_AF.
        QTest::newRow("wrong case is not a member")
            << QVariant("Pashto") << "en_GB" << AppLanguage::system << "en_US";
        // The device is Pashto so that trimming would show: a trimmed " dari" would give fa_AF
        // instead of ps_AF.
        QTest::newRow("spaces count")
            << QVariant(" dari") << "ps_AF" << AppLanguage::system << "ps_AF";
        // Two fallbacks in a row: the unknown name becomes system, then German becomes fa_AF.
        QTest::newRow("unknown name")
            << QVariant("french") << "de_DE" << AppLanguage::system << "fa_AF";
    }
    void storedChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, device);
        QFETCH(AppLanguage, language);
        QFETCH(QString, locale);
        if (stored.isValid())
            m_store->setValue(LocaleProvider::kPreferenceKey, stored);
        LocaleProvider provider(device);
        // Attached before initialize(), so the load itself must signal exactly once, even when it
        // ends on system.
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        QVERIFY(!provider.isLoaded());
        run(provider.initialize());
        QVERIFY(provider.isLoaded());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.language(), language);
        QCOMPARE(provider.locale().name(), locale);
    }

    void setLanguageStoresOnceAndSurvivesRestart()
    {
        {
            LocaleProvider provider("en_US");
            run(provider.initialize());
            // Attached after initialize(), whose own signal would otherwise be counted too.
            QSignalSpy changed(&provider, &LocaleProvider::changed);
            const int writesBefore = m_store->writes;
            run(provider.setLanguage(AppLanguage::pashto));
            // Repeating the loaded value neither writes nor signals, so both counts stay at 1.
            run(provider.setLanguage(AppLanguage::pashto));
            QCOMPARE(m_store->writes - writesBefore, 1);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(m_store->string(LocaleProvider::kPreferenceKey), QString("pashto"));
        }
        LocaleProvider restarted("en_US");
        run(restarted.initialize());
        QCOMPARE(restarted.language(), AppLanguage::pashto);
        QCOMPARE(restarted.locale().name(), QString("ps_AF"));
    }

    void setLanguageBeforeLoadWritesEvenTheSameValue()
    {
        LocaleProvider provider("en_US");
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        // The provider has not loaded yet, so the choice is written and signalled although system
        // is also what an unloaded provider reports.
        run(provider.setLanguage(AppLanguage::system));
        QVERIFY(provider.isLoaded());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_store->string(LocaleProvider::kPreferenceKey), QString("system"));
    }

    void failuresKeepTheAppRunning()
    {
        m_store->failReads = true;
        LocaleProvider provider("ps_AF");
        // Has to be registered before the warning is logged; the text after the colon is the
        // exception's what().
        QTest::ignoreMessage(QtWarningMsg, "Could not read the language preference: unreadable");
        run(provider.initialize());
        QVERIFY(!provider.isLoaded());
        QCOMPARE(provider.language(), AppLanguage::system);
        QCOMPARE(provider.locale().name(), QString("ps_AF"));

        m_store->failWrites = true;
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        QTest::ignoreMessage(QtWarningMsg, "Could not store the language preference: unwritable");
        // The choice takes effect in memory although storing it threw: one signal, and en_US
        // replaces ps_AF.
        run(provider.setLanguage(AppLanguage::english));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.locale().name(), QString("en_US"));
    }

    void followsTheOperatingSystemsLocaleChangeNotice()
    {
        LocaleProvider provider;
        QCOMPARE(provider.deviceLocale(), QLocale::system().uiLanguages().value(0));
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        QEvent notice(QEvent::LocaleChange);
        // sendEvent delivers before it returns, so the count can be read without waiting.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &notice);
        QCOMPARE(changed.count(), 1);
    }

    void deviceLocaleChanges()
    {
        LocaleProvider provider("en_US");
        run(provider.initialize());
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        // An empty list is ignored rather than taken as an empty device locale.
        provider.didChangeLocales({});
        QCOMPARE(changed.count(), 0);
        provider.didChangeLocales({"ps-AF", "en-US"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.locale().name(), QString("ps_AF"));

        run(provider.setLanguage(AppLanguage::english));
        changed.clear();
        // With English chosen, the new device locale is remembered but the resolved locale stays
        // en_US, so nothing is signalled.
        provider.didChangeLocales({"fa-IR"});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(provider.deviceLocale(), QString("fa-IR"));
        QCOMPARE(provider.locale().name(), QString("en_US"));
    }
};

QTEST_GUILESS_MAIN(tst_LocaleProvider)
#include "tst_locale_provider.moc"
