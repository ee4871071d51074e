#include "TimeStretchProxy.h"
#include "Engine/audio_files/AudioFileFormatManager.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/TemporaryFileManager.h"
#include "Engine/render/TalliedOutputStream.h"

#include <soundtouch/SoundTouch.h>

namespace tracktion_engine
{

TimeStretchProxy::Params TimeStretchProxy::Params::forClip (const AudioClipBase& clip)
{
    Params p;
    p.source = clip.getCurrentSourceFile();
    p.sourceModificationTime = p.source.getLastModificationTime();
    p.offset = clip.getPosition().getOffset();
    p.speedRatio = clip.getSpeedRatio();
    p.mode = clip.getTimeStretchMode();
    p.pitchSemitones = clip.getPitchChange();
    return p;
}

juce::int64 TimeStretchProxy::Params::getHash() const
{
    juce::String key;
    key << source.getFullPathName()
        << "|" << sourceModificationTime.toMilliseconds()
        << "|" << juce::String (offset, 9)
        << "|" << juce::String (speedRatio, 9)
        << "|" << (int) mode;

    // Only a pitch change adds to the key, so plain speed changes keep the names above.
    if (pitchSemitones != 0.0f)
        key << "|pitch " << juce::String (pitchSemitones, 4);

    return key.hashCode64();
}

juce::File TimeStretchProxy::Params::getProxyFile (Engine& engine) const
{
    return engine.getTemporaryFileManager().getSubFolder ("proxies")
                 .getChildFile (juce::String::toHexString (getHash()) + ".wav");
}

bool TimeStretchProxy::Params::operator== (const Params& other) const
{
    return source == other.source
        && sourceModificationTime == other.sourceModificationTime
        && offset == other.offset
        && speedRatio == other.speedRatio
        && mode == other.mode
        && pitchSemitones == other.pitchSemitones;
}

juce::File TimeStretchProxy::getProxyFileForClip (const AudioClipBase& clip)
{
    if (! clip.usesTimeStretchedProxy())
        return {};

    return Params::forClip (clip).getProxyFile (clip.edit.engine);
}

//==============================================================================
namespace
{
    void configure (soundtouch::SoundTouch& st, const TimeStretchProxy::Params& p, double sampleRate, int numChannels)
    {
        st.setSampleRate ((unsigned int) juce::roundToInt (sampleRate));
        st.setChannels ((unsigned int) numChannels);
        st.setTempo (p.speedRatio);

        if (p.pitchSemitones != 0.0f)
            st.setPitchSemiTones ((double) p.pitchSemitones);

        const bool better = p.mode != TimeStretcher::soundtouchNormal;
        st.setSetting (SETTING_USE_AA_FILTER, better ? 1 : 0);
        st.setSetting (SETTING_USE_QUICKSEEK, better ? 0 : 1);
    }

    /** How far (in output samples) SoundTouch's output runs ahead of where its tempo
        says it should be. Each output sequence copies a stretch of input at its own
        speed, so within a sequence a slowed-down stream gets ahead of the nominal
        position and a sped-up one falls behind, on average by half of what a whole
        sequence gains or loses. Uncorrected, a clip at half speed would sound about
        40 ms early. */
    double getStretchLead (soundtouch::SoundTouch& st, double tempo)
    {
        auto outputSequence = (double) st.getSetting (SETTING_NOMINAL_OUTPUT_SEQUENCE);
        return (1.0 - tempo) * outputSequence / (2.0 * tempo);
    }

    /** Takes what SoundTouch has ready and writes it, up to the proxy's length. */
    struct OutputCollector
    {
        soundtouch::SoundTouch& st;
        juce::AudioFormatWriter& writer;
        int numChannels;
        juce::int64 samplesToWrite, samplesToSkip;
        juce::HeapBlock<float> interleaved;
        juce::AudioBuffer<float> block;
        juce::int64 written = 0;

        static constexpr int chunk = 4096;

        OutputCollector (soundtouch::SoundTouch& s, juce::AudioFormatWriter& w, int chans,
                         juce::int64 total, juce::int64 skip)
            : st (s), writer (w), numChannels (chans), samplesToWrite (total), samplesToSkip (skip),
              interleaved ((size_t) (chunk * chans)), block (chans, chunk)
        {
        }

        bool collect()
        {
            for (;;)
            {
                auto got = (int) st.receiveSamples (interleaved.get(), (unsigned int) chunk);

                if (got <= 0)
                    return true;

                if (! write (got))
                    return false;
            }
        }

        bool write (int numSamples)
        {
            auto skip = (int) juce::jmin ((juce::int64) numSamples, samplesToSkip);
            samplesToSkip -= skip;

            auto n = (int) juce::jmin ((juce::int64) (numSamples - skip), samplesToWrite - written);

            if (n <= 0)
                return true;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* dest = block.getWritePointer (ch);

                for (int i = 0; i < n; ++i)
                    dest[i] = interleaved[(skip + i) * numChannels + ch];
            }

            written += n;
            return writer.writeFromAudioSampleBuffer (block, 0, n);
        }

        bool padToLength()
        {
            block.clear();

            while (written < samplesToWrite)
            {
                auto n = (int) juce::jmin ((juce::int64) chunk, samplesToWrite - written);

                if (! writer.writeFromAudioSampleBuffer (block, 0, n))
                    return false;

                written += n;
            }

            return true;
        }
    };
}

bool TimeStretchProxy::render (Engine& engine, const Params& p,
                               const std::function<bool()>& shouldCancel,
                               std::atomic<float>* progress)
{
    auto setProgress = [progress] (float v)     { if (progress != nullptr) progress->store (v); };
    auto cancelled = [&shouldCancel]            { return shouldCancel != nullptr && shouldCancel(); };

    auto dest = p.getProxyFile (engine);

    if (dest.existsAsFile())
    {
        setProgress (1.0f);
        return true;
    }

    // Params come from a clip, whose getters keep these within bounds; others are
    // refused here, as a speed of a million would ask SoundTouch for gigabytes.
    if (! (p.speedRatio >= AudioClipBase::minimumSpeedRatio && p.speedRatio <= AudioClipBase::maximumSpeedRatio)
         || ! (std::abs (p.offset) <= Edit::maximumLength)
         || ! (std::abs (p.pitchSemitones) <= AudioClipBase::maximumPitchChange))
        return false;

    // Through the file manager, like playback: the user hears about a damaged source.
    auto reader = engine.getAudioFileManager().createReader (AudioFile (engine, p.source));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return false;

    auto* wav = engine.getAudioFileFormatManager().getWavFormat();

    if (wav == nullptr)
        return false;

    const auto sampleRate = reader->sampleRate;
    const int numChannels = juce::jlimit (1, 2, (int) reader->numChannels);

    // The clip's start in source samples; a negative offset reads as leading silence.
    const auto firstSample = (juce::int64) std::llround (p.offset * p.speedRatio * sampleRate);
    const auto numInput = juce::jmax ((juce::int64) 0, reader->lengthInSamples - firstSample);
    const auto numOutput = (juce::int64) std::llround ((double) numInput / p.speedRatio);

    // Written beside its place and moved there when whole, so a proxy that exists is complete.
    juce::TemporaryFile temp (dest);
    TalliedOutputStream::Tally written;
    auto writer = TalliedOutputStream::createWriterFor (*wav, temp.getFile(), written, sampleRate,
                                                        (unsigned int) numChannels, 32, 0);
    if (writer == nullptr)
        return false;

    soundtouch::SoundTouch st;
    configure (st, p, sampleRate, numChannels);

    // Output that runs ahead is held back by starting the input earlier; output
    // that lags is brought forward by dropping its first samples.
    auto lead = getStretchLead (st, p.speedRatio);
    auto preRoll = lead > 0.0 ? (juce::int64) std::ceil (lead * p.speedRatio) : (juce::int64) 0;
    auto toSkip = juce::jmax ((juce::int64) 0, (juce::int64) std::llround ((double) preRoll / p.speedRatio - lead));

    OutputCollector output (st, *writer, numChannels, numOutput, toSkip);

    constexpr int inputChunk = 8192;
    juce::AudioBuffer<float> input (numChannels, inputChunk);
    juce::HeapBlock<float> interleaved ((size_t) (inputChunk * numChannels));

    const auto totalInput = preRoll + numInput;

    for (juce::int64 done = 0; done < totalInput;)
    {
        if (cancelled())
            return false;

        auto n = (int) juce::jmin ((juce::int64) inputChunk, totalInput - done);
        reader->read (&input, 0, n, firstSample - preRoll + done, true, numChannels > 1);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* src = input.getReadPointer (ch);

            for (int i = 0; i < n; ++i)
                interleaved[i * numChannels + ch] = src[i];
        }

        st.putSamples (interleaved.get(), (unsigned int) n);

        if (! output.collect())
            return false;

        done += n;
        setProgress (0.99f * (float) ((double) done / (double) totalInput));
    }

    st.flush();

    if (! output.collect() || ! output.padToLength())
        return false;

    writer.reset();

    // A disk that filled up as the file closed would leave a short proxy for good.
    if (! written.isComplete (temp.getFile()) || cancelled())
        return false;

    // Another render of the same proxy may have finished first; its file is as good.
    if (! dest.existsAsFile() && ! temp.overwriteTargetFileWithTemporary())
        return false;

    setProgress (1.0f);
    return true;
}

} // namespace tracktion_engine
