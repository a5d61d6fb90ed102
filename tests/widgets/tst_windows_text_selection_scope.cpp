/*
 * Checks that a WindowsTextSelectionScope makes the text labels below it selectable with the
 * mouse, and that it leaves controls, pictures and widgets outside it alone. Each test builds a
 * small widget tree, hands it to a scope, shows the scope and then reads the labels' interaction
 * flags. Two tests go further and send real mouse events, one to drag over a text and copy it, the
 * other to open a dropdown. The route test calls a wrapped builder and looks at the page it
 * returns, without showing it.
 */
#include "support/widget_test_support.h"
#include "widgets/searchable_dropdown.h"
#include "widgets/windows_text_selection_scope.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// The class has no fields, so the tests share no widgets. The outer scopes live on the stack or in
// a unique_ptr, so they go away even when a failed QVERIFY or QCOMPARE returns early.
class tst_WindowsTextSelectionScope : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void labelsInsideBecomeSelectableAndCopyable()
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *name = new QLabel(QStringLiteral("Ahmad Karimi"));
        name->setObjectName("clientName");
        column->addWidget(name);
        WindowsTextSelectionScope scope(page);
        scope.resize(300, 200);
        scope.show();
        QApplication::setActiveWindow(&scope);
        QVERIFY(QTest::qWaitForWindowActive(&scope));
        QVERIFY(scope.isActive());
        QVERIFY(name->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // Labels stay out of the Tab order.
        QVERIFY(name->focusPolicy() != Qt::StrongFocus && name->focusPolicy() != Qt::TabFocus);

        // A label added later, as a list that fills in, is served too.
        auto *amount = new QLabel(QStringLiteral("12,500"));
        // The layout already belongs to the page, so adding the label reparents it into the scope
        // after that was shown. No event loop turn comes before the check, so the flag must be set
        // by the time show() returns.
        column->addWidget(amount);
        amount->show();
        QVERIFY(amount->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

        // Drag over the text, then the keyboard's copy command.
        QApplication::clipboard()->clear();
        // The drag runs along the middle of the label's height, from x = 1 to its last pixel
        // column, so the whole name must end up selected.
        const int y = name->height() / 2;
        QTest::mousePress(name, Qt::LeftButton, {}, QPoint(1, y));
        QTest::mouseMove(name, QPoint(name->width() / 2, y));
        QTest::mouseMove(name, QPoint(name->width() - 1, y));
        QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(name->width() - 1, y));
        QVERIFY(name->hasSelectedText());
        QCOMPARE(name->selectedText(), QStringLiteral("Ahmad Karimi"));
        // The clipboard was emptied before the drag, so the name found there afterwards comes from
        // this copy.
        QTest::keySequence(name, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Ahmad Karimi"));
    }

    void nestedScopesLeaveTheWorkToTheOutermost()
    {
        auto *label = new QLabel(QStringLiteral("inner"));
        // The inner scope is built while nothing is above it and gets its outer scope only on the
        // next line. Which one is active is therefore checked after showing.
        auto *innerScope = new WindowsTextSelectionScope(label);
        WindowsTextSelectionScope outer(innerScope);
        outer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outer));
        QVERIFY(outer.isActive());
        QVERIFY(!innerScope->isActive());
        QCOMPARE(innerScope->child(), label); // the child is shown unchanged
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }

    void routePagesAreWrappedInOrder()
    {
        const RouteBuilders routes = {
            {"/", [] { return new QLabel("home"); }},
            {"/settings", [] { return new QLabel("settings"); }},
        };
        const RouteBuilders wrapped = withWindowsSelectableRouteBuilders(routes);
        // A failed QCOMPARE leaves the test, so the indexing below stays in range.
        QCOMPARE(wrapped.size(), 2);
        QCOMPARE(wrapped[0].first, QStringLiteral("/"));
        QCOMPARE(wrapped[1].first, QStringLiteral("/settings"));
        std::unique_ptr<QWidget> page(wrapped[1].second());
        auto *scope = qobject_cast<WindowsTextSelectionScope *>(page.get());
        QVERIFY(scope);
        QCOMPARE(qobject_cast<QLabel *>(scope->child())->text(), QStringLiteral("settings"));
    }

    void selectionIsHighlightedInThePrimaryColour()
    {
        auto *label = new QLabel(QStringLiteral("selectable"));
        WindowsTextSelectionScope scope(label);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        const QColor highlight = label->palette().color(QPalette::Highlight);
        QCOMPARE(highlight.rgb(), QColor(0xFF004AAD).rgb());
        // rgb() leaves out the opacity, so alpha needs its own check: 0.38 * 255 = 96.9, which
        // rounds to 97.
        QCOMPARE(highlight.alpha(), qRound(0.38 * 255));
    }

    void textsOnControlsKeepTheirClicks()
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *button = new QPushButton;
        auto *onButton = new QLabel(QStringLiteral("on a button"), button);
        auto *dropdown = new SearchableDropdown(
            {QVariant("a"), QVariant("b")}, [](const QVariant &v) { return v.toString(); },
            QStringLiteral("Choose"), QVariant(), {}, {}, QStringLiteral("Label"));
        column->addWidget(button);
        column->addWidget(dropdown);
        WindowsTextSelectionScope scope(page);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        QVERIFY(!onButton->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // A click on the dropdown's text still opens it.
        auto *value = dropdown->findChild<QLabel *>("searchableDropdownValue");
        QVERIFY(!value->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // The click goes to whichever widget childAt() finds at the text's centre, as a user's
        // click would. Sending it straight to the dropdown would not show whether the label
        // swallows it.
        const QPoint inField = value->mapTo(&scope, value->rect().center());
        QTest::mouseClick(scope.childAt(inField), Qt::LeftButton, {},
                          scope.childAt(inField)->mapFrom(&scope, inField));
        QVERIFY(dropdown->isOpen());
        // Its label above the field is an ordinary text, selectable.
        QVERIFY(dropdown->findChild<QLabel *>("searchableDropdownLabel")
                    ->textInteractionFlags()
                    .testFlag(Qt::TextSelectableByMouse));
    }

    void textsOutsideAScopeAndPicturesAreLeftAlone()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *outside = new QLabel(QStringLiteral("outside"));
        auto *picture = new QLabel;
        // A label with a pixmap holds no text, so even inside the scope it must not become
        // selectable.
        picture->setPixmap(QPixmap(8, 8));
        column->addWidget(outside);
        column->addWidget(new WindowsTextSelectionScope(picture));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!outside->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(!picture->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }
};

// The class is declared in a source file, so its moc output is included after it.
QTEST_MAIN(tst_WindowsTextSelectionScope)
#include "tst_windows_text_selection_scope.moc"
