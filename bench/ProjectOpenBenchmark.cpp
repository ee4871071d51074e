// Project open and save benchmark: generated projects of 12 tracks with many
// regions each (by default 2,000, then twice as many) written as project files,
// opened as the program opens them (parse, tree, edit model) and saved again.
//
//   ProjectOpenBenchmark [--tracks N] [--regions R] [--runs K] [--folder DIR] [--keep]
//
// Each size is opened and saved K times (default 5) and the medians are printed,
// with the ratio of the larger size to the smaller. The targets: the smaller
// project opens in under 200 ms, and doubling the regions at most doubles the
// open time (building the model is linear in the tree).

#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include "Engine/tracktion_engine.h"
#include "BenchmarkEngine.h"
#include "BenchmarkSupport.h"
#include "Project/Project.h"
#include "Project/ProjectIDs.h"

namespace
{

using namespace tracktion_engine;
using namespace voxlane_bench;

struct Settings
{
    int numTracks = 12;
    int numRegions = 2000;
    int numRuns = 5;
    juce::File folder;
    bool keep = false;
};

Settings parseArguments (const juce::StringArray& args)
{
    return parseBenchmarkArguments<Settings> (args, "voxlane-project-benchmark-", [] (Settings& s, const juce::String& option, auto&& next)
    {
        if (option == "--tracks")            s.numTracks = juce::jmax (1, next().getIntValue());
        else if (option == "--regions")      s.numRegions = juce::jmax (1, next().getIntValue());
    });
}

//==============================================================================
/** A project file as the program writes one: the default elements, then each
    track with its regions (cuts of one take, two seconds apart, with gains and
    fades) and its volume and meter plugins. */
bool writeProject (const juce::File& file, int numTracks, int numRegions)
{
    juce::ValueTree project (Brevane::ProjectIDs::PROJECT);
    juce::ValueTree edit (IDs::EDIT);
    edit.setProperty (IDs::projectID, "0_1", nullptr);
    project.appendChild (edit, nullptr);

    juce::uint64 nextID = 100;
    auto newID = [&nextID] { return juce::String ((juce::int64) nextID++); };

    for (int t = 0; t < numTracks; ++t)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::id, newID(), nullptr);
        track.setProperty (IDs::name, "Mic" + juce::String (t + 1), nullptr);

        for (int r = 0; r < numRegions; ++r)
        {
            juce::ValueTree clip (IDs::AUDIOCLIP);
            clip.setProperty (IDs::id, newID(), nullptr);
            clip.setProperty (IDs::name, "take " + juce::String (r + 1), nullptr);
            clip.setProperty (IDs::source, "Podcast/track" + juce::String (t + 1) + ".wav", nullptr);
            clip.setProperty (IDs::start, r * 2.0, nullptr);
            clip.setProperty (IDs::length, 1.5, nullptr);
            clip.setProperty (IDs::offset, r * 2.0, nullptr);
            clip.setProperty (IDs::speed, 1.0, nullptr);
            clip.setProperty (IDs::gain, (float) ((r % 7) - 3), nullptr);
            clip.setProperty (IDs::pan, 0.0f, nullptr);
            clip.setProperty (IDs::fadeIn, 0.05, nullptr);
            clip.setProperty (IDs::fadeOut, 0.1, nullptr);
            track.appendChild (clip, nullptr);
        }

        juce::ValueTree volume (IDs::PLUGIN);
        volume.setProperty (IDs::type, "volume", nullptr);
        volume.setProperty (IDs::id, newID(), nullptr);
        volume.setProperty (IDs::volume, 0.7408182f, nullptr);
        volume.setProperty (IDs::pan, 0.0f, nullptr);
        track.appendChild (volume, nullptr);

        juce::ValueTree meter (IDs::PLUGIN);
        meter.setProperty (IDs::type, "level", nullptr);
        meter.setProperty (IDs::id, newID(), nullptr);
        track.appendChild (meter, nullptr);

        edit.appendChild (track, nullptr);
    }

    auto xml = project.createXml();
    return xml != nullptr && Brevane::Project::writeXmlAtomically (*xml, file).wasOk();
}

struct Result
{
    double openSeconds = 0.0, saveSeconds = 0.0;
    bool ok = false;
};

Result measure (Engine& engine, const juce::File& file, int expectedClips, int numRuns)
{
    std::vector<double> opens, saves;
    Result result;

    for (int run = 0; run < numRuns; ++run)
    {
        auto start = now();
        auto project = std::make_unique<Brevane::Project> (file, engine);
        auto opened = now();

        int numClips = 0;

        if (auto edit = project->getEdit())
            for (auto* track : getAudioTracks (*edit))
                numClips += track->getClips().size();

        if (! project->isValid() || numClips != expectedClips)
        {
            std::cerr << "The project opened with " << numClips << " regions, not " << expectedClips << "." << std::endl;
            return result;
        }

        auto saveStart = now();
        auto saved = project->save();
        auto saveEnd = now();

        if (! saved)
        {
            std::cerr << "The project could not be saved." << std::endl;
            return result;
        }

        project.reset();
        opens.push_back (opened - start);
        saves.push_back (saveEnd - saveStart);
    }

    result.openSeconds = median (opens);
    result.saveSeconds = median (saves);
    result.ok = true;
    return result;
}

juce::String ms (double seconds)    { return juce::String (seconds * 1000.0, 1) + " ms"; }

int run (const Settings& settings)
{
    auto& folder = settings.folder;
    folder.createDirectory();

    std::cout << "Project open/save benchmark: " << settings.numTracks << " tracks, " << settings.numRuns
              << " runs per size, in " << folder.getFullPathName() << std::endl;

    int result = 0;

    {
        auto enginePtr = createBenchmarkEngine ("Voxlane Project Benchmark", folder.getChildFile ("settings"));
        auto& engine = *enginePtr;

        Result results[2];
        const int sizes[2] = { settings.numRegions, settings.numRegions * 2 };

        for (int i = 0; i < 2 && result == 0; ++i)
        {
            auto file = folder.getChildFile ("Regions" + juce::String (sizes[i]) + "/Show.vxe");
            file.getParentDirectory().createDirectory();

            if (! writeProject (file, settings.numTracks, sizes[i]))
            {
                std::cerr << "Could not write the project file." << std::endl;
                result = 1;
                break;
            }

            results[i] = measure (engine, file, settings.numTracks * sizes[i], settings.numRuns);

            if (! results[i].ok)
            {
                result = 1;
                break;
            }

            std::cout << "  " << settings.numTracks << " x " << sizes[i] << " regions ("
                      << juce::String ((double) file.getSize() / 1.0e6, 1) << " MB): open "
                      << ms (results[i].openSeconds) << ", save " << ms (results[i].saveSeconds)
                      << " (medians)" << std::endl;
        }

        if (result == 0)
        {
            auto openRatio = results[1].openSeconds / results[0].openSeconds;
            auto saveRatio = results[1].saveSeconds / results[0].saveSeconds;

            std::cout << "  open time " << settings.numTracks << " x " << sizes[0] << ": " << ms (results[0].openSeconds)
                      << "  (target < 200 ms: " << (results[0].openSeconds < 0.2 ? "met" : "missed") << ")" << std::endl
                      << "  ratio open " << sizes[1] << " / " << sizes[0] << ": " << juce::String (openRatio, 2)
                      << "  (target <= 2: " << (openRatio <= 2.0 ? "met" : "missed") << ")" << std::endl
                      << "  ratio save " << sizes[1] << " / " << sizes[0] << ": " << juce::String (saveRatio, 2) << std::endl;
        }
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
