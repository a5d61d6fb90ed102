// The accountant's settings hub: account, data-protection, preference and help entries. Most
// entries open another screen by route; the language picker, the light/dark switch and the
// support sheet act here. It follows the language and theme holders and keeps no state.
#pragma once

#include "providers/locale_provider.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class ThemeProvider;
class QVBoxLayout;
class QAbstractButton;

class AccountantSettingsScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-settings");

    // onOpenRoute: given by the dashboard when it shows the screen in its own frame; without
    // it, routes are asked of the navigator through routeRequested.
    AccountantSettingsScreen(LocaleProvider *locale, ThemeProvider *theme,
                             std::function<void(const QString &)> onOpenRoute = {},
                             QWidget *parent = nullptr);

    // The label of a language choice in the active language.
    QString languageLabel(AppLanguage language) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void openDestination(const QString &path);
    QCoro::Task<void> showLanguagePicker();
    void showSupportSheet();
    void launch(const QUrl &url);
    void showLaunchError();

    QPointer<LocaleProvider> m_locale;
    QPointer<ThemeProvider> m_theme;
    std::function<void(const QString &)> m_onOpenRoute;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
};
