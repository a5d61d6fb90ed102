// Outcome messages on screen: a floating message bar of four kinds that replaces the visible
// one and closes by itself after 4 seconds, and the explanatory dialog of a FriendlyMessage.
#pragma once

#include "utils/friendly_message.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;

class AppMessage
{
public:
    static constexpr int kDisplayMs = 4000;

    // Shows a bar over the window of context at once; a bar already shown there goes first.
    static void snackBar(QWidget *context, AppMessageKind kind, const QString &message,
                         const QString &nextStep = QString());
    // Modal dialog; completes when it is closed.
    static QCoro::Task<void> dialog(QWidget *context, FriendlyMessage message);
    // The dialog of a known code (true) or the generic dialog with the humanised fallback
    // (false); completes after the dialog is closed.
    static QCoro::Task<bool> showForCodeOrFallback(QWidget *context, QString code,
                                                   QString fallback);

    // Colours of a kind in the theme in effect.
    static QColor accentColour(AppMessageKind kind);
    static QColor lightBackground(AppMessageKind kind);
    static QColor barIconColour(AppMessageKind kind);
    static QColor barBackground(AppMessageKind kind);
};

// The floating bar itself (objectName "appMessageBar").
class AppMessageBar : public QWidget
{
    Q_OBJECT
public:
    AppMessageBar(AppMessageKind kind, const QString &text, QWidget *window);
    ~AppMessageBar() override;

    AppMessageKind kind() const { return m_kind; }
    QString text() const;
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void restyle();

    AppMessageKind m_kind;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    struct Timer;
    std::unique_ptr<Timer> m_timer;
};
