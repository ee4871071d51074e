#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace Brevane
{

/** A value moving from one number to another along an easing curve. */
struct AnimatedValue
{
    double from = 0.0, to = 0.0, current = 0.0;
    std::function<double (double)> easing;
};

/** 1 - (1 - x)^3: fast at first, settling gently. */
double easeOutCubic (double x);

/** An on/off switch: a rounded track with a round knob that slides to the
    other end and takes the other colours in 0.22 s after a click. Setting the
    state from code moves the knob at once. */
class AnimatedToggleButton  : public juce::ToggleButton,
                              public juce::Timer
{
public:
    AnimatedToggleButton();
    ~AnimatedToggleButton() override;

    /** Milliseconds of the wall clock; tests drive their own. */
    std::function<juce::int64()> clock;

    double duration = 0.22;
    juce::int64 startTime = 0, currentTime = 0, endTime = 0;

    juce::Colour outlineColour  { 0xff696969 };
    juce::Colour trackOffColour { 0xfff2f2f2 };
    juce::Colour knobOffColour  { 0xff1a80c3 };
    juce::Colour trackOnColour  { 0xff1a80c3 };
    juce::Colour knobOnColour   { 0xfff2f2f2 };

    AnimatedValue position { 0.0, 0.0, 0.0, easeOutCubic };
    AnimatedValue blend    { 0.0, 0.0, 0.0, easeOutCubic };
    int frameRate = 60;

    bool isAnimating() const noexcept       { return currentTime < endTime; }

    using juce::ToggleButton::clicked;
    void clicked() override;
    void timerCallback() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::int64 now() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedToggleButton)
};

} // namespace Brevane
