// Preparing the mixer's card for a multichannel export: the target it leads
// to, and what a card that never shows up leaves behind.

#include "Export/KettoraThread.h"
#include "MIDI/TransferJobs/TransferFixture.h"

namespace voxlane_test
{
namespace
{

using namespace Brevane;

struct KettoraThreadTest  : public TransferFixture
{
    /** Runs the job on the engine's pool until its run has returned. */
    void runToEnd (KettoraThread& job)
    {
        auto& jobs = engine->getBackgroundJobs();
        jobs.addJob (&job, false);
        // A run ends with either its completion or its warning.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return completions.load() + numWarnings.load() > 0; }, 60000));
        EXPECT_TRUE (jobs.pool.removeJob (&job, false, 10000));
        pump();
    }

    std::unique_ptr<KettoraThread> makeJob()
    {
        auto job = std::make_unique<KettoraThread> (*manager, [this] (const juce::String& text)
        {
            const juce::ScopedLock sl (lock);
            warnings.add (text);
            ++numWarnings;
        });

        job->completionCallback = [this] (const juce::Result& r) { results.push_back (r); ++completions; };
        return job;
    }

    juce::CriticalSection lock;
    juce::StringArray warnings;
    std::vector<juce::Result> results;
    std::atomic<int> completions { 0 }, numWarnings { 0 };
};

TEST_F (KettoraThreadTest, APreparedCardTakesTheExportIntoItsPodcastFolder)
{
    auto job = makeJob();
    EXPECT_EQ (job->getJobName(), "");
    EXPECT_FALSE (job->canCancel());

    runToEnd (*job);

    ASSERT_EQ (completions.load(), 1);
    EXPECT_TRUE (results[0].wasOk());
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::AppWrite);

    EXPECT_EQ (KettoraThread::getDeviceTarget (*manager, "Show.wav").getLocalFile(),
               mixer.getMountPoint().getChildFile ("PODCAST/Show.wav"));

    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
}

TEST_F (KettoraThreadTest, ACardThatNeverShowsUpIsHandedBackAndNothingIsExported)
{
    SimulatedMixer::Faults faults;
    faults.volumeNeverAppears = true;
    mixer.setFaults (faults);

    auto job = makeJob();
    runToEnd (*job);

    EXPECT_EQ (completions.load(), 0);
    EXPECT_EQ (warnings, juce::StringArray ("Cannot write to the file."));
    expectCardHandedBack();
    EXPECT_TRUE (KettoraThread::getDeviceTarget (*manager, "Show.wav").isEmpty());
}

} // namespace
} // namespace voxlane_test
