// A selection field for long lists: a closed field that shows the chosen item and, when
// tapped, a panel below it (in the form's flow) with a search box and the matching items.
// It never keeps the chosen value itself: the owner passes the value in, receives a new one
// through onChanged and shows it with setValue.
#pragma once

#include "utils/app_theme.h"

#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSpacerItem;
class DropdownField;
class DropdownPanel;

class SearchableDropdown : public QWidget
{
    Q_OBJECT
public:
    using ItemLabel = std::function<QString(const QVariant &)>;
    using OnChanged = std::function<void(const QVariant &)>;
    using Validator = std::function<QString(const QVariant &)>; // empty text: valid

    // value: the chosen item, or an invalid QVariant for none.
    SearchableDropdown(QList<QVariant> items, ItemLabel itemLabel, QString hint, QVariant value,
                       OnChanged onChanged, Validator validator, QString label,
                       QWidget *parent = nullptr);
    ~SearchableDropdown() override;

    // New items show on the next opening or the next change of the search text.
    void setItems(QList<QVariant> items) { m_items = std::move(items); }
    void setValue(const QVariant &value);
    // New texts after a change of language: the text shown while nothing is chosen and the
    // label above the field.
    void setTexts(const QString &hint, const QString &label);
    QVariant value() const { return m_value; }

    bool isOpen() const { return m_open; }
    QList<QVariant> filteredItems() const { return m_filtered; }
    // The row the arrow keys reached in filteredItems(), or -1.
    int currentRow() const { return m_current; }
    // The text shown in the closed field: the chosen item's label, or the hint.
    QString fieldText() const;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleDropdown();
    void revealPanel();
    void filterItems(const QString &query);
    void moveCurrent(int key);
    void setCurrent(int row);
    void selectItem(const QVariant &item);
    void rebuildRows();
    void refreshField();
    void refreshError();
    void restyle();
    void limitPanelHeight();
    void showPanel(bool shown);

    QColor textColour() const;
    QColor borderColour() const;
    QColor selectedItemColour() const;

    QList<QVariant> m_items;
    ItemLabel m_itemLabel;
    QString m_hint;
    QVariant m_value;
    OnChanged m_onChanged;
    Validator m_validator;
    QString m_label;

    QList<QVariant> m_filtered;
    bool m_open = false;
    int m_current = -1; // the row the arrow keys reached in m_filtered, or -1

    QLabel *m_labelText = nullptr;
    DropdownField *m_field = nullptr;
    DropdownPanel *m_panel = nullptr;
    QSpacerItem *m_panelGap = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_noResults = nullptr;
    QLabel *m_error = nullptr;
    Brightness m_styledFor = Brightness::light;
    QString m_styledLocale;
};
