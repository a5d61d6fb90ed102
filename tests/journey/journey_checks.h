// What the journey test checks on every page it reaches, over the widgets a user sees: text
// that its widget cuts, children outside their parent, loads still running, and values that a
// wheel turned over an unfocused field would change.
#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QRegularExpression>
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
// view or error text that shows a text, any visible text that is a refusal or failure of
// the service as it words it ("Unauthorized", "Forbidden", "Could not load", "Invalid ...")
// and any of the catalogue's own failure texts, in whichever of the three languages.
QStringList errorStates(QWidget *window);

// The catalogue's failure texts (a load, a connection, a refusal that failed) in English,
// Dari and Pashto, as patterns: a filled-in argument matches anything.
const QList<QRegularExpression> &catalogueFailures();

// Moves the pointer away from every window and ends every hover it left behind, so that no
// hover tint or bubble shows on the next picture. Empty when the pointer is gone; otherwise
// the widgets still under it.
QStringList movePointerAway();

// The words a user reads in window, for judging their language: visible labels, buttons,
// tabs, group titles, combo boxes, placeholders of empty fields, read-only text, every cell of
// an item view as its delegate shows it, and painted widgets' accessible names. What a user
// types into a field is left out.
QStringList readableTexts(QWidget *window);

// One line for every word of window in the other script than the page's language writes in:
// Latin letters on a Dari or Pashto page, Arabic letters on an English one. Kept apart are
// e-mail addresses, web and file names, codes (capitals, or letters with digits), words the
// catalogue of that language itself keeps in the other script, and allowed (the user's own
// data: names, shop names, notes), compared in lower case.
QStringList foreignWords(QWidget *window, const QString &language, const QSet<QString> &allowed);

// The words of text, each a run of letters of one script.
QStringList wordsOf(const QString &text);

// One line for every visible text of window (a label, or a button without an icon) that is
// drawn on picture, window's own grab, with less contrast against what surrounds it than
// 4.5:1, or 3:1 for large text (24 px, or 18.7 px bold). The text's colour is the one among
// its pixels farthest from the most common one, the background.
QStringList lowContrast(QWidget *window, const QImage &picture);

// The contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// One line for every visible label or button that has a text colour set in code and a style
// sheet of its own without a colour: the next change of the sheet puts back whichever colour
// the style saved with the first, not the one set since.
QStringList colourUnderSheet(QWidget *window);

// True when no visible widget of window shows anything: no text, image, icon, row or value.
bool everythingEmpty(QWidget *window);

// True when the picture is one colour throughout.
bool isFlat(const QImage &picture);

// The first whole number in text (Persian and Arabic-Indic digits read as Latin ones,
// grouping marks skipped), or -1.
qlonglong firstNumber(const QString &text);

} // namespace JourneyChecks
