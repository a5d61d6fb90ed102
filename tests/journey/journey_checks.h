// What the journey test checks on every page it reaches, over the widgets a user sees: text
// that its widget cuts, children outside their parent, loads still running, and values that a
// wheel turned over an unfocused field would change.
#pragma once

#include <QString>
#include <QStringList>

class QImage;
class QWidget;

namespace JourneyChecks {

// One line for every visible label, button, line-edit placeholder whose text is wider (or,
// wrapped, taller) than the rectangle it is drawn in; the widget's own elision has already
// shortened what fits, so a cut here is what the user cannot read. Right-to-left text cut at
// its start counts the same.
QStringList cutTexts(QWidget *window);

// One line for every visible widget that reaches outside its parent's rectangle (scrolled
// contents inside a viewport excepted: the viewport is their window onto them).
QStringList childrenOutsideParents(QWidget *window);

// True while a visible busy ring, indicator, skeleton or loading view is shown.
bool isLoading(QWidget *window);

// Turns the wheel over every visible combo box, spin box and date field in window that has no
// focus, when window holds a page that scrolls; one line for each whose value changed.
QStringList valuesChangedByWheel(QWidget *window);

// A short path of the widget for a finding: "ClassName#objectName < parent ...".
QString describe(const QWidget *widget);

// The texts a user sees in window: labels, buttons, fields, combo boxes, the rows of item
// views (display and accessible text) and the accessible names of painted widgets.
QStringList visibleTexts(QWidget *window);

// One line for every sign of an error state in window: a visible widget named as an error
// view or error text that shows a text, and any visible text that is a refusal or failure of
// the service as it words it ("Unauthorized", "Forbidden", "Could not load", "Invalid ...").
QStringList errorStates(QWidget *window);

// True when no visible widget of window shows anything: no text, image, icon, row or value.
bool everythingEmpty(QWidget *window);

// True when the picture is one colour throughout.
bool isFlat(const QImage &picture);

// The first whole number in text (Persian and Arabic-Indic digits read as Latin ones,
// grouping marks skipped), or -1.
qlonglong firstNumber(const QString &text);

} // namespace JourneyChecks
