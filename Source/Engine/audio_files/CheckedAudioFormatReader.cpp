/*
 * Wraps a format's own reader so that nothing read through it runs outside the file or carries
 * damaged float values. checkProperties() belongs before construction, since the constructor only
 * asserts it and later code relies on its channel limit. readSamples() cuts each request to the
 * part inside the file, fills the rest with zeros and hands the remainder to readFromSource(),
 * which gives the source a buffer for every channel. Float data then goes through
 * replaceNonFiniteSamples(), whose first hit sets a flag that is never cleared and decides when
 * the callback runs.
 */
#include "CheckedAudioFormatReader.h"
#include "Engine/core/NonFiniteSamples.h"

namespace tracktion_engine
{

// The base class is built before the source member, so the format name is taken while s still
// holds the reader. The base gets no stream of its own, because all reading goes through the
// source.
CheckedAudioFormatReader::CheckedAudioFormatReader (std::unique_ptr<juce::AudioFormatReader> s, juce::int64 readableLength)
    : juce::AudioFormatReader (nullptr, s->getFormatName()),
      source (std::move (s))
{
    sampleRate            = source->sampleRate;
    bitsPerSample         = source->bitsPerSample;
    // The shorter length wins: 1000 samples claimed with 600 readable gives 600, and 1000 claimed
    // with 2000 readable gives 1000.
    lengthInSamples       = juce::jlimit ((juce::int64) 0, source->lengthInSamples, readableLength);
    numChannels           = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    metadataValues        = source->metadataValues;

    jassert (checkProperties (*source).wasOk());
    scratch.allocate ((size_t) scratchSize, false);
}

CheckedAudioFormatReader::~CheckedAudioFormatReader() = default;

void CheckedAudioFormatReader::setNonFiniteSamplesCallback (std::function<void()> callback)
{
    onNonFiniteSamples = std::move (callback);

    // A replacement made before the callback was set has already used up the flag, so
    // replaceNonFiniteSamples() will not report it again.
    if (replacedNonFinite.load() && onNonFiniteSamples != nullptr)
        onNonFiniteSamples();
}

juce::Result CheckedAudioFormatReader::checkProperties (const juce::AudioFormatReader& r)
{
    // Compared as signed numbers too: a damaged header can make them negative.
    const auto channels = (juce::int64) (int) r.numChannels;

    if (channels < 1 || channels > maxNumChannels)
        return juce::Result::fail (TRANS ("The file says it has an impossible number of channels (NNN).")
                                     .replace ("NNN", juce::String ((int) r.numChannels)));

    // NaN compares false with both limits, so it needs the separate isfinite() test.
    if (! std::isfinite (r.sampleRate) || r.sampleRate < minSampleRate || r.sampleRate > maxSampleRate)
        return juce::Result::fail (TRANS ("The file says it has an impossible sample rate (NNN Hz).")
                                     .replace ("NNN", juce::String (r.sampleRate)));

    const auto bits = (int) r.bitsPerSample;

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::Result::fail (TRANS ("The file uses a sample format that can't be read (NNN bits).")
                                     .replace ("NNN", juce::String (bits)));

    if (r.lengthInSamples < 0)
        return juce::Result::fail (TRANS ("The file says it has a negative length."));

    return juce::Result::ok();
}

bool CheckedAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                            juce::int64 startSampleInFile, int numSamples)
{
    // Zeroed bytes are silence for integer and float samples alike, so one clear serves both.
    auto clear = [&] (int offset, int num)
    {
        for (int i = 0; i < numDestChannels; ++i)
            if (destChannels[i] != nullptr)
                juce::zeromem (destChannels[i] + offset, sizeof (int) * (size_t) num);
    };

    if (numSamples <= 0)
        return true;

    if (startSampleInFile < 0)
    {
        // A read of 512 samples from -100 clears 100, then carries on with 412 from sample 0,
        // placed 100 further into the buffer. The minimum is taken in 64 bits so that a distant
        // start still fits an int.
        auto before = (int) juce::jmin ((juce::int64) numSamples, -startSampleInFile);
        clear (startOffsetInDestBuffer, before);
        startOffsetInDestBuffer += before;
        numSamples -= before;
        startSampleInFile = 0;
    }

    // Past the readable length the file has nothing (a header may claim more): silence.
    auto numInFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, lengthInSamples - startSampleInFile);

    if (numInFile < numSamples)
        clear (startOffsetInDestBuffer + numInFile, numSamples - numInFile);

    // A read wholly outside the file counts as a success and never reaches the source.
    if (numInFile <= 0)
        return true;

    auto ok = readFromSource (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numInFile);

    // Integer samples must skip this, as their bits would be misread as floats. It runs even after
    // a failed read, because the buffers are still handed back.
    if (usesFloatingPointData)
        replaceNonFiniteSamples (destChannels, numDestChannels, startOffsetInDestBuffer, numInFile);

    return ok;
}

bool CheckedAudioFormatReader::readFromSource (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                               juce::int64 startSampleInFile, int numSamples)
{
    const int sourceChannels = (int) numChannels;
    bool allGiven = numDestChannels >= sourceChannels;

    for (int i = 0; i < sourceChannels && allGiven; ++i)
        allGiven = destChannels[i] != nullptr;

    if (allGiven)
        return source->readSamples (destChannels, sourceChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    // Every missing channel shares the scratch block; what lands there is thrown away.
    int* channels[maxNumChannels] = {};
    bool ok = true;

    for (int done = 0; done < numSamples;)
    {
        // Pieces are limited by the scratch block: 10000 samples go as 4096, 4096 and 1808.
        auto num = juce::jmin (scratchSize, numSamples - done);

        for (int i = 0; i < sourceChannels; ++i)
        {
            auto* given = i < numDestChannels ? destChannels[i] : nullptr;
            // The offset is already in the pointer, hence the 0 passed to the source below.
            channels[i] = given != nullptr ? given + startOffsetInDestBuffer + done : scratch.get();
        }

        // The read comes before "&& ok", so a failed piece doesn't stop the later ones from being
        // read.
        ok = source->readSamples (channels, sourceChannels, 0, startSampleInFile + done, num) && ok;
        done += num;
    }

    return ok;
}

void CheckedAudioFormatReader::replaceNonFiniteSamples (int* const* destChannels, int numDestChannels, int startOffset, int numSamples)
{
    bool replaced = false;

    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        if (destChannels[ch] == nullptr)
            continue;

        // Float files are read into the int buffers as floats. Samples far past
        // full scale are as damaged as ones that aren't numbers: they would
        // overflow the mix.
        if (silenceImplausibleSamples (reinterpret_cast<float*> (destChannels[ch] + startOffset), numSamples))
            replaced = true;
    }

    // exchange() returns the old value, so only one caller can see false and report. Testing
    // replaced first keeps undamaged reads from setting the flag.
    if (replaced && ! replacedNonFinite.exchange (true) && onNonFiniteSamples != nullptr)
        onNonFiniteSamples();
}

} // namespace tracktion_engine
