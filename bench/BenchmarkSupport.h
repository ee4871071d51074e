#pragma once

// What the benchmarks share: the clock they time with, the median of their
// runs, the temporary folder they work in, the options they all take, their
// main() and the generated podcast sources they read.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace voxlane_bench
{

inline double now()    { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

/** A folder name that nothing in the parent uses yet, e.g. "voxlane-render-benchmark-1a2b3c". */
inline juce::File newFolderIn (const juce::File& parent, const juce::String& prefix)
{
    return parent.getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                           {}, false);
}

/** A new folder name in the system's temporary folder. */
inline juce::File newTemporaryFolder (const juce::String& prefix)
{
    return newFolderIn (juce::File::getSpecialLocation (juce::File::tempDirectory), prefix);
}

/** The options every benchmark takes: --runs R, --folder DIR (from the working
    folder) and --keep. Any other option goes to parseOwn (settings, option, next),
    where next() returns the option's value.

    The benchmark works in a folder of its own that doesn't exist yet, named
    from folderPrefix: inside DIR with --folder, else in the temporary folder.
    Removing that folder afterwards (without --keep) therefore removes only
    what the benchmark made, never what DIR held before. */
template <typename Settings, typename ParseOwn>
Settings parseBenchmarkArguments (const juce::StringArray& args, const juce::String& folderPrefix, ParseOwn&& parseOwn)
{
    Settings s;
    juce::File parent = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (int i = 0; i < args.size(); ++i)
    {
        auto next = [&] { return args[++i]; };

        if (args[i] == "--runs")            s.numRuns = juce::jmax (1, next().getIntValue());
        else if (args[i] == "--folder")     parent = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (args[i] == "--keep")       s.keep = true;
        else                                parseOwn (s, args[i], next);
    }

    s.folder = newFolderIn (parent, folderPrefix);
    return s;
}

/** The command line without the program's name. */
inline juce::StringArray argumentsOf (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    return args;
}

/** main() of a benchmark that runs on the message thread: run (arguments). */
template <typename Run>
int runBenchmark (int argc, char* argv[], Run&& run)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return run (argumentsOf (argc, argv));
}

//==============================================================================
/** A 24-bit WAV of that many channels and seconds, made a block at a time:
    fill (block, firstSample, numSamples) sets the first numSamples of every
    channel of block. */
template <typename Fill>
bool writeGeneratedWav (const juce::File& file, double sampleRate, int numChannels, double seconds, Fill&& fill)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream (1 << 20).release());

    if (out == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, 24, {}, 0));

    if (writer == nullptr)
        return false;

    out.release();

    const auto total = (juce::int64) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> block (numChannels, 65536);

    for (juce::int64 done = 0; done < total;)
    {
        auto n = (int) juce::jmin ((juce::int64) block.getNumSamples(), total - done);
        fill (block, done, n);

        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;

        done += n;
    }

    return true;
}

/** A mono 24-bit source: quiet noise and a slow tone, different for every seed. */
inline bool writeSource (const juce::File& file, double sampleRate, double seconds, int seed)
{
    juce::Random random (seed);
    const double frequency = 110.0 * (1.0 + seed % 7);

    return writeGeneratedWav (file, sampleRate, 1, seconds, [&] (juce::AudioBuffer<float>& block, juce::int64 done, int n)
    {
        auto* d = block.getWritePointer (0);

        for (int i = 0; i < n; ++i)
            d[i] = 0.05f * (random.nextFloat() * 2.0f - 1.0f)
                 + 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (done + i) / sampleRate);
    });
}

/** One source per file, seeded 1, 2, 3..., written in parallel. */
inline bool writeSources (const juce::Array<juce::File>& files, double sampleRate, double seconds)
{
    std::atomic<bool> ok { true };
    std::vector<std::thread> threads;

    for (int i = 0; i < files.size(); ++i)
        threads.emplace_back ([&, i] { if (! writeSource (files[i], sampleRate, seconds, i + 1)) ok = false; });

    for (auto& t : threads)
        t.join();

    return ok;
}

} // namespace voxlane_bench
