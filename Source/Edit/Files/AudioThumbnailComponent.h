#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace tracktion_engine { class AudioFileFormatManager; }

namespace Brevane
{

/** The preview's waveform: the whole file in white on blue, with a yellow line
    at the play position while it plays or the mouse is held on it. Pressing
    and dragging move the play position, releasing starts playback, and a
    horizontal wheel scrolls. */
class AudioThumbnailComponent  : public juce::Component,
                                 private juce::ChangeListener,
                                 private juce::Timer
{
public:
    AudioThumbnailComponent (tracktion_engine::AudioFileFormatManager&, juce::AudioTransportSource&);
    ~AudioThumbnailComponent() override;

    /** Shows the file of a file URL; nothing for any other URL or a file the
        engine cannot read. */
    void setFile (const juce::URL&);

    /** The part of the file shown, in seconds. */
    juce::Range<double> getVisibleRange() const noexcept    { return visibleRange; }

    const juce::AudioThumbnail& getThumbnail() const noexcept           { return thumbnail; }
    const juce::DrawableRectangle& getPositionMarker() const noexcept   { return currentPositionMarker; }

    /** Moves the play-position line and shows or hides it; the timer calls this
        every 25 ms while the preview plays or the mouse is held on the waveform. */
    void updateMarker();

    /** True while the play-position line is being followed. */
    bool isFollowingPlayback() const            { return isTimerRunning(); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    tracktion_engine::AudioFileFormatManager& formatManager;
    juce::AudioTransportSource& transportSource;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail;
    juce::Range<double> visibleRange;
    juce::DrawableRectangle currentPositionMarker;

    double xToTime (float x) const;
    float timeToX (double time) const;
    void seekTo (float x);

    static constexpr int markerIntervalMs = 25;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override                                       { updateMarker(); }

    JUCE_DECLARE_NON_COPYABLE (AudioThumbnailComponent)
};

} // namespace Brevane
