// The page of a route whose screen this version does not have yet: says so in the active
// language and names the route, with a way back when there is a page to go back to. It keeps
// the arguments it was opened with, as the real page would receive them.
#pragma once

#include "widgets/page.h"

#include <QVariantMap>
#include <QWidget>

class QLabel;
class AppButton;

class PlaceholderScreen : public Page
{
    Q_OBJECT
public:
    PlaceholderScreen(const QString &path, const QString &pageName,
                      const QVariantMap &arguments = {}, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QString pageName() const { return m_pageName; }
    QVariantMap arguments() const { return m_arguments; }

    // "Not in this version yet" in the language of the locale.
    static QString notYetText(const QLocale &locale);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    QString m_path;
    QString m_pageName;
    QVariantMap m_arguments;
    QLabel *m_title = nullptr;
    QLabel *m_route = nullptr;
    AppButton *m_back = nullptr;
};
