// Feeds the edit loader: the bytes are written as a file and parsed as XML into
// an EDIT value tree (read through XmlFile, as projects are) and built
// into a tracktion_engine::Edit, as a project's EDIT is; then the mixing
// graph is built and played for a few blocks (about 40 ms) as a render would,
// and every output sample must be finite. Clip sources resolve below a folder
// holding one short WAV, "take.wav", which the seeds use.

#include "FuzzSupport.h"
#include "Support/WavFixtures.h"
#include "Engine/core/IDs.h"
#include "Engine/model/Edit.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/playback/EditGraph.h"

namespace
{
    juce::File getFixtureFolder()
    {
        static const juce::File folder = []
        {
            auto f = voxlane_fuzz::getScratchFolder().getChildFile ("EditFixtures");
            voxlane_test::writeSineWav (f.getChildFile ("take.wav"), { 48000.0, 2, 16, 0.5 });
            return f;
        }();

        return folder;
    }

    std::unique_ptr<tracktion_engine::Edit> makeEdit (const juce::ValueTree& state)
    {
        auto folder = getFixtureFolder();
        tracktion_engine::Edit::Options options { voxlane_fuzz::getEngine(), state, tracktion_engine::ProjectItemID (0, 1) };
        options.numUndoLevelsToStore = 10;
        options.editFileRetriever = [folder] { return folder.getChildFile ("Fuzz.vxe"); };
        options.filePathResolver = [folder] (const juce::String& path)
        {
            return path.isEmpty() || juce::File::isAbsolutePath (path) ? juce::File() : folder.getChildFile (path);
        };

        return std::make_unique<tracktion_engine::Edit> (std::move (options));
    }

    void checkFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    fprintf (stderr, "A non-finite sample reached the mix (channel %d, sample %d)\n", ch, i);
                    std::abort();
                }
    }

    void renderStart (tracktion_engine::Edit& edit)
    {
        using Player = tracktion_engine::EditGraph::Player;
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 480;

        auto graph = tracktion_engine::EditGraph::build (edit, {});
        Player player (graph, sampleRate, blockSize);
        player.setRendering (true);
        player.prepare();

        juce::AudioBuffer<float> block (2, blockSize);

        for (int i = 0; i < 4; ++i)
        {
            auto t = i * blockSize / sampleRate;
            player.process ({ t, t + blockSize / sampleRate }, block);
            checkFinite (block);
        }

        player.release();
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    writeSeed (folder, "empty.xml", "<EDIT/>");

    {
        auto edit = makeEdit ({});
        writeSeed (folder, "default.xml", edit->state.toXmlString());
    }

    {
        auto edit = makeEdit ({});
        edit->ensureNumberOfAudioTracks (2);
        auto tracks = tracktion_engine::getAudioTracks (*edit);
        auto take = getFixtureFolder().getChildFile ("take.wav");

        auto first = tracks[0]->insertWaveClip ("take", take, { { 0.0, 0.3 }, 0.0 }, false);
        first->setFadeIn (0.01);
        tracks[1]->insertWaveClip ("take", take, { { 0.005, 0.2 }, 0.1 }, false);
        writeSeed (folder, "two-tracks.xml", edit->state.toXmlString());
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;

    auto file = getScratchFolder().getChildFile ("Edit.xml");
    writeInput (file, data, size);
    auto xml = tracktion_engine::XmlFile::parse (file);

    if (xml == nullptr)
        return 0;

    auto state = juce::ValueTree::fromXml (*xml);

    if (! state.hasType (tracktion_engine::IDs::EDIT))
        return 0;

    {
        auto edit = makeEdit (state);
        dispatchPendingMessages();
        juce::ignoreUnused (edit->getLength());
        renderStart (*edit);
    }

    dispatchPendingMessages();
    return 0;
}
