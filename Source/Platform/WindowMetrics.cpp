/*
 * Reduces a window peer's border to one thickness and a caption height, beside a fixed fallback
 * pair.
 */
#include "WindowMetrics.h"

namespace Brevane
{

WindowFrame getTypicalWindowFrame()
{
    return { 4, 23 };
}

WindowFrame getWindowFrameFromExtents (juce::BorderSize<int> extents)
{
    auto thickness = juce::jmax (extents.getLeft(), extents.getRight(), extents.getBottom(), 0);
    // Left 4, right 6, bottom 5, top 30 give 6 and 24; a top of 3 gives caption 0, not -3.
    return { thickness, juce::jmax (0, extents.getTop() - thickness) };
}

std::optional<juce::BorderSize<int>> getWindowFrameExtents (const juce::Component& window)
{
    // getPeer() on a child component returns its parent window's peer, so without isOnDesktop() a
    // child would report that window's frame.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
        if (auto extents = peer->getFrameSizeIfPresent())
            return *extents;

    return std::nullopt;
}

} // namespace Brevane
