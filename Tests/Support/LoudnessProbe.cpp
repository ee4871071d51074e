/*
 * Measures audio for the tests and turns files and buffers into forms they can use. Both loudness
 * functions go through measure(), which owns the libebur128 state and lends it to a small function
 * that reads one value; a failed measurement comes back as NaN. Files are decoded by running
 * ffprobe for the format and then ffmpeg for the samples, by way of a temporary file. The
 * remaining functions work on a buffer in memory, with no outside program.
 */
#include "LoudnessProbe.h"
#include <ebur128.h>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace voxlane_test
{

namespace
{
    /** A libebur128 state in that mode fed the whole buffer, handed to read; NaN when it can't be. */
    double measure (const juce::AudioBuffer<float>& audio, double sampleRate, int mode,
                    const std::function<double (ebur128_state*)>& read)
    {
        const auto channels = audio.getNumChannels();

        if (channels < 1 || channels > 2)
            return std::numeric_limits<double>::quiet_NaN();

        auto* state = ebur128_init ((unsigned int) channels, (unsigned long) sampleRate, mode);

        if (state == nullptr)
            return std::numeric_limits<double>::quiet_NaN();

        // The library takes interleaved frames: in stereo, sample 3 of the right channel lands at
        // 3 * 2 + 1 = 7.
        std::vector<float> frames ((size_t) audio.getNumSamples() * (size_t) channels);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < channels; ++ch)
                frames[(size_t) i * (size_t) channels + (size_t) ch] = audio.getSample (ch, i);

        // Stays NaN unless both the feeding and the reading succeed.
        auto value = std::numeric_limits<double>::quiet_NaN();

        if (ebur128_add_frames_float (state, frames.data(), (size_t) audio.getNumSamples()) == EBUR128_SUCCESS)
            value = read (state);

        // Comes after read, which needs the state alive; the value is a plain number and outlasts
        // it.
        ebur128_destroy (&state);
        return value;
    }
}

double integratedLoudness (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return measure (audio, sampleRate, EBUR128_MODE_I, [] (ebur128_state* state)
    {
        double lufs = 0.0;
        return ebur128_loudness_global (state, &lufs) == EBUR128_SUCCESS ? lufs : std::numeric_limits<double>::quiet_NaN();
    });
}

double truePeakDbtp (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return measure (audio, sampleRate, EBUR128_MODE_TRUE_PEAK, [channels = audio.getNumChannels()] (ebur128_state* state)
    {
        double highest = 0.0;

        for (int ch = 0; ch < channels; ++ch)
        {
            double peak = 0.0;

            if (ebur128_true_peak (state, (unsigned int) ch, &peak) != EBUR128_SUCCESS)
                return std::numeric_limits<double>::quiet_NaN();

            highest = std::max (highest, peak);
        }

        // The loudest channel counts. A peak of 0.5 gives about -6.02, and silence gives minus
        // infinity, not NaN.
        return 20.0 * std::log10 (highest);
    });
}

namespace
{
    // Gives the program's standard output, or an empty string when it can't be started or its exit
    // code isn't 0.
    juce::String runProgram (const juce::StringArray& args)
    {
        juce::ChildProcess process;

        if (! process.start (args, juce::ChildProcess::wantStdOut))
            return {};

        // Reads to the end before waiting, since a program whose output fills the pipe would
        // otherwise never finish.
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return process.getExitCode() == 0 ? output : juce::String();
    }
}

juce::AudioBuffer<float> decodeWithFfmpeg (const juce::File& file, double* sampleRateOut)
{
    // The first audio stream's rate and channels, then its samples as raw floats.
    const auto probe = juce::StringArray::fromTokens (runProgram ({ "ffprobe", "-v", "error", "-select_streams", "a:0",
                                                                    "-show_entries", "stream=sample_rate,channels",
                                                                    "-of", "csv=p=0", file.getFullPathName() }).trim(), ",", {});
    // "48000,2" gives 48000 and 2. After a failed probe the array has no entries, indexing it
    // yields empty strings, and both numbers become 0.
    const auto sampleRate = probe[0].getIntValue();
    const auto channels = probe[1].getIntValue();

    if (sampleRate <= 0 || channels <= 0)
        return {};

    const auto raw = juce::File::createTempFile (".f32");
    // Neither a rate nor a channel count is asked for, so ffmpeg keeps those of the stream it
    // decodes.
    runProgram ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-vn", "-f", "f32le", "-c:a", "pcm_f32le",
                  raw.getFullPathName() });

    juce::MemoryBlock data;
    raw.loadFileAsData (data);
    raw.deleteFile();

    // At 4 bytes a sample, 16000 bytes of stereo make 2000 frames. The division drops an
    // incomplete last frame, and no data gives a buffer with channels but no samples.
    const auto frames = (int) (data.getSize() / sizeof (float) / (size_t) channels);
    juce::AudioBuffer<float> audio (channels, frames);
    const auto* samples = static_cast<const float*> (data.getData());

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, samples[(size_t) i * (size_t) channels + (size_t) ch]);

    if (sampleRateOut != nullptr)
        *sampleRateOut = sampleRate;

    return audio;
}

namespace
{
    class BufferReader  : public juce::AudioFormatReader
    {
    public:
        BufferReader (const juce::AudioBuffer<float>& b, double rate)
            : juce::AudioFormatReader (nullptr, "Buffer"), audio (b)
        {
            sampleRate = rate;
            numChannels = (unsigned int) audio.getNumChannels();
            lengthInSamples = audio.getNumSamples();
            bitsPerSample = 32;
            // Tells the base class that the int pointers given to readSamples carry floats, which
            // the cast there relies on.
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
        {
            for (int ch = 0; ch < numDest; ++ch)
            {
                // A null pointer marks a channel the caller doesn't want.
                if (dest[ch] == nullptr)
                    continue;

                auto* out = reinterpret_cast<float*> (dest[ch]) + offset;

                for (int i = 0; i < num; ++i)
                {
                    const auto at = start + i;
                    // Channels the buffer lacks and positions past its end read as silence: 20
                    // samples from position 90 of a buffer of 100 give 10 samples and 10 zeros.
                    out[i] = ch < audio.getNumChannels() && at < lengthInSamples ? audio.getSample (ch, (int) at) : 0.0f;
                }
            }

            return true;
        }

    private:
        // Held by value: a buffer that owns its samples is copied, so the reader can outlive it.
        juce::AudioBuffer<float> audio;
    };
}

std::unique_ptr<juce::AudioFormatReader> makeBufferReader (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return std::make_unique<BufferReader> (audio, sampleRate);
}

// Ignores the sign and starts afresh in each channel. For a magnitude of 0.5, the samples 0.6,
// -0.7, 0.1, 0.5 give 2; an empty buffer gives 0.
int longestRunAtOrAbove (const juce::AudioBuffer<float>& audio, float magnitude)
{
    int longest = 0;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        int run = 0;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            run = std::abs (audio.getSample (ch, i)) >= magnitude ? run + 1 : 0;
            longest = juce::jmax (longest, run);
        }
    }

    return longest;
}

} // namespace voxlane_test
