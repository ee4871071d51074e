/*
 * Feeds generated WAV files to the worker that silences a time range, or everything outside it,
 * and reads the results back sample by sample. A run sets the callbacks and the request, starts
 * the worker and pumps messages until completion arrives; errors are then read as one entry per
 * file, empty for success. The failure tests make sources unreadable, folders unwritable or the
 * disk full, or cancel early, and check both the reported text and that no partial file or open
 * descriptor stays behind.
 */
#include <gtest/gtest.h>

#include "Project/RegionMuteWorker.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnwritableFolder.h"
#include "Support/WavFixtures.h"

using voxlane_test::pumpMessagesUntil;
using voxlane_test::TemporaryFolder;
using voxlane_test::WavSpec;

namespace
{
    // Holds one worker together with what its callbacks have recorded. The callbacks capture this
    // object's address, so it must stay where it was built for as long as the worker may call
    // them.
    struct WorkerRun
    {
        RegionMuteWorker::Ptr worker = RegionMuteWorker::create();
        int completions = 0;
        std::vector<double> progress;
        bool started = false;

        WorkerRun (std::vector<RegionMuteItem> list, bool muteOutside)
        {
            juce::Array<RegionMuteItem> items;

            for (auto& item : list)
                items.add (item);

            worker->onProgress = [this] (double p) { progress.push_back (p); };
            // Counted rather than flagged, so that a second completion would be noticed.
            worker->onComplete = [this] { ++completions; };
            worker->setRequest ({ items, muteOutside });
        }

        /** Starts, and runs the message loop until completion has been reported. */
        bool run()
        {
            // The result of start() is kept and not acted on: a request that is refused still
            // reports completion, and the wait below depends on that.
            started = worker->start();
            return pumpMessagesUntil ([this] { return completions > 0; }, 20000);
        }
    };

    /** Open file descriptors of this process. */
    int countOpenFiles()
    {
        // Linux lists one entry here for each open descriptor. The process has others open as
        // well, so the number is of use only when compared with an earlier one.
        return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
    }

    juce::File writeWavWithMetadata (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits,
                                     const juce::StringPairArray& metadata)
    {
        // A JUCE output stream adds to the end of an existing file, so an old one has to go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. Both are destroyed when the function returns,
        // and that is when the header receives its final sizes.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                              (unsigned int) buffer.getNumChannels(), bits, metadata, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }
}

TEST (RegionMuteWorker, SilencesOrKeepsExactlyTheRangeWithTenMillisecondRamps)
{
    // 48 kHz: a ramp is 480 samples of 1/480 each; the range is [start, end) in samples.
    struct Probe { int sample; float value; };

    struct Case
    {
        const char* name;
        double start, end;
        bool muteOutside;
        std::vector<Probe> probes;
        float minimum, maximum;
    };

    // 0.5 s to 0.6 s is samples 24000 to 28800. A mute falls inside the range, 479/480 at 24000
    // and 0 at 24479, and rises after it, 1/480 at 28800 and 1 at 29279. A range starting at or
    // before zero gets no ramp at the file's start. With 240 samples in the range the fall gets to
    // 0.5 at 24239, and the rise carries on from there, 241/480 at 24240.
    const Case cases[] =
    {
        { "mute in the middle", 0.5, 0.6, false,
          { { 0, 1.0f }, { 23999, 1.0f }, { 24000, 479.0f / 480 }, { 24239, 0.5f }, { 24478, 1.0f / 480 },
            { 24479, 0.0f }, { 28799, 0.0f }, { 28800, 1.0f / 480 }, { 29039, 0.5f }, { 29279, 1.0f }, { 47999, 1.0f } },
          0.0f, 1.0f },
        { "mute from zero starts silent", 0.0, 0.1, false,
          { { 0, 0.0f }, { 4799, 0.0f }, { 4800, 1.0f / 480 }, { 5279, 1.0f }, { 47999, 1.0f } }, 0.0f, 1.0f },
        { "mute shorter than a ramp never reaches zero", 0.5, 0.505, false,
          { { 23999, 1.0f }, { 24239, 0.5f }, { 24240, 241.0f / 480 }, { 24479, 1.0f } }, 0.5f, 1.0f },
        { "play keeps only the range", 0.5, 0.6, true,
          { { 0, 0.0f }, { 23999, 0.0f }, { 24000, 1.0f / 480 }, { 24479, 1.0f }, { 28799, 1.0f },
            { 28800, 479.0f / 480 }, { 29279, 0.0f }, { 47999, 0.0f } }, 0.0f, 1.0f },
        { "mute of the whole file", -1.0, 2.0, false, { { 0, 0.0f }, { 47999, 0.0f } }, 0.0f, 0.0f },
        { "play of the whole file", -1.0, 2.0, true, { { 0, 1.0f }, { 47999, 1.0f } }, 1.0f, 1.0f },
    };

    TemporaryFolder folder;
    auto source = voxlane_test::writeConstantWav (folder.getChildFile ("one.wav"), { 48000.0, 1, 32, 1.0 }, 1.0f);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto destination = folder.getChildFile ("out.wav");
        // The cases share one output path, so the last result is removed to keep it from being
        // taken for this one's.
        destination.deleteFile();

        WorkerRun r ({ { source, destination, c.start, c.end } }, c.muteOutside);
        ASSERT_TRUE (r.run());
        EXPECT_TRUE (r.started);
        EXPECT_EQ (r.worker->getErrors().joinIntoString ("|"), "");

        double rate = 0;
        auto out = voxlane_test::readWav (destination, &rate);
        ASSERT_EQ (out.getNumSamples(), 48000);
        EXPECT_EQ (rate, 48000.0);

        for (auto& p : c.probes)
            EXPECT_NEAR (out.getSample (0, p.sample), p.value, 1.0e-6) << "sample " << p.sample;

        // The probes look at single samples; the extremes of the whole file catch a stray value
        // between them. For the short mute the minimum of 0.5 shows that silence is not reached.
        auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (0), 48000);
        EXPECT_NEAR (range.getStart(), c.minimum, 1.0e-6);
        EXPECT_NEAR (range.getEnd(), c.maximum, 1.0e-6);
    }
}

TEST (RegionMuteWorker, OutputKeepsTheSourceFormatMetadataAndSamplesOutsideTheRange)
{
    TemporaryFolder folder;

    juce::AudioBuffer<float> buffer (2, 44100);

    // The left channel varies, so a shift by one sample would show; the right is constant and
    // different, so swapped channels would too.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));
        buffer.setSample (1, i, -0.25f);
    }

    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("interview", "Voxlane", "ref-7", juce::Time (2026, 0, 2, 3, 4), 0, "");
    auto source = writeWavWithMetadata (folder.getChildFile ("stereo.wav"), buffer, 44100.0, 24, metadata);
    auto destination = folder.getChildFile ("stereo(2).wav");

    // At 44.1 kHz this range is samples 22050 to 33075, and a ramp is 441 samples.
    WorkerRun r ({ { source, destination, 0.5, 0.75 } }, false);
    ASSERT_TRUE (r.run());
    ASSERT_EQ (r.worker->getErrors().joinIntoString ("|"), "");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> in (formats.createReaderFor (source)), out (formats.createReaderFor (destination));
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->sampleRate, 44100.0);
    EXPECT_EQ (out->numChannels, 2u);
    EXPECT_EQ (out->bitsPerSample, 24u);
    EXPECT_EQ (out->lengthInSamples, 44100);
    EXPECT_EQ (out->metadataValues[juce::WavAudioFormat::bwavDescription], "interview");
    EXPECT_EQ (out->metadataValues[juce::WavAudioFormat::bwavOriginatorRef], "ref-7");

    // Outside the range and its ramp the samples are the source's, bit for bit.
    juce::AudioBuffer<float> a (2, 44100), b (2, 44100);
    // Both files go through the same conversion from 24 bits to float, so equal floats mean equal
    // stored samples.
    in->read (&a, 0, 44100, 0, true, true);
    out->read (&b, 0, 44100, 0, true, true);

    for (int ch = 0; ch < 2; ++ch)
    {
        // 22049 is the last sample before the range. The ramp after it covers 33075 to 33515, so
        // 33516 is the first one past it.
        for (int i : { 0, 22049, 33516, 44099 })
            EXPECT_EQ (b.getSample (ch, i), a.getSample (ch, i)) << ch << " " << i;

        // The falling ramp covers 22050 to 22490, which makes 22491 the first sample after it;
        // 33074 is the last inside the range.
        for (int i : { 22491, 33074 })
            EXPECT_EQ (b.getSample (ch, i), 0.0f) << ch << " " << i;
    }
}

TEST (RegionMuteWorker, ProgressCountsEveryFileAndCompletionComesOnceAndClosesTheSources)
{
    TemporaryFolder folder;
    // The two sources differ in length and channel count, so a mix-up between the items would show
    // in the outputs.
    auto one = voxlane_test::writeConstantWav (folder.getChildFile ("one.wav"), { 48000.0, 1, 16, 3.0 }, 0.5f);
    auto two = voxlane_test::writeConstantWav (folder.getChildFile ("two.wav"), { 48000.0, 2, 16, 1.0 }, 0.5f);

    auto openBefore = countOpenFiles();

    WorkerRun r ({ { one, folder.getChildFile ("one(2).wav"), 1.0, 2.0 }, { two, folder.getChildFile ("two(2).wav"), 0.0, 0.5 } }, false);
    ASSERT_TRUE (r.run());
    // The condition is never met, so this just pumps until the time is up and gives a surplus
    // completion the chance to arrive.
    pumpMessagesUntil ([] { return false; }, 100);

    EXPECT_EQ (r.completions, 1);
    // Two empty entries joined by the separator: both files succeeded.
    EXPECT_EQ (r.worker->getErrors().joinIntoString ("|"), "|");
    EXPECT_EQ (r.worker->getProgress(), 1.0);
    EXPECT_FALSE (r.worker->isRunning());
    EXPECT_FALSE (r.worker->wasCancelled());
    EXPECT_TRUE (std::is_sorted (r.progress.begin(), r.progress.end()));
    EXPECT_EQ (voxlane_test::readWav (folder.getChildFile ("one(2).wav")).getNumSamples(), 144000);
    EXPECT_EQ (voxlane_test::readWav (folder.getChildFile ("two(2).wav")).getNumChannels(), 2);
    // The worker still exists at this point, so the sources have to be closed by the end of the
    // run and not by its destructor.
    EXPECT_EQ (countOpenFiles(), openBefore);

    // An empty request completes at once.
    WorkerRun empty ({}, false);
    // With no files, start() still succeeds and completion is still reported once, but progress
    // stays at 0 since there is nothing to count.
    ASSERT_TRUE (empty.run());
    pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (empty.started);
    EXPECT_EQ (empty.completions, 1);
    EXPECT_EQ (empty.worker->getProgress(), 0.0);
}

TEST (RegionMuteWorker, UnreadableSourceOrUnwritableDestinationIsReportedAsSuch)
{
    TemporaryFolder folder;
    auto good = voxlane_test::writeConstantWav (folder.getChildFile ("good.wav"), { 48000.0, 1, 16, 0.5 }, 0.5f);
    auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not a sound");
    auto locked = folder.getChildFile ("locked");
    locked.createDirectory();

    {
        SCOPED_TRACE ("unreadable second source: nothing runs and the first source is closed again");
        auto openBefore = countOpenFiles();

        WorkerRun r ({ { good, folder.getChildFile ("a.wav"), 0.0, 0.1 }, { notAudio, folder.getChildFile ("b.wav"), 0.0, 0.1 } }, false);
        ASSERT_TRUE (r.run());
        // Sources are opened before any work begins, so one bad source makes start() fail for the
        // whole request. Completion is reported all the same.
        EXPECT_FALSE (r.started);
        // Errors stand in the order of the items: the empty entry belongs to the good source, the
        // text to the one that isn't audio.
        EXPECT_EQ (r.worker->getErrors().joinIntoString ("|"), "|failed to open for read");
        EXPECT_EQ (countOpenFiles(), openBefore);
        EXPECT_FALSE (folder.getChildFile ("a.wav").exists());
    }

    {
        SCOPED_TRACE ("unwritable destination: that file fails, the other is written");
        voxlane_test::ScopedUnwritableFolder unwritable (locked);

        if (! unwritable.isUnwritable())
            GTEST_SKIP() << "cannot make a folder unwritable here";

        WorkerRun r ({ { good, locked.getChildFile ("a.wav"), 0.0, 0.1 }, { good, folder.getChildFile ("b.wav"), 0.0, 0.1 } }, false);
        ASSERT_TRUE (r.run());
        // A destination that can't be written does not stop the start. It fails by itself later,
        // and the other item runs to its end: 0.5 s at 48 kHz is 24000 samples.
        EXPECT_TRUE (r.started);
        EXPECT_EQ (r.worker->getErrors().joinIntoString ("|"), "failed to open for write|");
        EXPECT_EQ (voxlane_test::readWav (folder.getChildFile ("b.wav")).getNumSamples(), 24000);
    }
}

TEST (RegionMuteWorker, FullDiskIsAFailureAndLeavesNoFile)
{
    TemporaryFolder folder;

    // 2 s of 16-bit mono: 192000 bytes of samples after the header.
    auto source = voxlane_test::writeConstantWav (folder.getChildFile ("long.wav"), { 48000.0, 1, 16, 2.0 }, 0.5f);
    auto destination = folder.getChildFile ("long(2).wav");

    struct Case { const char* name; long limit; };

    // The samples alone fill the second limit exactly. With the header in front of them the file
    // is longer than that, so the shortage shows just at the very end, where an error on closing
    // is easily lost.
    const Case cases[] =
    {
        { "disk full half-way", 100000 },
        { "disk full only for the last bytes, as the file closes", 192000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The worker is made, run and waited for inside the callback, so that its writing falls
        // under the limit. The outcome comes back as a number for the check below.
        auto outcome = voxlane_test::runWithFileSizeLimit (c.limit, [&]
        {
            auto worker = RegionMuteWorker::create();
            worker->setRequest ({ { { source, destination, 0.5, 1.0 } }, false });

            if (! worker->start())                  return 1;
            if (! worker->waitForCompletion (20000)) return 2;

            return worker->getErrors().joinIntoString ("|") == "failed to write" ? 0 : 3;
        });

        EXPECT_EQ (outcome, 0) << "1: not started, 2: did not end, 3: not reported as a write failure";
        EXPECT_FALSE (destination.exists());
        // Of the visible files the source alone is left.
        EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
        // The pattern matches names that start with a dot, which the count above leaves out, so a
        // hidden temporary file would be found here.
        EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
    }
}

TEST (RegionMuteWorker, CancelEndsEveryFileAsCanceledWithoutWritingIt)
{
    TemporaryFolder folder;
    std::vector<RegionMuteItem> items;

    // More files than cores, so some are still queued when the cancel comes.
    for (int i = 0; i < juce::SystemStats::getNumPhysicalCpus() + 2; ++i)
    {
        // Twenty seconds of audio per file gives the cancel time to arrive before the files that
        // have started are finished.
        auto source = voxlane_test::writeConstantWav (folder.getChildFile ("s" + juce::String (i) + ".wav"), { 48000.0, 1, 16, 20.0 }, 0.5f);
        items.push_back ({ source, folder.getChildFile ("d" + juce::String (i) + ".wav"), 1.0, 2.0 });
    }

    WorkerRun r (items, false);
    // Started directly and not through run(), which would wait for completion before the cancel
    // could be sent.
    EXPECT_TRUE (r.worker->start());
    r.worker->cancel();

    // A cancelled run still has to report completion, or whoever waits for it would wait forever.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return r.completions > 0; }, 20000));
    EXPECT_TRUE (r.worker->wasCancelled());

    for (int i = 0; i < (int) items.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Files that were under way and files still queued end with the same text, and neither
        // kind leaves its destination behind.
        EXPECT_EQ (r.worker->getErrors()[i], "canceled");
        EXPECT_FALSE (items[(size_t) i].destination.exists());
    }

    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}
