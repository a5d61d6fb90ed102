/*
 * Walks a name grapheme by grapheme and answers the first one that holds a visible character.
 */
#include "utils/name_initial.h"

#include <QTextBoundaryFinder>

namespace NameInitial {

QString of(const QString &name, const QString &fallback)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    // toNextBoundary gives -1 past the end, which stops the loop, so an empty name goes straight
    // to the fallback.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const QString grapheme = name.mid(start, end - start);
        start = end;
        bool visible = false;
        // One visible code unit is enough; the surrogates of an emoji are in neither skipped
        // category.
        for (const QChar c : grapheme) {
            const QChar::Category kind = c.category();
            if (!c.isSpace() && kind != QChar::Other_Format && kind != QChar::Other_Control) {
                visible = true;
                break;
            }
        }
        if (visible)
            return grapheme;
    }
    return fallback;
}

} // namespace NameInitial
