/*
 * Runs the job that copies sounds into the pads folder on real files and checks what comes out: 48
 * kHz stereo 16-bit WAVs, their names, their peak level, and an empty folder after a failure or a
 * cancel. Most tests go through runDirectly(), which runs the job on the calling thread, so the
 * result and the files are ready when it returns. The pad tests instead call assignFileToPad() and
 * have to turn the message loop until the pad or the message list changes. The fixture gives each
 * test its own engine and temporary folder, while the application settings are shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include "SoundPad/CopyFilesToSoundPadDirectory.h"
#include "SoundPad/PadAssign.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    struct CopyFixture  : public ::testing::Test
    {
        // Members are initialised in the order they are declared, so this must stand before
        // engine, which is handed ownership through the unique_ptr. The raw pointer is kept to
        // read the messages that the engine's UI was asked to show, and must not be deleted here.
        QuietUIBehaviour* ui = new QuietUIBehaviour();
        TestEngine engine { std::unique_ptr<tracktion_engine::UIBehaviour> (ui) };
        TemporaryFolder folder;
        juce::File sources = folder.getChildFile ("sources");
        juce::File pads = folder.getChildFile ("Sound Pad");

        CopyFixture()
        {
            sources.createDirectory();
            pads.createDirectory();
        }

        struct Outcome
        {
            juce::Result result { juce::Result::ok() };
            juce::Array<juce::File> files;
        };

        // Calls runJob() itself instead of giving the job to a pool, so no waiting is needed. It
        // also checks for every caller that the job reports completion exactly once, whether it
        // succeeds, skips files or is cancelled.
        Outcome runDirectly (const juce::StringArray& paths, bool normalise,
                             std::function<void (CopyFilesToSoundPadDirectoryThread&)> onProgress = {})
        {
            CopyFilesToSoundPadDirectoryThread job (*engine, paths, pads, normalise);
            Outcome o;
            int completions = 0;
            // Captures locals by reference, which works because the completion call comes before
            // runJob() returns.
            job.completionCallback = [&] (const juce::Result& r) { o.result = r; ++completions; };

            // The progress value is dropped and the job handed over in its place, so that a test
            // can act on the running job, for example to cancel it.
            if (onProgress != nullptr)
                job.progressCallback = [&] (float) { onProgress (job); };

            job.runJob();
            EXPECT_EQ (completions, 1);
            o.files = job.getNewFiles();
            return o;
        }

        // Takes files of any extension, so a leftover temporary file would be counted along with
        // the WAVs. Subfolders are not searched.
        juce::Array<juce::File> filesInPads() const
        {
            return pads.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        }

        // The caller picks the name, so a file can carry a .wav extension and still have to be
        // refused for its contents.
        juce::File notAudio (const juce::String& name)
        {
            auto f = sources.getChildFile (name);
            f.replaceWithText ("this is not a sound at all, only text that looks long enough");
            return f;
        }
    };

    // The reader owns the stream, and the true argument has the stream deleted when no reader can
    // be made. The result is null for a file that is not a WAV, and otherwise belongs to the
    // caller.
    juce::AudioFormatReader* openWav (const juce::File& f)
    {
        juce::WavAudioFormat wav;
        return wav.createReaderFor (new juce::FileInputStream (f), true);
    }
}

TEST_F (CopyFixture, ConvertsToFortyEightKilohertzStereoSixteenBit)
{
    // The braces give rate, channels, bits and seconds: one second of 44.1 kHz mono at 24 bits, so
    // rate, channel count and depth all have to be converted.
    auto source = writeSineWav (sources.getChildFile ("voice.wav"), { 44100.0, 1, 24, 1.0 }, 440.0, 0.5f);

    auto o = runDirectly ({ source.getFullPathName() }, false);

    ASSERT_TRUE (o.result.wasOk()) << o.result.getErrorMessage();
    ASSERT_EQ (o.files.size(), 1);
    EXPECT_EQ (o.files[0], pads.getChildFile ("voice.wav"));

    std::unique_ptr<juce::AudioFormatReader> reader (openWav (o.files[0]));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->lengthInSamples, 48000);     // 44100 * 48000 / 44100

    auto audio = readWav (o.files[0]);
    float maxDifference = 0.0f;

    // The one source channel must reach both outputs sample for sample, hence the exact zero
    // below.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        maxDifference = std::max (maxDifference, std::abs (audio.getSample (0, i) - audio.getSample (1, i)));

    EXPECT_EQ (maxDifference, 0.0f);
    // Looks at samples 4800 to 43199 and so leaves out 0.1 s at each end, where resampling can
    // disturb the level.
    EXPECT_NEAR (audio.getMagnitude (0, 4800, 38400), 0.5f, 0.01f);

    // 440 Hz stays 440 Hz: count the rising zero crossings of the middle second's part.
    int crossings = 0;

    // Starts one past 4800 because each step also reads the sample before it. The range spans
    // 38400 samples, or 0.8 s, and 0.8 * 440 gives 352 crossings, with two to spare for where the
    // range cuts the wave.
    for (int i = 4801; i < 4800 + 48000 - 9600; ++i)
        if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            ++crossings;

    EXPECT_NEAR (crossings, 352, 2);    // 0.8 s of 440 Hz
}

TEST_F (CopyFixture, SixteenBitCopiesTakeTheNearestStep)
{
    // A constant level between two 16-bit steps comes out at the nearer one, above
    // zero and below it alike.
    struct Case { double steps; int expected; };
    // The four cases tell rounding from its neighbours: cutting off the fraction would turn 1000.6
    // into 1000, and rounding down would turn -1000.4 into -1001.
    const Case cases[] = { { 1000.6, 1001 }, { 1000.4, 1000 }, { -1000.4, -1000 }, { -1000.6, -1001 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.steps);
        // The source is 32-bit so that it can hold a level between two 16-bit steps, and already
        // at 48 kHz so that a rate change does not alter the level.
        auto source = writeConstantWav (sources.getChildFile ("level.wav"), { 48000.0, 1, 32, 0.5 }, (float) (c.steps / 32768.0));
        auto o = runDirectly ({ source.getFullPathName() }, false);
        ASSERT_TRUE (o.result.wasOk()) << o.result.getErrorMessage();

        auto audio = readWav (o.files[0]);
        ASSERT_EQ (audio.getNumSamples(), 24000);

        // Sample 12000 is the middle of the 24000. Multiplying by 32768, a power of two, is exact
        // in float, so the step can be compared without a tolerance.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (audio.getSample (ch, 12000) * 32768.0f, (float) c.expected);

        o.files[0].deleteFile();
    }
}

TEST_F (CopyFixture, EachSourceBecomesAWavNamedAfterItOfTheLengthItsRateGives)
{
    // Other containers are made from a WAV by sox, so that what reads them is
    // not what wrote them.
    struct Case { const char* extension; double rate; double seconds; juce::int64 expected; };
    // The expected length is the source's sample count scaled to 48 kHz: 0.1 s at 22050 Hz is 2205
    // samples, and 2205 * 48000 / 22050 is 4800.
    const Case cases[] = { { "wav", 44100.0, 0.5, 24000 }, { "wav", 22050.0, 0.1, 4800 }, { "wav", 96000.0, 0.25, 12000 },
                           { "wav", 44100.0, 0.01, 480 }, { "aiff", 44100.0, 0.5, 24000 }, { "flac", 22050.0, 0.1, 4800 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.rate) + " " + juce::String (c.seconds));
        auto source = writeSineWav (sources.getChildFile ("s.wav"), { c.rate, 2, 16, c.seconds });

        // Needs the sox program to be installed; without it the test fails, it is not skipped.
        if (juce::String (c.extension) != "wav")
        {
            auto converted = sources.getChildFile ("s." + juce::String (c.extension));
            juce::ChildProcess sox;
            ASSERT_TRUE (sox.start (juce::StringArray { "sox", source.getFullPathName(), converted.getFullPathName() }));
            ASSERT_TRUE (sox.waitForProcessToFinish (30000));
            ASSERT_EQ (sox.getExitCode(), 0u) << sox.readAllProcessOutput();
            source.deleteFile();
            // From here source names the converted file, so the delete at the end of the loop
            // removes that one.
            source = converted;
        }

        auto o = runDirectly ({ source.getFullPathName() }, false);
        ASSERT_TRUE (o.result.wasOk()) << o.result.getErrorMessage();
        ASSERT_EQ (o.files.size(), 1);
        EXPECT_EQ (o.files[0].getFileName(), "s.wav");

        // A RIFF WAVE file, whatever the source's container.
        juce::MemoryBlock header;
        o.files[0].loadFileAsData (header);
        // The two tags sit at offsets 0 and 8 with four size bytes between them, so at least 12
        // bytes must be there before they are read.
        ASSERT_GE (header.getSize(), (size_t) 12);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (header.getData()), 4), "RIFF");
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (header.getData()) + 8, 4), "WAVE");

        std::unique_ptr<juce::AudioFormatReader> reader (openWav (o.files[0]));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->lengthInSamples, c.expected);
        // Closes the file before it is deleted, since Windows refuses to delete a file that is
        // still open.
        reader.reset();

        // Frees the name for the next case, which would otherwise get s(2).wav and fail the name
        // check.
        o.files[0].deleteFile();
        source.deleteFile();
    }
}

TEST_F (CopyFixture, NormalisingBringsThePeakToFullScale)
{
    auto quiet = writeSineWav (sources.getChildFile ("quiet.wav"), { 48000.0, 2, 24, 0.5 }, 1000.0, 0.125f);
    // Silence has a peak of zero, so no gain can bring it to full scale. It must come through as
    // zeros and not as the result of a division by zero.
    auto silent = writeConstantWav (sources.getChildFile ("silent.wav"), { 48000.0, 1, 16, 0.5 }, 0.0f);

    auto o = runDirectly ({ quiet.getFullPathName(), silent.getFullPathName() }, true);

    ASSERT_TRUE (o.result.wasOk()) << o.result.getErrorMessage();
    ASSERT_EQ (o.files.size(), 2);

    auto loud = readWav (o.files[0]);
    EXPECT_EQ (loud.getNumSamples(), 24000);
    // Without a channel argument the magnitude covers both channels. A peak of 0.125 needs a gain
    // of 8 to arrive at 1.0.
    EXPECT_NEAR (loud.getMagnitude (0, loud.getNumSamples()), 1.0f, 0.002f);

    auto stillSilent = readWav (o.files[1]);
    EXPECT_EQ (stillSilent.getNumSamples(), 24000);
    EXPECT_EQ (stillSilent.getMagnitude (0, stillSilent.getNumSamples()), 0.0f);

    // Nothing but the two sounds is left behind.
    EXPECT_EQ (filesInPads().size(), 2);
}

TEST_F (CopyFixture, ATakenNameGetsAFreshOneAndTheOldFileStays)
{
    pads.getChildFile ("kick.wav").replaceWithText ("the old kick");
    // Just the last extension is replaced, so this one keeps "kick.aiff" as its base name and does
    // not compete for kick.wav.
    auto source = writeSineWav (sources.getChildFile ("kick.aiff.wav"), { 48000.0, 1, 16, 0.1 });
    auto other = writeSineWav (sources.getChildFile ("kick.wav"), { 48000.0, 1, 16, 0.1 });

    // The first source meets the old kick.wav and moves on to kick(2).wav; the second finds its
    // name free.
    auto o = runDirectly ({ other.getFullPathName(), source.getFullPathName() }, false);

    ASSERT_TRUE (o.result.wasOk());
    ASSERT_EQ (o.files.size(), 2);
    EXPECT_EQ (o.files[0].getFileName(), "kick(2).wav");
    EXPECT_EQ (o.files[1].getFileName(), "kick.aiff.wav");
    EXPECT_EQ (pads.getChildFile ("kick.wav").loadFileAsString(), "the old kick");
}

TEST_F (CopyFixture, SourcesThatAreNotAudioAreLeftOut)
{
    auto good = writeSineWav (sources.getChildFile ("good.wav"), { 48000.0, 1, 16, 0.1 });
    auto bad = notAudio ("bad.wav");

    auto o = runDirectly ({ good.getFullPathName(), bad.getFullPathName() }, false);
    EXPECT_TRUE (o.result.wasOk());
    ASSERT_EQ (o.files.size(), 1);
    EXPECT_EQ (o.files[0].getFileName(), "good.wav");

    // An unreadable file and a missing one are treated alike: both are skipped and the job still
    // ends well, with an empty list. A caller has to look at the list to learn that nothing was
    // copied.
    auto none = runDirectly ({ bad.getFullPathName(), sources.getChildFile ("missing.wav").getFullPathName() }, false);
    EXPECT_TRUE (none.result.wasOk());
    EXPECT_TRUE (none.files.isEmpty());
    EXPECT_EQ (filesInPads().size(), 1);
}

TEST_F (CopyFixture, AWriteFailureRemovesEveryNewFile)
{
    // Sized around the limit of 100000 bytes. At four bytes a frame the small copy takes 2400 * 4
    // = 9600 bytes and fits, while the big one needs 96000 * 4 = 384000. The failure thus comes
    // after one copy has succeeded, and that copy must go too.
    auto small = writeSineWav (sources.getChildFile ("small.wav"), { 48000.0, 1, 16, 0.05 });
    auto big = writeSineWav (sources.getChildFile ("big.wav"), { 48000.0, 1, 16, 2.0 });

    for (bool normalise : { false, true })
    {
        SCOPED_TRACE (normalise ? "normalised" : "plain");

        // In a child process: the limit must not meet the test runner's other threads.
        const int code = runWithFileSizeLimit (100000, [&]
        {
            CopyFilesToSoundPadDirectoryThread job (*engine, { small.getFullPathName(), big.getFullPathName() }, pads, normalise);
            juce::Result result = juce::Result::ok();
            job.completionCallback = [&] (const juce::Result& r) { result = r; };
            job.runJob();

            // Expectations that fail in the child would not reach the parent's test result, so the
            // outcome travels back as an exit code: 1 for a wrong message, 2 for files still
            // listed.
            if (result.getErrorMessage() != "write error")  return 1;
            if (! job.getNewFiles().isEmpty())              return 2;
            return 0;
        });

        EXPECT_EQ (code, 0);
        // The folder is on disk and shared with the child, so the parent can check the clean-up
        // itself.
        EXPECT_TRUE (filesInPads().isEmpty()) << filesInPads()[0].getFullPathName();
    }
}

TEST_F (CopyFixture, CancelRemovesThePartialFile)
{
    auto source = writeSineWav (sources.getChildFile ("long.wav"), { 48000.0, 1, 16, 3.0 });
    auto second = writeSineWav (sources.getChildFile ("second.wav"), { 48000.0, 1, 16, 0.1 });

    for (bool normalise : { false, true })
    {
        SCOPED_TRACE (normalise ? "normalised" : "plain");
        // Asks the job to stop at its first progress report, while the three-second source is
        // still being worked on. The second source is there to show that the job does not go on to
        // the next file.
        auto o = runDirectly ({ source.getFullPathName(), second.getFullPathName() }, normalise,
                              [] (CopyFilesToSoundPadDirectoryThread& job) { job.signalJobShouldExit(); });

        EXPECT_EQ (o.result.getErrorMessage(), "canceled");
        EXPECT_TRUE (o.files.isEmpty());
        EXPECT_TRUE (filesInPads().isEmpty());
    }
}

//==============================================================================
struct PadCopyFixture  : public CopyFixture
{
    // The declaration order matters here as well: the tree must exist before the pad set built on
    // it, and the set before the pad taken from it.
    juce::ValueTree projectState { "PROJECT" };
    PadAssign pads_ { projectState };
    std::shared_ptr<Pad> pad = pads_.getPad (0, 0);

    // Either outcome ends the wait: a new message on failure or a new file name on success. An
    // assignment that leaves the name as it was and shows no message would use up the full ten
    // seconds. The last 50 ms let a late second message or change come in before the test looks.
    void assignAndWait (const juce::File& source)
    {
        auto before = ui->messages.size();
        auto filenameBefore = pad->getFilename();
        assignFileToPad (*engine, pads, pad, source);
        pumpMessagesUntil ([&] { return ui->messages.size() > before || pad->getFilename() != filenameBefore; }, 10000);
        pumpMessagesFor (50);
    }
};

TEST_F (PadCopyFixture, AssigningCopiesAndPointsThePadAtTheCopy)
{
    // Given a special function first, so that the assignment has something to clear.
    pad->advanced = padAdvancedBleep;
    auto source = writeSineWav (sources.getChildFile ("snare.wav"), { 44100.0, 1, 16, 0.2 });

    assignAndWait (source);

    EXPECT_EQ (pad->getFilename(), "snare.wav");
    EXPECT_EQ (pad->advanced.get(), "");
    EXPECT_TRUE (pads.getChildFile ("snare.wav").existsAsFile());
    EXPECT_TRUE (ui->messages.isEmpty());
}

TEST_F (PadCopyFixture, AFileThatIsNotAudioIsReportedAndThePadKeepsWhatItHad)
{
    // One case has a file and the other a special function, as a refused file must disturb
    // neither.
    struct Case { const char* filename; const char* advanced; };
    const Case cases[] = { { "kick.wav", "" }, { "", padAdvancedReverb } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.filename);
        pad->filename = c.filename;
        pad->advanced = c.advanced;
        // Each case expects exactly one message, so those of the case before must go.
        ui->messages.clear();

        assignAndWait (notAudio ("fake.wav"));

        EXPECT_EQ (pad->getFilename(), c.filename);
        EXPECT_EQ (pad->advanced.get(), c.advanced);
        ASSERT_EQ (ui->messages.size(), 1);
        EXPECT_EQ (ui->messages[0], "The file can't be read as audio.");
    }
}

TEST_F (PadCopyFixture, NormalisingFollowsTheSettingAtTheMomentOfAssigning)
{
    auto& settings = *tracktion_engine::ApplicationSettings::getInstance();
    auto source = writeSineWav (sources.getChildFile ("soft.wav"), { 48000.0, 1, 16, 0.2 }, 1000.0, 0.25f);

    // These settings outlive the test, so the value is removed first to test the default, which
    // leaves the peak at 0.25.
    settings.removeValue ("PAD_NormalizeAtAssigning");
    assignAndWait (source);
    EXPECT_NEAR (readWav (pads.getChildFile (pad->getFilename())).getMagnitude (0, 9600), 0.25f, 0.01f);

    settings.setValue ("PAD_NormalizeAtAssigning", 1);
    // The source is the same, but its name is now taken, so the pad's file name changes to
    // soft(2).wav and ends the wait. The engine and pads are kept as they were, so the new value
    // has to be read at this call.
    assignAndWait (source);
    EXPECT_EQ (pad->getFilename(), "soft(2).wav");
    EXPECT_NEAR (readWav (pads.getChildFile (pad->getFilename())).getMagnitude (0, 9600), 1.0f, 0.002f);
    // Later tests in the same process would otherwise find normalising switched on.
    settings.removeValue ("PAD_NormalizeAtAssigning");
}
