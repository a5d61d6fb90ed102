/*
 * Derives a row's status text, status colour and direction from its plain fields on each call, so
 * changing confirmed switches the text and colour together.
 */
#include "models/statement_row.h"

QString StatementRow::confirmedText()
{
    return QStringLiteral("تکمیل شده");
}

QString StatementRow::pendingText()
{
    return QStringLiteral("در انتظار");
}

QString StatementRow::statusText() const
{
    return confirmed ? confirmedText() : pendingText();
}

QColor StatementRow::statusColour() const
{
    return confirmed ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFFF9800);
}

bool StatementRow::isIncoming() const
{
    return type == QStringLiteral("رسید") || type == QStringLiteral("واریز");
}
