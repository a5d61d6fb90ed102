/*
 * Drives a SearchableDropdown with simulated mouse and key events inside a small form and checks
 * what a person would see: field text, open panel, filtered rows, colours and focus. The form
 * builds the items, receives each pick through a callback and hands the value back with
 * setValue(), so a pick makes a full round from list to owner to field. Inner widgets are reached
 * by object name, which makes those names part of what the tests depend on. Tests that measure
 * geometry or visibility first wait for the window to be exposed, and the keyboard test also needs
 * it active, since focus is not given otherwise.
 */
#include "support/widget_test_support.h"
#include "widgets/searchable_dropdown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A form that owns the chosen value, as the transaction form does.
struct Form
{
    // Held by value, while the layout makes the dropdown and the label its children. The two
    // pointers below therefore own nothing and stay valid as long as the form does.
    QWidget window;
    SearchableDropdown *dropdown = nullptr;
    QWidget *below = nullptr;
    QVariant chosen;
    // Counts callback calls, so a test can tell "nothing was picked" from "the same item was
    // picked again", which the value alone would not show.
    int changes = 0;

    explicit Form(const QStringList &names, bool withValidator = false)
    {
        // Each item is a map whose id is the lower-case name: "Ahmad Karimi" gets the id "ahmad
        // karimi". The dropdown knows the text only through the function passed to it.
        QList<QVariant> items;
        for (const QString &name : names)
            items.append(QVariantMap{{"id", name.toLower()}, {"name", name}});
        auto *column = new QVBoxLayout(&window);
        // The callback captures this and reads the dropdown member when a pick happens, by which
        // time the assignment has been made. It also ties the callback to this very object, so the
        // form must not move.
        dropdown = new SearchableDropdown(
            items, [](const QVariant &item) { return item.toMap().value("name").toString(); },
            QStringLiteral("Choose sender"), QVariant(),
            [this](const QVariant &item) {
                chosen = item;
                ++changes;
                dropdown->setValue(item); // the owner shows the field again with its value
            },
            withValidator ? SearchableDropdown::Validator([](const QVariant &v) {
                // An empty string means no error. The form starts with an invalid QVariant, so a
                // form built with the validator starts in the error state.
                return v.isValid() ? QString() : QStringLiteral("Sender is required");
            })
                          : SearchableDropdown::Validator(),
            QStringLiteral("Sender *"));
        below = new QLabel(QStringLiteral("below"));
        column->addWidget(dropdown);
        column->addWidget(below);
        // Takes up the spare height, so the dropdown and the label stay at the top and the label
        // really moves when the panel opens.
        column->addStretch(1);
        window.resize(420, 700);
    }

    // These lookups run afresh on each call and give null if the object name is not found, so
    // renaming an inner widget means changing it here too.
    QWidget *field() { return dropdown->findChild<QWidget *>("searchableDropdownField"); }
    QLineEdit *search() { return dropdown->findChild<QLineEdit *>("searchableDropdownSearch"); }
    QListWidget *list() { return dropdown->findChild<QListWidget *>("searchableDropdownList"); }
    QLabel *noResults() { return dropdown->findChild<QLabel *>("searchableDropdownNoResults"); }
    QLabel *value() { return dropdown->findChild<QLabel *>("searchableDropdownValue"); }
    QLabel *error() { return dropdown->findChild<QLabel *>("searchableDropdownError"); }
    QWidget *panel() { return dropdown->findChild<QWidget *>("searchableDropdownPanel"); }

    // The same click opens a closed list and closes an open one.
    void tapField() { QTest::mouseClick(field(), Qt::LeftButton, {}, field()->rect().center()); }
    // Reads the rows from the list widget in display order, so comparing the result checks the
    // filter and the order at once.
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
};

// The names overlap on purpose for the searches below: "ahmad" and "rim" both match the first and
// third, "rimi" only the first, and "xyz" none.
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
        // 0.6 * 255 gives an alpha of 153; once an item is chosen the same label must be fully
        // opaque at 255.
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

        // The click goes to the viewport because visualItemRect() is in viewport coordinates and
        // an item view takes its mouse events there. Row 1 is "Bashir Noori".
        QTest::mouseClick(form.list()->viewport(), Qt::LeftButton, {},
                          form.list()->visualItemRect(form.list()->item(1)).center());
        QCOMPARE(form.changes, 1);
        QCOMPARE(form.chosen.toMap().value("name").toString(), QStringLiteral("Bashir Noori"));
        QVERIFY(!form.dropdown->isOpen());
        QVERIFY(!form.panel()->isVisible());
        // The new text has been through the callback: the form stored the item and gave it back
        // with setValue().
        QCOMPARE(form.value()->text(), QStringLiteral("Bashir Noori"));
        QCOMPARE(form.value()->palette().color(QPalette::WindowText).alpha(), 255);

        // Reopened, the chosen row stands out in the primary colour.
        form.tapField();
        // Row 1 is again the chosen item, since the reopened list is unfiltered and in its first
        // order.
        const QListWidgetItem *chosenRow = form.list()->item(1);
        QCOMPARE(chosenRow->foreground().color().rgb(), QColor(0xFF004AAD).rgb());
        // 0.1 * 255 is 25.5, which qRound() takes up to 26.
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
        // The query matches at the start of one name and in the second word of the other, and the
        // rows keep the order of the items rather than being ranked.
        QCOMPARE(form.rows(), (QStringList{"Ahmad Karimi", "Karim Ahmadzai"}));
        form.search()->clear();
        QCOMPARE(form.rows(), kNames);
        // "rim" begins no word in the names, so this passes only if the search looks inside words.
        QTest::keyClicks(form.search(), "rim");
        QCOMPARE(form.rows(), (QStringList{"Ahmad Karimi", "Karim Ahmadzai"}));
    }

    // "كريمي" typed with Arabic kaf and yeh, as Windows keyboards and pasted texts give it, finds
    // the client written with Persian letters, and Enter picks the one match.
    void arabicLettersFindThePersianName()
    {
        Form form({QString::fromUtf8("احمد کریمی"), QString::fromUtf8("زهرا رحیمی")});
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        form.tapField();
        // Key by key in Arabic letters (keyClicks knows only Latin-1 keys).
        for (const QChar c : QString::fromUtf8("كريمي"))
            QTest::sendKeyEvent(QTest::Click, form.search(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        // The row keeps the item's own Persian spelling: the letters are treated as equal for the
        // comparison, not rewritten in what is shown.
        QCOMPARE(form.rows(), QStringList{QString::fromUtf8("احمد کریمی")});
        QTest::keyClick(form.search(), Qt::Key_Return);
        QCOMPARE(form.changes, 1);
        QCOMPARE(form.dropdown->fieldText(), QString::fromUtf8("احمد کریمی"));
    }

    // The hint names the field without the required mark of its label ("Sender *").
    void noResultsTextPerLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("noResults");
        QTest::addColumn<QString>("hint");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "No results found." << QString::fromUtf8("Search Sender…");
        // The hints are compared character by character, and their endings differ: this one closes
        // with three full stops, the English and Pashto ones with the single ellipsis character.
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
        // Only the window gets the locale; the dropdown has to take it over from its parent.
        form.window.setLocale(locale);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        form.tapField();
        QCOMPARE(form.search()->placeholderText(), hint);
        QTest::keyClicks(form.search(), "xyz");
        // Checks both the filtered items and the widgets, as the list must give way to the message
        // and not merely be empty beside it.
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
        // Makes sure the query really narrowed the list; otherwise the full list after reopening
        // would prove nothing.
        QCOMPARE(form.rows().size(), 1);
        form.tapField(); // close
        QVERIFY(!form.dropdown->isOpen());
        form.tapField(); // open again
        QVERIFY(form.search()->text().isEmpty());
        QCOMPARE(form.rows(), kNames);
        // Closing by a tap is not a pick, even with a single match left in the list.
        QCOMPARE(form.changes, 0);
    }

    void validatorErrorShowsUntilAnItemIsChosen()
    {
        Form form(kNames, true);
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        // The error is up before anyone has touched the field.
        QVERIFY(form.error()->isVisible());
        QCOMPARE(form.error()->text(), QStringLiteral("Sender is required"));
        QCOMPARE(form.error()->palette().color(QPalette::WindowText).rgb(),
                 QColor(0xFFDC2626).rgb());
        form.tapField();
        // The pick reaches the form's callback, which sets a valid value, and for that the
        // validator returns an empty string.
        QTest::mouseClick(form.list()->viewport(), Qt::LeftButton, {},
                          form.list()->visualItemRect(form.list()->item(0)).center());
        QVERIFY(!form.error()->isVisible());
    }

    // The chooser could not be reached or used without a mouse: Tab now lands on it, Space or
    // Enter opens it, the arrows move through its rows, Enter picks, Escape closes the list
    // alone and Tab goes on from it in the form's order.
    void keyboardAloneChooses_data()
    {
        QTest::addColumn<Qt::Key>("opener");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("space, left to right") << Qt::Key_Space << Qt::LeftToRight;
        QTest::newRow("enter, right to left") << Qt::Key_Return << Qt::RightToLeft;
    }
    void keyboardAloneChooses()
    {
        QFETCH(Qt::Key, opener);
        QFETCH(Qt::LayoutDirection, direction);
        Form form(kNames);
        auto *before = new QLineEdit(&form.window);
        before->setObjectName("before");
        auto *after = new QLineEdit(&form.window);
        after->setObjectName("after");
        // The cast holds because the form's constructor installs a QVBoxLayout on the window.
        auto *column = static_cast<QVBoxLayout *>(form.window.layout());
        // After the first insertion the column is before, dropdown, below; index 2 then puts the
        // second edit between the dropdown and the label.
        column->insertWidget(0, before);
        column->insertWidget(2, after);
        // By default Tab follows the order in which widgets joined the window, and both edits were
        // created after the dropdown. Without these calls Tab from the first edit would not lead
        // to the chooser.
        QWidget::setTabOrder(before, form.dropdown);
        QWidget::setTabOrder(form.field(), after);
        form.window.setLayoutDirection(direction);
        form.window.show();
        // hasFocus() is true only in the active window, so being exposed is not enough for the
        // checks below.
        QApplication::setActiveWindow(&form.window);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        before->setFocus();

        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(form.field()->hasFocus());
        QTest::keyClick(form.field(), opener);
        QVERIFY(form.dropdown->isOpen());
        QVERIFY(form.search()->hasFocus());
        QTest::keyClick(form.search(), Qt::Key_Down);
        QTest::keyClick(form.search(), Qt::Key_Down);
        QTest::keyClick(form.search(), Qt::Key_Down);
        QTest::keyClick(form.search(), Qt::Key_Up);
        // No row is reached when the list opens, so three steps down lead to rows 0, 1 and 2, and
        // one up leads back to 1, "Bashir Noori".
        QCOMPARE(form.dropdown->currentRow(), 1);
        QTest::keyClick(form.search(), Qt::Key_Return);
        QCOMPARE(form.changes, 1);
        QCOMPARE(form.chosen.toMap().value("name").toString(), QStringLiteral("Bashir Noori"));
        QVERIFY(!form.dropdown->isOpen());
        // Focus has to come back to the field, as the next opener key is sent there.
        QVERIFY(form.field()->hasFocus());

        // Typed down to one match, Enter picks it; with several and no row reached, nothing.
        QTest::keyClick(form.field(), opener);
        QTest::keyClicks(form.search(), "rim");
        QTest::keyClick(form.search(), Qt::Key_Return);
        QCOMPARE(form.changes, 1);
        QVERIFY(form.dropdown->isOpen());
        // Adds to the text already typed: "rim" leaves two rows, "rimi" only "Ahmad Karimi".
        QTest::keyClicks(form.search(), "i");
        QCOMPARE(form.rows(), (QStringList{"Ahmad Karimi"}));
        // Key_Enter is the keypad's key, Key_Return the main one; both must pick.
        QTest::keyClick(form.search(), Qt::Key_Enter);
        QCOMPARE(form.changes, 2);
        QCOMPARE(form.chosen.toMap().value("name").toString(), QStringLiteral("Ahmad Karimi"));

        // Escape closes the list only: the value stays, focus is back on the field, the
        // window is still there.
        QTest::keyClick(form.field(), opener);
        // A row is reached first, to show that Escape drops it instead of choosing it.
        QTest::keyClick(form.search(), Qt::Key_Down);
        QTest::keyClick(form.search(), Qt::Key_Escape);
        QVERIFY(!form.dropdown->isOpen());
        QVERIFY(form.field()->hasFocus());
        QVERIFY(form.window.isVisible());
        QCOMPARE(form.changes, 2);
        QCOMPARE(form.dropdown->fieldText(), QStringLiteral("Ahmad Karimi"));

        // Tab out of an open list closes it and goes on to the next field; Shift+Tab back.
        QTest::keyClick(form.field(), opener);
        QTest::keyClick(form.search(), Qt::Key_Tab);
        QVERIFY(!form.dropdown->isOpen());
        // Focus must leave the dropdown altogether, not stop at another widget inside the panel or
        // back on the field.
        QVERIFY(after->hasFocus());
        QTest::keyClick(after, Qt::Key_Backtab);
        QVERIFY(form.field()->hasFocus());
        QCOMPARE(form.changes, 2);
    }

    void arrowSitsAtTheFarEndInRightToLeft()
    {
        Form form(kNames);
        form.window.setLayoutDirection(Qt::RightToLeft);
        form.window.setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        form.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        auto *arrow = form.dropdown->findChild<QLabel *>("searchableDropdownArrow");
        // Mirrored, the arrow lies to the left of the value; the next check keeps it within 40
        // pixels of the edge.
        QVERIFY(arrow->geometry().left() < form.value()->geometry().left());
        QVERIFY(arrow->geometry().left() < 40);
        auto *label = form.dropdown->findChild<QLabel *>("searchableDropdownLabel");
        // Latin texts, too, start at the right edge.
        QVERIFY(label->alignment().testFlag(Qt::AlignRight));
        QVERIFY(form.value()->alignment().testFlag(Qt::AlignRight));
        // Turned round while the window is shown: the alignment must follow the change, not just
        // the direction found at the start.
        form.window.setLayoutDirection(Qt::LeftToRight);
        QVERIFY(form.value()->alignment().testFlag(Qt::AlignLeft));
        form.window.setLayoutDirection(Qt::RightToLeft);
        // Opened so that the picture shows the panel as well as the field.
        form.tapField();
        WidgetTestSupport::saveScreenshot(&form.window, "searchable_dropdown_rtl");
    }
};

QTEST_MAIN(tst_SearchableDropdown)
#include "tst_searchable_dropdown.moc"
