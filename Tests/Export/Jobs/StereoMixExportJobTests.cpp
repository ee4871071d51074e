// The stereo mix export end to end on a small generated edit: WAV, MP3 and MP4
// through the real encoders, loudness normalisation (also of a mix past full
// scale, checked on the delivered files by libebur128 after ffmpeg's decoder),
// the true-peak ceiling and the note on where the loudness landed, a source with
// samples no audio holds, and what failures and cancels leave of the target.

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "Export/ExportLaunch.h"
#include "Export/Jobs/StereoMixExportJob.h"
#include "Export/Jobs/LoudnessNormalizer.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Support/LoudnessProbe.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"
#include "Support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    double measureLufs (const juce::AudioBuffer<float>& audio, double rate)
    {
        return integratedLoudness (audio, rate);
    }

    /** The bit rates (kb/s) of the MPEG-1 Layer III frames of a file, in order. */
    std::vector<int> mp3FrameBitRates (const juce::File& f, int& sampleRate)
    {
        // The walk hops from header to header, since a frame's length follows from its own header,
        // and ends at the first bytes that are not one. A trailing tag therefore ends the list
        // quietly, and a file with no frame at the start gives an empty list.
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        auto* b = static_cast<const juce::uint8*> (data.getData());
        const auto size = data.getSize();
        size_t pos = 0;

        // An ID3v2 tag gives its size in four bytes of seven bits, without its own ten-byte
        // header. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame is looked for
        // at 267.
        if (size > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
            pos = 10 + (size_t) ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);

        // Indexed by the header's four-bit field, in kbit/s. The zeros at both ends stand for
        // values that give no usable rate, and the walk stops on them.
        static const int rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        static const int sampleRates[] = { 44100, 48000, 32000, 0 };
        std::vector<int> found;

        while (pos + 4 <= size)
        {
            // The mask 0xfe leaves the protection bit out of the comparison, so 0xfa and 0xfb both
            // pass, with or without a checksum.
            if (b[pos] != 0xff || (b[pos + 1] & 0xfe) != 0xfa)     // sync, MPEG-1, Layer III
                break;

            // The third header byte holds the bit rate in its top four bits, then two bits of
            // sample rate and one of padding. 0x90 is index 9 and index 0 without padding: 128
            // kbit/s at 44100 Hz.
            const int kbps = rates[b[pos + 2] >> 4];
            sampleRate = sampleRates[(b[pos + 2] >> 2) & 3];
            const int padding = (b[pos + 2] >> 1) & 1;

            // A zero sample rate would divide by zero below, and a zero bit rate gives no length
            // to step by.
            if (kbps == 0 || sampleRate == 0)
                break;

            found.push_back (kbps);
            // A frame holds 1152 samples, which is 144 bytes per bit/s over the sample rate,
            // rounded down. At 128 kbit/s and 44100 Hz that is 417 bytes, or 418 with padding; a
            // step one byte off would miss the next header and end the walk.
            pos += (size_t) (144 * kbps * 1000 / sampleRate + padding);
        }

        return found;
    }

    // Gives a test an engine of its own, a folder that holds sources and output, and an edit with
    // three steady sines. Tests that need another programme replace the edit, which must go before
    // the engine it was made with.
    struct StereoMixTest  : public ::testing::Test
    {
        TemporaryFolder folder;
        TestEngine engine;
        std::unique_ptr<te::Edit> edit;

        StereoMixTest()
        {
            // The MP3 tests run this external encoder, so they need the lame program at that path.
            engine->getAudioFileFormatManager().addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File ("/usr/bin/lame")),
                                                               std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File ("/usr/bin/lame")));
            edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) });
            edit->ensureNumberOfAudioTracks (3);

            const double freqs[] = { 220.0, 440.0, 1000.0 };

            for (int i = 0; i < 3; ++i)
            {
                // Three peaks of 0.3 add up to 0.9 at most, so this mix stays under full scale.
                // The sources are at 48 kHz while wav() asks for 44.1 kHz, so the default export
                // also resamples.
                auto f = writeSineWav (folder.getChildFile ("t" + juce::String (i) + ".wav"), { 48000.0, 2, 24, 5.0 }, freqs[i], 0.3f);
                te::getAudioTracks (*edit)[i]->insertWaveClip ("t", f, { { 0.0, 5.0 }, 0.0 }, false);
            }
        }

        ~StereoMixTest() override
        {
            // A render may still be using the edit when a test ends, above all after a cancel. The
            // edit is let go only once the render list is empty or ten seconds have passed.
            pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
            edit.reset();
        }

        // The output has a folder to itself, apart from the sources and references, so that
        // countFilesBesideTarget() sees just what an export leaves there. This only names the
        // file; make() creates the folder.
        juce::File target (const juce::String& name = "Show.wav") const     { return folder.getChildFile ("out").getChildFile (name); }

        std::shared_ptr<StereoMixExportJob> make (const ExportOption& o, const juce::URL& url)
        {
            // The folder has to be there before the job is, because the constructor already deals
            // with the target: it reports an unwritable folder and removes stale temporaries
            // before anything is run.
            target().getParentDirectory().createDirectory();
            return std::make_shared<StereoMixExportJob> (*edit, url, o);
        }

        /** Runs the job on the pool to its end; the progress seen on the way. */
        std::vector<float> run (StereoMixExportJob& job, bool alreadyQueued = false)
        {
            // A job that was queued earlier is only waited for. Running out of time is not
            // reported here, so callers check the job's state afterwards.
            std::vector<float> seen;

            if (! alreadyQueued)
                engine->getBackgroundJobs().addJob (&job, false);

            // The condition doubles as the sampler: whenever the wait polls it, one progress value
            // is noted before the end is tested. Pumping is needed because the render's end
            // arrives through the message loop.
            pumpMessagesUntil ([&] { seen.push_back (job.getCurrentTaskProgress()); return job.finished.load(); }, 60000);
            // The finished flag can be set while the pool still holds the job. Waiting for the
            // pool to let go, without interrupting, allows the caller to destroy the job straight
            // after.
            engine->getBackgroundJobs().pool.removeJob (&job, false, 10000);
            return seen;
        }

        // The loudness target stays at the option's own default, so tests that check a level set
        // loudnessLevel themselves.
        static ExportOption wav (bool loudness, int depth = 16)
        {
            ExportOption o;
            o.loudnessNormalization = loudness;
            o.bitDepth = depth;
            o.sampleRate = 44100.0;
            return o;
        }

        /** A normalised export in that format; bitDepthOrRate is a WAV's bits or an MP3's or MP4's kbit/s. */
        static ExportOption normalised (ExportOption::StereoMixFormat format, int bitDepthOrRate, double sampleRate,
                                        double targetLufs, const juce::File& picture)
        {
            auto o = wav (true);
            o.sampleRate = sampleRate;
            o.stereoMixFormat = format;
            o.loudnessLevel = targetLufs;
            o.pictureURL = juce::URL (picture);

            // For the encoded formats both rate fields get the same number, and the bit depth
            // stays at the 16 that wav() set.
            if (format == ExportOption::wav)
                o.bitDepth = bitDepthOrRate;
            else
                o.mp3BitRate = o.mp4AudioBitRate = bitDepthOrRate;

            return o;
        }

        static juce::String extensionFor (ExportOption::StereoMixFormat format)
        {
            return format == ExportOption::wav ? ".wav" : format == ExportOption::mp3 ? ".mp3" : ".mp4";
        }

        /** A plain picture for the MP4s. */
        juce::File writePicture (juce::Colour colour) const
        {
            juce::Image picture (juce::Image::ARGB, 320, 180, true);
            juce::Graphics (picture).fillAll (colour);
            const auto file = folder.getChildFile ("cover.png");
            // A FileOutputStream opens an existing file at its end, so an earlier picture would
            // stay in front of the new one.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (picture, out);
            return file;
        }

        int countFilesBesideTarget() const
        {
            // Two passes that do not overlap: visible entries first, then those whose names start
            // with a dot. A hidden temporary left behind therefore counts, and so does a folder.
            return target().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                 + target().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
        }
    };
}

TEST_F (StereoMixTest, PlainWavIsTheEnginesRenderUnchanged)
{
    auto job = make (wav (false), juce::URL (target()));
    // The render starts with the construction of the job, before the pool has it, and the target
    // must not appear until the copy.
    ASSERT_EQ (job->getState(), ExportJobState::rendering);
    EXPECT_FALSE (target().exists());

    auto progress = run (*job);
    ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

    // Each stage's share: the render fills 90 %, the copy the rest.
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0f);

    auto reference = folder.getChildFile ("reference.wav");
    // The same edit goes through the engine's render alone, at the rate and depth of the export,
    // so that the two files can be compared byte for byte.
    auto render = createEditRenderJob (*edit, reference, 44100.0, 16);
    RenderingJobListener listener;
    render->addListener (&listener);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.hasFinished(); }, 30000));

    juce::MemoryBlock a, b;
    target().loadFileAsData (a);
    reference.loadFileAsData (b);
    // Two empty or cut-off files would also be equal. Five seconds of 16-bit stereo are 44100 * 5
    // * 4 = 882000 bytes of samples, and the header comes on top.
    EXPECT_GT (a.getSize(), 44100u * 5 * 4);
    EXPECT_TRUE (a == b);
    // The job object is still alive here, so its temporary folder must be gone by the time it has
    // finished and not only when it is destroyed.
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
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new juce::FileInputStream (target()), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Neither the resampling from 48 kHz nor the pass that applies the gain may add or drop
    // samples: 5 s are exactly 220500.
    EXPECT_EQ (reader->lengthInSamples, 44100 * 5);

    // The one entry is the target itself, so no temporary is left in the folder.
    EXPECT_EQ (countFilesBesideTarget(), 1);

    double rate = 0;
    auto audio = readWav (target(), &rate);
    EXPECT_NEAR (measureLufs (std::move (audio), rate), -15.0, 0.1);
}

TEST_F (StereoMixTest, LoudnessIsMeasuredAsTheMixIsRendered)
{
    // Programmes whose loudness is known from elsewhere: EBU R128 reads a stereo
    // 1 kHz sine of peak −23 dBFS as −23.0 LUFS, here as −17 dBFS under a master
    // at −6 dB, so the loudness must be taken after the master. The one whose
    // level changes reads wrong if any part of the mix is missed.
    auto sine = [this] (te::AudioTrack& track, const juce::String& name, float peakDb, double start, double end)
    {
        // Written at the export's own rate and as long as its clip, so no resampling or looping
        // can shift the level that is being checked.
        auto f = writeSineWav (folder.getChildFile (name + ".wav"), { 44100.0, 2, 24, end - start }, 1000.0,
                               juce::Decibels::decibelsToGain (peakDb));
        track.insertWaveClip (name, f, { { start, end }, 0.0 }, false);
    };

    struct Case
    {
        const char* name;
        std::function<void (te::Edit&)> makeProgramme;     // none: the fixture's three loud sines
        ExportOption::StereoMixFormat format;
        double programmeLufs;                               // NaN: only compared with the file
        double deliveredLufs;                               // NaN: not read back
    };

    // A comparison with NaN never holds, so these values are tested with isnan first and their
    // checks are left out.
    const auto unknown = std::numeric_limits<double>::quiet_NaN();
    // The fixture's programme first: the others replace the edit.
    const Case cases[] = {
        { "three loud sines", {}, ExportOption::wav, unknown, -16.0 },
        { "three loud sines, MP3", {}, ExportOption::mp3, unknown, unknown },
        { "−17 dBFS sine, master −6 dB", [&] (te::Edit& e)
          {
              sine (*te::getAudioTracks (e)[0], "sine", -17.0f, 0.0, 6.0);
              e.getMasterVolumePlugin()->setVolumeDb (-6.0f);
          }, ExportOption::wav, -23.0, -23.0 },       // quieter than the target: never raised
        { "a loud second, then quiet", [&] (te::Edit& e)
          {
              sine (*te::getAudioTracks (e)[0], "loud", -6.0f, 0.0, 1.0);
              sine (*te::getAudioTracks (e)[0], "quiet", -20.0f, 1.0, 6.0);
          }, ExportOption::wav, unknown, -16.0 },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.makeProgramme != nullptr)
        {
            // The old edit is destroyed by the assignment below, so renders that still use it have
            // to end first.
            pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
            // n is still the number of this case here, so the third case gets item 12 and the
            // fourth 13, apart from the fixture's 1.
            edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 10 + n) });
            edit->ensureNumberOfAudioTracks (1);
            c.makeProgramme (*edit);
        }

        auto o = wav (true);
        // Both the loud and the quiet case use this one target. A programme at -23 LUFS is under
        // -16 and must come out at -23, while the three sines and the loud second are lowered.
        o.loudnessLevel = -16.0;
        o.stereoMixFormat = c.format;
        auto file = target ("Show " + juce::String (n++) + (c.format == ExportOption::mp3 ? ".mp3" : ".wav"));
        auto job = make (o, juce::URL (file));
        run (*job);
        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        // The value belongs to the mix before any gain or encoding, which is why the MP3 case can
        // be held against a plain WAV render as well.
        const auto measured = job->getLoudnessMeasuredInRender();
        ASSERT_TRUE (measured.has_value());

        if (! std::isnan (c.programmeLufs))
        {
            EXPECT_NEAR (*measured, c.programmeLufs, 0.1);
        }

        // The same mix rendered to a file of its own and read back.
        auto reference = folder.getChildFile ("reference " + juce::String (n) + ".wav");
        auto render = createEditRenderJob (*edit, reference, 44100.0, 24);
        RenderingJobListener listener;
        render->addListener (&listener);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.hasFinished(); }, 30000));
        // The listener lives only for this pass of the loop, so it is taken off the render before
        // it goes out of scope.
        render->removeListener (&listener);
        render = nullptr;
        // Tighter than the delivered checks, since no gain lies between the two: the measurement
        // made during the render and the one of a 24-bit file should differ by little more than
        // rounding.
        EXPECT_NEAR (*measured, measureLufs (readWav (reference), 44100.0), 0.05);

        if (! std::isnan (c.deliveredLufs))
        {
            EXPECT_NEAR (measureLufs (readWav (file), 44100.0), c.deliveredLufs, 0.1);
        }
    }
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
        // The walk stops at the first bad header and all_of holds for an empty list, so without a
        // minimum length a broken file would pass.
        ASSERT_GT (frames.size(), 150u);    // 5 s of 1152-sample frames is 192
        EXPECT_EQ (sampleRate, 44100);
        // A variable rate would show up as other numbers among the frames, even if its average
        // were right.
        EXPECT_TRUE (std::all_of (frames.begin(), frames.end(), [=] (int r) { return r == kbps; }));
    }
}

TEST_F (StereoMixTest, AMixPastFullScaleLandsOnTheTargetInEveryFormat)
{
    // Two tracks of the same broadband programme (noise shaped like speech) at
    // 0.9 peak, in phase: the mix reaches +5 dBFS. The encoders cut the top of
    // the band, the more so the lower the bit rate, which lowers the loudness.
    pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
    edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 20) });
    edit->ensureNumberOfAudioTracks (2);

    const int rate = 48000;
    juce::AudioBuffer<float> voice (2, 8 * rate);
    // A fixed seed gives the same noise on each run, so the tolerances below do not depend on
    // chance.
    juce::Random random (11);

    for (int i = 0; i < voice.getNumSamples(); ++i)
    {
        // The level swells between 0.3 and 1.0 once every 0.8 s, because the absolute sine returns
        // to zero at each multiple of 38400 samples.
        const auto envelope = 0.3f + 0.7f * (float) std::abs (std::sin (juce::MathConstants<double>::pi * i / (0.8 * rate)));

        for (int ch = 0; ch < 2; ++ch)
            voice.setSample (ch, i, 0.9f * envelope * (2.0f * random.nextFloat() - 1.0f));
    }

    const auto source = writeBufferWav (folder.getChildFile ("voice.wav"), voice, rate, 24);

    // The same file starts at the same time on both tracks, so the samples add up exactly: 2 * 0.9
    // = 1.8, which is 5.1 dB above full scale.
    for (auto* track : te::getAudioTracks (*edit))
        track->insertWaveClip ("voice", source, { { 0.0, 8.0 }, 0.0 }, false);

    const auto pictureFile = writePicture (juce::Colours::orange);

    struct Case
    {
        const char* name;
        ExportOption::StereoMixFormat format;
        int bitDepthOrRate;     // WAV: bits; MP3 and MP4: kbit/s
        double target;
        double tolerance;       // LU
    };

    // The encoded cases get twice the tolerance of the WAV ones, for what the encoder and decoder
    // change after the gain has been chosen.
    const Case cases[] = {
        { "WAV 16 bit at -16", ExportOption::wav, 16, -16.0, 0.1 },
        { "WAV 24 bit at -23", ExportOption::wav, 24, -23.0, 0.1 },
        { "MP3 128 kbit/s", ExportOption::mp3, 128, -16.0, 0.2 },
        { "MP3 192 kbit/s", ExportOption::mp3, 192, -16.0, 0.2 },
        { "MP3 256 kbit/s", ExportOption::mp3, 256, -16.0, 0.2 },
        { "MP4 128 kbit/s", ExportOption::mp4, 128, -16.0, 0.2 },
        { "MP4 192 kbit/s", ExportOption::mp4, 192, -16.0, 0.2 },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The export runs at the source's 48 kHz, so resampling plays no part in the level and
        // only the format differs between the cases.
        const auto o = normalised (c.format, c.bitDepthOrRate, rate, c.target, pictureFile);
        auto file = target ("Hot " + juce::String (n++) + extensionFor (c.format));
        auto job = make (o, juce::URL (file));
        run (*job);
        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        // The render measured the mix itself, unclipped.
        ASSERT_TRUE (job->getLoudnessMeasuredInRender().has_value());
        EXPECT_GT (*job->getLoudnessMeasuredInRender(), -2.0);

        double decodedRate = 0;
        // Read back with a decoder from outside the program, so an error shared by the export's
        // writing and measuring code cannot hide. The channel check stops the case if nothing
        // usable was decoded.
        const auto delivered = decodeWithFfmpeg (file, &decodedRate);
        ASSERT_EQ (delivered.getNumChannels(), 2);
        EXPECT_NEAR (integratedLoudness (delivered, decodedRate), c.target, c.tolerance);

        if (c.format == ExportOption::wav)
        {
            // The program's own meter reads the written file alike.
            auto normalizer = LoudnessNormalizer::create (std::unique_ptr<juce::AudioFormatReader> (
                                  juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true)));
            ASSERT_NE (normalizer, nullptr);
            ASSERT_TRUE (normalizer->measure ([] { return false; }).wasOk());
            EXPECT_NEAR (normalizer->getLoudness()[0], c.target, 0.1);

            // Nothing clipped before the gain: no sample sits at full scale.
            EXPECT_EQ (longestRunAtOrAbove (delivered, 0.999f), 0);
        }
    }
}

TEST_F (StereoMixTest, FailuresAndCancelsLeaveTheTargetAsItWas)
{
    struct Case
    {
        const char* name;
        bool targetExists;
        // Runs before the job is made and may change the options, the URL or the edit itself; an
        // empty function leaves the defaults.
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
          "Failed to write to the target file.\n" + target().getFullPathName() + " (" + juce::String (std::strerror (EISDIR)) + ")" },
        // Last: it takes the edit's clips away.
        { "empty edit", true, [&] (auto&, auto&) { for (auto* t : te::getAudioTracks (*edit)) for (auto* c : t->getClips()) c->removeFromParentTrack(); }, false,
          "Failed to render." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Recursive because one case leaves a folder where the target file belongs, and the next
        // case needs that path free.
        target().deleteRecursively();
        target().getParentDirectory().createDirectory();

        // The text is no audio, so any write to the target, even a partial one, shows when it is
        // read back.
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
            // this thread holds: the job sees the cancel while it waits, or is
            // taken off the pool before it starts.
            engine->getBackgroundJobs().addJob (job.get(), false);
            job->cancel();
        }

        // A job to be cancelled was queued above, and the flag keeps it from being added to the
        // pool a second time.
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
            // When nothing was there before, nothing may be there after, not even a partial file.
            // The case whose target is a folder is passed over, as the test made that folder
            // itself.
            EXPECT_FALSE (target().exists());
        }

        // The condition covers the whole "or": one entry if the old file or the folder was there,
        // otherwise none. Dot files count too, so a forgotten temporary fails this.
        EXPECT_EQ (countFilesBesideTarget(), c.targetExists || target().isDirectory() ? 1 : 0);
        // Progress ends at 1 after failures and cancels as well, so whoever follows it sees an
        // end.
        EXPECT_EQ (job->getCurrentTaskProgress(), 1.0f);

    }
}

TEST_F (StereoMixTest, AnUnwritableFolderFailsAtOnceAndKeepsTheTarget)
{
    target().getParentDirectory().createDirectory();
    // The old file has to be written before the folder is closed to new files.
    target().replaceWithText ("old");
    ScopedUnwritableFolder unwritable (target().getParentDirectory());

    // Permission bits do not bind a privileged user, for example, and the test would then prove
    // nothing.
    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    // What the system says to a new file there, asked on its own.
    const auto fd = ::open (target().getSiblingFile ("probe").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Saved at once, because any later call may overwrite errno. The job's message is then
    // compared with the system's own reason instead of a fixed one.
    const auto error = errno;
    ASSERT_LT (fd, 0);

    auto job = make (wav (false), juce::URL (target()));
    // Checked before the job is run: the constructor finds the target unwritable and starts no
    // render, so the user does not wait for a mix that cannot be delivered.
    EXPECT_EQ (job->getState(), ExportJobState::failed);
    EXPECT_EQ (job->getErrorMessage(), "Failed to write to the target file.\n" + target().getFullPathName()
                                        + " (" + juce::String (std::strerror (error)) + ")");
    EXPECT_EQ (job->getRenderJob(), nullptr);
    // A job that failed when it was made can still be queued. It has to finish like any other and
    // leave the old file alone.
    run (*job);
    EXPECT_EQ (target().loadFileAsString(), "old");

    // The job is released first, so this looks at what remains once its destructor has run.
    job.reset();
    EXPECT_FALSE (engine->getTemporaryFileManager().getTempDirectory().getChildFile ("export").exists());
}

TEST_F (StereoMixTest, ACopyThatMeetsAFullDiskNamesTheTargetAndTheSystemsReasonAndKeepsIt)
{
    struct Case
    {
        const char* name;
        std::function<juce::int64 (juce::int64)> limit;     // the disk's room, from the delivered file's size
    };

    // The copy writes blocks of 64 KiB straight through and buffers the last,
    // shorter one: the disk fills up in the first block, or in that last one.
    const Case cases[] = {
        { "full from the start", [] (juce::int64) { return (juce::int64) 1000; } },
        { "full in the last buffered block", [] (juce::int64 size) { return size - 10; } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target().getParentDirectory().createDirectory();
        target().replaceWithText ("the programme exported last week");

        auto job = make (wav (false), juce::URL (target()));
        std::unique_ptr<ScopedFileSizeLimit> fullDisk;
        juce::int64 size = 0;
        // The limit is applied only when the copy is about to start. Set any earlier, it would
        // also stop the render from writing its temporary file, and another error would be
        // reported.
        job->beforeCopy = [&] (juce::int64 bytes)
        {
            size = bytes;
            // The second case needs a last block short enough to be buffered. The samples take
            // 882000 bytes: 13 whole blocks of 65536 make 851968 and leave 30032 plus the header,
            // just under 32768. Another length or format for the export could break this.
            ASSERT_EQ (size % 65536 < 32768, true) << "the last block would not be buffered";
            // Held outside the callback, since the limit has to last through the copy that follows
            // it.
            fullDisk = std::make_unique<ScopedFileSizeLimit> (c.limit (bytes));
        };

        run (*job);
        ASSERT_NE (fullDisk, nullptr);
        EXPECT_TRUE (fullDisk->isApplied());
        // Lifted before the checks, and before the next pass writes its files, so that only the
        // copy runs under the limit.
        fullDisk.reset();

        EXPECT_EQ (job->getState(), ExportJobState::failed);
        // The limit on file size stands in for a full disk, so the reason expected here is the
        // system's text for EFBIG.
        EXPECT_EQ (job->getErrorMessage(), "Failed to copy temporary data to the target path: " + target().getFullPathName()
                                            + " (" + juce::String (std::strerror (EFBIG)) + ")");
        EXPECT_EQ (target().loadFileAsString(), "the programme exported last week");
        EXPECT_EQ (countFilesBesideTarget(), 1);
    }
}

TEST_F (StereoMixTest, TheNextExportRemovesWhatAKilledOneLeftBesideItsTarget)
{
    target().getParentDirectory().createDirectory();
    // Named by the same function for both targets, so the files look like what a stopped export
    // leaves, one for this target and one for another.
    const auto stale = te::TemporaryFileManager::getTemporaryFileBeside (target());
    const auto otherTarget = te::TemporaryFileManager::getTemporaryFileBeside (target ("Other.wav"));
    ASSERT_TRUE (stale.replaceWithData (juce::HeapBlock<char> (100000, true), 100000));
    ASSERT_TRUE (otherTarget.replaceWithText ("another export's"));

    auto job = make (wav (true), juce::URL (target()));
    // The leftover goes when the job is made, before it is queued.
    EXPECT_FALSE (stale.exists());
    run (*job);

    ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();
    juce::StringArray names;

    // The search does not leave out hidden files, so a temporary with a dot in front would be
    // listed too.
    for (auto& f : target().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());

    // A folder is listed in no set order, so the names are sorted before the comparison. The other
    // target's temporary must survive, as that export might still be running.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray (otherTarget.getFileName(), "Show.wav"));
}

TEST_F (StereoMixTest, AnEncoderThatFailsLeavesTheTarget)
{
    // A second engine keeps the unusable encoder away from the fixture's. The edit and the job are
    // declared after it and so are destroyed before it.
    TestEngine brokenEngine;
    auto missing = folder.getChildFile ("no-encoder");
    brokenEngine->getAudioFileFormatManager().addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (missing),
                                                             std::make_unique<juce::LAMEEncoderAudioFormat> (missing));
    te::Edit other (te::Edit::Options { *brokenEngine, {}, te::ProjectItemID (0, 2) });
    other.ensureNumberOfAudioTracks (1);
    te::getAudioTracks (other)[0]->insertWaveClip ("t", folder.getChildFile ("t0.wav"), { { 0.0, 5.0 }, 0.0 }, false);

    auto file = target ("Show.mp3");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("old");

    auto o = wav (true);
    o.stereoMixFormat = ExportOption::mp3;
    StereoMixExportJob job (other, juce::URL (file), o);
    brokenEngine->getBackgroundJobs().addJob (&job, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return job.finished.load(); }, 60000));
    // The job lives on the stack, so the pool has to let go of it before the test returns.
    brokenEngine->getBackgroundJobs().pool.removeJob (&job, false, 10000);

    // The render succeeds and the failure comes in the conversion, so the message names that step,
    // and the old file is still in place because the target is written last.
    EXPECT_EQ (job.getErrorMessage(), "Failed to convert the file format of the postProcess file.");
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
    // Renders of this engine are waited for here, because the fixture's destructor only looks
    // after its own.
    pumpMessagesUntil ([&] { return brokenEngine->getRenderManager().getJobs().isEmpty(); }, 10000);
}

TEST_F (StereoMixTest, ANormalisedExportKeepsItsTruePeakUnderTheCeilingAndSaysWhereItLands)
{
    // Speech-like noise with a hard click every half second: its true peak lies
    // about 13 dB above its loudness, as the peaks of a voice with sharp
    // consonants do. Held as floats past full scale, as a hot mix renders.
    const int rate = 48000;
    juce::AudioBuffer<float> hot (2, 8 * rate);
    juce::Random random (3);

    for (int i = 0; i < hot.getNumSamples(); ++i)
    {
        const auto envelope = 0.3f + 0.7f * (float) std::abs (std::sin (juce::MathConstants<double>::pi * i / (0.8 * rate)));
        // Three samples of 1.2 every 24000, that is twice a second. They raise the peak a great
        // deal but hardly change the loudness.
        const auto click = i % (rate / 2) < 3 ? 1.2f : 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            hot.setSample (ch, i, click + 0.45f * envelope * (2.0f * random.nextFloat() - 1.0f));
    }

    const auto hotLufs = integratedLoudness (hot, rate);
    const auto hotPeak = truePeakDbtp (hot, rate);
    // These checks keep the programme fit for the cases. Brought to -12 LUFS, its peak would lie
    // between 0 and +2.5 dBTP, over the ceiling of -1; at -20 LUFS it lies between -8 and -5.5, so
    // the target can be reached.
    ASSERT_GT (hotLufs, -11.0);
    ASSERT_GT (hotPeak - hotLufs, 12.0);
    ASSERT_LT (hotPeak - hotLufs, 14.5);
    ASSERT_GT (hot.getMagnitude (0, hot.getNumSamples()), 1.0f);

    // The same programme at -17 LUFS.
    auto quiet = hot;
    // A gain in dB moves the loudness by the same amount: a programme at -10 LUFS gets -7 dB to
    // reach -17.
    quiet.applyGain ((float) juce::Decibels::decibelsToGain (-17.0 - hotLufs));

    const auto hotFile = writeBufferWav (folder.getChildFile ("hot.wav"), hot, rate, 32);
    const auto quietFile = writeBufferWav (folder.getChildFile ("quiet.wav"), quiet, rate, 32);

    const auto pictureFile = writePicture (juce::Colours::teal);

    // The three ways an export can end: lowered exactly to the target, lowered further because the
    // true peak would pass the ceiling, or left as it is because the mix is already under the
    // target.
    enum class Lands { onTarget, belowForPeaks, quieter };

    struct Case
    {
        const char* name;
        bool hotMix;
        ExportOption::StereoMixFormat format;
        int bitDepthOrRate;     // WAV: bits; MP3 and MP4: kbit/s
        double sampleRate, target;
        Lands lands;
    };

    const Case cases[] = {
        { "WAV 24 bit 48 kHz at -12", true, ExportOption::wav, 24, 48000.0, -12.0, Lands::belowForPeaks },
        { "WAV 16 bit 44.1 kHz at -12", true, ExportOption::wav, 16, 44100.0, -12.0, Lands::belowForPeaks },
        { "MP3 256 kbit/s at -12", true, ExportOption::mp3, 256, 48000.0, -12.0, Lands::belowForPeaks },
        { "MP3 128 kbit/s 44.1 kHz at -12", true, ExportOption::mp3, 128, 44100.0, -12.0, Lands::belowForPeaks },
        { "MP4 192 kbit/s at -12", true, ExportOption::mp4, 192, 48000.0, -12.0, Lands::belowForPeaks },
        { "WAV 24 bit at -23", true, ExportOption::wav, 24, 48000.0, -23.0, Lands::onTarget },
        { "MP3 192 kbit/s at -20", true, ExportOption::mp3, 192, 48000.0, -20.0, Lands::onTarget },
        { "WAV 24 bit, a -17 LUFS mix at -15", false, ExportOption::wav, 24, 48000.0, -15.0, Lands::quieter },
        { "MP3 256 kbit/s, a -17 LUFS mix at -15", false, ExportOption::mp3, 256, 48000.0, -15.0, Lands::quieter },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
        // The number of the case is added to 30, so no two edits in this test share an item ID.
        edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 30 + n) });
        edit->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*edit)[0]->insertWaveClip ("voice", c.hotMix ? hotFile : quietFile, { { 0.0, 8.0 }, 0.0 }, false);

        const auto o = normalised (c.format, c.bitDepthOrRate, c.sampleRate, c.target, pictureFile);
        auto file = target ("Peaks " + juce::String (n++) + extensionFor (c.format));
        file.getParentDirectory().createDirectory();

        // Through the launch, which shows the box.
        ExportLaunch launch;
        juce::StringArray box;
        // Takes the place of the message box, so the text can be checked and nothing waits for a
        // click.
        launch.showResult = [&] (juce::MessageBoxIconType, const juce::String& text) { box.add (text); };
        launch.startExport (*edit, o, juce::URL (file));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launch.isExporting(); }, 60000));
        // One export gives one message: a second box, or none at all, fails the case here.
        ASSERT_EQ (box.size(), 1);

        double decodedRate = 0;
        const auto delivered = decodeWithFfmpeg (file, &decodedRate);
        ASSERT_EQ (delivered.getNumChannels(), 2) << box[0];
        const auto lufs = integratedLoudness (delivered, decodedRate);
        const auto peak = truePeakDbtp (delivered, decodedRate);

        // Nothing clipped, and the true peak at or under -1 dBTP.
        EXPECT_EQ (longestRunAtOrAbove (delivered, 32767.0f / 32768.0f), 0);
        // Measured on the decoded file, so an overshoot added by the encoder or by resampling
        // counts as well.
        EXPECT_LE (peak, -1.0);

        // Levels and units are held together by no-break spaces in the box.
        const auto lines = juce::StringArray::fromLines (box[0].replace (juce::CharPointer_UTF8 ("\xc2\xa0"), " "));
        // The note stands on the third line, after "Complete" and a line between them. An export
        // that lands on its target has no note; lines[2] is then an empty string, which reads as 0
        // and is not used in that case.
        EXPECT_EQ (lines[0], "Complete");
        const auto said = lines[2].fromFirstOccurrenceOf ("Delivered at ", false, false).getDoubleValue();

        switch (c.lands)
        {
            case Lands::onTarget:
                EXPECT_NEAR (lufs, c.target, c.format == ExportOption::wav ? 0.1 : 0.2);
                EXPECT_EQ (box[0], "Complete");
                break;

            case Lands::belowForPeaks:
                // Lowered only as far as the ceiling asks.
                EXPECT_GT (peak, -1.5);
                // The 0.2 is the widest tolerance an on-target case has, so the two outcomes
                // cannot be confused.
                EXPECT_LT (lufs, c.target - 0.2);
                EXPECT_TRUE (lines[2].endsWith (" LUFS, below the " + juce::String (c.target, 1)
                                                  + " LUFS target, so that its peaks stay under -1 dBTP.")) << box[0];
                // The level named to the user must be that of the delivered file, not one worked
                // out before encoding.
                EXPECT_NEAR (said, lufs, 0.1) << box[0];
                break;

            case Lands::quieter:
                // Never raised; an encoder that cuts the top of the band makes it quieter still.
                if (c.format == ExportOption::wav)
                    EXPECT_NEAR (lufs, -17.0, 0.1);
                else
                    EXPECT_LT (lufs, -16.9);

                EXPECT_TRUE (lines[2].endsWith (" LUFS: the mix is quieter than the " + juce::String (c.target, 1)
                                                  + " LUFS target and is never raised.")) << box[0];
                EXPECT_NEAR (said, lufs, 0.1) << box[0];
                break;
        }

        // Picks the one case at the source's own rate and without an encoder. With a loudness of
        // -10 LUFS and a peak of +3 dBTP, for example, the ceiling asks for -4 dB and the file
        // lands at -14 LUFS.
        if (c.format == ExportOption::wav && c.sampleRate == 48000.0 && c.lands == Lands::belowForPeaks)
        {
            // With nothing resampled or encoded, the gain is the one the ceiling sets.
            EXPECT_NEAR (lufs, hotLufs + (-1.0 - hotPeak), 0.05);
        }
    }
}

TEST_F (StereoMixTest, SamplesNoAudioHoldsAreSilentInTheMixAndTheExportOfIt)
{
    // Two tracks of a float source whose damaged samples are finite but near the
    // largest float: in the mix two of them overflow to infinity.
    const int rate = 48000;
    juce::AudioBuffer<float> damaged (2, 4 * rate), clean (2, 4 * rate);

    for (int i = 0; i < damaged.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            clean.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    // Copied before any sample is damaged, so the two buffers differ only at the places changed
    // below.
    damaged.makeCopyOf (clean);

    // The same positions get a value near the largest float in one buffer and zero in the other,
    // because silence is what the mix should hold there. The two channels have opposite signs, so
    // overflow is tried in both directions.
    for (int i = 1000; i < damaged.getNumSamples(); i += 1157)
        for (int ch = 0; ch < 2; ++ch)
        {
            damaged.setSample (ch, i, ch == 0 ? 3.4e38f : -3.4e38f);
            clean.setSample (ch, i, 0.0f);
        }

    const auto source = writeBufferWav (folder.getChildFile ("damaged.wav"), damaged, rate, 32);
    pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
    edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 50) });
    edit->ensureNumberOfAudioTracks (2);

    for (auto* track : te::getAudioTracks (*edit))
        track->insertWaveClip ("damaged", source, { { 0.0, 4.0 }, 0.0 }, false);

    // The mix heard without the damaged samples: two in-phase copies of the clean programme.
    auto mix = clean;
    // Both tracks play the same samples together, so the mix is twice the source and peaks at
    // about 0.5.
    mix.applyGain (2.0f);

    for (auto normalised : { false, true })
    {
        SCOPED_TRACE (normalised ? "normalised to -16" : "plain");
        auto o = wav (normalised, 24);
        // The rate of the source, so nothing is resampled and the result can be compared sample by
        // sample.
        o.sampleRate = rate;
        o.loudnessLevel = -16.0;
        auto file = target (normalised ? "Repaired normalised.wav" : "Repaired plain.wav");
        auto job = make (o, juce::URL (file));
        run (*job);
        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        const auto delivered = readWav (file);
        // An infinity written to an integer file would be clipped to full scale, so one such
        // sample is enough to fail this.
        EXPECT_EQ (longestRunAtOrAbove (delivered, 32767.0f / 32768.0f), 0);

        // The gain changes the samples of the normalised file, so only its loudness is checked.
        // The plain one must match the expected mix to 1.0e-6, about eight steps of a 24-bit
        // sample, which leaves room for rounding only.
        if (normalised)
            EXPECT_NEAR (integratedLoudness (delivered, rate), -16.0, 0.1);
        else
            EXPECT_LT (maxDifference (delivered, mix), 1.0e-6f);
    }
}
