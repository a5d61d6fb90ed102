#include "admin/widgets/add_accountant_dialog.h"
#include "admin/widgets/create_notification_dialog.h"
#include "support/wheel_probe.h"
#include "support/widget_test_support.h"
#include "widgets/wheel_focus_guard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QAbstractItemView>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using Make = std::function<QWidget *(QWidget *parent)>;

QWidget *combo(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems({QStringLiteral("Afghani"), QStringLiteral("Dollar"), QStringLiteral("Euro")});
    box->setCurrentIndex(1);
    return box;
}
QWidget *spin(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(0, 100);
    box->setValue(50);
    return box;
}
QWidget *date(QWidget *parent)
{
    auto *edit = new QDateEdit(QDate(2026, 3, 21), parent);
    return edit;
}
QWidget *slider(QWidget *parent)
{
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(0, 100);
    bar->setValue(50);
    return bar;
}
QWidget *editableCombo(QWidget *parent)
{
    auto *box = qobject_cast<QComboBox *>(combo(parent));
    box->setEditable(true);
    return box;
}

// A long page in a scroll area: a line edit that holds focus, the control, and room below.
struct Page
{
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QLineEdit *other = nullptr;
    QWidget *control = nullptr;

    explicit Page(const Make &make)
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        other = new QLineEdit(body);
        column->addWidget(other);
        control = make(body);
        column->addWidget(control);
        column->addSpacing(3000);
        area->setWidget(body);
        area->setWidgetResizable(true);
        area->resize(400, 300);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        area->activateWindow();
        other->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

Q_DECLARE_METATYPE(Make)
using MakeDialog = std::function<QDialog *()>;
Q_DECLARE_METATYPE(MakeDialog)

class tst_WheelFocusGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void controls_data()
    {
        QTest::addColumn<Make>("make");
        QTest::newRow("combo box") << Make(combo);
        QTest::newRow("editable combo box") << Make(editableCombo);
        QTest::newRow("spin box") << Make(spin);
        QTest::newRow("date field") << Make(date);
        QTest::newRow("slider") << Make(slider);
    }

    // A notch over a control scrolls the page and leaves the value, whether or not the
    // control holds focus: a province picked with the mouse kept focus and the next notches
    // turned it into another one.
    void controls()
    {
        QFETCH(Make, make);
        Page page(make);
        QScrollBar *bar = page.area->verticalScrollBar();
        const QString before = WheelProbe::valueOf(page.control);
        WheelProbe::turn(page.control);
        QCOMPARE(WheelProbe::valueOf(page.control), before);
        QVERIFY(bar->value() > 0);
        QVERIFY(page.other->hasFocus());

        // The wheel gives no focus either: only a click or the keyboard does.
        QCOMPARE(page.control->focusPolicy(), Qt::StrongFocus);

        bar->setValue(0);
        page.control->setFocus(Qt::MouseFocusReason);
        QVERIFY(page.control->hasFocus() || page.control->isAncestorOf(QApplication::focusWidget()));
        WheelProbe::turn(page.control);
        WheelProbe::turn(page.control, 120);
        WheelProbe::turn(page.control);
        QCOMPARE(WheelProbe::valueOf(page.control), before);
        QVERIFY(bar->value() > 0);
    }

    // An open list belongs to the person choosing: the wheel scrolls it, and the value
    // changes only by picking a row.
    void anOpenComboListScrolls()
    {
        Page page([](QWidget *parent) {
            auto *box = new QComboBox(parent);
            for (int i = 0; i < 60; ++i)
                box->addItem(QString::number(i));
            box->setMaxVisibleItems(5);
            return box;
        });
        auto *box = qobject_cast<QComboBox *>(page.control);
        box->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(box->view()->window()));
        QScrollBar *listBar = box->view()->verticalScrollBar();
        QCOMPARE(listBar->value(), 0);
        WheelProbe::turn(box->view()->viewport());
        QVERIFY(listBar->value() > 0);
        QCOMPARE(box->currentIndex(), 0);
        box->hidePopup();
    }

    // A scroll bar is no value control: it keeps the wheel.
    void scrollBarsKeepTheWheel()
    {
        Page page(combo);
        QScrollBar *bar = page.area->verticalScrollBar();
        WheelProbe::turn(bar);
        QVERIFY(bar->value() > 0);
    }

    // A dialog without a scroll area: the wheel goes nowhere, the value stays.
    void dialogsWithoutAPageKeepTheirValues()
    {
        QDialog dialog;
        auto *column = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit(&dialog);
        column->addWidget(edit);
        auto *box = qobject_cast<QComboBox *>(combo(&dialog));
        column->addWidget(box);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        edit->setFocus();
        WheelProbe::turn(box);
        WheelProbe::turn(box, 120);
        QCOMPARE(box->currentIndex(), 1);
    }

    // The console's dialogs with value controls: wheeling over each (the announcement's
    // audience turned from "همه کاربران" to "مدیران" this way) scrolls or does nothing, and
    // changes no value.
    void consoleDialogsKeepTheirValues_data()
    {
        QTest::addColumn<MakeDialog>("make");
        QTest::newRow("announcement editor") << MakeDialog([] {
            auto *d = new admin::CreateNotificationDialog(nullptr, std::nullopt, {}, nullptr);
            // The schedule's pickers are in view too.
            d->findChild<QWidget *>(QStringLiteral("scheduledSwitch"))->setProperty("checked", true);
            return d;
        });
        QTest::newRow("new accountant") << MakeDialog(
            [] { return new admin::AddAccountantDialog(nullptr, {}, nullptr); });
    }
    void consoleDialogsKeepTheirValues()
    {
        QFETCH(MakeDialog, make);
        std::unique_ptr<QDialog> dialog(make());
        dialog->resize(420, 500);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const WheelProbe::Sweep swept = WheelProbe::sweep(dialog.get());
        QVERIFY(swept.controls > 0);
        QVERIFY2(swept.changed.isEmpty(), qPrintable(swept.changed.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(tst_WheelFocusGuard)
#include "tst_wheel_focus_guard.moc"
