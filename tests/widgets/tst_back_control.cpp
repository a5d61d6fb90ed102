// Sibling pages showed a chevron, an arrow or the platform's small triangle as their back
// control: the shared one points to the start side in either direction, and follows a change.
#include "support/widget_test_support.h"
#include "widgets/app_icons.h"
#include "widgets/back_control.h"

#include <QTest>
#include <QToolButton>

class tst_BackControl : public QObject
{
    Q_OBJECT

    static QImage shown(const QToolButton &button)
    {
        return button.icon().pixmap(QSize(BackControl::kGlyphSize, BackControl::kGlyphSize), 2.0).toImage();
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void pointsToTheStartSide()
    {
        QToolButton button;
        BackControl::apply(&button, Qt::white);
        const QImage towardsLeft =
            appIconPixmap(AppIcon::chevronLeft, BackControl::kGlyphSize, Qt::white, 2.0).toImage();
        QCOMPARE(button.iconSize(), QSize(BackControl::kGlyphSize, BackControl::kGlyphSize));
        QCOMPARE(shown(button).convertToFormat(QImage::Format_ARGB32),
                 towardsLeft.convertToFormat(QImage::Format_ARGB32));
        button.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(shown(button).convertToFormat(QImage::Format_ARGB32),
                 towardsLeft.mirrored(true, false).convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(tst_BackControl)
#include "tst_back_control.moc"
