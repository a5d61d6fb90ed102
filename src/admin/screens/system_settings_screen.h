// The service's server-side settings, narrowed by a category chip and a search, each edited
// in place by its row and saved or reset through the system holder.
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/console_list_page.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace admin {

class SystemProvider;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist

class SystemSettingsScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    explicit SystemSettingsScreen(SystemProvider *provider, QWidget *parent = nullptr);

    bool isInitialized() const { return isLoaded(); }
    const QString &selectedCategory() const { return m_category; }
    const QString &searchText() const { return m_search; }
    cardlist::CardListView *list() const { return m_list; }
    QStringList shownKeys() const;

    void selectCategory(const QString &category);
    QCoro::Task<bool> updateSetting(QString key, QString value);
    QCoro::Task<void> resetSetting(QString key);
    // The page has no refresh of its own: the error view's retry asks both again.
    QCoro::Task<void> refreshData() override { return initializeData(); }

protected:
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;

private:
    // Sends a value, showing it at once; a refusal puts the held value back.
    QCoro::Task<void> send(QString key, QString value);
    void rebuildChips();

    QPointer<SystemProvider> m_provider;
    QString m_search;
    QString m_category;
    QList<SystemSettings> m_shown;
    QStringList m_chipNames;
    QString m_chipSelection;
    QStackedLayout *m_body = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<SystemSettings> *m_model = nullptr;
    // Values sent and not yet answered, by setting key.
    QHash<QString, QString> m_sending;
};

} // namespace admin
