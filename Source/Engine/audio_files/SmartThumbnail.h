#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Engine/playback/ProxyRenderJob.h"
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class Engine;
class Edit;

/** The waveform of an audio file, loaded in the background through the engine's
    shared thumbnail cache. The file is opened on a background thread through the
    same checked reader playback uses, so a file the engine refuses has no waveform
    and a slow or damaged one never holds up drawing. While it loads, the given
    component is repainted every so often; a file rewritten on disk is loaded again.
    Message thread only. */
class SmartThumbnail  : private juce::Timer,
                        private juce::ChangeListener,
                        private AudioFileManager::Listener,
                        private ProxyRenderJob::Listener
{
public:
    SmartThumbnail (Engine&, const AudioFile&, juce::Component& componentToRepaint, Edit*);

    /** The same for a waveform several components show: instead of repainting one
        component it calls repaintNeeded (message thread). */
    SmartThumbnail (Engine&, const AudioFile&, std::function<void()> repaintNeeded, Edit*);
    ~SmartThumbnail() override;

    /** Starts loading another file; does nothing when it is the current one. */
    void setNewFile (const AudioFile&);
    const AudioFile& getFile() const noexcept       { return file; }

    /** True while the waveform is still being loaded. */
    bool isOutOfDate() const;

    int getNumChannels() const;
    /** The file's length in seconds, once known. */
    double getTotalLength() const;

    /** Draws every channel stacked in the area, the time range spanning its width.
        When zoomed in past the stored detail the thumbnail reads the file itself,
        whatever useHighRes says: it only has one stored resolution. */
    void drawChannels (juce::Graphics&, juce::Rectangle<int> area, bool useHighRes,
                       EditTimeRange time, float verticalZoom);

    /** Draws one channel over the whole area. */
    void drawChannel (juce::Graphics&, juce::Rectangle<int> area, bool useHighRes,
                      EditTimeRange time, int channel, float verticalZoom);

    /** The rectangles drawChannel() fills for the columns of the area inside
        clipBounds, each moved right by xOffset, added to the list rather than
        drawn: many waveforms can then be filled at once, pixel for pixel the
        same. False, adding nothing, where drawChannel() reads the file (zoomed in
        past the stored detail) or the stored levels are not complete. */
    bool addChannelColumns (juce::RectangleList<float>&, juce::Rectangle<int> clipBounds, juce::Rectangle<int> area,
                            EditTimeRange time, int channel, float verticalZoom, int xOffset);

    Engine& engine;
    Edit* const edit;

private:
    AudioFile file;
    std::function<void()> repaintNeeded;
    juce::AudioThumbnail thumbnail;
    int loadsStarted = 0;
    bool opening = false;

    // A copy of the thumbnail's stored min/max pairs (channels interleaved), taken
    // once it is complete; the rate is the reader's, as the thumbnail uses it.
    std::vector<juce::int8> levels;
    int levelsChannels = 0, levelsLength = 0;
    double readerSampleRate = 0.0;
    bool levelsTaken = false;

    bool takeLevels();

    void loadFile();
    void readerOpened (int load, juce::int64 hash, std::unique_ptr<juce::AudioFormatReader>);
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void audioFileChanged (const AudioFile&) override;
    void proxyJobFinished (const juce::File& proxyFile, bool ok) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SmartThumbnail)
    JUCE_DECLARE_NON_COPYABLE (SmartThumbnail)
};

} // namespace tracktion_engine
