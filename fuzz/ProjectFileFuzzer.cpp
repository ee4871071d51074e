// Feeds the project loader: the bytes are written as a ".vxe" file and opened as
// a Brevane::Project (on the engine, with no project manager), which parses the
// file, builds its Edit on the EDIT child and its sound pads on PADASSIGN; the
// queued messages the load leaves are then delivered. Relative clip sources find
// "Podcast/take.wav" beside the file, which the seeds use.

#include "FuzzSupport.h"
#include "Support/WavFixtures.h"
#include "Project/Project.h"
#include "Engine/model/Edit.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "SoundPad/PadAssign.h"

namespace
{
    juce::File getProjectFolder()
    {
        static const juce::File folder = []
        {
            auto f = voxlane_fuzz::getScratchFolder().getChildFile ("Fuzz Project");
            voxlane_test::writeSineWav (f.getChildFile ("Podcast").getChildFile ("take.wav"), { 48000.0, 2, 16, 0.5 });
            f.getChildFile ("Sound Pad").createDirectory();
            return f;
        }();

        return folder;
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    auto file = getProjectFolder().getChildFile ("Seed.vxe");

    auto writeProject = [&] (const juce::String& name, std::function<void (Brevane::Project&)> fill)
    {
        file.deleteFile();

        {
            Brevane::Project project (file, getEngine());

            if (! project.isValid())
                std::abort();

            fill (project);

            if (! project.save())
                std::abort();
        }

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        writeSeed (folder, name, bytes);
        dispatchPendingMessages();
    };

    writeProject ("new.vxe", [] (Brevane::Project&) {});
    writeProject ("default-tracks.vxe", [] (Brevane::Project& p) { p.createDefaultEdit (false); });
    writeProject ("one-clip.vxe", [] (Brevane::Project& p)
    {
        p.createDefaultEdit (true);
        auto track = tracktion_engine::getAudioTracks (*p.getEdit())[0];
        track->insertWaveClip ("take", p.getPodcastFolder().getChildFile ("take.wav"), { { 0.5, 1.0 }, 0.25 }, false);
    });
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;

    auto file = getProjectFolder().getChildFile ("Fuzz.vxe");
    writeInput (file, data, size);

    {
        Brevane::Project project (file, getEngine());

        if (auto edit = project.getEdit())
            juce::ignoreUnused (edit->getLength());

        juce::ignoreUnused (project.hasChanged());
        dispatchPendingMessages();
    }

    dispatchPendingMessages();
    return 0;
}
