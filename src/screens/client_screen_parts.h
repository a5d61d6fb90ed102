// Pieces the client screens share: the app bar, framed form fields with their message
// line, the catalogue of the view, and opening and closing pages wherever the screen is shown
// (the window's page stack, a dashboard destination, or alone).
#pragma once

#include "widgets/app_bar.h"
#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "utils/app_theme.h"
#include "utils/text_language.h"

#include <QFrame>
#include <QWidget>
#include <QString>
#include <QVariant>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ClientScreenParts {

// The page behind the client forms: a top-to-bottom gradient in the theme's brightness.
class GradientPage : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

AppLocalizations catalogue(const QWidget *widget);
TextLanguage language(const QWidget *widget);
// The three forms by the view's language.
QString t(const QWidget *widget, const QString &en, const QString &fa, const QString &ps);

// The shared app bar named for a client screen: back control (objectName namePrefix + "-back"),
// the title (namePrefix + "-title"); trailing buttons go to frame->addTrailing.
struct AppBarParts
{
    ::AppBar *frame = nullptr;
    QToolButton *back = nullptr;
    QLabel *title = nullptr;
};
AppBarParts appBar(QWidget *parent, const QString &title, const QString &namePrefix);
// An icon button for an app bar.
QToolButton *appBarButton(QWidget *parent, const QPixmap &icon, const QString &accessibleName);

// The shared card and labels, for the client screens that use this kit.
using WidgetParts::card;
using WidgetParts::label;

// Opens page over the screen from: in its dashboard destination, in the window's page stack,
// or as a window of its own.
void openPage(QWidget *from, QWidget *page);
// Closes page where it is shown; the stack that holds it gets result.
void closePage(QWidget *page, const QVariant &result = QVariant());

} // namespace ClientScreenParts

// A framed input: its label above, the editor, and under it the message of a broken rule.
// Required fields get a frame in the primary colour, optional ones a plain border.
class ClientFormField : public QFrame
{
    Q_OBJECT
public:
    ClientFormField(const QString &labelText, QWidget *editor, bool required,
                    QWidget *parent = nullptr);

    QWidget *editor() const { return m_editor; }
    QLabel *labelWidget() const { return m_label; }
    QLabel *messageWidget() const { return m_message; }
    // Shows or clears the message under the editor.
    void setMessage(const std::optional<QString> &message);
    QString message() const;
    void setLabelText(const QString &text);
    void setMuted(bool muted);
    // A quiet line under the editor that says what the field takes (empty: none).
    void setNote(const QString &note);
    QLabel *noteWidget() const { return m_note; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QWidget *m_editor;
    QLabel *m_label;
    QLabel *m_message;
    QLabel *m_note;
    bool m_required;
    bool m_muted = false;
    bool m_restyling = false;
    Brightness m_styledFor = Brightness::light;
};
