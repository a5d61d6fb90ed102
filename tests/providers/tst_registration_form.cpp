/*
 * Pins down which input RegistrationForm refuses, what it puts into the request and which
 * provinces it offers. The form tests start from one filled-in form that passes and then spoil
 * single values, so a failure points at the value that was changed. Expected messages are taken
 * from the same localizations that the form is handed, so the cases check which message is chosen
 * and not its wording. The default locale has to be English before the first message is looked up,
 * because the localizations are asked for without naming a language.
 */
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "providers/registration_form.h"

#include <QLocale>
#include <QTest>

// Test columns store their values through the meta-type system, so the enum is declared to it
// before addColumn() and QFETCH use it.
Q_DECLARE_METATYPE(RegistrationForm::Field)
Q_DECLARE_METATYPE(RegistrationForm::Block)

namespace {

// Gives a new form on each call, so a test may spoil its copy freely. It must stay acceptable:
// submitBlocksInOrder() expects Block::none from it, and fieldChecks() relies on the field under
// test being the only fault.
RegistrationForm complete()
{
    RegistrationForm form;
    form.fullName = "Ahmad";
    form.fatherName = "Karim";
    form.nationalId = "1234";
    form.shopName = "Sarafi";
    form.address = "Kabul";
    form.phoneNumber = "0799123456";
    form.password = "secret";
    form.repeatedPassword = "secret";
    form.province = QStringLiteral("کابل");
    return form;
}

AppLocalizations english()
{
    return AppLocalizations::of(nullptr);
}

} // namespace

// The application form's checks, in the order the submit meets them.
class tst_RegistrationForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the data functions too, so the messages stored in the rows and
    // those produced later are made under the same locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void fieldChecks_data()
    {
        using F = RegistrationForm::Field;
        QTest::addColumn<RegistrationForm::Field>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const AppLocalizations l10n = english();
        QTest::newRow("full name empty") << F::fullName << "" << l10n.fullNameRequired();
        // Blanks count as filled in; only a truly empty name is refused.
        QTest::newRow("full name blanks pass") << F::fullName << "   " << "";
        QTest::newRow("national id empty") << F::nationalId << "" << l10n.nationalIdRequired();
        QTest::newRow("shop empty") << F::shopName << "" << l10n.core().businessNameRequired();
        QTest::newRow("address empty") << F::address << "" << l10n.core().addressRequired();
        QTest::newRow("phone empty") << F::phone << "" << l10n.phoneRequired();
        QTest::newRow("phone short") << F::phone << "079912" << l10n.phoneFormatError();
        // Eleven digits pass here, just as the ten of 0799123456 do in complete().
        QTest::newRow("phone Iran") << F::phone << "09121234567" << "";
        // Five and six characters sit on either side of the minimum length.
        QTest::newRow("password five") << F::password << "12345" << l10n.passwordMinimumSix();
        QTest::newRow("password six") << F::password << "123456" << "";
        QTest::newRow("repeat empty") << F::repeatPassword << ""
                                      << l10n.core().repeatPasswordRequired();
    }
    void fieldChecks()
    {
        QFETCH(RegistrationForm::Field, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        RegistrationForm form = complete();
        switch (field) {
        case RegistrationForm::Field::fullName: form.fullName = value; break;
        case RegistrationForm::Field::nationalId: form.nationalId = value; break;
        case RegistrationForm::Field::shopName: form.shopName = value; break;
        case RegistrationForm::Field::address: form.address = value; break;
        case RegistrationForm::Field::phone: form.phoneNumber = value; break;
        // Both passwords take the value, so the row changes the password without also making the
        // two differ.
        case RegistrationForm::Field::password: form.password = form.repeatedPassword = value; break;
        case RegistrationForm::Field::repeatPassword: form.repeatedPassword = value; break;
        default: break;
        }
        QCOMPARE(form.fieldError(field, english()), message);
        // The rest of the form is in order, so check() must stop at the field checks exactly when
        // this field has a message: "12345" gives both, "123456" gives neither.
        QCOMPARE(form.check(english()) == RegistrationForm::Block::fieldChecks,
                 !message.isEmpty());
    }

    // Field checks first, then the repetition, then the province.
    void submitBlocksInOrder()
    {
        // The faults pile up and none is repaired, so each new answer shows that the latest fault
        // outranks the earlier ones. At the end the province is missing, the passwords differ and
        // the name is empty, yet fieldChecks is reported.
        RegistrationForm form = complete();
        QCOMPARE(form.check(english()), RegistrationForm::Block::none);
        form.province.reset();
        QCOMPARE(form.check(english()), RegistrationForm::Block::provinceMissing);
        form.repeatedPassword = "secret2";
        QCOMPARE(form.check(english()), RegistrationForm::Block::passwordMismatch);
        form.fullName.clear();
        QCOMPARE(form.check(english()), RegistrationForm::Block::fieldChecks);
    }

    void requestHoldsTheEightTextsAsTyped()
    {
        RegistrationForm form = complete();
        form.fullName = " Ahmad ";
        // Differs from the password on purpose: were both "secret", the search through the values
        // below would find the password itself.
        form.repeatedPassword = "not-sent";
        const QVariantMap request = form.toRequest();
        QCOMPARE(request.keys().size(), 8);
        for (const QString &key : RegistrationForm::requestKeys())
            QVERIFY2(request.contains(key), qPrintable(key));
        QCOMPARE(request.value("full_name").toString(), QString(" Ahmad "));
        QCOMPARE(request.value("province").toString(), QStringLiteral("کابل"));
        QVERIFY(!request.values().contains(QVariant("not-sent")));
    }

    void provincesAreTheThirtyFourInMenuOrder()
    {
        const QStringList &list = RegistrationForm::provinces();
        QCOMPARE(list.size(), 34);
        QCOMPARE(list.first(), QStringLiteral("کابل"));
        QCOMPARE(list.at(27), QStringLiteral("وردک"));
        QCOMPARE(list.last(), QStringLiteral("نورستان"));
        // A set drops duplicates, so 34 entries here mean that no province is listed twice.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 34);
        // Every one has its English name in the catalogue.
        const CoreLocalizations core = english().core();
        QCOMPARE(core.provinceName(QStringLiteral("وردک")), QString("Maidan Wardak"));
        QCOMPARE(core.provinceName(QStringLiteral("سرپل")), QString("Sar-e Pol"));
        // A name that comes back unchanged counts as untranslated, which covers the provinces not
        // spelled out above.
        for (const QString &name : list)
            QVERIFY2(core.provinceName(name) != name, qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(tst_RegistrationForm)
#include "tst_registration_form.moc"
