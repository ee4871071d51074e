/*
 * Draws the time ruler with its markers and turns mouse gestures on it into a selected range, a
 * new play position or the removal of a marker. A press starts the long-press timer and the
 * release stops it; the distance from the press decides between a drag and a click. Pixels and
 * times are converted through the shared view state, so ticks, markers and gestures agree on one
 * scale.
 */
#include "TimebarComponent.h"

#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "App/TimeFormatting.h"
#include "Engine/model/tracks/MarkerTrack.h"
#include "Project/EditOperations.h"

namespace Brevane
{

namespace te = tracktion_engine;

TimebarComponent::TimebarComponent (te::Edit& e, EditViewState& evs)
    : edit (e), editViewState (evs)
{
    setOpaque (true);
    longPressWatcher = std::make_unique<LongPressWatcher> ([this] { removeMarkerAtMouse(); });
}

TimebarComponent::~TimebarComponent()
{
    // The watcher's function holds a plain pointer to this component, so it must not fire during
    // destruction.
    longPressWatcher->stopTimer();
}

int TimebarComponent::getDragDistance (const juce::MouseEvent& e) const
{
    return juce::roundToInt (e.position.x - e.mouseDownPosition.x);
}

void TimebarComponent::mouseDown (const juce::MouseEvent&)
{
    longPressWatcher->startTimer (longPressMs);
}

void TimebarComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto dx = getDragDistance (e);

    if (std::abs (dx) > 1)
    {
        auto x = e.getPosition().x;
        auto width = getWidth();
        // x - dx is the pixel of the press. Dragging left from 200 to 150 gives dx = -50, so the
        // later time, at 200, is passed first.
        EditOperations::setSelectedRange (edit, editViewState.xToTime (x - dx, width), editViewState.xToTime (x, width));

        // A press that wanders off the ruler is no long press any more.
        if (! getLocalBounds().contains (e.getPosition()))
            longPressWatcher->stopTimer();

        // The range is painted by PlayheadComponent, not here, so repainting the ruler alone would
        // not show it.
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

void TimebarComponent::mouseUp (const juce::MouseEvent& e)
{
    // Stopped ahead of the right-button return, since any button's press starts it.
    longPressWatcher->stopTimer();

    if (e.mods.isRightButtonDown())
        return;

    if (std::abs (getDragDistance (e)) <= 1)
    {
        EditOperations::clearSelectedRange (edit);

        if (auto* parent = getParentComponent())
            parent->repaint();

        auto& transport = edit.getTransport();

        if (! transport.isRecording())
            transport.setCurrentPosition (editViewState.xToTime (e.getPosition().x, getWidth()));
    }
}

void TimebarComponent::removeMarkerAtMouse()
{
    auto mouse = getMouseXYRelative();
    removeMarkerNear (mouse.x);
}

bool TimebarComponent::removeMarkerNear (int x)
{
    auto* markers = edit.getMarkerTrack();

    if (markers == nullptr)
        return false;

    for (auto* marker : markers->getClips())
    {
        auto markerX = editViewState.timeToX (marker->getPosition().getStart(), getWidth());

        // 6.5 is half the width of the drawn diamond; with whole pixels, 6 away hits and 7 misses.
        if (std::abs (markerX - x) <= 6.5)
        {
            // Removing changes the list being walked, so the loop must end here.
            marker->removeFromParentTrack();
            repaint();
            return true;
        }
    }

    return false;
}

void TimebarComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffebebeb));

    auto width = getWidth();
    auto height = getHeight();
    auto ticks = editViewState.getTimeTicks (width);

    g.setColour (juce::Colour (0xffc3c3c3));

    for (auto& tick : ticks)
    {
        auto length = tick.level == 3 ? 20 : (tick.level == 2 ? 10 : 5);
        g.fillRect (tick.x, height - length, 2, length);
    }

    auto labelColour = juce::Colour (0xff696969);

    if (auto* lf = dynamic_cast<BrevaneLookAndFeel*> (&getLookAndFeel()))
        labelColour = lf->getPaletteColour (3);

    g.setColour (labelColour);
    g.setFont (juce::Font (16.0f));

    // A label starts 3 pixels after its tick and is 70 wide, so a tick at -72 still shows the
    // label's last pixel.
    for (auto& tick : ticks)
        if (tick.level == 3 && tick.x + 73 > 0 && tick.x < width)
            g.drawText (formatTime (tick.time, true), tick.x + 3, 0, 70, height, juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff999999));
    g.fillRect (0, height - 1, width, 1);

    if (auto* markers = edit.getMarkerTrack())
    {
        g.setColour (juce::Colour (0xff0071bc));
        constexpr float h = (float) rulerHeight;

        for (auto* marker : markers->getClips())
        {
            // The same conversion as in removeMarkerNear() keeps the diamond where a long press
            // looks for it.
            auto x = (float) editViewState.timeToX (marker->getPosition().getStart(), width) + 0.5f;
            juce::Path diamond;
            diamond.addQuadrilateral (x, h - 24.0f, x - 6.5f, h - 14.0f, x, h - 4.0f, x + 6.5f, h - 14.0f);
            g.fillPath (diamond);
        }
    }
}

} // namespace Brevane
