// The service's server-side settings, narrowed by a category chip and a search, each edited
// in place by its row and saved or reset through the system holder.
#pragma once

#include "admin/models/system_models.h"
#include "widgets/page.h"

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
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class SystemSettingsScreen : public Page
{
    Q_OBJECT
public:
    explicit SystemSettingsScreen(SystemProvider *provider, QWidget *parent = nullptr);

    bool isInitialized() const { return m_initialized; }
    const QString &selectedCategory() const { return m_category; }
    const QString &searchText() const { return m_search; }
    cardlist::CardListView *list() const { return m_list; }
    QStringList shownKeys() const;

    void selectCategory(const QString &category);
    QCoro::Task<bool> updateSetting(QString key, QString value);
    QCoro::Task<void> resetSetting(QString key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    // Sends a value, showing it at once; a refusal puts the held value back.
    QCoro::Task<void> send(QString key, QString value);
    void rebuild();
    void rebuildChips();
    void restyle();

    QPointer<SystemProvider> m_provider;
    bool m_initialized = false;
    bool m_compact = false;
    int m_styledDark = -1;
    QString m_search;
    QString m_category;
    QList<SystemSettings> m_shown;
    QStringList m_chipNames;
    QString m_chipSelection;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    QStackedLayout *m_stack = nullptr;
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
