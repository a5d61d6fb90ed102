// The admin console's floating messages. Unlike AppMessage, bars of one window queue: each
// waits until the one shown has had its time (4 s on the process clock) and then shows.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace admin {

namespace MessageColors {
inline const QColor info = QColor(0xFF1565C0);
inline const QColor error = QColor(0xFFD32F2F);
inline const QColor success = QColor(0xFF2E7D32);
} // namespace MessageColors

class AdminMessage
{
public:
    static constexpr int kDisplayMs = 4000;

    // Queues a bar on context's window.
    static void show(QWidget *context, const QString &text,
                     const QColor &background = MessageColors::info);
    // The same with the text centred.
    static void showCentred(QWidget *context, const QString &text,
                            const QColor &background = MessageColors::info);
    // An outcome in the console's colours: blue for a success or a note, red for a failure.
    static void showOutcome(QWidget *context, const QString &text, bool ok);
    // Tests: the text shown now on context's window (empty when none) and those waiting.
    static QString shownText(const QWidget *context);
    static QStringList queuedTexts(const QWidget *context);
};

} // namespace admin
