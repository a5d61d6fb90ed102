#include "app/admin_session_gate.h"

#include "admin/providers/admin_provider.h"
#include "app/app_navigator.h"
#include "utils/owned_task.h"

#include <QTimer>
#include <QVBoxLayout>

AdminSessionGate::AdminSessionGate(admin::AdminProvider *provider,
                                   std::function<QWidget *()> makePage, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_makePage(std::move(makePage))
{
    setObjectName(QStringLiteral("adminSessionGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // From the event loop, once the navigator holds this page.
    QTimer::singleShot(0, this, [this] { OwnedTask::start(this, open(), "open"); });
}

QCoro::Task<void> AdminSessionGate::open()
{
    QPointer<AdminSessionGate> self(this);
    if (m_provider) {
        auto sync = m_provider->syncTokenFromStorage();
        co_await sync;
    }
    if (!self)
        co_return;
    m_settled = true;
    if (m_provider && m_provider->hasSession()) {
        m_page = m_makePage();
        layout()->addWidget(m_page);
        m_page->show();
        if (isVisible())
            m_page->setFocus();
        Q_EMIT settled(true);
        co_return;
    }
    Q_EMIT settled(false);
    if (auto *navigator = AppNavigator::of(this))
        navigator->pushReplacementNamed(kLoginRoute);
}
