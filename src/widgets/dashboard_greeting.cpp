/*
 * Shows a welcome line, the number of clients and today's date in two calendars. The constructor
 * builds the labels once, in a wide or a narrow arrangement, and keeps them in m_parts, mostly
 * without text. apply() then fills in texts and colours for the given context and can be repeated
 * when data, language or theme changes. It does not ask which arrangement is in use but goes by
 * which labels exist.
 */
#include "widgets/dashboard_greeting.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "platform/clock.h"
#include "utils/afghan_calendar.h"
#include "widgets/flow_layout.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DashboardKit;

// The wide flag decides fonts and structure here and is not kept, so switching arrangement takes a
// new object.
DashboardGreeting::DashboardGreeting(QWidget *parent, bool wide) : QWidget(parent)
{
    Parts &g = m_parts;
    QWidget *box = this;
    setObjectName(QStringLiteral("dashboard-greeting"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *first = new QWidget(box);
    // Fixed so the order of the parts does not mirror. Children inherit it, which is why the
    // welcome label is given the widget's own direction below.
    first->setLayoutDirection(Qt::LeftToRight);
    auto *row = new QHBoxLayout(first);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    g.welcome = new QLabel(first);
    g.welcome->setObjectName(QStringLiteral("dashboard-welcome"));
    g.welcome->setFont(themedFont(wide ? 22 : 18, 800));
    g.welcome->setLayoutDirection(layoutDirection());
    g.welcome->setMinimumWidth(40);
    // Ignored means the text's length does not count in the layout: a long name cannot widen the
    // dashboard, and the label takes what the stretch leaves, down to 40 pixels.
    g.welcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StartAlignment::apply(g.welcome);
    if (wide) {
        auto *summary = new QWidget(first);
        summary->setObjectName(QStringLiteral("dashboard-desktop-client-summary"));
        auto *sv = new QVBoxLayout(summary);
        sv->setContentsMargins(0, 0, 0, 0);
        sv->setSpacing(0);
        // Created together with clientCount, so apply() tests just that one before using both.
        g.allClients = WidgetParts::tileText(QString(), summary, 12, 600, QColor());
        sv->addWidget(g.allClients);
        g.clientCount = WidgetParts::tileText(QString(), summary, 26, 800, QColor());
        g.clientCount->setObjectName(QStringLiteral("dashboard-client-count"));
        sv->addWidget(g.clientCount);
        row->addWidget(summary, 0);
    }
    // Left to right in every language: the summary at the left edge, then the greeting,
    // which keeps to the start side of the reading direction.
    row->addWidget(g.welcome, 1);
    v->addWidget(first);

    // Makes three empty labels in a fixed left-to-right row and appends them to pieces. apply()
    // fills them by position with year, month and day, so the count and order here must match it.
    auto datePart = [&](QWidget *parent, const QString &objectName, QList<QLabel *> &pieces) {
        auto *part = new QWidget(parent);
        part->setObjectName(objectName);
        part->setLayoutDirection(Qt::LeftToRight);
        auto *h = new QHBoxLayout(part);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        for (int i = 0; i < 3; ++i) {
            pieces.append(WidgetParts::tileText(QString(), part, wide ? 13 : 12, 600, QColor()));
            h->addWidget(pieces.last());
        }
        return part;
    };
    auto *dates = new QWidget(box);
    dates->setObjectName(QStringLiteral("dashboard-greeting-dates"));
    auto *flow = new FlowLayout(8, 4, dates);
    g.weekday = WidgetParts::tileText(QString(), dates, wide ? 13 : 12, 800, QColor());
    flow->addWidget(g.weekday);
    flow->addWidget(datePart(dates, wide ? QString() : QStringLiteral("dashboard-mobile-afghan-date"),
                             g.afghanDate));
    g.bullet = WidgetParts::tileText(QStringLiteral("•"), dates, 12, 600, QColor());
    flow->addWidget(g.bullet);
    flow->addWidget(datePart(dates, wide ? QString() : QStringLiteral("dashboard-mobile-gregorian-date"),
                             g.gregorianDate));
    // Wide puts the dates on their own line below the greeting, in the inherited direction. Narrow
    // puts them beside the client count.
    if (wide) {
        v->addWidget(dates);
    } else {
        auto *meta = new QWidget(box);
        meta->setObjectName(QStringLiteral("dashboard-mobile-metadata-row"));
        meta->setLayoutDirection(Qt::LeftToRight);
        auto *h = new QHBoxLayout(meta);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto *count = new QWidget(meta);
        count->setObjectName(QStringLiteral("dashboard-mobile-client-count"));
        count->setLayoutDirection(Qt::LeftToRight);
        auto *ch = new QHBoxLayout(count);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(0);
        for (int i = 0; i < 3; ++i) {
            // The three labels are number, colon and word. Laid out left to right, 5 clients stand
            // as the number 5, then the colon, then the word, which reads from the right as the
            // word, a colon and the number. The colon is the one text set here for good.
            g.countLine.append(WidgetParts::tileText(i == 1 ? QStringLiteral(" :") : QString(), count, 14, 800, QColor()));
            ch->addWidget(g.countLine.last());
        }
        // Kept at the top, so the count stays level with the first line if the dates grow taller.
        h->addWidget(count, 0, Qt::AlignTop);
        // Set explicitly, since the row around it is left-to-right and the dates would inherit
        // that.
        dates->setLayoutDirection(Qt::RightToLeft);
        h->addWidget(dates, 1);
        v->addWidget(meta);
    }
}

void DashboardGreeting::apply(const Context &c, const QString &fullName, int clientCount)
{
    Parts &g = m_parts;
    // The calendar day follows local time: 20:30 UTC at an offset of +4:30 is already 01:00 on the
    // next day. The weekday and both dates use this one value, so they cannot disagree around
    // midnight.
    const QDateTime now = Clock::instance().nowUtc().toLocalTime();
    setLabelColour(g.welcome, c.text);
    g.welcome->setText(c.core.dashboardWelcome() + QStringLiteral("\u060C ") + fullName);
    // Repeated on each call because the language, and with it the reading direction, may have
    // changed since construction.
    g.welcome->setLayoutDirection(c.direction);
    if (g.clientCount) {
        g.allClients->setText(c.l10n.allClients());
        setLabelColour(g.allClients, c.secondary);
        g.clientCount->setText(c.digits(clientCount));
        setLabelColour(g.clientCount, c.blue);
    }
    // The list stays empty in the wide arrangement. Index 1, the colon, keeps its text and just
    // gets the colour.
    if (!g.countLine.isEmpty()) {
        g.countLine[0]->setText(c.digits(clientCount));
        g.countLine[2]->setText(c.tr3("Clients", "مشتریان", "پېرودونکي"));
        for (QLabel *l : std::as_const(g.countLine))
            setLabelColour(l, c.blue);
    }
    g.weekday->setText(AfghanCalendar::localizedWeekDayName(now, c.localeName));
    setLabelColour(g.weekday, c.blue);
    setLabelColour(g.bullet, c.secondary);
    // The order of texts is the left-to-right order on screen, the same for both calendars; pieces
    // must hold three labels.
    const auto showDate = [&](const QList<QLabel *> &pieces, const LocalizedCalendarDate &date) {
        const QString texts[] = {date.year, date.month, date.day};
        for (int i = 0; i < 3; ++i) {
            pieces[i]->setText(texts[i]);
            setLabelColour(pieces[i], c.secondary);
        }
    };
    showDate(g.afghanDate, AfghanCalendar::localizedAfghanDate(now, c.localeName));
    showDate(g.gregorianDate, AfghanCalendar::localizedGregorianDate(now, c.localeName));
}
