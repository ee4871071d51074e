#include "RecordingThumbnailManager.h"
#include "AudioFileFormatManager.h"
#include "AudioFileManager.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

RecordingThumbnailManager::Thumbnail::Thumbnail (Engine& e, const juce::File& f)
    : engine (e), file (f),
      thumb (512, e.getAudioFileFormatManager().readFormatManager,
             e.getAudioFileManager().getThumbnailCache())
{
}

RecordingThumbnailManager::Thumbnail::~Thumbnail() = default;

void RecordingThumbnailManager::Thumbnail::reset (int numChannels, double newSampleRate)
{
    thumb.reset (numChannels, newSampleRate);
    numSamplesRecorded = 0;
    sampleRate = newSampleRate;
}

void RecordingThumbnailManager::Thumbnail::addBlock (juce::int64 startSample, const juce::AudioBuffer<float>& buffer,
                                                     int start, int num)
{
    if (num <= 0)
        return;

    thumb.addBlock (startSample, buffer, start, num);

    // The thumbnail itself rounds its length up to whole stored samples.
    auto end = startSample + num;
    auto known = numSamplesRecorded.load();

    while (end > known && ! numSamplesRecorded.compare_exchange_weak (known, end))
    {}
}

double RecordingThumbnailManager::Thumbnail::getLength() const
{
    auto rate = sampleRate.load();
    return rate > 0.0 ? (double) numSamplesRecorded.load() / rate : 0.0;
}

//==============================================================================
RecordingThumbnailManager::RecordingThumbnailManager (Engine& e)
    : engine (e)
{
}

RecordingThumbnailManager::~RecordingThumbnailManager()
{
    // Their AudioThumbnails use the engine's thumbnail cache, which goes soon after this.
   #if JUCE_DEBUG
    for (auto* t : thumbs)
        jassert (t->getReferenceCount() == 1);
   #endif
}

RecordingThumbnailManager::Thumbnail::Ptr RecordingThumbnailManager::getThumbnailFor (const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    // Only this list can hand out new references, so a thumbnail held by nothing
    // else can't be picked up by anyone while it is dropped here.
    for (int i = thumbs.size(); --i >= 0;)
        if (thumbs.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            thumbs.remove (i);

    for (auto* t : thumbs)
        if (t->file == file)
            return Thumbnail::Ptr (t);

    Thumbnail::Ptr t (new Thumbnail (engine, file));
    thumbs.add (t);
    return t;
}

} // namespace tracktion_engine
