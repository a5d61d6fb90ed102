// The announcement editor: title, text, type, audience, active flag and an optional time of
// sending (Kabul time). Empty for a new announcement, filled for an edit; it saves through
// NotificationProvider, closes itself on success, shows the success bar over the page that
// opened it and then runs the success callback. Closed while a save runs, it shows nothing.
#pragma once

#include "admin/models/announcement_rules.h"
#include "admin/models/app_notification.h"

#include <QDialog>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;

namespace admin {

class NotificationProvider;

class CreateNotificationDialog : public QDialog
{
    Q_OBJECT
public:
    // context: the page the dialog belongs to (its window holds the bars).
    CreateNotificationDialog(NotificationProvider *provider, std::optional<AppNotification> notification,
                             std::function<void()> onSuccess, QWidget *context);

    bool isEdit() const { return m_notification.has_value(); }
    bool isSubmitting() const { return m_submitting; }
    AnnouncementRules::EditorInput input() const;

    // The pickers' outcome, as the date and time dialogs store it.
    void setScheduleDate(const QDate &date);
    void setScheduleTime(const QTime &time);
    std::optional<QDate> scheduleDate() const { return m_date; }
    std::optional<QTime> scheduleTime() const { return m_time; }
    // The Gregorian date dialog (today to 1 January 2100) and the time dialog.
    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickTime();
    static QDate lastSelectableDate() { return QDate(2100, 1, 1); }

    QCoro::Task<void> submitForm();

protected:
    void done(int result) override;

private:
    // The editor's parts, top to bottom; the header answers its title.
    QLabel *addHeader(QVBoxLayout *column, QWidget *content);
    void addTextFields(QVBoxLayout *column, QWidget *content);
    void addChoices(QVBoxLayout *column, QWidget *content);
    QWidget *buildSwitches(QWidget *content);
    QWidget *buildScheduleBox(QWidget *content);
    QHBoxLayout *buildButtons(QWidget *content);
    void applyLook(bool compact, QLabel *title);
    void initializeWithNotification(const AppNotification &n);
    void updateScheduleBox();
    void updateSwitchWords();
    void setSubmitting(bool submitting);

    QPointer<NotificationProvider> m_provider;
    std::optional<AppNotification> m_notification;
    std::function<void()> m_onSuccess;
    QPointer<QWidget> m_context;
    bool m_submitting = false;
    bool m_closed = false;
    std::optional<QDate> m_date;
    std::optional<QTime> m_time;

    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_titleError = nullptr;
    QLabel *m_messageError = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_audience = nullptr;
    ToggleSwitch *m_active = nullptr;
    ToggleSwitch *m_scheduled = nullptr;
    QLabel *m_activeWord = nullptr;
    QLabel *m_scheduledWord = nullptr;
    QWidget *m_scheduleBox = nullptr;
    QPushButton *m_dateButton = nullptr;
    QPushButton *m_timeButton = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    QWidget *m_submitRing = nullptr;
};

} // namespace admin
