/*
 * Draws an on/off switch and slides its knob after a click. clicked() sets a run's start, end and
 * target from the new toggle state and starts the timer; timerCallback() moves currentTime on and
 * works out the eased values; paintButton() reads them while the run lasts and the plain toggle
 * state otherwise. A run counts as going on for as long as currentTime is below endTime.
 */
#include "AnimatedToggleButton.h"

namespace Brevane
{

double easeOutCubic (double x)
{
    auto rest = 1.0 - x;
    return 1.0 - rest * rest * rest;
}

AnimatedToggleButton::AnimatedToggleButton()
{
    setButtonText ({});
}

AnimatedToggleButton::~AnimatedToggleButton()
{
    stopTimer();
}

juce::int64 AnimatedToggleButton::now() const
{
    return clock != nullptr ? clock() : juce::Time::currentTimeMillis();
}

void AnimatedToggleButton::clicked()
{
    auto time = now();

    // An interrupted run turns back in the time it has taken so far, but never
    // faster than half a full run.
    auto length = duration;

    // currentTime is that of the last tick. Interrupted after 50 ms, a 0.22 s run turns back in
    // 0.11 s; after 180 ms it takes 0.18 s.
    if (isAnimating())
        length = juce::jmax (duration / 2.0, (double) (currentTime - startTime) / 1000.0);

    startTime = currentTime = time;
    endTime = time + (juce::int64) (length * 1000.0);

    auto target = getToggleState() ? 1.0 : 0.0;

    for (auto* value : { &position, &blend })
    {
        // After a state change from code the values still hold the old end. Starting at the target
        // would show no movement, so the run then begins at the opposite end.
        if (value->current == target)
            value->current = 1.0 - target;

        value->from = value->current;
        value->to = target;
    }

    if (frameRate > 0)
        startTimer (1000 / frameRate);
    else
        stopTimer();
}

void AnimatedToggleButton::timerCallback()
{
    if (! isAnimating())
        return;

    // Held at endTime, so t never passes 1.
    currentTime = juce::jmin (endTime, now());

    auto total = (double) (endTime - startTime) / 1000.0;
    auto elapsed = (double) (currentTime - startTime) / 1000.0;

    if (total == 0.0)
        return;

    auto t = elapsed / total;

    for (auto* value : { &position, &blend })
        value->current = (value->to - value->from) * value->easing (t) + value->from;

    if (currentTime >= endTime)
        stopTimer();

    repaint();
}

void AnimatedToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (1.0f, 1.0f));

    auto w = (float) juce::jmax (0, getWidth() - 2);
    auto h = (float) juce::jmax (0, getHeight() - 2);
    auto m = juce::jmin (w, h);

    juce::Path track;
    track.addRoundedRectangle (0.0f, 0.0f, w, h, m / 2.0f);

    auto on = getToggleState() ? 1.0 : 0.0;
    auto p = isAnimating() ? position.current : on;
    auto c = isAnimating() ? blend.current : on;

    auto u = juce::jlimit (0.0, 1.0, c);
    auto alpha = (juce::uint8) (u <= 0.0 ? 0 : u >= 1.0 ? 255 : juce::roundToInt (u * 255.0));

    auto trackColour = trackOffColour.overlaidWith (trackOnColour.withAlpha (alpha));
    auto knobColour = knobOffColour.overlaidWith (knobOnColour.withAlpha (alpha));

    if (! isEnabled())
    {
        trackColour = trackColour.withSaturation (0.0f);
        knobColour = knobColour.withSaturation (0.0f);
    }

    g.setColour (trackColour);
    g.fillPath (track);
    g.setColour (outlineColour);
    g.strokePath (track, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    auto d = juce::jmax (0.0f, m - 4.0f);
    // One of w - m and h - m is 0, so the knob travels along the longer side. For a 41 x 19 button
    // w is 39, m 17 and d 13, and x runs from 2 to 24.
    auto x = (w - m) * (float) p + 2.0f;
    auto y = (h - m) * (float) p + 2.0f;

    g.setColour (knobColour);
    g.fillEllipse (x, y, d, d);
    g.setColour (outlineColour);
    g.drawEllipse (x, y, d, d, 0.5f);
}

} // namespace Brevane
