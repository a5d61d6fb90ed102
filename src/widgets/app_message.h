// Outcome messages on screen: a floating message bar of four kinds that closes by itself after
// 4 seconds, and the explanatory dialog of a FriendlyMessage. The accountant's screens replace
// the visible bar; the admin console's bars queue, each waiting until the one before has had
// its time.
#pragma once

#include "l10n/friendly_message.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AppLocalizations;
class QLabel;

class AppMessage
{
public:
    static constexpr int kDisplayMs = 4000;
    // A widget with this property set true is never covered by a bar: a bar that would lie over
    // it floats just above it (a form's submit button, whose refusal the bar reports).
    static constexpr const char *kAvoidProperty = "messageBarAvoids";
    // A message's words in a catalogue: a bar that shows one says it again in the new language
    // when the language changes while it is up.
    using LocalText = std::function<QString(const AppLocalizations &)>;

    // Shows a bar over the window of context at once; a bar already shown there goes first.
    // It closes after displayMs.
    static void snackBar(QWidget *context, AppMessageKind kind, const QString &message,
                         const QString &nextStep = QString(), int displayMs = kDisplayMs);
    static void snackBar(QWidget *context, AppMessageKind kind, AppMessage::LocalText message,
                         int displayMs = kDisplayMs);
    // A bar with somewhere to go next: its button (actionText) runs action and closes the bar.
    static void snackBarWithAction(QWidget *context, AppMessageKind kind, const QString &message,
                                   const QString &nextStep, const QString &actionText,
                                   std::function<void()> action, int displayMs = kDisplayMs);
    // Shows a bar over the window of context once the bars already shown or waiting there have
    // had their time. centred: the text is centred instead of starting at the reading edge.
    static void queue(QWidget *context, AppMessageKind kind, const QString &message,
                      bool centred = false);
    // queue() with the console's outcome kinds: success for what was done, error for a
    // failure; the same green and red on every console page.
    static void queueOutcome(QWidget *context, const QString &message, bool ok);
    // The text of the bar shown over context's window (empty when none) and those waiting, in
    // their order.
    static QString shownText(const QWidget *context);
    static QStringList queuedTexts(const QWidget *context);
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

// The floating bar itself (objectName "appMessageBar"). It floats over the top-most surface
// of its window: the window itself, or the sheet or dialog open over it (a bar under an open
// sheet could not be seen). When that sheet closes, the bar moves down to the next surface for
// the rest of its time. It slides up into place and back down when it leaves (at once under
// reduced motion); a bar that follows one still leaving waits for it to be gone. A queued bar
// waits for the bar before it to start leaving and takes its place at once.
class AppMessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlideMs = 250;
    enum class Phase { waiting, shown, leaving };

    // root: the application window the bar belongs to. A waiting bar shows once every bar
    // leaving the root window is gone; a bar given `after` shows once that bar starts leaving.
    AppMessageBar(AppMessageKind kind, const QString &text, QWidget *root,
                  int displayMs = AppMessage::kDisplayMs, bool waiting = false,
                  AppMessageBar *after = nullptr);
    ~AppMessageBar() override;

    AppMessageKind kind() const { return m_kind; }
    QString text() const;
    Phase phase() const { return m_phase; }
    // Order of creation among all bars.
    quint64 sequence() const { return m_sequence; }
    void setCentred(bool centred);
    // 0 out of sight below its place, 1 in place.
    qreal entrance() const;
    bool isAnimating() const;
    // Leaves: slides out, then is deleted (at once under reduced motion).
    void dismiss();
    // Says the message in the bar's language now and again after each language change.
    void followLanguage(AppMessage::LocalText text);
    // A button at the bar's end (objectName "appMessageAction") that runs action, then closes
    // the bar.
    void setAction(const QString &text, std::function<void()> action);

Q_SIGNALS:
    // The bar started leaving (its time is over or a newer bar replaces it).
    void leaving();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void restyle();
    // Floats the bar over the top-most surface of the root window.
    void moveToHost();
    // Floats the bar over host, watching it for resizes and its closing.
    void floatOver(QWidget *host);
    void enter();
    // Shows a waiting bar once no bar of its window is leaving any more.
    void enterWhenClear();
    // A queued bar: the bar before it starts leaving, so this one takes its place.
    void takeOver();
    // Shows text in the label: a text in the bar's right-to-left language that begins with a
    // Latin word ("PDF با موفقیت ذخیره شد.") still reads right to left.
    void showText(const QString &text);

    QPointer<QWidget> m_root;
    AppMessageKind m_kind;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QString m_plain;
    struct Timer;
    std::unique_ptr<Timer> m_timer;
    int m_displayMs;
    AppMessage::LocalText m_localText;
    Phase m_phase = Phase::waiting;
    class MotionValue *m_slide = nullptr;
    QPointer<AppMessageBar> m_after;
    quint64 m_sequence = 0;
};
