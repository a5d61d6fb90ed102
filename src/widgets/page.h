// A page a page stack holds (the window's navigator, the dashboard's destination): it asks the
// stack for navigation by these signals and never reaches for the stack itself. The stack that
// holds the page connects them by type, so a page cannot declare a request the stack does not
// hear; a page only emits them.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);

Q_SIGNALS:
    // Close this page; only the top page may close itself.
    void backRequested();
    // Open the named route on top of this page.
    void routeRequested(const QString &path);
    // The same, for a page that serves its own routeRequested elsewhere.
    void openRequested(const QString &path);
    // Close this page and open the named route in its place, built with arguments.
    void replaceRequested(const QString &path, const QVariantMap &arguments = {});
    // Close every page; the named route becomes the only one.
    void replaceAllRequested(const QString &path);
    // Close this page, handing result to whoever awaits it.
    void finished(const QVariant &result);
};
