// Every file an export delivers reaches the disk before it takes the place of
// the user's file, and its new name reaches the disk after: a power cut at any
// moment leaves either the earlier file or the whole new one.

#include "ExportJobFixture.h"
#include "Export/Jobs/PolyFileExportJob.h"
#include "Export/Jobs/StereoMixExportJob.h"
#include "Export/Jobs/WavFilesExportJob.h"
#include "Support/SyncLog.h"

namespace voxlane_test
{
namespace
{

using namespace Brevane;

struct ExportFileSyncTest  : public ::testing::Test, public ExportJobFixture
{
    ExportFileSyncTest()
    {
        out.createDirectory();

        for (int i = 0; i < 2; ++i)
        {
            auto track = edit->insertNewAudioTrack ("Track " + juce::String (i + 1));
            const auto source = writeSineWav (folder.getChildFile ("source" + juce::String (i) + ".wav"),
                                              { 48000.0, 1, 24, 1.0 }, 440.0 * (i + 1), 0.3f);
            track->insertWaveClip ("t", source, { { 0.0, 1.0 }, 0.0 }, false);
        }
    }

    juce::File out = folder.getChildFile ("out");
};

TEST_F (ExportFileSyncTest, EveryDeliveredFileIsOnTheDiskBeforeItReplacesTheUsersFile)
{
    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<IExportJobBase>()> make;
        juce::StringArray delivered;
    };

    auto stereo = [this] (bool loudness)
    {
        ExportOption o;
        o.loudnessNormalization = loudness;
        o.sampleRate = 44100.0;
        o.bitDepth = 16;
        return std::make_shared<StereoMixExportJob> (*edit, juce::URL (out.getChildFile ("Show.wav")), o);
    };

    const Case cases[] = {
        { "stereo mix, copied beside the target", [&] { return stereo (false); }, { "Show.wav" } },
        { "stereo mix, made beside the target", [&] { return stereo (true); }, { "Show.wav" } },
        { "multichannel parts", [&]
          {
              ExportOption o;
              o.exportType = ExportOption::polyFile;
              auto job = std::make_shared<PolyFileExportJob> (*edit, juce::URL (out.getChildFile ("Show.wav")), o);
              job->setMaxPartSize (4 * 3 * 48000 / 2);   // two mono tracks and the mix, one second
              return job;
          }, { "Show_01.wav", "Show_02.wav" } },
        { "one file per track", [&]
          {
              ExportOption o;
              o.exportType = ExportOption::wavFiles;
              return std::make_shared<WavFilesExportJob> (*edit, juce::URL (out), o, "Show");
          }, { "Show - Track 1.wav", "Show - Track 2.wav" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        out.deleteRecursively();
        out.createDirectory();

        // Earlier files of every name, so that each delivered file replaces one.
        for (auto& name : c.delivered)
            ASSERT_TRUE (out.getChildFile (name).replaceWithText ("earlier"));

        juce::Array<juce::File> targets;

        for (auto& name : c.delivered)
            targets.add (out.getChildFile (name));

        SyncLog syncs (targets);
        auto job = c.make();
        run (*job);
        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        for (int i = 0; i < targets.size(); ++i)
        {
            EXPECT_NE (targets[i].loadFileAsString(), "earlier") << targets[i].getFileName();
            EXPECT_TRUE (syncs.replacedDurably (i)) << targets[i].getFileName();
        }
    }

    pumpMessagesUntil ([this] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
}

} // namespace
} // namespace voxlane_test
