#include "SmartThumbnail.h"
#include "AudioFileFormatManager.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

// Source samples per stored min/max pair: about 10 ms at 48 kHz, fine enough for a
// whole podcast episode across a screen.
static constexpr int samplesPerThumbnailSample = 512;

// How often the waveform is repainted while the waveform fills in.
static constexpr int repaintIntervalMs = 150;

SmartThumbnail::SmartThumbnail (Engine& e, const AudioFile& f, juce::Component& componentToRepaint, Edit* ed)
    : SmartThumbnail (e, f, [&componentToRepaint] { componentToRepaint.repaint(); }, ed)
{
}

SmartThumbnail::SmartThumbnail (Engine& e, const AudioFile& f, std::function<void()> onRepaintNeeded, Edit* ed)
    : engine (e), edit (ed), file (f), repaintNeeded (std::move (onRepaintNeeded)),
      thumbnail (samplesPerThumbnailSample,
                 e.getAudioFileFormatManager().readFormatManager,
                 e.getAudioFileManager().getThumbnailCache())
{
    JUCE_ASSERT_MESSAGE_THREAD
    engine.getAudioFileManager().addListener (this);
    ProxyRenderJob::addListener (this);
    loadFile();
}

SmartThumbnail::~SmartThumbnail()
{
    ProxyRenderJob::removeListener (this);
    engine.getAudioFileManager().removeListener (this);
    stopTimer();
}

void SmartThumbnail::setNewFile (const AudioFile& newFile)
{
    if (newFile == file)
        return;

    file = newFile;
    loadFile();
}

void SmartThumbnail::loadFile()
{
    const int load = ++loadsStarted;
    thumbnail.clear();
    opening = false;

    if (! file.isNull() && file.getFile().existsAsFile())
    {
        // The modification time goes into the hash so a rewritten file never picks
        // up the old file's waveform from the cache. Taken before opening, so a write
        // during the open makes the waveform look out of date rather than current.
        auto hash = file.getHash() ^ file.getFile().getLastModificationTime().toMilliseconds();
        opening = true;

        engine.getAudioFileManager().createReaderAsync (file, [weakThis = juce::WeakReference<SmartThumbnail> (this), load, hash]
                                                              (std::unique_ptr<juce::AudioFormatReader> reader)
        {
            if (auto* t = weakThis.get())
                t->readerOpened (load, hash, std::move (reader));
        });
    }

    if (repaintNeeded != nullptr)
        repaintNeeded();
    startTimer (repaintIntervalMs);
}

void SmartThumbnail::readerOpened (int load, juce::int64 hash, std::unique_ptr<juce::AudioFormatReader> reader)
{
    // Another file (or a rewrite of this one) has been asked for since.
    if (load != loadsStarted)
        return;

    opening = false;

    if (reader != nullptr)
        thumbnail.setReader (reader.release(), hash);

    if (repaintNeeded != nullptr)
        repaintNeeded();
}

bool SmartThumbnail::isOutOfDate() const
{
    // While a clip's stretched copy is being made, its waveform (source or copy)
    // is out of date: the clip shows the copy once it exists.
    return opening
            || ! thumbnail.isFullyLoaded()
            || ProxyRenderJob::isBeingMade (file.getFile())
            || ProxyRenderJob::isMakingProxyOf (file.getFile());
}

int SmartThumbnail::getNumChannels() const
{
    return thumbnail.getNumChannels();
}

double SmartThumbnail::getTotalLength() const
{
    return thumbnail.getTotalLength();
}

void SmartThumbnail::drawChannels (juce::Graphics& g, juce::Rectangle<int> area, bool /*useHighRes*/,
                                   EditTimeRange time, float verticalZoom)
{
    if (time.isEmpty() || area.isEmpty())
        return;

    thumbnail.drawChannels (g, area, time.getStart(), time.getEnd(), verticalZoom);
}

void SmartThumbnail::drawChannel (juce::Graphics& g, juce::Rectangle<int> area, bool /*useHighRes*/,
                                  EditTimeRange time, int channel, float verticalZoom)
{
    if (time.isEmpty() || area.isEmpty())
        return;

    thumbnail.drawChannel (g, area, time.getStart(), time.getEnd(), channel, verticalZoom);
}

void SmartThumbnail::timerCallback()
{
    if (repaintNeeded != nullptr)
        repaintNeeded();

    if (! isOutOfDate())
        stopTimer();
}

void SmartThumbnail::audioFileChanged (const AudioFile& changed)
{
    if (changed == file)
        loadFile();
}

void SmartThumbnail::proxyJobFinished (const juce::File& proxyFile, bool)
{
    if (proxyFile == file.getFile())
        loadFile();
}

} // namespace tracktion_engine
