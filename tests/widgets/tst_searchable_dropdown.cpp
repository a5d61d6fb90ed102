#include "support/widget_test_support.h"
#include "widgets/searchable_dropdown.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A form that owns the chosen value, as the transaction form does.
struct Form
{
    QWidget window;
    SearchableDropdown *dropdown = nullptr;
    QWidget *below = nullptr;
    QVariant chosen;
    int changes = 0;

    explicit Form(const QStringList &names, bool withValidator = false)
    {
        QList<QVariant> items;
        for (const QString &name : names)
            items.append(QVariantMap{{"id", name.toLower()}, {"name", name}});
        auto *column = new QVBoxLayout(&window);
        dropdown = new SearchableDropdown(
            items, [](const QVariant &item) { return item.toMap().value("name").toString(); },
            QStringLiteral("Choose sender"), QVariant(),
            [this](const QVariant &item) {
                chosen = item;
                ++changes;
                dropdown->setValue(item); // the owner shows the field again with its value
            },
            withValidator ? SearchableDropdown::Validator([](const QVariant &v) {
                return v.isValid() ? QString() : QStringLiteral("Sender is required");
            })
                          : SearchableDropdown::Validator(),
            QStringLiteral("Sender *"));
        below = new QLabel(QStringLiteral("below"));
        column->addWidget(dropdown);
        column->addWidget(below);
        column->addStretch(1);
        window.resize(420, 700);
    }

    QWidget *field() { return dropdown->findChild<QWidget *>("searchableDropdownField"); }
    QLineEdit *search() { return dropdown->findChild<QLineEdit *>("searchableDropdownSearch"); }
    QListWidget *list() { return dropdown->findChild<QListWidget *>("searchableDropdownList"); }
    QLabel *noResults() { return dropdown->findChild<QLabel *>("searchableDropdownNoResults"); }
    QLabel *value() { return dropdown->findChild<QLabel *>("searchableDropdownValue"); }
    QLabel *error() { return dropdown->findChild<QLabel *>("searchableDropdownError"); }
    QWidget *panel() { return dropdown->findChild<QWidget *>("searchableDropdownPanel"); }

    void tapField() { QTest::mouseClick(field(), Qt::LeftButton, {}, field()->rect().center()); }
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
};

const QStringList kNames = {"Ahmad Karimi", "Bashir Noori", "Karim Ahmadzai", "Zahra Rahimi"};

} // namespace

class tst_SearchableDropdown : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void hintIsFadedUntilAnItemIsChosen()
    {
        Form form(kNames);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        QCOMPARE(form.dropdown->fieldText(), QStringLiteral("Choose sender"));
        const QColor faded = form.value()->palette().color(QPalette::WindowText);
        QCOMPARE(faded.alpha(), qRound(0.6 * 255));
        QVERIFY(!form.panel()->isVisible());

        form.tapField();
        QVERIFY(form.dropdown->isOpen());
        QVERIFY(form.panel()->isVisible());
        QCOMPARE(form.rows(), kNames);
        // The panel opens 8 below the field.
        QCOMPARE(form.panel()->geometry().top() - (form.field()->geometry().bottom() + 1), 8);
        // The panel is in the form's flow: what follows moves down below it.
        QVERIFY(form.below->geometry().top() >=
                form.dropdown->mapTo(&form.window, form.panel()->geometry().bottomLeft()).y());

        QTest::mouseClick(form.list()->viewport(), Qt::LeftButton, {},
                          form.list()->visualItemRect(form.list()->item(1)).center());
        QCOMPARE(form.changes, 1);
        QCOMPARE(form.chosen.toMap().value("name").toString(), QStringLiteral("Bashir Noori"));
        QVERIFY(!form.dropdown->isOpen());
        QVERIFY(!form.panel()->isVisible());
        QCOMPARE(form.value()->text(), QStringLiteral("Bashir Noori"));
        QCOMPARE(form.value()->palette().color(QPalette::WindowText).alpha(), 255);

        // Reopened, the chosen row stands out in the primary colour.
        form.tapField();
        const QListWidgetItem *chosenRow = form.list()->item(1);
        QCOMPARE(chosenRow->foreground().color().rgb(), QColor(0xFF004AAD).rgb());
        QCOMPARE(chosenRow->background().color().alpha(), qRound(0.1 * 255));
        QVERIFY(chosenRow->font().bold());
        QVERIFY(!form.list()->item(0)->font().bold());
    }

    void searchIsCaseInsensitiveAndKeepsTheOrder()
    {
        Form form(kNames);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        form.tapField();
        QTest::keyClicks(form.search(), "AHMAD");
        QCOMPARE(form.rows(), (QStringList{"Ahmad Karimi", "Karim Ahmadzai"}));
        form.search()->clear();
        QCOMPARE(form.rows(), kNames);
        QTest::keyClicks(form.search(), "rim");
        QCOMPARE(form.rows(), (QStringList{"Ahmad Karimi", "Karim Ahmadzai"}));
    }

    // The hint names the field without the required mark of its label ("Sender *").
    void noResultsTextPerLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("noResults");
        QTest::addColumn<QString>("hint");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "No results found." << QString::fromUtf8("Search Sender…");
        QTest::newRow("Dari") << QLocale(QLocale::Persian, QLocale::Afghanistan)
                              << QString::fromUtf8("موردی یافت نشد")
                              << QString::fromUtf8("جستجوی Sender...");
        QTest::newRow("Pashto") << QLocale(QLocale::Pashto, QLocale::Afghanistan)
                                << QString::fromUtf8("کومه پایله ونه موندل شوه.")
                                << QString::fromUtf8("Sender ولټوئ…");
    }
    void noResultsTextPerLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, noResults);
        QFETCH(QString, hint);
        Form form(kNames);
        form.window.setLocale(locale);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        form.tapField();
        QCOMPARE(form.search()->placeholderText(), hint);
        QTest::keyClicks(form.search(), "xyz");
        QVERIFY(form.dropdown->filteredItems().isEmpty());
        QVERIFY(form.noResults()->isVisible());
        QVERIFY(!form.list()->isVisible());
        QCOMPARE(form.noResults()->text(), noResults);
        form.search()->clear();
        QVERIFY(!form.noResults()->isVisible());
        QCOMPARE(form.rows(), kNames);
    }

    void reopeningClearsTheQuery()
    {
        Form form(kNames);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        form.tapField();
        QTest::keyClicks(form.search(), "zahra");
        QCOMPARE(form.rows().size(), 1);
        form.tapField(); // close
        QVERIFY(!form.dropdown->isOpen());
        form.tapField(); // open again
        QVERIFY(form.search()->text().isEmpty());
        QCOMPARE(form.rows(), kNames);
        QCOMPARE(form.changes, 0);
    }

    void validatorErrorShowsUntilAnItemIsChosen()
    {
        Form form(kNames, true);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        QVERIFY(form.error()->isVisible());
        QCOMPARE(form.error()->text(), QStringLiteral("Sender is required"));
        QCOMPARE(form.error()->palette().color(QPalette::WindowText).rgb(),
                 QColor(0xFFDC2626).rgb());
        form.tapField();
        QTest::mouseClick(form.list()->viewport(), Qt::LeftButton, {},
                          form.list()->visualItemRect(form.list()->item(0)).center());
        QVERIFY(!form.error()->isVisible());
    }

    void arrowSitsAtTheFarEndInRightToLeft()
    {
        Form form(kNames);
        form.window.setLayoutDirection(Qt::RightToLeft);
        form.window.setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        auto *arrow = form.dropdown->findChild<QLabel *>("searchableDropdownArrow");
        QVERIFY(arrow->geometry().left() < form.value()->geometry().left());
        QVERIFY(arrow->geometry().left() < 40);
        auto *label = form.dropdown->findChild<QLabel *>("searchableDropdownLabel");
        // Latin texts, too, start at the right edge.
        QVERIFY(label->alignment().testFlag(Qt::AlignRight));
        QVERIFY(form.value()->alignment().testFlag(Qt::AlignRight));
        form.window.setLayoutDirection(Qt::LeftToRight);
        QVERIFY(form.value()->alignment().testFlag(Qt::AlignLeft));
        form.window.setLayoutDirection(Qt::RightToLeft);
        form.tapField();
        WidgetTestSupport::saveScreenshot(&form.window, "searchable_dropdown_rtl");
    }
};

QTEST_MAIN(tst_SearchableDropdown)
#include "tst_searchable_dropdown.moc"
