#include "l10n/app_localizations.h"
#include "screens/client_notification_list_model.h"
#include "screens/notification_list_model.h"
#include "support/recording_paint_device.h"
#include "support/widget_test_support.h"
#include "widgets/own_direction_text.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

const QRect kBox(0, 0, 240, 30);

QImage blank(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The text drawn by the helper on a screen of the given direction.
QImage helperDrawn(Qt::LayoutDirection screen, int flags, const QString &text)
{
    QImage image = blank(kBox.size());
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setLayoutDirection(screen);
    OwnDirectionText::draw(&painter, kBox, flags, text);
    return image;
}

// The same text drawn by hand: in the given direction at a fixed side.
QImage handDrawn(Qt::LayoutDirection text, Qt::Alignment side, const QString &value)
{
    QImage image = blank(kBox.size());
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setLayoutDirection(text);
    painter.drawText(kBox, int(side | Qt::AlignAbsolute | Qt::AlignVCenter), value);
    return image;
}

// The columns where two pictures differ (an empty range when they are alike).
std::pair<int, int> differingColumns(const QImage &a, const QImage &b)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

QStyleOptionViewItem rowOption(Qt::LayoutDirection direction, int height)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, height);
    option.direction = direction;
    option.state = QStyle::State_Enabled;
    return option;
}

UserNotification notice(const QString &message)
{
    UserNotification n;
    n.id = QStringLiteral("n1");
    n.title = QStringLiteral("Holiday hours");
    n.message = message;
    n.type = QStringLiteral("info");
    n.createdAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    return n;
}

// A card painted by the accountant's or the client's notification delegate.
QImage card(bool client, Qt::LayoutDirection direction, const QString &message)
{
    const UserNotification n = notice(message);
    if (client) {
        ClientNotificationListModel model;
        NotificationRules::ClientEntry entry;
        entry.regular = n;
        model.setEntries({entry});
        ClientNotificationDelegate delegate(AppLocalizations::forLocaleName(QStringLiteral("fa")));
        const QStyleOptionViewItem option =
            rowOption(direction, ClientNotificationDelegate::heightOf(entry));
        QImage image = blank(option.rect.size());
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    }
    NotificationListModel model;
    model.setNotifications({n});
    NotificationCardDelegate delegate(QStringLiteral("مهم"), QStringLiteral("خوانده شده"));
    const QStyleOptionViewItem option = rowOption(direction, NotificationCardDelegate::kRowHeight);
    QImage image = blank(option.rect.size());
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// Where the client's card draws its receipt line's label and value on a screen of the given
// direction: the x of the text items holding them.
std::pair<qreal, qreal> receiptLineDrawn(Qt::LayoutDirection direction, const QString &label,
                                         const QString &value)
{
    NotificationRules::ClientEntry entry;
    entry.isTransaction = true;
    entry.transaction.id = QStringLiteral("t1");
    entry.transaction.title = QStringLiteral("t");
    entry.transaction.message = label + QLatin1Char(' ') + value;
    entry.transaction.createdAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    ClientNotificationListModel model;
    model.setEntries({entry});
    ClientNotificationDelegate delegate(AppLocalizations::forLocaleName(QStringLiteral("en")));
    RecordingPaintDevice device(QSize(400, 400));
    {
        QPainter painter(&device);
        delegate.paint(&painter, rowOption(direction, ClientNotificationDelegate::heightOf(entry)),
                       model.index(0, 0));
    }
    qreal labelAt = -1;
    qreal valueAt = -1;
    for (const RecordingPaintDevice::Drawn &drawn : device.drawn()) {
        if (drawn.text.contains(label.chopped(1)))
            labelAt = drawn.at.x();
        else if (drawn.text.contains(value.section(QLatin1Char(' '), -1)))
            valueAt = drawn.at.x();
    }
    return {labelAt, valueAt};
}

} // namespace

class tst_OwnDirectionText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void direction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1 for none
        QTest::newRow("latin") << "Offices close early." << int(Qt::LeftToRight);
        QTest::newRow("persian after digits") << "12 اعلان" << int(Qt::RightToLeft);
        QTest::newRow("digits and signs") << "+93 (0) 700-000" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void direction()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto own = OwnDirectionText::of(text);
        QCOMPARE(own ? int(*own) : -1, expected);
    }

    // The text reads in its own direction and stands at the screen's start side.
    void drawnInItsOwnDirection_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("textDirection");
        QTest::addColumn<int>("side");
        QTest::newRow("English sentence, Dari screen")
            << int(Qt::RightToLeft) << "Offices close early." << int(Qt::LeftToRight)
            << int(Qt::AlignRight);
        QTest::newRow("Dari sentence, English screen")
            << int(Qt::LeftToRight) << "دفتر زودتر بسته می‌شود." << int(Qt::RightToLeft)
            << int(Qt::AlignLeft);
        // The client notification cards' footer date read "۲۴ ۱۴۰۵ قوس" in English.
        QTest::newRow("solar date, English screen")
            << int(Qt::LeftToRight) << "۲۴ قوس ۱۴۰۵" << int(Qt::RightToLeft) << int(Qt::AlignLeft);
        QTest::newRow("digits keep the screen's")
            << int(Qt::RightToLeft) << "(12) 34." << int(Qt::RightToLeft) << int(Qt::AlignRight);
    }
    void drawnInItsOwnDirection()
    {
        QFETCH(int, screen);
        QFETCH(QString, text);
        QFETCH(int, textDirection);
        QFETCH(int, side);
        const QImage drawn = helperDrawn(Qt::LayoutDirection(screen),
                                         Qt::AlignLeading | Qt::AlignVCenter, text);
        QCOMPARE(drawn, handDrawn(Qt::LayoutDirection(textDirection), Qt::Alignment(side), text));
        if (textDirection != screen) {
            // The painter's own direction would have put the full stop at the other end.
            QVERIFY(drawn != handDrawn(Qt::LayoutDirection(screen), Qt::Alignment(side), text));
        }
    }

    // An English notice on a Dari screen: with its full stop at its end, the whole sentence
    // moves by the stop's width; at its start (the fault), only the stop itself differs.
    void notificationCardsKeepTheMessagesDirection_data()
    {
        QTest::addColumn<bool>("client");
        QTest::newRow("accountant") << false;
        QTest::newRow("client") << true;
    }
    void notificationCardsKeepTheMessagesDirection()
    {
        QFETCH(bool, client);
        const QImage stopped = card(client, Qt::RightToLeft, QStringLiteral("Offices close early."));
        const QImage bare = card(client, Qt::RightToLeft, QStringLiteral("Offices close early"));
        const auto [first, last] = differingColumns(stopped, bare);
        QVERIFY2(first >= 0, "the full stop was not drawn");
        QVERIFY2(last - first > 60, qPrintable(QStringLiteral("only columns %1 to %2 differ: the "
                                                              "stop stands before the sentence")
                                                   .arg(first)
                                                   .arg(last)));
    }

    // A receipt line of the service reads label first in its own language, whatever the
    // screen's: a Dari receipt on an English screen read "۵۰۰ دالر" before "مبلغ:".
    void receiptLinesReadLabelFirst_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("Dari receipt, English screen")
            << int(Qt::LeftToRight) << "مبلغ:" << "۵۰۰ دالر";
        QTest::newRow("Dari receipt, Dari screen") << int(Qt::RightToLeft) << "مبلغ:" << "۵۰۰ دالر";
        QTest::newRow("English receipt, Dari screen")
            << int(Qt::RightToLeft) << "Amount:" << "500 USD";
        QTest::newRow("English receipt, English screen")
            << int(Qt::LeftToRight) << "Amount:" << "500 USD";
    }
    void receiptLinesReadLabelFirst()
    {
        QFETCH(int, screen);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const auto [labelAt, valueAt] =
            receiptLineDrawn(Qt::LayoutDirection(screen), label, value);
        QVERIFY(labelAt >= 0 && valueAt >= 0);
        if (OwnDirectionText::of(label) == Qt::RightToLeft)
            QVERIFY2(labelAt > valueAt, qPrintable(QStringLiteral("%1 %2").arg(labelAt).arg(valueAt)));
        else
            QVERIFY2(labelAt < valueAt, qPrintable(QStringLiteral("%1 %2").arg(labelAt).arg(valueAt)));
    }
};

QTEST_MAIN(tst_OwnDirectionText)
#include "tst_own_direction_text.moc"
