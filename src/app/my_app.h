// The root of the application: the window that owns the shared state holders and holds the
// frame around every page. From the outside in: the text-selection scope, the app-lock gate,
// the navigator with the pages (route "/" at the bottom).
//
// The frame (title, theme, language, reading direction) is built again whenever the theme or
// the language holder notifies; the navigator and its pages stay as they are.
#pragma once

#include <QWidget>

class AppNavigator;
class AppState;

class MyApp : public QWidget
{
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
    // Disposes the process-wide services and the holders (AppState).
    ~MyApp() override;

    AppState &state() const { return *m_state; }
    AppNavigator *navigator() const { return m_navigator; }
    // How many times the frame has been built (tests).
    int frameBuilds() const { return m_frameBuilds; }

protected:
    // Escape that no page took is the window's back action.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildFrame();

    AppState *m_state = nullptr;
    AppNavigator *m_navigator = nullptr;
    int m_frameBuilds = 0;
};
