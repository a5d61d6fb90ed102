#pragma once

#include "documents/shaping/shaped_run.h"

// Shapes one run of text in one font and one direction with HarfBuzz. Holds no state.
class HarfBuzzShaper
{
public:
    // language: a BCP 47 text such as "fa" or "ps", or empty.
    ShapedRun shape(const QString &text, ShapedTextDirection direction, const ShapedFont &font,
                    const QString &language) const;
};
