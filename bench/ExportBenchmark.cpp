// Export benchmark: a generated podcast-sized edit (by default 12 mono tracks of
// 60 minutes at 48 kHz) exported as a loudness-normalised stereo WAV through the
// stereo mix export job, timed stage by stage (render, measure when it is a pass
// of its own, adjust + write, copy), beside `sox -m` of the same sources and
// `ffmpeg -af ebur128` on the result, run in the same benchmark.
//
//   ExportBenchmark [--tracks N] [--minutes M] [--runs R] [--folder DIR] [--keep]
//
// The target: the whole export takes at most 0.5 times the wall time of the sox
// mixdown and the ffmpeg measurement together. The process's peak memory is
// printed too: the export streams the programme, so it must not grow with the
// programme's length (compare --minutes 10 with --minutes 60).

#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/resource.h>
#include <iostream>
#include <thread>
#include "Engine/tracktion_engine.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Export/Jobs/StereoMixExportJob.h"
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
    double minutes = 60.0;
    int numRuns = 1;
    juce::File folder;
    bool keep = false;
};

Settings parseArguments (const juce::StringArray& args)
{
    return parseBenchmarkArguments<Settings> (args, "voxlane-export-benchmark-", [] (Settings& s, const juce::String& option, auto&& next)
    {
        if (option == "--tracks")            s.numTracks = juce::jmax (1, next().getIntValue());
        else if (option == "--minutes")      s.minutes = juce::jmax (0.1, next().getDoubleValue());
    });
}

/** The process's peak resident memory so far, in MB. */
double peakMemoryMB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

//==============================================================================
/** Runs a program (no shell, arguments as given); its wall time and output. */
struct ProcessRun
{
    double wallSeconds = 0.0;
    juce::String output;
    bool ok = false;
};

ProcessRun runProgram (const juce::StringArray& args)
{
    ProcessRun r;
    juce::ChildProcess process;
    auto start = now();

    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;

    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);
    r.wallSeconds = now() - start;
    r.ok = process.getExitCode() == 0;
    return r;
}

//==============================================================================
struct ExportTiming
{
    double total = 0.0, render = 0.0, measure = 0.0, adjustAndWrite = 0.0, copy = 0.0;
    bool measuredInRender = false;
    bool ok = false;
    juce::String error;
};

/** The stereo mix export as the edit screen runs it, its stages told apart by
    the job's state and progress. When the loudness was measured while rendering,
    the post-process only adjusts and writes; otherwise its measuring pass fills
    the first 65 % of its share. Which of the two it was is only known at the end. */
ExportTiming runExport (Engine& engine, Edit& edit, const juce::File& target)
{
    Brevane::ExportOption option;
    option.sampleRate = sampleRate;
    option.bitDepth = 16;
    option.loudnessNormalization = true;
    option.loudnessLevel = -16.0;

    ExportTiming t;
    target.deleteFile();
    auto start = now();
    auto job = std::make_shared<Brevane::StereoMixExportJob> (edit, juce::URL (target), option);

    if (job->getState() == Brevane::ExportJobState::failed)
    {
        t.error = job->getErrorMessage();
        return t;
    }

    engine.getBackgroundJobs().addJob (job.get(), false);
    const double measureEnd = 0.6 + 0.3 * 0.65;
    double last = start, postProcessBelowMark = 0.0, postProcessAboveMark = 0.0;

    while (! job->finished.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        const auto time = now();
        const auto step = time - last;
        last = time;

        const auto state = job->getState();

        if (state == Brevane::ExportJobState::rendering)
            t.render += step;
        else if (state == Brevane::ExportJobState::postProcessing)
            (job->getCurrentTaskProgress() < measureEnd ? postProcessBelowMark : postProcessAboveMark) += step;
        else if (state == Brevane::ExportJobState::copying)
            t.copy += step;
    }

    t.total = now() - start;
    t.measuredInRender = job->getLoudnessMeasuredInRender().has_value();
    t.measure = t.measuredInRender ? 0.0 : postProcessBelowMark;
    t.adjustAndWrite = postProcessAboveMark + (t.measuredInRender ? postProcessBelowMark : 0.0);
    engine.getBackgroundJobs().pool.removeJob (job.get(), false, 10000);
    t.ok = job->getState() == Brevane::ExportJobState::finished;
    t.error = job->getErrorMessage();
    return t;
}

int run (const Settings& settings)
{
    const double length = settings.minutes * 60.0;
    auto& folder = settings.folder;
    folder.getChildFile ("sources").createDirectory();

    std::cout << "Export benchmark: " << settings.numTracks << " tracks x " << settings.minutes
              << " min, 48 kHz 24-bit mono sources, loudness-normalised 16-bit stereo WAV, in "
              << folder.getFullPathName() << std::endl;

    juce::Array<juce::File> sources;

    for (int i = 0; i < settings.numTracks; ++i)
        sources.add (folder.getChildFile ("sources/track" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav"));

    if (! writeSources (sources, sampleRate, length))
    {
        std::cerr << "Could not write the source files." << std::endl;
        return 1;
    }

    int result = 0;

    {
        auto enginePtr = createBenchmarkEngine ("Voxlane Export Benchmark", folder.getChildFile ("settings"));
        auto& engine = *enginePtr;
        auto edit = std::make_unique<Edit> (Edit::Options { engine, {}, ProjectItemID (0, 1) });
        buildPodcastEdit (*edit, sources, length);

        const auto memoryBefore = peakMemoryMB();
        std::vector<double> exportTimes, soxTimes, ffmpegTimes;

        for (int i = 0; i < settings.numRuns && result == 0; ++i)
        {
            auto target = folder.getChildFile ("export.wav");
            auto e = runExport (engine, *edit, target);

            if (! e.ok)
            {
                std::cerr << "The export failed: " << e.error << std::endl;
                result = 1;
                break;
            }

            juce::StringArray soxArgs { "sox", "-m" };

            for (auto& f : sources)
                soxArgs.add (f.getFullPathName());

            auto soxMix = folder.getChildFile ("sox-mix.wav");
            soxMix.deleteFile();
            soxArgs.add (soxMix.getFullPathName());
            auto sox = runProgram (soxArgs);
            auto ffmpeg = runProgram ({ "ffmpeg", "-nostats", "-hide_banner", "-i", target.getFullPathName(),
                                        "-af", "ebur128", "-f", "null", "-" });

            if (! sox.ok || ! ffmpeg.ok)
            {
                std::cerr << (sox.ok ? "ffmpeg" : "sox") << " failed (is it installed?)." << std::endl;
                result = 1;
                break;
            }

            auto integrated = ffmpeg.output.fromLastOccurrenceOf ("Integrated loudness:", false, false)
                                           .fromFirstOccurrenceOf ("I:", false, false).trim().upToFirstOccurrenceOf ("\n", false, false);

            std::cout << "  run " << (i + 1) << ": export " << juce::String (e.total, 2) << " s (render "
                      << juce::String (e.render, 2) << ", measure " << (e.measuredInRender ? juce::String ("within the render")
                                                                                              : juce::String (e.measure, 2))
                      << ", adjust + write " << juce::String (e.adjustAndWrite, 2) << ", copy " << juce::String (e.copy, 2)
                      << "); sox -m " << juce::String (sox.wallSeconds, 2) << " s; ffmpeg ebur128 "
                      << juce::String (ffmpeg.wallSeconds, 2) << " s (result reads " << integrated << ")" << std::endl;

            exportTimes.push_back (e.total);
            soxTimes.push_back (sox.wallSeconds);
            ffmpegTimes.push_back (ffmpeg.wallSeconds);
        }

        if (result == 0)
        {
            const auto exportTime = median (exportTimes);
            const auto reference = median (soxTimes) + median (ffmpegTimes);
            const auto ratio = exportTime / reference;

            std::cout << "  export: " << juce::String (exportTime, 2) << " s (median; " << juce::String (juce::roundToInt (length / exportTime))
                      << "x real time)" << std::endl
                      << "  sox -m + ffmpeg ebur128: " << juce::String (reference, 2) << " s (medians)" << std::endl
                      << "  ratio export / (sox + ffmpeg): " << juce::String (ratio, 2) << "  (target <= 0.5: "
                      << (ratio <= 0.5 ? "met" : "missed") << ")" << std::endl
                      << "  peak memory: " << juce::String (juce::roundToInt (memoryBefore)) << " MB before the export, "
                      << juce::String (juce::roundToInt (peakMemoryMB())) << " MB after (programme as floats would be "
                      << juce::String (juce::roundToInt (length * sampleRate * 2 * 4 / 1.0e6)) << " MB)" << std::endl;
        }

        edit.reset();
    }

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
