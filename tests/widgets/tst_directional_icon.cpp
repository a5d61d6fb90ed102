#include "support/widget_test_support.h"
#include "widgets/app_icons.h"
#include "widgets/directional_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolButton>

namespace {

// A mark in the left half only, like an arrow pointing left.
QPixmap leftMark()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, 10, 20, Qt::red);
    return pixmap;
}

// Which half of the shown image holds the mark.
QString markedHalf(const QImage &image)
{
    const bool left = qAlpha(image.pixel(image.width() / 4, image.height() / 2)) > 0;
    const bool right = qAlpha(image.pixel(image.width() * 3 / 4, image.height() / 2)) > 0;
    return left == right ? QStringLiteral("both or none") : left ? QStringLiteral("left")
                                                                 : QStringLiteral("right");
}

QString buttonHalf(QToolButton *button)
{
    return markedHalf(button->icon().pixmap(QSize(20, 20)).toImage());
}

QString labelHalf(QLabel *label)
{
    return markedHalf(label->pixmap().toImage());
}

} // namespace

class tst_DirectionalIcon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // Set while the widget is still on its own (the application's default direction), then
    // placed in a window of the given direction: the icon points the window's way, and follows
    // a later change of it.
    void followsTheWindowItJoins_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("half");
        QTest::newRow("fa") << Qt::RightToLeft << "right";
        QTest::newRow("en") << Qt::LeftToRight << "left";
    }
    void followsTheWindowItJoins()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, half);
        auto *button = new QToolButton;
        auto *label = new QLabel;
        DirectionalIcon::apply(button, leftMark());
        DirectionalIcon::apply(label, leftMark());
        QCOMPARE(buttonHalf(button), QStringLiteral("left"));
        QWidget window;
        window.setLayoutDirection(direction);
        auto *row = new QHBoxLayout(&window);
        row->addWidget(button);
        row->addWidget(label);
        QCOMPARE(buttonHalf(button), half);
        QCOMPARE(labelHalf(label), half);
        const Qt::LayoutDirection other =
            direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
        window.setLayoutDirection(other);
        QVERIFY(buttonHalf(button) != half);
        QVERIFY(labelHalf(label) != half);
        // A new pixmap (a theme change redraws icons) replaces the old one, still mirrored.
        window.setLayoutDirection(Qt::RightToLeft);
        DirectionalIcon::apply(button, leftMark());
        QCOMPARE(buttonHalf(button), QStringLiteral("right"));
    }
};

QTEST_MAIN(tst_DirectionalIcon)
#include "tst_directional_icon.moc"
