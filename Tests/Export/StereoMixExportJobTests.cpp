// The stereo mix export end to end on a small generated edit: WAV and MP3
// through the real encoder, loudness normalisation, and what failures and
// cancels leave of the target.

#include <gtest/gtest.h>
#include <cmath>

#include "Export/StereoMixExportJob.h"
#include "Export/LoudnessNormalizer.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    // Exports a generated edit through StereoMixExportJob and examines the resulting file or,
    // after a failure or cancel, the untouched target. The fixture puts three sine tracks on its
    // own engine; make builds a job for a URL, and run queues it, pumps messages until it has
    // finished and returns the progress seen. Results are checked against a separate engine
    // render, by measuring loudness again with LoudnessNormalizer, or by walking the MP3 frames.
    // Message pumping matters throughout, because the end of a render is reported through the
    // message loop.
    double measureLufs (juce::AudioBuffer<float> audio, double rate)
    {
        auto n = LoudnessNormalizer::create (std::move (audio), (int) rate);
        // The callback is the cancel check; answering false lets the measurement run to its end.
        n->measure ([] { return false; });
        auto v = n->getLoudness();
        // Zero stands for no result and is far from the tested -15, so a failed measurement cannot
        // pass as a match.
        return v.empty() ? 0.0 : v[0];
    }

    /** The bit rates (kb/s) of the MPEG-1 Layer III frames of a file, in order. */
    std::vector<int> mp3FrameBitRates (const juce::File& f, int& sampleRate)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        auto* b = static_cast<const juce::uint8*> (data.getData());
        const auto size = data.getSize();
        size_t pos = 0;

        // An ID3v2 tag may come before the audio. Its length is stored as four bytes of seven bits
        // each and leaves out the 10-byte header: bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the
        // frames start at 267.
        if (size > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
            pos = 10 + (size_t) ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);

        // Indexed by the four-bit field of the header. The first and last entries name no fixed
        // rate and are 0, which ends the walk below.
        static const int rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        static const int sampleRates[] = { 44100, 48000, 32000, 0 };
        std::vector<int> found;

        while (pos + 4 <= size)
        {
            // The mask ignores the lowest bit, which tells whether a checksum follows, so 0xfa and
            // 0xfb both pass. Anything else, such as a tag at the end of the file, stops the walk.
            if (b[pos] != 0xff || (b[pos + 1] & 0xfe) != 0xfa)     // sync, MPEG-1, Layer III
                break;

            // A third byte of 0x90 gives index 9 here, 128 kb/s, then index 0 for 44100 Hz and no
            // padding.
            const int kbps = rates[b[pos + 2] >> 4];
            sampleRate = sampleRates[(b[pos + 2] >> 2) & 3];
            const int padding = (b[pos + 2] >> 1) & 1;

            // Stops before a zero sample rate can reach the division below, or a zero bit rate can
            // leave the position almost standing still.
            if (kbps == 0 || sampleRate == 0)
                break;

            found.push_back (kbps);
            // A frame holds 1152 samples, and 1152 / 8 = 144. At 128 kb/s and 44100 Hz that is 417
            // bytes after integer division, or 418 with padding.
            pos += (size_t) (144 * kbps * 1000 / sampleRate + padding);
        }

        return found;
    }

    struct StereoMixTest  : public ::testing::Test
    {
        TemporaryFolder folder;
        TestEngine engine;
        std::unique_ptr<te::Edit> edit;

        StereoMixTest()
        {
            // The MP3 tests need the encoder program at this path; the WAV tests do not use it.
            engine->getAudioFileFormatManager().addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File ("/usr/bin/lame")),
                                                               std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File ("/usr/bin/lame")));
            edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) });
            edit->ensureNumberOfAudioTracks (3);

            const double freqs[] = { 220.0, 440.0, 1000.0 };

            for (int i = 0; i < 3; ++i)
            {
                auto f = writeSineWav (folder.getChildFile ("t" + juce::String (i) + ".wav"), { 48000.0, 2, 24, 5.0 }, freqs[i], 0.3f);
                te::getAudioTracks (*edit)[i]->insertWaveClip ("t", f, { { 0.0, 5.0 }, 0.0 }, false);
            }
        }

        ~StereoMixTest() override
        {
            // Render jobs may still refer to the edit, and they leave the list only while messages
            // are pumped, so this wait has to come before the edit is destroyed.
            pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
            edit.reset();
        }

        // Lives in its own subfolder, apart from the source WAVs, so that countFilesBesideTarget
        // sees nothing but what exports leave.
        juce::File target (const juce::String& name = "Show.wav") const     { return folder.getChildFile ("out").getChildFile (name); }

        std::shared_ptr<StereoMixExportJob> make (const ExportOption& o, const juce::URL& url)
        {
            // The job already examines its target in the constructor, so the folder has to exist
            // before the job is made.
            target().getParentDirectory().createDirectory();
            return std::make_shared<StereoMixExportJob> (*edit, url, o);
        }

        /** Runs the job on the pool to its end; the progress seen on the way. */
        std::vector<float> run (StereoMixExportJob& job, bool alreadyQueued = false)
        {
            std::vector<float> seen;

            if (! alreadyQueued)
                engine->getBackgroundJobs().addJob (&job, false);

            // Progress is sampled before the flag is read, so the list has at least one entry even
            // for a job that ends at once.
            pumpMessagesUntil ([&] { seen.push_back (job.getCurrentTaskProgress()); return job.finished.load(); }, 60000);
            // The finished flag can be raised before the pool has let go of the job. Waiting here
            // allows the caller to destroy it afterwards.
            engine->getBackgroundJobs().pool.removeJob (&job, false, 10000);
            return seen;
        }

        static ExportOption wav (bool loudness, int depth = 16)
        {
            ExportOption o;
            o.loudnessNormalization = loudness;
            o.bitDepth = depth;
            o.sampleRate = 44100.0;
            return o;
        }

        // Counts in two passes: visible entries first, then names beginning with a dot, so that a
        // temporary file left under a hidden name is found too. The target itself is included.
        int countFilesBesideTarget() const
        {
            return target().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                 + target().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
        }
    };
}

TEST_F (StereoMixTest, PlainWavIsTheEnginesRenderUnchanged)
{
    auto job = make (wav (false), juce::URL (target()));
    ASSERT_EQ (job->getState(), ExportJobState::rendering);
    // Building the job must not create the target, even though it has already started rendering.
    EXPECT_FALSE (target().exists());

    auto progress = run (*job);
    ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

    // Each stage's share: the render fills 90 %, the copy the rest.
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0f);

    auto reference = folder.getChildFile ("reference.wav");
    // Rendered with the job's own rate and depth, since the files are compared byte for byte,
    // headers included.
    auto render = createEditRenderJob (*edit, reference, 44100.0, 16);
    RenderingJobListener listener;
    render->addListener (&listener);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.hasFinished(); }, 30000));

    juce::MemoryBlock a, b;
    target().loadFileAsData (a);
    reference.loadFileAsData (b);
    // 5 s of stereo 16-bit audio is 44100 * 5 * 4 = 882000 bytes, and the header comes on top.
    // This rules out two empty files comparing equal.
    EXPECT_GT (a.getSize(), 44100u * 5 * 4);
    EXPECT_TRUE (a == b);
    EXPECT_FALSE (engine->getTemporaryFileManager().getTempDirectory().getChildFile ("export").exists());
}

TEST_F (StereoMixTest, LoudWavIsLoweredToTheTargetAt16Bit)
{
    auto o = wav (true);
    o.loudnessLevel = -15.0;
    auto job = make (o, juce::URL (target()));
    auto progress = run (*job);
    ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));

    juce::WavAudioFormat wavFormat;
    // The reader takes ownership of the stream, and the true has it deleted even if no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new juce::FileInputStream (target()), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Normalising must neither drop nor add samples at the ends.
    EXPECT_EQ (reader->lengthInSamples, 44100 * 5);

    double rate = 0;
    auto audio = readWav (target(), &rate);
    EXPECT_NEAR (measureLufs (std::move (audio), rate), -15.0, 0.1);
}

TEST_F (StereoMixTest, Mp3IsConstantBitRateAtEachChoice)
{
    for (int kbps : { 128, 192, 256 })
    {
        SCOPED_TRACE (kbps);
        auto o = wav (false);
        o.stereoMixFormat = ExportOption::mp3;
        o.mp3BitRate = kbps;
        auto file = target ("Show " + juce::String (kbps) + ".mp3");
        auto job = make (o, juce::URL (file));
        run (*job);
        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        int sampleRate = 0;
        auto frames = mp3FrameBitRates (file, sampleRate);
        // Also keeps all_of below from passing on an empty list, which is what the walk returns if
        // the file does not begin with a frame.
        ASSERT_GT (frames.size(), 150u);    // 5 s of 1152-sample frames is 192
        EXPECT_EQ (sampleRate, 44100);
        EXPECT_TRUE (std::all_of (frames.begin(), frames.end(), [=] (int r) { return r == kbps; }));
    }
}

TEST_F (StereoMixTest, FailuresAndCancelsLeaveTheTargetAsItWas)
{
    struct Case
    {
        const char* name;
        bool targetExists;
        // Runs just before the job is made and may change the options, the URL or the edit. The
        // cancel cases leave it empty, and the loop then skips it.
        std::function<void (ExportOption&, juce::URL&)> setUp;
        bool cancelBeforeRun;
        juce::String message;       // empty: cancelled
    };

    const Case cases[] = {
        { "cancel, new target", false, {}, true, {} },
        { "cancel, existing target", true, {}, true, {} },
        { "not a local file", false, [] (auto&, auto& url) { url = juce::URL ("https://example.com/show.wav"); }, false,
          "Failed to write to the target file." },
        { "target is a folder", false, [&] (auto&, auto& url) { target().createDirectory(); url = juce::URL (target()); }, false,
          "Failed to write to the target file." },
        // Last: it takes the edit's clips away.
        { "empty edit", true, [&] (auto&, auto&) { for (auto* t : te::getAudioTracks (*edit)) for (auto* c : t->getClips()) c->removeFromParentTrack(); }, false,
          "Failed to render." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Recursive because the folder case leaves a directory at the target's path, which the
        // next case has to replace with a file.
        target().deleteRecursively();
        target().getParentDirectory().createDirectory();

        if (c.targetExists)
            target().replaceWithText ("the programme exported last week");

        auto o = wav (false);
        juce::URL url (target());

        if (c.setUp != nullptr)
            c.setUp (o, url);

        auto job = make (o, url);

        if (c.cancelBeforeRun)
        {
            // The render's end can only be reported by the message loop, which
            // this thread holds: the job is bound to see the cancel while it waits.
            engine->getBackgroundJobs().addJob (job.get(), false);
            // Set after queueing, so the job may be waiting or already running; both must end as
            // cancelled.
            job->signalJobShouldExit();
        }

        // A cancelled case is in the pool already, and the flag keeps run from adding it a second
        // time.
        run (*job, c.cancelBeforeRun);

        if (c.message.isEmpty())
        {
            EXPECT_EQ (job->getState(), ExportJobState::cancelled);
            EXPECT_EQ (job->getErrorMessage(), juce::String());
        }
        else
        {
            EXPECT_EQ (job->getState(), ExportJobState::failed);
            EXPECT_EQ (job->getErrorMessage(), c.message);
        }

        if (c.targetExists)
        {
            EXPECT_EQ (target().loadFileAsString(), "the programme exported last week");
        }
        else if (! target().isDirectory())
        {
            EXPECT_FALSE (target().exists());
        }

        // The one entry allowed is the old file or the folder made by the set-up. More would be a
        // temporary file left behind, for example under a hidden name.
        EXPECT_EQ (countFilesBesideTarget(), c.targetExists || target().isDirectory() ? 1 : 0);
        // Failed and cancelled jobs must report full progress too, not just finished ones.
        EXPECT_EQ (job->getCurrentTaskProgress(), 1.0f);

    }
}

TEST_F (StereoMixTest, AnUnwritableFolderFailsAtOnceAndKeepsTheTarget)
{
    // The folder and the old file have to be in place before write access is taken away.
    target().getParentDirectory().createDirectory();
    target().replaceWithText ("old");
    ScopedUnwritableFolder unwritable (target().getParentDirectory());

    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    auto job = make (wav (false), juce::URL (target()));
    EXPECT_EQ (job->getState(), ExportJobState::failed);
    EXPECT_EQ (job->getErrorMessage(), "Failed to write to the target file.");
    // The constructor has found the target unwritable and started no render. The run below must
    // leave both the failure and the old file alone.
    EXPECT_EQ (job->getRenderJob(), nullptr);
    run (*job);
    EXPECT_EQ (target().loadFileAsString(), "old");
}

TEST_F (StereoMixTest, AnEncoderThatFailsLeavesTheTarget)
{
    // A second engine is used because the fixture's own already has a working encoder registered.
    TestEngine brokenEngine;
    // Nothing is ever created under this name, so starting the encoder is bound to fail.
    auto missing = folder.getChildFile ("no-encoder");
    brokenEngine->getAudioFileFormatManager().addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (missing),
                                                             std::make_unique<juce::LAMEEncoderAudioFormat> (missing));
    // Declared after its engine and before the job, so it is destroyed after the job and while the
    // engine still exists.
    te::Edit other (te::Edit::Options { *brokenEngine, {}, te::ProjectItemID (0, 2) });
    other.ensureNumberOfAudioTracks (1);
    te::getAudioTracks (other)[0]->insertWaveClip ("t", folder.getChildFile ("t0.wav"), { { 0.0, 5.0 }, 0.0 }, false);

    auto file = target ("Show.mp3");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("old");

    // With normalisation on, the render and the loudness stage come first, so the failure arises
    // late, when the processed file is to be converted.
    auto o = wav (true);
    o.stereoMixFormat = ExportOption::mp3;
    StereoMixExportJob job (other, juce::URL (file), o);
    brokenEngine->getBackgroundJobs().addJob (&job, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return job.finished.load(); }, 60000));
    // The job is a local object, so the pool must have released it before the test returns.
    brokenEngine->getBackgroundJobs().pool.removeJob (&job, false, 10000);

    EXPECT_EQ (job.getErrorMessage(), "Failed to convert the file format of the postProcess file.");
    EXPECT_EQ (file.loadFileAsString(), "old");
    // The fixture's destructor waits for its own engine only; this edit's render jobs have to be
    // waited for here, before the edit goes out of scope.
    pumpMessagesUntil ([&] { return brokenEngine->getRenderManager().getJobs().isEmpty(); }, 10000);
}
