#include "support/widget_test_support.h"
#include "widgets/label_elision.h"
#include "widgets/start_alignment.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>

namespace {

// A label squeezed to width inside a window of the given direction, as a layout squeezes a
// label whose size policy lets it go below its text.
struct Squeezed
{
    QWidget window;
    QLabel *label;

    Squeezed(const QString &text, Qt::LayoutDirection direction, int width, bool selectable)
    {
        window.setLayoutDirection(direction);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(text);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StartAlignment::apply(label);
        if (selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(label);
        window.setFixedSize(width, 40);
    }
};

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 60)
                ++count;
    return count;
}

// A 300 px combo box with one Dari item, in a card (its shadow effect paints the card's
// children through a painter of its own) or straight on the window, with the application's
// direction set as the application sets it. It is read from what the window shows (its
// backing store), not from a fresh paint of the combo alone.
struct ShownCombo
{
    QWidget window;
    QComboBox *combo = new QComboBox;
    QRect box;
    QImage shown;
    QColor fill;

    ShownCombo(Qt::LayoutDirection direction, bool inCard)
    {
        QApplication::setLayoutDirection(direction);
        window.setLayoutDirection(direction);
        auto *outer = new QVBoxLayout(&window);
        auto *inner = new QVBoxLayout;
        if (inCard) {
            auto *card = new QFrame;
            card->setProperty("card", true);
            outer->addWidget(card);
            card->setLayout(inner);
        } else {
            outer->addLayout(inner);
        }
        combo->addItem(QStringLiteral("\u062f\u0627\u0644\u0631"));
        combo->setFixedWidth(300);
        inner->addWidget(combo);
        // Something else to hold the focus when the combo has not got it.
        auto *other = new QLineEdit;
        inner->addWidget(other);
        window.resize(400, 200);
    }
    ~ShownCombo() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    bool show(bool focused = false)
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        if (focused)
            combo->setFocus();
        else
            window.findChild<QLineEdit *>()->setFocus();
        QTest::qWait(50);
        shown = window.screen()->grabWindow(window.winId()).toImage();
        box = QRect(combo->mapTo(&window, QPoint(0, 0)), combo->size());
        fill = shown.pixelColor(box.center().x(), box.top() + 4);
        return true;
    }

    // Whether the column x of the box's inside holds anything clearly not its fill.
    bool inkInColumn(int x) const
    {
        for (int y = box.top() + 6; y <= box.bottom() - 6; ++y)
            if (qAbs(qGray(shown.pixel(x, y)) - qGray(fill.rgb())) > 80)
                return true;
        return false;
    }
};

} // namespace

class tst_LabelElision : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // A combo box's current text sits at its start side: the right in right to left. Read from
    // what the window shows (its backing store), inside a card, whose shadow effect paints the
    // card's children through a painter of its own, and directly on the window.
    void comboTextSitsAtItsStartSide_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("inCard");
        QTest::newRow("rtl, card") << Qt::RightToLeft << true;
        QTest::newRow("rtl, plain") << Qt::RightToLeft << false;
        QTest::newRow("ltr, card") << Qt::LeftToRight << true;
        QTest::newRow("ltr, plain") << Qt::LeftToRight << false;
    }
    void comboTextSitsAtItsStartSide()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, inCard);
        ShownCombo shown(direction, inCard);
        QVERIFY(shown.show());
        int first = -1;
        int last = -1;
        // The middle of the box, away from its rounded ends and the arrow.
        for (int x = shown.box.left() + 26; x <= shown.box.right() - 26; ++x)
            if (shown.inkInColumn(x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        QVERIFY2(first >= 0, "no text drawn");
        const int start =
            direction == Qt::RightToLeft ? shown.box.right() - last : first - shown.box.left();
        QVERIFY2(start < 40, qPrintable(QStringLiteral("text %1..%2 in %3..%4")
                                            .arg(first).arg(last)
                                            .arg(shown.box.left()).arg(shown.box.right())));
    }

    // A combo box shows its drop-down arrow at its end side whether or not it has the focus
    // (the focused look has a border and padding of its own), in a card and on the window.
    void comboShowsItsArrow_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("inCard");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("dark");
        for (const bool focused : {true, false})
            for (const auto direction : {Qt::RightToLeft, Qt::LeftToRight})
                for (const bool inCard : {true, false})
                    QTest::addRow("%s, %s, %s", focused ? "focused" : "unfocused",
                                  direction == Qt::RightToLeft ? "rtl" : "ltr",
                                  inCard ? "card" : "plain")
                        << direction << inCard << focused << false;
        QTest::newRow("focused, rtl, card, dark") << Qt::RightToLeft << true << true << true;
        QTest::newRow("unfocused, ltr, plain, dark") << Qt::LeftToRight << false << false << true;
    }
    void comboShowsItsArrow()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, inCard);
        QFETCH(bool, focused);
        QFETCH(bool, dark);
        if (dark)
            AppThemeApplier::apply(ThemeProvider::darkTheme());
        const auto light = qScopeGuard([dark] {
            if (dark)
                AppThemeApplier::apply(ThemeProvider::lightTheme());
        });
        ShownCombo shown(direction, inCard);
        QVERIFY(shown.show(focused));
        QCOMPARE(shown.combo->hasFocus(), focused);
        // The end side's 30 px inside the border: the arrow and nothing else is drawn there.
        const int from = direction == Qt::RightToLeft ? shown.box.left() + 4 : shown.box.right() - 30;
        int columns = 0;
        for (int x = from; x <= from + 26; ++x)
            columns += shown.inkInColumn(x) ? 1 : 0;
        QVERIFY2(columns >= 5, qPrintable(QStringLiteral("%1 columns of arrow").arg(columns)));
    }

    // The start of the text stays on screen and the ellipsis marks its logical end, in
    // either direction, whether or not the label is selectable (the app's labels are).
    void narrowLabelShowsItsStartAndAnEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selectable");
        const QString toman = QString::fromUtf8("تومان چک بانکی ملی");
        const QString pashto = QString::fromUtf8("د پېرودونکو خالص بیلانس");
        const QString latin = QStringLiteral("Two-Step Accountant");
        QTest::newRow("fa 70 px") << toman << Qt::RightToLeft << 70 << false;
        QTest::newRow("fa 70 px selectable") << toman << Qt::RightToLeft << 70 << true;
        QTest::newRow("ps 110 px selectable") << pashto << Qt::RightToLeft << 110 << true;
        QTest::newRow("Latin name in fa 90 px") << latin << Qt::RightToLeft << 90 << true;
        QTest::newRow("en 90 px") << latin << Qt::LeftToRight << 90 << false;
        QTest::newRow("en 90 px selectable") << latin << Qt::LeftToRight << 90 << true;
    }
    void narrowLabelShowsItsStartAndAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, width);
        QFETCH(bool, selectable);
        Squeezed squeezed(text, direction, width, selectable);
        squeezed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&squeezed.window));
        const QImage narrow = WidgetTestSupport::grabImage(squeezed.label);

        const QString shown = squeezed.label->property("shownText").toString();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.size() > 2);
        // Qt keeps a cut Arabic letter in its joining form with a zero-width joiner.
        QString kept = shown.chopped(1);
        kept.remove(QChar(0x200D));
        QVERIFY2(text.startsWith(kept.trimmed()), qPrintable(shown));
        QCOMPARE(squeezed.label->text(), text); // the text itself is left alone
        const QRect room = squeezed.label->contentsRect();
        QVERIFY(squeezed.label->fontMetrics().horizontalAdvance(shown) <= room.width());

        // What is painted is the shortened text where a label that fits would paint it.
        Squeezed reference(shown, direction, width, selectable);
        reference.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference.window));
        QVERIFY(reference.label->property("shownText").toString().isEmpty());
        const QImage expected = WidgetTestSupport::grabImage(reference.label);
        QCOMPARE(narrow.size(), expected.size());
        const int differing = differingPixels(narrow, expected);
        QVERIFY2(differing <= narrow.width() * narrow.height() / 100,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
        WidgetTestSupport::saveScreenshot(&squeezed.window,
                                          QStringLiteral("label_elision_%1")
                                              .arg(QString::fromLatin1(QTest::currentDataTag())
                                                       .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    void fittingTextIsUntouched()
    {
        Squeezed squeezed(QString::fromUtf8("افغانی"), Qt::RightToLeft, 200, true);
        squeezed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&squeezed.window));
        squeezed.label->grab();
        QVERIFY(squeezed.label->property("shownText").toString().isEmpty());
        // Widening a squeezed label puts the whole text back.
        squeezed.label->setText(QString::fromUtf8("تومان چک بانکی ملی"));
        squeezed.window.setFixedSize(40, 40);
        squeezed.label->grab();
        QVERIFY(!squeezed.label->property("shownText").toString().isEmpty());
        squeezed.window.setFixedSize(400, 40);
        QTRY_VERIFY(squeezed.label->width() > 300);
        squeezed.label->grab();
        QVERIFY(squeezed.label->property("shownText").toString().isEmpty());
    }

    void fittedNeverExceedsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        for (int width : {0, 3, 12, 30, 80})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(width))) << width;
    }
    void fittedNeverExceedsTheWidth()
    {
        QFETCH(int, width);
        const QFontMetrics metrics(QApplication::font());
        const QString text = QString::fromUtf8("مجموع ورودی صندوق امروز");
        const QString fitted = LabelElision::fitted(text, metrics, width);
        QVERIFY(metrics.horizontalAdvance(fitted) <= width);
        QVERIFY(fitted.isEmpty() || fitted.endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(tst_LabelElision)
#include "tst_label_elision.moc"
