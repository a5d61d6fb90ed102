// The home route "/": follows the sign-in holder and shows the loading view until the stored
// sign-in has been restored, then the sign-in screen, the accountant's dashboard or the
// client's home. Signing in or out changes the page here without any navigation. An
// accountant whose account is not active lands on the pending-approval page, as after signing
// in, not on the dashboard.
#pragma once

#include <QPointer>
#include <QWidget>

class AppState;
class QStackedLayout;

class AppEntryScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Home { loading, signIn, accountantDashboard, pendingApproval, clientHome };

    explicit AppEntryScreen(AppState &state, QWidget *parent = nullptr);

    Home home() const { return m_home; }
    // The page shown now.
    QWidget *currentPage() const { return m_page; }

    // The route whose page stands for a home (empty for the loading view).
    static QString routeOf(Home home);

private:
    void follow();

    AppState &m_state;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_page;
    Home m_home = Home::loading;
    bool m_built = false;
};
