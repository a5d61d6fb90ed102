// The client list's search field and its filter panel: accountant chips (all, then the first
// five), a drop-down of the others, and the four sort chips. The screen owns the choices; the
// bar shows them and reports taps.
#pragma once

#include "admin/models/admin_models.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

namespace managementui {
class ChoiceChip;
class SideScroller;
} // namespace managementui

class ClientSearchFilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit ClientSearchFilterBar(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    bool filtersOpen() const { return m_open; }
    void setFiltersOpen(bool open);
    // Rebuilds the chips for these choices.
    void setState(const QList<Accountant> &accountants, const QString &selectedAccountant,
                  const QString &selectedSort);
    void restyle(bool compact);

    QList<managementui::ChoiceChip *> accountantChips() const { return m_accountantChips; }
    QList<managementui::ChoiceChip *> sortChips() const { return m_sortChips; }
    // The drop-down of the accountants after the chips; nullptr when there are none.
    QComboBox *moreAccountants() const { return m_more; }

Q_SIGNALS:
    void accountantChosen(const QString &value);
    void sortChosen(const QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void styleFilterButton();

    bool m_open = false;
    bool m_compact = false;
    int m_styledDark = -1;
    QLineEdit *m_search = nullptr;
    QPushButton *m_filterButton = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_accountantCaption = nullptr;
    QLabel *m_sortCaption = nullptr;
    managementui::SideScroller *m_accountantRow = nullptr;
    managementui::SideScroller *m_sortRow = nullptr;
    QComboBox *m_more = nullptr;
    QList<managementui::ChoiceChip *> m_accountantChips;
    QList<managementui::ChoiceChip *> m_sortChips;
};

} // namespace admin
