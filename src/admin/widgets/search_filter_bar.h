// The accountant list's search field and its filter section (status and access-level chips).
// It keeps no filter of its own: the screen passes the current choices in and receives each
// chip tapped (the chosen one included).
#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace admin {

class SearchFilterBar : public QFrame
{
    Q_OBJECT
public:
    explicit SearchFilterBar(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    bool isFilterOpen() const { return m_open; }
    void setFilterOpen(bool open);
    // Marks the chips of the current choices.
    void setChoices(const QString &status, const QString &accessLevel);

Q_SIGNALS:
    void statusChosen(const QString &value);
    void accessLevelChosen(const QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLineEdit *m_search = nullptr;
    QPushButton *m_toggle = nullptr;
    QWidget *m_section = nullptr;
    QList<QPushButton *> m_statusChips;
    QList<QPushButton *> m_accessChips;
    bool m_open = false;
    int m_styledDark = -1;
};

} // namespace admin
