/*
 * Draws one audio file's waveform and turns presses and drags on it into position changes on a
 * transport that it only refers to. setFile loads the waveform and sets the visible range, through
 * which xToTime and timeToX convert between pixels and seconds. Mouse actions, timer ticks and the
 * transport's change messages meet in updateMarker, which places the line and decides whether the
 * timer runs.
 */
#include "AudioThumbnailComponent.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

AudioThumbnailComponent::AudioThumbnailComponent (tracktion_engine::AudioFileFormatManager& formats,
                                                  juce::AudioTransportSource& transport)
    : formatManager (formats),
      transportSource (transport),
      thumbnail (512, formats.readFormatManager, thumbnailCache)
{
    // The waveform is read in the background, and these messages bring the repaints that show it
    // growing.
    thumbnail.addChangeListener (this);
    transportSource.addChangeListener (this);

    currentPositionMarker.setFill (juce::Colour (0xd9ffff00));
    addAndMakeVisible (currentPositionMarker);
}

AudioThumbnailComponent::~AudioThumbnailComponent()
{
    // The transport is not owned here and can outlive this component, so it must not keep a
    // pointer to it.
    transportSource.removeChangeListener (this);
    thumbnail.removeChangeListener (this);
}

void AudioThumbnailComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &transportSource)
        updateMarker();
    else
        repaint();
}

void AudioThumbnailComponent::setFile (const juce::URL& url)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 hash = 0;

    // Through the engine's checked reader: the header is checked before anything reads from it.
    if (! url.isEmpty() && url.isLocalFile())
    {
        auto file = url.getLocalFile();
        auto result = juce::Result::ok();
        reader = formatManager.createCheckedReaderFor (file, result);
        // The hash is the thumbnail cache's key. With the modification time in it, a file
        // rewritten under the same path is read again instead of showing its old waveform.
        hash = file.hashCode64() + file.getLastModificationTime().toMilliseconds();
    }

    // setReader takes ownership, hence the release. An empty or non-local URL and a refused file
    // all arrive here with a null reader.
    if (reader != nullptr)
        thumbnail.setReader (reader.release(), hash);
    else
        thumbnail.clear();

    visibleRange = { 0.0, juce::jmax (0.0, thumbnail.getTotalLength()) };
    updateMarker();
    repaint();
}

double AudioThumbnailComponent::xToTime (float x) const
{
    // With a width of 400 and 10 to 30 s visible, x = 100 gives 100 / 400 * 20 + 10 = 15 s.
    return (double) x / (double) getWidth() * visibleRange.getLength() + visibleRange.getStart();
}

float AudioThumbnailComponent::timeToX (double time) const
{
    // An empty range, as with no file loaded, would divide by zero below.
    if (visibleRange.getLength() <= 0.0)
        return 0.0f;

    return (float) ((time - visibleRange.getStart()) / visibleRange.getLength() * getWidth());
}

void AudioThumbnailComponent::updateMarker()
{
    const bool moving = transportSource.isPlaying() || isMouseButtonDown();
    currentPositionMarker.setVisible (moving);

    const auto x = timeToX (transportSource.getCurrentPosition());
    const juce::Parallelogram<float> bounds (juce::Rectangle<float> (x - 0.75f, 0.0f, 1.5f, (float) getHeight()));

    if (currentPositionMarker.getRectangle() != bounds)
        currentPositionMarker.setRectangle (bounds);

    // The line follows the play position only while it can move: the transport's
    // change messages and the mouse start it again.
    if (moving)
    {
        // Starting a running timer begins its interval anew, so a quick series of drag events
        // could hold back the ticks.
        if (! isTimerRunning())
            startTimer (markerIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

void AudioThumbnailComponent::paint (juce::Graphics& g)
{
    if (thumbnail.getTotalLength() <= 0.0)
        return;

    g.fillAll (juce::Colour (0xff0071bc));
    g.setColour (juce::Colours::white);
    thumbnail.drawChannels (g, getLocalBounds().reduced (2), visibleRange.getStart(), visibleRange.getEnd(), 1.0f);
}

void AudioThumbnailComponent::seekTo (float x)
{
    // The transport ignores a position while it has no sample rate.
    transportSource.setPosition (juce::jmax (0.0, xToTime (x)));
    // Moves the line at once, without waiting for the next tick.
    updateMarker();
}

void AudioThumbnailComponent::mouseDown (const juce::MouseEvent& e)
{
    seekTo (e.position.x);
}

void AudioThumbnailComponent::mouseDrag (const juce::MouseEvent& e)
{
    seekTo (e.position.x);
}

void AudioThumbnailComponent::mouseUp (const juce::MouseEvent&)
{
    // Started first, so that updateMarker can already find the transport playing and keep the line
    // visible.
    transportSource.start();
    updateMarker();
}

void AudioThumbnailComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto totalLength = thumbnail.getTotalLength();

    if (totalLength <= 0.0)
        return;

    const auto length = visibleRange.getLength();
    // With 10 to 30 s visible of 60 s, a deltaX of 0.5 moves the start back by 0.5 * 20 / 10 = 1
    // s, to 9 s. The upper limit is 0 when the range covers the whole file, which then stays put.
    const auto start = juce::jlimit (0.0, juce::jmax (0.0, totalLength - length),
                                     visibleRange.getStart() - wheel.deltaX * length / 10.0);
    visibleRange = { start, start + length };
    updateMarker();
    repaint();
}

} // namespace Brevane
