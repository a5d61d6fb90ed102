#pragma once

#include "documents/canvas/page_canvas.h"

#include <QList>
#include <QString>

#include <cstdlib>

class ShapedFont;

enum class ShapedTextDirection { Auto, LeftToRight, RightToLeft };

// A run of text shaped in one font and one direction; the glyphs stand in visual order, left to
// right, whatever the direction.
struct ShapedRun
{
    QString text;
    const ShapedFont *font = nullptr;
    QList<ShapedGlyph> glyphs;
    bool rightToLeft = false;

    qint64 signedAdvance() const
    {
        qint64 sum = 0;
        for (const ShapedGlyph &glyph : glyphs)
            sum += glyph.xAdvance;
        return sum;
    }
    qint64 advance() const { return std::llabs(signedAdvance()); }
};
