#pragma once

#include "EditViewState.h"

namespace Brevane
{

/** The play position drawn over the ruler and the lanes, with a handle in the
    ruler to drag it. Thirty times a second it follows the transport and, while
    following, turns the view a page when the position runs off its right side. */
class PlayheadComponent  : public juce::Component,
                           private juce::Timer
{
public:
    PlayheadComponent (tracktion_engine::Edit&, EditViewState&);
    ~PlayheadComponent() override;

    /** What the 33 ms timer does: moves the line to the transport position and pages the view. */
    void update();

    int getPlayheadX() const noexcept       { return xPosition; }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    tracktion_engine::Edit& edit;
    EditViewState& editViewState;
    int xPosition = 0;
    bool firstTick = true;
    juce::Path hitPath;

    void timerCallback() override           { update(); }

    JUCE_DECLARE_NON_COPYABLE (PlayheadComponent)
};

} // namespace Brevane
