/*
 * Lays out a centred title, the route and a back button, and refills the translated texts when the
 * language changes. The constructor creates the widgets with empty title and button texts and ends
 * in retranslate, which a language or locale change runs again. Whether the back button shows is
 * decided at each show, from the page stack of the window.
 */
#include "widgets/placeholder_screen.h"

#include "l10n/three_form_picker.h"
#include "widgets/app_button.h"
#include "widgets/page_stack.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QLocale>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &path, const QString &pageName,
                                     const QVariantMap &arguments, QWidget *parent)
    : Page(parent), m_path(path), m_pageName(pageName), m_arguments(arguments)
{
    setObjectName(QStringLiteral("placeholder-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addStretch(1);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("placeholder-title"));
    m_title->setFont(themedFont(20, 600));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    // A path reads left to right in every language: the left-to-right mark keeps its leading
    // "/" from moving to the end in a right-to-left paragraph.
    m_route = new QLabel(QChar(0x200E) + path, this);
    m_route->setObjectName(QStringLiteral("placeholder-route"));
    m_route->setFont(themedFont(14, 400));
    m_route->setLayoutDirection(Qt::LeftToRight);
    m_route->setAlignment(Qt::AlignCenter);
    m_route->setWordWrap(true);
    column->addWidget(m_route);

    // The page only announces the wish to go back by a signal; it does not change the page stack
    // itself.
    m_back = new AppButton(QString(), [this] { Q_EMIT backRequested(); },
                           AppButtonVariant::secondary);
    m_back->setObjectName(QStringLiteral("placeholder-back"));
    // Hidden until showEvent has looked at the page stack.
    m_back->setVisible(false);
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addStretch(1);
    retranslate();
}

QString PlaceholderScreen::notYetText(const QLocale &locale)
{
    return ThreeFormPicker::t(locale, QStringLiteral("Not in this version yet"),
                              QStringLiteral("این صفحه هنوز در این نسخه نیست"),
                              QStringLiteral("دا پاڼه لا په دې نسخه کې نشته"));
}

// Reads the widget's current locale each time. The route label is left alone, since a path is the
// same in every language.
void PlaceholderScreen::retranslate()
{
    const QLocale here = locale();
    m_title->setText(notYetText(here));
    m_back->setLabel(ThreeFormPicker::t(here, QStringLiteral("Back"), QStringLiteral("بازگشت"),
                                        QStringLiteral("شاته")));
}

void PlaceholderScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PlaceholderScreen::showEvent(QShowEvent *event)
{
    // The way back only where there is a page beneath.
    const PageStack *navigator = PageStack::of(this, PageStack::Reach::window);
    // Three conditions: a stack was found, it has a page to return to, and this page is its
    // current one. The null check comes first because the other two use the pointer. Asking at
    // each show keeps the answer right when the stack has changed in between.
    m_back->setVisible(navigator && navigator->canPop() && navigator->currentPage() == this);
    QWidget::showEvent(event);
}
