// The details sheet of one notification (both notification screens): header with a close
// button, the type badge, the title, the message, rows of label and value, and one full-width
// button. The sheet shows what it was given and answers whether its button was pressed.
#pragma once

#include "widgets/bottom_sheet.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

class QLabel;

class NotificationDetailsSheet : public BottomSheet
{
    Q_OBJECT
public:
    struct Content
    {
        QString header;
        QString badge;
        QColor accent;
        QString title;
        QString message;
        bool receiptStyle = false;
        QList<QPair<QString, QString>> rows;
        QString button;
        bool buttonMuted = false; // "Read": the quiet look
    };
    NotificationDetailsSheet(QWidget *context, const Content &content);

    bool buttonPressed() const { return m_pressed; }

    // The lines of a message laid out as a receipt: labels bold, values grey, gaps of 4 px.
    static QWidget *receiptText(const QString &message, QWidget *parent);

private:
    bool m_pressed = false;
};
