#pragma once

#include <QObject>
#include <QVariantList>

// Held by the root and read by no screen.
class TransactionNotificationProvider : public QObject
{
    Q_OBJECT
public:
    explicit TransactionNotificationProvider(QObject *parent = nullptr) : QObject(parent) {}
    QVariantList notifications() const { return {}; }

Q_SIGNALS:
    void changed();
};
