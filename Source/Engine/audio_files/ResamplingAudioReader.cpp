#include "ResamplingAudioReader.h"
#include <cmath>

namespace tracktion_engine
{

namespace
{
    // The source is read this many samples at a time; output is made in chunks of this size.
    constexpr int chunkSize = 4096;

    // How many output samples (at the lower of the two rates) the resampler needs
    // after a fresh start before its output is what a continuous stream gives
    // (to within float rounding, about 1e-7).
    constexpr double settlingSamples = 256.0;

    // A fresh start is placed where an output sample falls on a source sample,
    // searched over this many output positions: exactly for every ratio of two
    // common rates (48000 / 44100 repeats every 147 samples), and within a small
    // fraction of a sample for any other.
    constexpr int alignmentSearch = 4096;
}

//==============================================================================
ResamplingAudioReader::ResamplingAudioReader (std::unique_ptr<juce::AudioFormatReader> sourceReader,
                                              double sourceSamplesPerSample, double rate, int maxChannels)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()),
      source (std::move (sourceReader)),
      ratio (sourceSamplesPerSample)
{
    sampleRate = rate;
    numChannels = (unsigned int) juce::jlimit (1, juce::jlimit (1, 2, maxChannels), (int) source->numChannels);
    bitsPerSample = 32;
    usesFloatingPointData = true;
    lengthInSamples = 0;

    if (! (std::isfinite (ratio) && ratio > 0.0))
        return;

    auto converter = std::make_unique<SampleRateConverter> (ratio, (int) numChannels);

    if (! converter->isValid())
        return;

    resampler = std::move (converter);
    lengthInSamples = (juce::int64) std::ceil ((double) source->lengthInSamples / ratio - 1.0e-7);
    input.setSize ((int) numChannels, chunkSize);
    scratch.setSize ((int) numChannels, chunkSize);
}

ResamplingAudioReader::~ResamplingAudioReader() = default;

void ResamplingAudioReader::startAt (juce::int64 position)
{
    // Far enough back for the filters to settle, at an output sample that lies on a
    // source sample, so the fresh stream's samples fall where a continuous one's do.
    auto latest = position - (juce::int64) std::ceil (settlingSamples * juce::jmax (1.0, 1.0 / ratio));
    auto start = latest;
    auto bestDistance = 1.0;

    for (auto candidate = latest; candidate > latest - alignmentSearch; --candidate)
    {
        auto sourcePosition = (double) candidate * ratio;
        auto distance = std::abs (sourcePosition - std::round (sourcePosition));

        if (distance < bestDistance)
        {
            bestDistance = distance;
            start = candidate;

            if (distance < 1.0e-9)
                break;
        }
    }

    resampler->reset();
    inputUsed = inputAvailable = 0;
    nextInput = std::llround ((double) start * ratio);
    nextOutput = start;
    streaming = true;

    for (auto toSkip = position - start; toSkip > 0 && streaming;)
    {
        auto n = (int) juce::jmin ((juce::int64) chunkSize, toSkip);
        produce (nullptr, n);
        toSkip -= n;
    }
}

bool ResamplingAudioReader::produce (float* const* dest, int numSamples)
{
    float* sink[2] = { scratch.getWritePointer (0), scratch.getWritePointer ((int) numChannels - 1) };
    jassert (dest != nullptr || numSamples <= chunkSize);

    if (dest == nullptr)
        dest = sink;

    bool allRead = true;

    for (int done = 0; done < numSamples;)
    {
        if (inputUsed == inputAvailable)
        {
            // Silence before the source's start and after its end, as the source reads it.
            allRead = source->read (input.getArrayOfWritePointers(), (int) numChannels, nextInput, chunkSize) && allRead;
            nextInput += chunkSize;
            inputUsed = 0;
            inputAvailable = chunkSize;
        }

        const float* in[2] = { input.getReadPointer (0, inputUsed), input.getReadPointer ((int) numChannels - 1, inputUsed) };
        float* out[2] = { dest[0] + done, dest[(int) numChannels - 1] + done };
        auto step = resampler->process (in, inputAvailable - inputUsed, out, numSamples - done);

        inputUsed += step.used;
        done += step.made;
        nextOutput += step.made;

        if (step.failed || (step.used == 0 && step.made == 0))
        {
            // Never seen; rather silence and a fresh start next time than a hang.
            for (int ch = 0; ch < (int) numChannels; ++ch)
                juce::FloatVectorOperations::clear (dest[ch] + done, numSamples - done);

            streaming = false;
            return false;
        }
    }

    return allRead;
}

bool ResamplingAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0 || resampler == nullptr)
        return resampler != nullptr;

    if (! streaming || startSampleInFile != nextOutput)
        startAt (startSampleInFile);

    bool allRead = true;

    for (int done = 0; done < numSamples;)
    {
        if (! streaming)
        {
            for (int ch = 0; ch < juce::jmin (numDestChannels, (int) numChannels); ++ch)
                if (destChannels[ch] != nullptr)
                    juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done,
                                                        numSamples - done);

            return false;
        }

        auto n = juce::jmin (chunkSize, numSamples - done);
        float* out[2] = {};
        bool direct = true;

        for (int ch = 0; ch < (int) numChannels; ++ch)
        {
            if (ch < numDestChannels && destChannels[ch] != nullptr)
                out[ch] = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done;
            else
                direct = false;
        }

        if (direct)
        {
            allRead = produce (out, n) && allRead;
        }
        else
        {
            // Channels the caller left out are made all the same and dropped.
            allRead = produce (nullptr, n) && allRead;

            for (int ch = 0; ch < (int) numChannels; ++ch)
                if (out[ch] != nullptr)
                    juce::FloatVectorOperations::copy (out[ch], scratch.getReadPointer (ch), n);
        }

        done += n;
    }

    return allRead;
}

} // namespace tracktion_engine
