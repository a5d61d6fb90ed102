// Window-size classes and the spacing that follows from them. Pure functions of a width so
// every screen lays out the same way and the rules are testable without a window.
#pragma once

#include <QtGlobal>

enum class WindowManager { compact, medium, expanded, large };

struct Responsive
{
    WindowManager windowSize = WindowManager::compact;

    // Size class of a window of logical width w; a width that is not a number is compact.
    static Responsive forWidth(qreal w);

    int pagePadding() const;
    int cardGap() const;
    bool isCompact() const { return windowSize == WindowManager::compact; }
};

// Width limit of ContentWidth on expanded and large windows.
inline constexpr int kContentMaxWidth = 680;
