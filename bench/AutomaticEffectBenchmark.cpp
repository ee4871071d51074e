// Automatic clean-up benchmark: a generated edit (by default 12 mono tracks of
// 10 minutes at 48 kHz, 24 bit: speech-like bursts of tone over a hum below the
// gate's threshold) put through the whole automatic pass — noise gate on every
// track, renders at 96 kHz, peak normalisation of the first four — and timed
// from the job's start to its completion, first with the engine rendering the
// tracks one at a time, then side by side (as the program does).
//
//   AutomaticEffectBenchmark [--tracks N] [--minutes M] [--runs R] [--folder DIR] [--keep]
//
// Prints, for each way, the median wall time of R runs (default 3) and the
// real-time factor (seconds of programme, the edit's length, cleaned up per
// second of wall time), then how many times faster side by side is.

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>
#include "Engine/tracktion_engine.h"
#include "Effects/NoiseGatePlugin.h"
#include "Project/AutomaticEffectJob.h"
#include "BenchmarkEngine.h"
#include "BenchmarkSupport.h"

namespace
{

using namespace tracktion_engine;
using namespace voxlane_bench;

constexpr double sampleRate = 48000.0;

struct Settings
{
    int numTracks = 12;
    double minutes = 10.0;
    int numRuns = 3;
    juce::File folder;
    bool keep = false;
};

Settings parseArguments (const juce::StringArray& args)
{
    return parseBenchmarkArguments<Settings> (args, "voxlane-automatic-benchmark-", [] (Settings& s, const juce::String& option, auto&& next)
    {
        if (option == "--tracks")            s.numTracks = juce::jmax (1, next().getIntValue());
        else if (option == "--minutes")      s.minutes = juce::jmax (0.1, next().getDoubleValue());
    });
}

/** Speech-like: a few seconds of tone at -20 dBFS, then a pause of hum at -65 dBFS, over and over. */
bool writeRecording (const juce::File& file, double seconds, int seed)
{
    juce::Random random (seed);
    const double frequency = 150.0 + 40.0 * seed;
    const auto burst = (juce::int64) (sampleRate * (3.0 + seed));

    return writeGeneratedWav (file, sampleRate, 1, seconds, [&] (juce::AudioBuffer<float>& block, juce::int64 done, int n)
    {
        auto* d = block.getWritePointer (0);

        for (int i = 0; i < n; ++i)
        {
            auto position = done + i;
            auto talking = (position / burst) % 3 != 2;
            auto tone = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) position / sampleRate);
            d[i] = (talking ? 0.1f * tone : 0.0f) + 0.0005f * (random.nextFloat() * 2.0f - 1.0f);
        }
    });
}

int run (const Settings& settings)
{
    auto& folder = settings.folder;
    auto podcast = folder.getChildFile ("Podcast");
    podcast.createDirectory();
    const double length = settings.minutes * 60.0;

    std::cout << "Automatic pass benchmark: " << settings.numTracks << " mono tracks of " << settings.minutes
              << " minutes at 48 kHz, " << settings.numRuns << " runs, in " << folder.getFullPathName() << std::endl;

    juce::Array<juce::File> sources;
    auto t0 = now();

    for (int i = 0; i < settings.numTracks; ++i)
    {
        auto f = podcast.getChildFile ("mic" + juce::String (i + 1) + ".wav");

        if (! writeRecording (f, length, i))
        {
            std::cerr << "Could not write " << f.getFullPathName() << std::endl;
            return 1;
        }

        sources.add (f);
    }

    std::cout << "  sources written in " << juce::String (now() - t0, 1) << " s" << std::endl;

    int result = 0;

    {
        auto enginePtr = createBenchmarkEngine ("Voxlane Automatic Benchmark", folder.getChildFile ("settings"));
        auto& engine = *enginePtr;
        engine.getPluginManager().createBuiltInType<NoiseGatePlugin>();

        auto edit = std::make_unique<Edit> (Edit::Options { engine, {}, ProjectItemID (0, 1) });
        edit->editFileRetriever = [folder] { return folder.getChildFile ("Benchmark.vxe"); };
        edit->ensureNumberOfAudioTracks (settings.numTracks);
        auto tracks = getAudioTracks (*edit);

        for (int i = 0; i < settings.numTracks; ++i)
            tracks[i]->insertWaveClip (sources[i].getFileNameWithoutExtension(), sources[i], { { 0.0, length }, 0.0 }, false);

        // One pass, timed; a negative time when it failed.
        auto timePass = [&]
        {
            auto items = Brevane::EditOperations::makeAutomaticEffectItems (*edit);
            std::atomic<bool> done { false };
            juce::String outcome;

            auto start = now();
            auto job = Brevane::EditOperations::createAutomaticEffectJob ({ edit.get(), items }, [] (float) {},
                [&] (const juce::Result& r) { outcome = r.getErrorMessage(); done = true; });
            engine.getBackgroundJobs().addJob (job.get(), false);

            while (! done)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

            auto seconds = now() - start;
            engine.getBackgroundJobs().pool.removeJob (job.get(), false, 10000);
            job.reset();

            for (auto& item : items)
                item.destination.deleteFile();

            if (outcome.isNotEmpty())
            {
                std::cerr << "The pass failed: " << outcome << std::endl;
                return -1.0;
            }

            return seconds;
        };

        struct Way { const char* name; int maxRendersPerEdit; double median = 0.0; };
        Way ways[] = { { "one at a time", 1 }, { "side by side", 0 } };

        for (auto& way : ways)
        {
            engine.getRenderManager().setMaxRendersPerEdit (way.maxRendersPerEdit);
            std::cout << "Tracks rendered " << way.name << ":" << std::endl;
            std::vector<double> wall;

            for (int run = 0; run < settings.numRuns && result == 0; ++run)
            {
                auto seconds = timePass();

                if (seconds < 0.0)
                {
                    result = 1;
                    break;
                }

                wall.push_back (seconds);
                std::cout << "  run " << (run + 1) << ": " << juce::String (seconds, 2) << " s" << std::endl;
            }

            if (result != 0)
                break;

            way.median = median (wall);
            std::cout << "  median wall time: " << juce::String (way.median, 2) << " s for " << juce::String (length, 0)
                      << " s of programme on " << settings.numTracks << " tracks; real-time factor "
                      << juce::String (length / way.median, 1) << "x" << std::endl;
        }

        if (result == 0)
            std::cout << "Side by side against one at a time: " << juce::String (ways[0].median / ways[1].median, 2)
                      << " times as fast" << std::endl;
    }

    if (! settings.keep)
        folder.deleteRecursively();

    return result;
}

} // namespace

int main (int argc, char* argv[])
{
    return runBenchmark (argc, argv, [] (const juce::StringArray& args) { return run (parseArguments (args)); });
}
