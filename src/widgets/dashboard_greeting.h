// The home's greeting: the welcome with the accountant's name, the client count and today's
// weekday, solar and Gregorian dates; wide beside the count, compact over a metadata row.
#pragma once

#include <QList>
#include <QWidget>

class QLabel;
namespace DashboardKit {
struct Context;
}

class DashboardGreeting : public QWidget
{
public:
    DashboardGreeting(QWidget *parent, bool wide);
    void apply(const DashboardKit::Context &c, const QString &fullName, int clientCount);

private:
    struct Parts
    {
        QLabel *welcome = nullptr;
        QLabel *allClients = nullptr;  // wide form
        QLabel *clientCount = nullptr; // wide form
        QList<QLabel *> countLine;     // compact form: the count, " :", the word
        QLabel *weekday = nullptr;
        QList<QLabel *> afghanDate;
        QLabel *bullet = nullptr;
        QList<QLabel *> gregorianDate;
    };
    Parts m_parts;
};
