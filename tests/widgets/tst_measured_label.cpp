/*
 * Checks that MeasuredLabel returns the same heights as a plain QLabel. The plain label is the
 * reference in both tests, so no pixel heights are written down and the results do not hang on the
 * metrics of one font. One test applies the same change to a pair of labels and compares their
 * heights before and after it. The other puts four labels in a column, resizes the column and
 * compares the geometry each label gets.
 */
#include "support/widget_test_support.h"
#include "widgets/measured_label.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using Change = std::function<void(QLabel *)>;

const QString kDari = QString::fromUtf8("مجموع ورودی صندوق امروز از معاملات تایید شده");

// Both labels set up alike, so any difference in height is the kept heights'.
void setUp(QLabel *label)
{
    label->setText(kDari);
    label->setFont(themedFont(14, 500));
    label->setWordWrap(true);
    label->setLayoutDirection(Qt::RightToLeft);
    StartAlignment::apply(label, Qt::AlignTop);
}

// Fewer widths than the label keeps, so a second pass is answered from what it kept.
QStringList differences(const QLabel &plain, const MeasuredLabel &measured)
{
    // Each mismatch adds one entry, such as "110 px: 40 instead of 60", so an empty list means the
    // labels agree at all six widths.
    QStringList out;
    for (const int width : {60, 110, 170, 230, 300, 400}) {
        const int expected = plain.heightForWidth(width);
        const int got = measured.heightForWidth(width);
        if (expected != got)
            out << QStringLiteral("%1 px: %2 instead of %3").arg(width).arg(got).arg(expected);
    }
    return out;
}

} // namespace

// Lets a std::function travel as a test data column. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Change)

class tst_MeasuredLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // The label is measured at every width first, so a height kept from before the change would
    // be given back if the change did not make it measure again.
    void heightsFollowEveryChange_data()
    {
        // A row carries a function, not values, so that exactly the same change reaches both
        // labels.
        QTest::addColumn<Change>("change");
        QTest::newRow("text") << Change([](QLabel *l) {
            l->setText(kDari + QString::fromUtf8(" و خروجی صندوق در همین روز"));
        });
        QTest::newRow("font") << Change([](QLabel *l) { l->setFont(themedFont(20, 800)); });
        QTest::newRow("contents margins")
            << Change([](QLabel *l) { l->setContentsMargins(30, 4, 30, 9); });
        // 260 lies between the tested widths 230 and 300, so some widths fall below the minimum
        // and some above it.
        QTest::newRow("minimum width") << Change([](QLabel *l) { l->setMinimumWidth(260); });
        QTest::newRow("minimum height") << Change([](QLabel *l) { l->setMinimumHeight(90); });
        QTest::newRow("margin") << Change([](QLabel *l) { l->setMargin(12); });
        QTest::newRow("frame and indent") << Change([](QLabel *l) {
            // No indent is set here. While it is unset, QLabel derives one from the width of an
            // "x" once the frame width is above 0, so the frame narrows the text's room twice.
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
            l->setLineWidth(3);
        });
        QTest::newRow("indent") << Change([](QLabel *l) { l->setIndent(40); });
        QTest::newRow("style sheet") << Change([](QLabel *l) {
            l->setStyleSheet(QStringLiteral("QLabel { font-size: 24px; padding: 6px 20px; }"));
            // The labels are never shown, so the style sheet's font and padding are applied here
            // and not left to the first show.
            l->ensurePolished();
        });
        QTest::newRow("rich text") << Change([](QLabel *l) {
            // One arg() call fills both places, giving a bold copy, a line break and a plain copy.
            l->setText(QStringLiteral("<b>%1</b><br>%1").arg(kDari));
        });
        QTest::newRow("selectable") << Change([](QLabel *l) {
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        });
        QTest::newRow("no wrap") << Change([](QLabel *l) { l->setWordWrap(false); });
        QTest::newRow("left to right, Latin text") << Change([](QLabel *l) {
            l->setLayoutDirection(Qt::LeftToRight);
            l->setText(QStringLiteral("Total cash received today from confirmed transactions"));
        });
    }
    void heightsFollowEveryChange()
    {
        QFETCH(Change, change);
        QLabel plain;
        MeasuredLabel measured;
        setUp(&plain);
        setUp(&measured);
        QCoreApplication::processEvents();
        QCOMPARE(differences(plain, measured), QStringList());
        // Twice: the second pass is answered from what the label kept.
        QCOMPARE(differences(plain, measured), QStringList());

        change(&plain);
        change(&measured);
        QCoreApplication::processEvents();
        // The first pass would catch a height left from before the change, the second a wrong one
        // kept after it.
        QCOMPARE(differences(plain, measured), QStringList());
        QCOMPARE(differences(plain, measured), QStringList());
    }

    // Laid out in a column whose width changes, the label's height keeps to its text.
    void aColumnOfLabelsLaysOutAsWithPlainLabels()
    {
        // The page has no parent, so the caller owns it; the layout and labels are deleted with
        // it.
        const auto column = [](bool measured) {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            for (int i = 0; i < 4; ++i) {
                QLabel *l = measured ? new MeasuredLabel(QString(), page) : new QLabel(page);
                setUp(l);
                // Replaces the text from setUp with one to four copies, so the four labels wrap to
                // different heights.
                l->setText(kDari.repeated(i + 1));
                layout->addWidget(l);
            }
            return page;
        };
        std::unique_ptr<QWidget> plain(column(false));
        std::unique_ptr<QWidget> measured(column(true));
        // 180 and 420 come twice, with other widths between, so the column returns to widths it
        // has already been measured at.
        for (const int width : {420, 180, 300, 180, 420}) {
            plain->resize(width, plain->heightForWidth(width));
            measured->resize(width, measured->heightForWidth(width));
            plain->layout()->activate();
            measured->layout()->activate();
            QCOMPARE(measured->height(), plain->height());
            const QList<QLabel *> a = plain->findChildren<QLabel *>();
            const QList<QLabel *> b = measured->findChildren<QLabel *>();
            // Both pages create their labels in the same order, so equal counts make index i the
            // same label in each.
            QCOMPARE(b.size(), a.size());
            for (qsizetype i = 0; i < a.size(); ++i)
                QCOMPARE(b[i]->geometry(), a[i]->geometry());
        }
    }
};

QTEST_MAIN(tst_MeasuredLabel)
#include "tst_measured_label.moc"
