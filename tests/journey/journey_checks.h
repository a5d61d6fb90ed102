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

#include <functional>

class QAbstractItemView;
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

// The same texts, each with the widget that shows it.
QList<QPair<QWidget *, QString>> readableTextsOf(QWidget *window);

// What the delegates of view draw as text in the rows within its viewport, one text per drawn
// line: the words and numbers a painted row shows that neither its display nor its accessible
// text may hold.
QStringList paintedTexts(QAbstractItemView *view);

// The digit script a page of language writes its numbers in: Latin for "en", Persian (U+06F0 to
// U+06F9) for "fa" and "ps".
enum class Digits { Latin, Persian, ArabicIndic };

// One line for every visible text of window whose numbers (amounts, dates, counts, times) are
// written in other digits than the page's language writes: Persian digits on an English page,
// Latin ones on a Dari or Pashto page, Arabic-Indic ones anywhere, two scripts in one text.
// Kept apart are codes (a word of letters and digits: user names, keys, versions; six digits
// or more in one run: backup codes, phones, ids), addresses (e-mail, web, IP), the numbers in
// userNumbers (phones and ids the user typed, as Latin digits)
// and what leftToJudge(widget path, text) takes out of a text: it answers the part left to judge,
// without the values whose digits a page's rule fixes in every language and the user's own
// data (empty: nothing left).
QStringList otherDigits(QWidget *window, const QString &language, const QSet<QString> &userNumbers,
                        const std::function<QString(const QString &, const QString &)> &leftToJudge);

// One line for every visible text of window that writes a date or a moment in another form than
// the application's date formatter does: year, month and day of two digits joined by "/"; then
// " - " and the 24-hour time, its seconds optional; or, for a recent moment, month and day and
// the time; or a named day without a time beside it. Caught: "-" or "." between the parts, a
// month or day of one digit, the time before the date or without " - ", and a named day with its
// time ("16 December 2026, 06:44"). Texts for which keeps(widget path, text) answers true keep
// a form a page's rule fixes.
QStringList otherDateForms(QWidget *window,
                           const std::function<bool(const QString &, const QString &)> &keeps);

// One line for every visible widget of window that reads in the other direction than the
// page's language (right to left for Dari and Pashto) without any widget on its way up having
// chosen a direction on purpose (a left-to-right amount or phone field): what a language
// switch left behind.
QStringList wrongDirection(QWidget *window, const QString &language);

// One line for every visible text of window (a label, a button's caption) that a widget placed
// by hand over the page (one its parent's layout does not hold: a floating button, a bar, a
// toast) covers: the floating widget is drawn above the text and their rectangles meet over
// the text's lines. A message bar, which leaves by itself, counts only over a button's caption;
// a dialog's scrim covers the page on purpose, but nothing of the page may stand over it.
QStringList coveredTexts(QWidget *window);

// The runs of digits in text, each written with Latin digits.
QStringList numbersOf(const QString &text);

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
