// Rendering a pad's edited sound: the mix at 0 dB whatever the master fader
// says, the file's format, and what a cancel or a failed render leave.

#include <gtest/gtest.h>

#include "Project/SoundPadRenderJob.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{
namespace
{

using namespace tracktion_engine;

/** The pad as the render sees it: a file name in a folder, and the file it is given. */
struct RecordingPad  : public Brevane::PadSoundTarget
{
    explicit RecordingPad (juce::File f) : folder (std::move (f)) {}

    juce::File getSoundPadFolder() const override           { return folder; }
    juce::String getPadFileName() const override            { return "pad.wav"; }
    void assignRenderedFile (const juce::File& f) override  { assigned.add (f); }

    juce::File folder;
    // Keeps each file handed over, so a test can tell no assignment from one or a repeated one.
    juce::Array<juce::File> assigned;
};

class SoundPadRenderTest  : public ::testing::Test
{
protected:
    SoundPadRenderTest()
    {
        edit = std::make_unique<Edit> (Edit::Options { *engine, {}, ProjectItemID (0, 1) });
        edit->ensureNumberOfAudioTracks (1);
        pad = std::make_shared<RecordingPad> (folder.getChildFile ("Sound Pad"));
        // The old sound takes the name pad.wav, which is why the tests look for the render at
        // pad(2).wav. Its level of 0.1 differs from the 0.5 the tests render.
        writeConstantWav (pad->folder.getChildFile ("pad.wav"), { 48000.0, 2, 16, 0.1 }, 0.1f);
        // With the fader here, a render that heard it would turn 0.5 into about 0.25, far outside
        // the tests' tolerance.
        edit->getMasterVolumePlugin()->setVolumeDb (-6.0f);
    }

    // Drops the edit ahead of the job slot and the pad, which member order alone would destroy
    // before it.
    ~SoundPadRenderTest() override      { edit.reset(); }

    // Puts one region of constant level on the first track, starting at 0 and covering the whole
    // file, so a single sample is enough to read the gain of a render.
    void addSound (double seconds, float level)
    {
        auto source = writeConstantWav (folder.getChildFile ("source.wav"), { 48000.0, 2, 24, seconds }, level);
        getAudioTracks (*edit)[0]->insertWaveClip ("source", source, { { 0.0, seconds }, 0.0 }, false);
    }

    // Returns "ok", the error text, or an empty string when no result came within 30 s. The extra
    // 50 ms of messages lets anything posted behind the result land before the test looks at files
    // and fader.
    juce::String render (std::function<void()> afterStart = {})
    {
        juce::String outcome;
        bool done = false;
        Brevane::EditOperations::renderPadSound (*edit, pad, runningJob, [&] (const juce::Result& r)
        {
            outcome = r.wasOk() ? juce::String ("ok") : r.getErrorMessage();
            done = true;
        });

        // Runs before any message is pumped here, so a cancel comes ahead of whatever the render
        // does through the message loop.
        if (afterStart != nullptr)
            afterStart();

        // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return done; }, 30000));
        pumpMessagesFor (50);
        return outcome;
    }

    float masterDb() const      { return edit->getMasterVolumePlugin()->getVolumeDb(); }

    TestEngine engine;
    TemporaryFolder folder;
    std::unique_ptr<Edit> edit;
    std::shared_ptr<RecordingPad> pad;
    Brevane::RunningJobSlot runningJob;
};

TEST_F (SoundPadRenderTest, RendersTheMixAtZeroDecibelsIntoANewSixteenBitFileAndPutsTheFaderBack)
{
    addSound (1.0, 0.5f);
    ASSERT_EQ (juce::String ("ok"), render());

    auto expected = pad->folder.getChildFile ("pad(2).wav");
    ASSERT_EQ (1, pad->assigned.size());
    EXPECT_EQ (expected, pad->assigned[0]);

    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true argument has it deleted when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (expected.createInputStream().release(), true));
    ASSERT_TRUE (reader != nullptr);
    EXPECT_EQ (48000.0, reader->sampleRate);
    EXPECT_EQ (2u, reader->numChannels);
    EXPECT_EQ (16u, reader->bitsPerSample);
    EXPECT_EQ (48000, reader->lengthInSamples);

    auto audio = readWav (expected);
    // Sample 24000 is the middle of the second. The tolerance is one 16-bit step.
    EXPECT_NEAR (0.5f, audio.getSample (0, 24000), 1.0f / 32768.0f) << "as at 0 dB, not at the fader's -6 dB";
    EXPECT_NEAR (0.5f, audio.getSample (1, 24000), 1.0f / 32768.0f);
    EXPECT_NEAR (-6.0f, masterDb(), 1.0e-4f);
    EXPECT_TRUE (pad->folder.getChildFile ("pad.wav").existsAsFile()) << "the old sound is kept";
}

TEST_F (SoundPadRenderTest, CancelStopsTheRenderThenRemovesItsFileAndPutsTheFaderBack)
{
    // Two minutes of sound keep the render from ending before the cancel reaches it.
    addSound (120.0, 0.5f);
    EXPECT_EQ (juce::String ("cancelled"), render ([this] { runningJob->cancel(); }));
    // The result can arrive while the render manager still holds its job, so the list is given
    // time to empty before it is checked.
    pumpMessagesUntil ([this] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);

    EXPECT_TRUE (engine->getRenderManager().getJobs().isEmpty()) << "the render was stopped";
    EXPECT_FALSE (pad->folder.getChildFile ("pad(2).wav").exists());
    // The one file left is the old pad.wav.
    EXPECT_EQ (1, pad->folder.getNumberOfChildFiles (juce::File::findFiles)) << "no temporary file either";
    EXPECT_TRUE (pad->assigned.isEmpty());
    EXPECT_NEAR (-6.0f, masterDb(), 1.0e-4f);
}

TEST_F (SoundPadRenderTest, ARenderThatCannotCompleteFailsAndLeavesThePadAlone)
{
    // The source is written before the limit applies, as it is itself larger than 100000 bytes.
    // The render needs 5 x 48000 x 2 channels x 2 bytes, or 960000, and so runs out of room.
    addSound (5.0, 0.5f);
    juce::String outcome;

    {
        ScopedFileSizeLimit disk (100000);
        ASSERT_TRUE (disk.isApplied());
        outcome = render();
    }

    EXPECT_EQ (juce::String ("Failed to render the sound."), outcome);
    EXPECT_FALSE (pad->folder.getChildFile ("pad(2).wav").exists());
    EXPECT_EQ (1, pad->folder.getNumberOfChildFiles (juce::File::findFiles));
    EXPECT_TRUE (pad->assigned.isEmpty());
    EXPECT_NEAR (-6.0f, masterDb(), 1.0e-4f);
}

} // namespace
} // namespace voxlane_test
