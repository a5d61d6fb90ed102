// One server setting as a card of the settings page, edited in place: a switch for a
// true-or-false setting, a one-line field for a number or text that saves on Enter or when it
// loses the focus, a note for a structured value, and a reset button. The row calls no service:
// it hands each change and each reset to the page's callbacks.
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/security_ui.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>

class QLineEdit;
class ToggleSwitch;

namespace admin {

class SettingItem : public securityui::Panel
{
    Q_OBJECT
public:
    // Answers whether the service took the value; a refusal puts the row back.
    using Update = std::function<QCoro::Task<bool>(QString key, QString value)>;
    using Reset = std::function<void(QString key)>;

    SettingItem(const SystemSettings &setting, Update onUpdate, Reset onReset, QWidget *parent = nullptr);

    const SystemSettings &setting() const { return m_setting; }
    // A new record for this row: a changed value replaces the field's text and the switch.
    void setSetting(const SystemSettings &setting);
    bool isEditing() const { return m_editing; }
    bool switchValue() const { return m_switchValue; }
    QString editorText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(bool narrow);
    void showValue();
    void startEditing();
    void saveTextChanges();
    QCoro::Task<void> handleToggleChange(bool on);
    QCoro::Task<void> send(QString value);

    SystemSettings m_setting;
    Update m_onUpdate;
    Reset m_onReset;
    bool m_editing = false;
    bool m_switchValue = false;
    QLineEdit *m_field = nullptr;
    ToggleSwitch *m_switch = nullptr;
    QLabel *m_switchLabel = nullptr;
    QWidget *m_switchFrame = nullptr;
    QLabel *m_footerTime = nullptr;
};

} // namespace admin
