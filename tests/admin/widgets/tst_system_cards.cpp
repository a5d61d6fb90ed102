// The cards of the console's system pages: the health metric card in its two forms.
#include "admin/widgets/health_metric_card.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "support/widget_test_support.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>

using namespace admin;

namespace {
HealthMetric metric(const QString &name, const QString &value, const QString &unit,
                    const QString &status = "normal")
{
    return {name, value, unit, status, QDateTime(QDate(2026, 3, 21), QTime(5, 59, 1), Qt::UTC)};
}
QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(name);
    if (!label)
        return QString("<none>");
    if (auto *elided = dynamic_cast<const securityui::ElidedLabel *>(label))
        return elided->fullText();
    return label->text();
}
} // namespace

class tst_SystemCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void fullCard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QColor>("valueColour");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("cpu 95") << "CPU Usage" << "95" << "%" << "critical" << "مصرف CPU" << QColor(0xFFD32F2F) << true << "95%" << "بحرانی";
        QTest::newRow("memory 65") << "Memory Usage" << "65" << "%" << "normal" << "مصرف حافظه" << QColor(0xFF388E3C) << true << "65%" << "عادی";
        QTest::newRow("response 150") << "Response Time" << "150" << "ms" << "warning" << "زمان پاسخ" << QColor(0xFFF57C00) << false << "<none>" << "هشدار";
        QTest::newRow("not a number") << "Disk Usage" << "n/a" << "%" << "normal" << "مصرف دیسک" << QColor(0xFF388E3C) << true << "0%" << "عادی";
        QTest::newRow("120") << "Disk Usage" << "120" << "%" << "normal" << "مصرف دیسک" << QColor(0xFFD32F2F) << true << "120%" << "عادی";
        QTest::newRow("lower-case name") << "cpu usage" << "10" << "%" << "normal" << "cpu usage" << QColor(0xFF388E3C) << true << "10%" << "عادی";
        QTest::newRow("odd status") << "Queue" << "7" << "MB" << "stale" << "Queue" << QColor(0xFF1565C0) << false << "<none>" << "stale";
    }
    void fullCard()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        QFETCH(QString, status);
        QFETCH(QString, shownName);
        QFETCH(QColor, valueColour);
        QFETCH(bool, bar);
        QFETCH(QString, middle);
        QFETCH(QString, statusText);
        FakeClock clock;
        Clock::setInstance(&clock);
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        QWidget window;
        window.resize(420, 300);
        int taps = 0;
        auto *card = new HealthMetricCard(metric(name, value, unit, status), false, [&taps] { ++taps; }, &window);
        card->setGeometry(10, 10, 400, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(labelText(card, "metricName"), shownName);
        QCOMPARE(labelText(card, "metricValue"), value);
        QCOMPARE(labelText(card, "metricUnit"), unit);
        QCOMPARE(labelText(card, "metricStatus"), statusText);
        QCOMPARE(card->valueColor(), valueColour);
        QCOMPARE(bool(card->findChild<MetricBar *>()), bar);
        QCOMPARE(labelText(card, "metricScaleMiddle"), middle);
        QCOMPARE(labelText(card, "metricTime"), QString("همین الان"));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(taps, 1);
    }

    void barFillAndNarrowWindow()
    {
        QWidget wide;
        wide.resize(420, 300);
        auto *full = new HealthMetricCard(metric("CPU Usage", "65", "%"), false, {}, &wide);
        auto *bar = full->findChild<MetricBar *>();
        QCOMPARE(bar->fillColor(), QColor(0xFFFFA000));
        QCOMPARE(bar->fraction(), 0.65);
        QVERIFY(full->findChild<QWidget *>("metricScale"));
        // Below 360 the bar stays and loses its scale.
        QWidget narrow;
        narrow.resize(359, 300);
        auto *small = new HealthMetricCard(metric("CPU Usage", "65", "%"), false, {}, &narrow);
        QVERIFY(small->findChild<MetricBar *>());
        QVERIFY(!small->findChild<QWidget *>("metricScale"));
    }

    void compactRow()
    {
        QWidget window;
        window.resize(420, 100);
        auto *row = new HealthMetricCard(metric("Response Time", "250", "ms", "critical"), true, {}, &window);
        QCOMPARE(labelText(row, "metricFormattedValue"), QString("250 ms"));
        QCOMPARE(row->valueColor(), QColor(0xFFD32F2F));
        QVERIFY(!row->findChild<MetricBar *>());
        QCOMPARE(labelText(row, "metricName"), QString("زمان پاسخ"));
    }
};

QTEST_MAIN(tst_SystemCards)
#include "tst_system_cards.moc"
