// What the journey test checks on every page it reaches, over the widgets a user sees: text
// that its widget cuts, children outside their parent, loads still running, and values that a
// wheel turned over an unfocused field would change.
#pragma once

#include <QString>
#include <QStringList>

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

} // namespace JourneyChecks
