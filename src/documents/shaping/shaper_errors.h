#pragma once

#include <stdexcept>

// A call that the state of a font, extractor or shaping buffer does not allow (disposed font,
// a HarfBuzz object that could not be made, a character no configured font has).
class ShaperStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};
