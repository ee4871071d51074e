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
    thumbnail.addChangeListener (this);
    loadFile();
}

SmartThumbnail::~SmartThumbnail()
{
    thumbnail.removeChangeListener (this);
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
    levels.clear();
    levelsTaken = false;
    readerSampleRate = 0.0;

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
    {
        readerSampleRate = reader->sampleRate;
        thumbnail.setReader (reader.release(), hash);
    }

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

bool SmartThumbnail::takeLevels()
{
    if (levelsTaken)
        return ! levels.empty();

    if (isOutOfDate())
        return false;

    levelsTaken = true;

    // The thumbnail keeps its pairs to itself; its saved form holds them as they are.
    juce::MemoryOutputStream out;
    thumbnail.saveTo (out);
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);

    char magic[4] = {};
    in.read (magic, 4);
    auto perSample = in.readInt();
    in.readInt64();     // total samples
    in.readInt64();     // samples finished
    auto numPairs = in.readInt();
    auto numChannels = in.readInt();
    auto savedRate = in.readInt();
    in.readInt64();
    in.readInt64();

    // The thumbnail draws with the reader's rate, or with the whole number it
    // saved when it came from the cache: only where both agree is it known.
    if (std::memcmp (magic, "jatm", 4) != 0 || perSample != samplesPerThumbnailSample || numPairs <= 0
         || numChannels <= 0 || readerSampleRate <= 0.0 || (double) savedRate != readerSampleRate
         || in.getNumBytesRemaining() < (juce::int64) numPairs * numChannels * 2)
        return false;

    levels.resize ((size_t) numPairs * (size_t) numChannels * 2);
    in.read (levels.data(), (int) levels.size());
    levelsChannels = numChannels;
    levelsLength = numPairs;
    return true;
}

bool SmartThumbnail::addChannelColumns (juce::RectangleList<float>& result, juce::Rectangle<int> clipBounds,
                                        juce::Rectangle<int> area, EditTimeRange time, int channel,
                                        float verticalZoom, int xOffset)
{
    // The same arithmetic as juce::AudioThumbnail's drawing, so that the same
    // pixels come out.
    const auto startTime = time.getStart(), endTime = time.getEnd();

    if (time.isEmpty() || area.isEmpty())
        return true;

    const int numColumns = area.getWidth();
    const auto timePerPixel = (endTime - startTime) / numColumns;
    const auto rate = readerSampleRate;

    if (timePerPixel <= 0.0 || ! takeLevels() || rate <= 0.0)
        return false;

    if (timePerPixel * rate <= samplesPerThumbnailSample)
        return false;

    if (! juce::isPositiveAndBelow (channel, levelsChannels))
        return true;

    auto clip = clipBounds.getIntersection (area);

    if (clip.isEmpty())
        return true;

    const auto topY = (float) area.getY();
    const auto bottomY = (float) area.getBottom();
    const auto midY = (topY + bottomY) * 0.5f;
    const auto vscale = verticalZoom * (bottomY - topY) / 256.0f;

    const auto timeToThumbSampleFactor = rate / (double) samplesPerThumbnailSample;
    auto t = startTime;
    auto sample = juce::roundToInt (t * timeToThumbSampleFactor);
    const int first = clip.getX() - area.getX(), last = clip.getRight() - area.getX();

    for (int i = 0; i < last; ++i)
    {
        auto nextSample = juce::roundToInt ((t + timePerPixel) * timeToThumbSampleFactor);

        if (i >= first)
        {
            juce::int8 mn = 1, mx = 0;

            if (sample >= 0)
            {
                juce::int8 lo = 127, hi = -128;

                for (int s = sample, end = juce::jmin (nextSample, levelsLength - 1); s <= end; ++s)
                {
                    auto* pair = levels.data() + ((size_t) s * (size_t) levelsChannels + (size_t) channel) * 2;
                    lo = juce::jmin (lo, pair[0]);
                    hi = juce::jmax (hi, pair[1]);
                }

                if (lo <= hi)
                {
                    mn = lo;
                    mx = hi;
                }
            }

            if (mx > mn)
            {
                auto top    = juce::jmax (midY - mx * vscale - 0.3f, topY);
                auto bottom = juce::jmin (midY - mn * vscale + 0.3f, bottomY);
                result.addWithoutMerging ({ (float) (area.getX() + i + xOffset), top, 1.0f, bottom - top });
            }
        }

        t += timePerPixel;
        sample = nextSample;
    }

    return true;
}

void SmartThumbnail::timerCallback()
{
    if (repaintNeeded != nullptr)
        repaintNeeded();

    if (! isOutOfDate())
        stopTimer();
}

void SmartThumbnail::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // While it loads, the timer repaints every so often; once complete, it is
    // shown at once rather than at the next tick. Views that keep what they drew
    // would otherwise show "Updating..." for up to a tick after it is complete.
    if (isTimerRunning() && ! isOutOfDate())
    {
        stopTimer();

        if (repaintNeeded != nullptr)
            repaintNeeded();
    }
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
