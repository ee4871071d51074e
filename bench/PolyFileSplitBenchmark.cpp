// Poly-file split benchmark: a generated part of the mixer's multitrack
// recording (by default 12 channels, 48 kHz, 24 bit, 30 minutes) is split into
// the eight per-input files the import makes, timed against sox extracting the
// same channels from the same file in the same run (one sox per output file,
// as sox writes one file per run), and against sox extracting one channel.
//
//   PolyFileSplitBenchmark [--minutes M] [--channels C] [--runs R] [--folder DIR] [--keep]
//
// Each is timed R times (default 3, alternating) and the medians are printed
// as the input's megabytes per second of wall time. The target: the split reads
// its input once and is no slower than sox extracting a single channel.

#include <juce_audio_formats/juce_audio_formats.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Engine/tracktion_engine.h"
#include "MIDI/PolyFileSplit.h"
#include "BenchmarkSupport.h"

namespace
{

using namespace voxlane_bench;

constexpr double sampleRate = 48000.0;

struct Settings
{
    double minutes = 30.0;
    int numChannels = 12;
    int numRuns = 3;
    juce::File folder;
    bool keep = false;
};

Settings parseArguments (const juce::StringArray& args)
{
    return parseBenchmarkArguments<Settings> (args, "voxlane-split-benchmark-", [] (Settings& s, const juce::String& option, auto&& next)
    {
        if (option == "--minutes")           s.minutes = juce::jmax (0.1, next().getDoubleValue());
        else if (option == "--channels")     s.numChannels = juce::jlimit (1, 64, next().getIntValue());
    });
}

/** Quiet noise at a level of its own on every channel, written in one pass. */
bool writeRecording (const juce::File& file, int numChannels, double seconds)
{
    juce::uint32 state = 12345;

    return writeGeneratedWav (file, sampleRate, numChannels, seconds, [&] (juce::AudioBuffer<float>& block, juce::int64, int n)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* d = block.getWritePointer (c);
            const float level = 0.02f * (float) (c + 1);

            for (int i = 0; i < n; ++i)
            {
                state = state * 1664525u + 1013904223u;
                d[i] = level * ((float) (state >> 8) / 8388608.0f - 1.0f);
            }
        }
    });
}

/** Runs a program and waits for it; its wall time, or a negative time when it failed. */
double runProgram (std::vector<std::string> args)
{
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);
    pid_t pid = 0;
    auto start = now();

    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1.0;

    int status = 0;

    if (waitpid (pid, &status, 0) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;

    return now() - start;
}

/** sox writes one file a run: one run for each of the split's outputs, from the same channels. */
double runSoxForEveryOutput (const juce::File& input, const juce::File& outputFolder, int numChannels)
{
    double total = 0.0;
    int firstChannel = 1;

    for (auto& output : Brevane::getPolyFileOutputs (numChannels))
    {
        std::vector<std::string> args { "sox", input.getFullPathName().toStdString(),
                                        outputFolder.getChildFile (output.fileName).getFullPathName().toStdString(), "remix" };

        // Channels the recording lacks are silence, as in the split ("0" is sox's silent channel).
        for (int c = 0; c < output.numChannels; ++c, ++firstChannel)
            args.push_back (firstChannel <= numChannels ? std::to_string (firstChannel) : "0");

        auto t = runProgram (args);

        if (t < 0.0)
            return -1.0;

        total += t;
    }

    return total;
}

double runSoxOneChannel (const juce::File& input, const juce::File& outputFolder)
{
    return runProgram ({ "sox", input.getFullPathName().toStdString(),
                         outputFolder.getChildFile ("one.wav").getFullPathName().toStdString(), "remix", "1" });
}

double runSplit (const tracktion_engine::AudioFileFormatManager& formats, const juce::File& input, const juce::File& outputFolder)
{
    juce::StringArray outputs;
    juce::Array<double> markers;
    double seconds = 0.0;
    auto start = now();

    if (! Brevane::splitPolyFile (juce::URL (input), outputFolder, formats, outputs, markers, seconds))
        return -1.0;

    return now() - start;
}

void resetFolder (const juce::File& f)
{
    f.deleteRecursively();
    f.createDirectory();
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto settings = parseArguments (argumentsOf (argc, argv));
    settings.folder.createDirectory();
    auto input = settings.folder.getChildFile ("REC001_01.wav");
    auto outputFolder = settings.folder.getChildFile ("Podcast");

    std::printf ("Generating a %d-channel, 48 kHz, 24-bit part of %.1f minutes in %s...\n", settings.numChannels, settings.minutes,
                 settings.folder.getFullPathName().toRawUTF8());

    if (! writeRecording (input, settings.numChannels, settings.minutes * 60.0))
    {
        std::printf ("Could not write %s\n", input.getFullPathName().toRawUTF8());
        return 1;
    }

    const double megabytes = (double) input.getSize() / 1.0e6;
    std::printf ("Input: %.1f MB\n", megabytes);

    tracktion_engine::AudioFileFormatManager formats;
    std::vector<double> split, soxAll, soxOne;

    // The first read of the input warms the page cache for all three alike.
    resetFolder (outputFolder);
    runSoxOneChannel (input, outputFolder);

    for (int run = 0; run < settings.numRuns; ++run)
    {
        resetFolder (outputFolder);
        split.push_back (runSplit (formats, input, outputFolder));
        resetFolder (outputFolder);
        soxAll.push_back (runSoxForEveryOutput (input, outputFolder, settings.numChannels));
        resetFolder (outputFolder);
        soxOne.push_back (runSoxOneChannel (input, outputFolder));

        if (split.back() < 0.0 || soxAll.back() < 0.0 || soxOne.back() < 0.0)
        {
            std::printf ("A run failed (split %.2f s, sox %.2f s, sox one channel %.2f s)\n", split.back(), soxAll.back(), soxOne.back());
            return 1;
        }

        std::printf ("run %d: split %.2f s, sox (every output) %.2f s, sox (one channel) %.2f s\n",
                     run + 1, split.back(), soxAll.back(), soxOne.back());
    }

    auto rate = [megabytes] (double seconds) { return megabytes / seconds; };
    const auto splitMedian = median (split), soxAllMedian = median (soxAll), soxOneMedian = median (soxOne);

    std::printf ("\nMedians over %d runs (MB of input per second of wall time):\n", settings.numRuns);
    std::printf ("  split into %d files:          %8.1f MB/s  (%.2f s)\n", (int) Brevane::getPolyFileOutputs (settings.numChannels).size(),
                 rate (splitMedian), splitMedian);
    std::printf ("  sox, the same channels:       %8.1f MB/s  (%.2f s)\n", rate (soxAllMedian), soxAllMedian);
    std::printf ("  sox, one channel:             %8.1f MB/s  (%.2f s)\n", rate (soxOneMedian), soxOneMedian);
    std::printf ("  split / sox one channel:      %8.2f x the speed (target: at least 1)\n", soxOneMedian / splitMedian);

    if (! settings.keep)
        settings.folder.deleteRecursively();

    return 0;
}
