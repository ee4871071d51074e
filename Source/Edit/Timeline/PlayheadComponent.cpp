/*
 * Keeps a vertical line at the transport's position and lets the mouse drag it. Timer ticks,
 * transport messages, changes of the visible range, resizes and drags all end in update(), which
 * stores the line's pixel in xPosition for painting and hit testing. When update() turns the page
 * it writes the visible range, and the tree listener calls update() again before that write
 * returns. While the transport records, dragging moves nothing.
 */
#include "PlayheadComponent.h"

#include "TimebarComponent.h"
#include "Project/EditOperations.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    constexpr float rulerH = (float) TimebarComponent::rulerHeight;
    const juce::Colour playheadColour (0xff044a78);
}

PlayheadComponent::PlayheadComponent (te::Edit& e, EditViewState& evs)
    : edit (e), editViewState (evs)
{
    edit.getTransport().addChangeListener (this);
    editViewState.state.addListener (this);
    // The first tick places the line even when the transport is stopped; update() then ends the
    // timer itself.
    startTimer (refreshIntervalMs);
}

PlayheadComponent::~PlayheadComponent()
{
    editViewState.state.removeListener (this);
    edit.getTransport().removeChangeListener (this);
    stopTimer();
}

void PlayheadComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == editViewState.state && (property == ViewStateIDs::viewX1 || property == ViewStateIDs::viewX2))
        update();
}

void PlayheadComponent::update()
{
    if (firstTick)
    {
        firstTick = false;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }

    auto& transport = edit.getTransport();
    auto position = transport.getCurrentPosition();
    auto width = getWidth();
    auto x = editViewState.timeToX (position, width);

    if (x != xPosition)
    {
        // One strip covers the handle at both its old and new place, 6.5 pixels either side of
        // centre: a move from 100 to 102 repaints 87 to 115.
        auto left = juce::jmin (x, xPosition) - 13;
        auto right = juce::jmax (x, xPosition) + 13;
        repaint (left, 0, right - left, getHeight());
        xPosition = x;

        auto c = (float) x + 0.5f;
        hitPath.clear();
        hitPath.addTriangle (c - 6.5f, rulerH - 6.5f, c, rulerH, c + 6.5f, rulerH - 6.5f);
    }

    if ((editViewState.followsPlayhead && transport.isPlaying()) || editViewState.followOnce)
    {
        if (width > 0 && (x < 0 || x > width * 0.95))
        {
            auto length = editViewState.getVisibleLength();
            // The line lands 5% into the new page. With 0 to 60 s visible and the position at 58,
            // 58/60 is past 0.95, so the view becomes 55 to 115.
            auto start = juce::jmax (0.0, position - 0.05 * length);
            editViewState.setVisibleRange (start, start + length);

            // x is still the pixel in the old view, though the nested update() may have moved
            // xPosition, so it still tells a turn to the right. In the example the scroll range
            // reaches at least 58 + 57 = 115, the new right edge.
            if (x > width * 0.95)
                editViewState.scrollRangeEnd = juce::jmax (editViewState.scrollRangeEnd, position + 0.95 * length);
        }

        // The request is used up even when the position was already in view.
        editViewState.followOnce = false;
    }

    // Stopped, the position moves only with a change message of the transport.
    if (transport.isPlaying())
    {
        if (! isTimerRunning())
            startTimer (refreshIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

bool PlayheadComponent::hitTest (int x, int y)
{
    // These are the three columns paint() fills; where hitTest() returns false, the mouse reaches
    // what lies beneath.
    if (std::abs (x - xPosition) <= 1)
        return true;

    return hitPath.contains ((float) x, (float) y, 1.0f);
}

void PlayheadComponent::mouseDown (const juce::MouseEvent&)
{
    auto& transport = edit.getTransport();

    if (! transport.isRecording())
        transport.setUserDragging (true);
}

void PlayheadComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto& transport = edit.getTransport();

    if (transport.isRecording())
        return;

    transport.setCurrentPosition (editViewState.xToTime (e.getPosition().x, getWidth()));
    update();
}

void PlayheadComponent::mouseUp (const juce::MouseEvent&)
{
    auto& transport = edit.getTransport();

    if (! transport.isRecording())
        transport.setUserDragging (false);
}

void PlayheadComponent::paint (juce::Graphics& g)
{
    auto width = getWidth();
    auto height = (float) getHeight();

    auto range = EditOperations::getSelectedRange (edit);

    if (! te::getAllTracks (edit).isEmpty() && range.getStart() < range.getEnd())
    {
        auto x1 = editViewState.timeToX (range.getStart(), width);
        auto x2 = editViewState.timeToX (range.getEnd(), width);
        g.setColour (juce::Colour (0x4cffffff));
        g.fillRect ((float) x1, rulerH, (float) (x2 - x1), juce::jmax (0.0f, height - rulerH));
    }

    if (height > rulerH - 1.0f)
    {
        auto x = (float) xPosition;
        g.setColour (playheadColour);
        g.fillRect (x, rulerH - 1.0f, 1.0f, height - (rulerH - 1.0f));
        // The cast picks the overload taking 0 to 255; 0x1a is about a tenth opaque.
        g.setColour (playheadColour.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (x - 1.0f, rulerH - 1.0f, 1.0f, height - (rulerH - 1.0f));
        g.fillRect (x + 1.0f, rulerH - 1.0f, 1.0f, height - (rulerH - 1.0f));
    }

    auto c = (float) xPosition + 0.5f;
    juce::Path handle;
    handle.startNewSubPath (c - 6.5f, rulerH - 17.0f);
    handle.lineTo (c - 6.5f, rulerH - 6.5f);
    handle.lineTo (c, rulerH);
    handle.lineTo (c + 6.5f, rulerH - 6.5f);
    handle.lineTo (c + 6.5f, rulerH - 17.0f);
    handle.closeSubPath();
    g.setColour (playheadColour);
    g.fillPath (handle);
}

} // namespace Brevane
