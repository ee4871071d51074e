// Render benchmark: a generated podcast-sized edit (by default 12 mono tracks of
// 60 minutes at 48 kHz, 24 bit, a few clips per track with gains and fades, no
// time stretch) rendered to a stereo 24-bit WAV through the engine, timed
// against a plain `sox -m` mixdown of the same source files in the same run.
// Two cases: the export at the sources' 48 kHz, and at 44.1 kHz (the export
// dialog's default), where the engine mixes at 48 kHz and converts the mix, as
// sox does.
//
//   RenderBenchmark [--tracks N] [--minutes M] [--threads T] [--runs R] [--folder DIR] [--keep]
//
// Each is timed R times (default 3, alternating) and the medians are compared,
// both in wall time and in CPU time (user + system, of every thread of the
// render and of the sox process). The targets: the render takes at most 0.2
// times the wall time of the sox mixdown, and no more CPU time than it, so a
// render leaves the other cores to playback, the user interface and other
// programs.

#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include "Engine/tracktion_engine.h"
#include "BenchmarkEngine.h"
#include "BenchmarkSupport.h"

namespace
{

using namespace tracktion_engine;
using namespace voxlane_bench;

constexpr double sampleRate = 48000.0;     // the sources'

struct Case
{
    const char* name;
    double outputRate;
};

const Case cases[] = { { "48 kHz to 48 kHz", 48000.0 }, { "48 kHz to 44.1 kHz", 44100.0 } };

struct Settings
{
    int numTracks = 12;
    double minutes = 60.0;
    int numThreads = 0;         // 0: one per core
    int numRuns = 3;
    juce::File folder;
    bool keep = false;
};

Settings parseArguments (const juce::StringArray& args)
{
    return parseBenchmarkArguments<Settings> (args, "voxlane-render-benchmark-", [] (Settings& s, const juce::String& option, auto&& next)
    {
        if (option == "--tracks")            s.numTracks = juce::jmax (1, next().getIntValue());
        else if (option == "--minutes")      s.minutes = juce::jmax (0.1, next().getDoubleValue());
        else if (option == "--threads")      s.numThreads = juce::jmax (0, next().getIntValue());
    });
}

double cpuSeconds (const rusage& usage)
{
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return cpuSeconds (usage);
}

//==============================================================================
struct Timing
{
    double wallSeconds = 0.0, cpuSeconds = 0.0;
    bool ok = false;
};

/** Every source from its start, summed (each scaled by 1/n, sox's default for -m),
    at the output rate (sox's own high-quality rate conversion of the mix when it
    differs). The CPU time is the sox process's own, as wait4 reports it. */
Timing runSox (const juce::Array<juce::File>& sources, const juce::File& output, double outputRate)
{
    std::vector<std::string> args { "sox", "-m" };

    for (auto& f : sources)
        args.push_back (f.getFullPathName().toStdString());

    if (outputRate != sampleRate)
        args.insert (args.end(), { "-r", juce::String ((int) outputRate).toStdString() });

    args.push_back (output.getFullPathName().toStdString());
    output.deleteFile();

    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    Timing t;
    pid_t pid = 0;
    auto start = now();

    if (posix_spawnp (&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0)
        return t;

    int status = 0;
    rusage usage {};

    if (wait4 (pid, &status, 0, &usage) != pid)
        return t;

    t.wallSeconds = now() - start;
    t.cpuSeconds = cpuSeconds (usage);
    t.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0 && output.existsAsFile();
    return t;
}

struct FinishListener  : public RenderManager::Job::Listener
{
    void jobFinished (RenderManager::Job&, bool ok) override
    {
        completedOk = ok;
        finished = true;
    }

    bool finished = false, completedOk = false;
};

/** A general export of the edit, timed from asking for the job to hearing it has finished. */
Timing runRender (Engine& engine, Edit& edit, const juce::File& output, double outputRate)
{
    auto options = RenderOptions::forGeneralExporter (edit);
    options->setFilename (output.getFullPathName(), false);
    options->setFormat (RenderOptions::wav);
    options->setSampleRate ((int) outputRate);
    options->setBitDepth (24);
    options->setStereo (true);
    auto params = options->getRenderParameters (edit, nullptr, {});
    output.deleteFile();

    Timing t;
    FinishListener listener;
    auto cpuBefore = processCpuSeconds();
    auto start = now();

    auto job = EditRenderJob::getOrCreateRenderJob (engine, params, false, false, false);

    if (job == nullptr)
        return t;

    job->addListener (&listener);

    while (! listener.finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    t.wallSeconds = now() - start;
    t.cpuSeconds = processCpuSeconds() - cpuBefore;
    t.ok = listener.completedOk;
    job->removeListener (&listener);
    return t;
}

int run (const Settings& settings)
{
    const double length = settings.minutes * 60.0;
    auto& folder = settings.folder;
    folder.createDirectory();

    std::cout << "Render benchmark: " << settings.numTracks << " tracks x " << settings.minutes
              << " min, 48 kHz 24-bit mono sources, " << settings.numRuns << " runs each, in "
              << folder.getFullPathName() << std::endl;

    juce::Array<juce::File> sources;

    for (int i = 0; i < settings.numTracks; ++i)
        sources.add (folder.getChildFile ("sources/track" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav"));

    folder.getChildFile ("sources").createDirectory();

    auto t0 = now();

    if (! writeSources (sources, sampleRate, length))
    {
        std::cerr << "Could not write the source files." << std::endl;
        return 1;
    }

    juce::int64 sourceBytes = 0;

    for (auto& f : sources)
        sourceBytes += f.getSize();

    std::cout << "  sources written in " << juce::String (now() - t0, 1) << " s ("
              << juce::String ((double) sourceBytes / 1.0e9, 2) << " GB)" << std::endl;

    int result = 0;

    {
        auto enginePtr = createBenchmarkEngine ("Voxlane Render Benchmark", folder.getChildFile ("settings"));
        auto& engine = *enginePtr;

        if (settings.numThreads > 0)
            EditRenderJob::setNumRenderThreads (settings.numThreads);

        auto edit = std::make_unique<Edit> (Edit::Options { engine, {}, ProjectItemID (0, 1) });
        auto numClips = buildPodcastEdit (*edit, sources, length);
        std::cout << "  edit: " << numClips << " clips, " << juce::String (length, 1) << " s" << std::endl;

        for (auto& c : cases)
        {
            std::cout << "  " << c.name << ":" << std::endl;
            std::vector<double> soxWall, soxCpu, renderWall, renderCpu;

            for (int i = 0; i < settings.numRuns && result == 0; ++i)
            {
                auto sox = runSox (sources, folder.getChildFile ("sox-mix.wav"), c.outputRate);
                auto render = runRender (engine, *edit, folder.getChildFile ("render.wav"), c.outputRate);

                if (! sox.ok || ! render.ok)
                {
                    std::cerr << (sox.ok ? "The render failed." : "sox failed (is it installed?).") << std::endl;
                    result = 1;
                    break;
                }

                std::cout << "    run " << (i + 1) << ": sox " << juce::String (sox.wallSeconds, 2) << " s wall, "
                          << juce::String (sox.cpuSeconds, 2) << " s CPU; render " << juce::String (render.wallSeconds, 2)
                          << " s wall, " << juce::String (render.cpuSeconds, 2) << " s CPU" << std::endl;

                soxWall.push_back (sox.wallSeconds);
                soxCpu.push_back (sox.cpuSeconds);
                renderWall.push_back (render.wallSeconds);
                renderCpu.push_back (render.cpuSeconds);
            }

            if (result != 0)
                break;

            auto soxTime = median (soxWall), soxCores = median (soxCpu);
            auto renderTime = median (renderWall), renderCores = median (renderCpu);
            auto wallRatio = renderTime / soxTime;
            auto cpuRatio = renderCores / soxCores;

            std::cout << "    sox -m mixdown:  " << juce::String (soxTime, 2) << " s wall, " << juce::String (soxCores, 2)
                      << " s CPU (medians; " << juce::String (length / soxTime, 0) << "x real time)" << std::endl
                      << "    engine render:   " << juce::String (renderTime, 2) << " s wall, " << juce::String (renderCores, 2)
                      << " s CPU (medians; " << juce::String (length / renderTime, 0) << "x real time, "
                      << EditRenderJob::getNumRenderThreads() << " mix threads)" << std::endl
                      << "    wall ratio render / sox: " << juce::String (wallRatio, 2) << "  (target <= 0.2: "
                      << (wallRatio <= 0.2 ? "met" : "missed") << ")" << std::endl
                      << "    CPU ratio render / sox:  " << juce::String (cpuRatio, 2) << "  (target <= 1.0: "
                      << (cpuRatio <= 1.0 ? "met" : "missed") << ")" << std::endl;
        }

        edit.reset();
    }

    // Saves the benchmark's settings file (in its folder) before the folder goes.
    ApplicationSettings::deleteInstance();

    if (! settings.keep)
        folder.deleteRecursively();

    return result;
}

} // namespace

int main (int argc, char* argv[])
{
    return runBenchmark (argc, argv, [] (const juce::StringArray& args) { return run (parseArguments (args)); });
}
