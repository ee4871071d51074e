/*
 * Splits recordings made on the spot into one file per input and compares the results sample by
 * sample. The samples come from a formula that gives each channel its own level, so a swapped,
 * dropped or shifted channel shows in the values. The fixture keeps what one split hands back, and
 * starts with stale values so that a result left unset is noticed. Later tests damage the
 * recording, remove the target folder or limit the file size, and expect a reason, empty results
 * and no files left behind.
 */
#include <gtest/gtest.h>

#include "MIDI/PolyFileSplit.h"
#include "Support/FileSizeLimit.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

#include <cerrno>
#include <cstring>

using namespace Brevane;

namespace
{
    /** Sample i of recording channel c: a level of its own plus a ramp, all exact at 24 bits. */
    float sampleOf (int channel, int i)
    {
        // The ramp stays below 99 / 65536, about 0.0015, and channels are 1 / 64, about 0.0156,
        // apart, so no two channels share a value. Channel 0 at sample 16384 has ramp step 84,
        // giving 0.015625 + 0.00128. The steps are finer than 16 bits can hold, which matters for
        // the tolerance used with such files.
        return (float) (channel + 1) / 64.0f + (float) (i % 100) / 65536.0f;
    }

    /** A recording as the mixer writes one: 24-bit WAV, with cue points at these sample offsets. */
    juce::File writeRecording (const juce::File& file, int numChannels, int numSamples,
                               std::vector<juce::uint32> cueOffsets = {}, int bitsPerSample = 24)
    {
        // With no samples the loops do nothing and a file without audio is written, as the empty
        // recording test needs.
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, sampleOf (c, i));

        EXPECT_EQ (voxlane_test::writeBufferWav (file, buffer, 48000.0, bitsPerSample, voxlane_test::cuePointMetadata (cueOffsets)), file);
        return file;
    }

    // GoogleTest makes a new fixture for each test, but a loop inside a test shares one, along
    // with its target folder and results.
    struct Split  : public ::testing::Test
    {
        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        juce::File podcast = folder.getChildFile ("Podcast");

        // Deliberately wrong starting values: a split has to replace them, on failure as well as
        // on success.
        juce::StringArray outputs { "stale" };
        juce::Array<double> markers { 99.0 };
        double seconds = -1.0;
        std::vector<float> progress;
        PolyFileSplitFailure whyNot;

        // The split does not create its target folder, so it has to exist beforehand.
        Split()    { podcast.createDirectory(); }

        bool split (const juce::File& part)
        {
            // The progress list is added to and not cleared here, so a test that looks at it
            // should split once.
            return splitPolyFile (juce::URL (part), podcast, engine->getAudioFileFormatManager(), outputs, markers, seconds,
                                  [this] (float p) { progress.push_back (p); }, &whyNot);
        }

        // Taken from the list the split returned, in its order, without the folder.
        juce::StringArray outputNames() const
        {
            juce::StringArray names;

            for (auto& path : outputs)
                names.add (juce::File (path).getFileName());

            return names;
        }

        // Looks at the disk instead of the returned list, so files that were written but not
        // reported are found. Hidden files are included.
        juce::StringArray filesInPodcast() const
        {
            juce::StringArray names;

            for (auto& f : podcast.findChildFiles (juce::File::findFiles, false))
                names.add (f.getFileName());

            names.sort (true);
            return names;
        }
    };
}

//==============================================================================
TEST_F (Split, EachOutputTakesItsChannelsOfTheRecordingAndLacksNoneOfItsLength)
{
    const juce::StringArray inputNames { "kettora_mic1.wav", "kettora_mic2.wav", "kettora_mic3.wav", "kettora_mic4.wav",
                                         "kettora_usb.wav", "kettora_smartphone.wav", "kettora_bluetooth.wav", "kettora_sounds.wav" };

    // One recording layout with the files expected from it, in the same order as the source
    // channels.
    struct Case
    {
        int numChannels;
        juce::StringArray names;
        std::vector<std::vector<int>> sourceOfChannel;      // per output: recording channel of each of its channels, -1 silent
    };

    // Two channels give a single stereo mix. Other counts give eight files, four mono and four
    // stereo, which use channels 0 to 11. Channels 12 and 13 of a 14-channel recording are left
    // out, and where the recording has too few channels the files are still made, with silence.
    const std::vector<Case> cases {
        { 2,  { "kettora_2mix.wav" }, { { 0, 1 } } },
        { 12, inputNames, { { 0 }, { 1 }, { 2 }, { 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { 10, 11 } } },
        { 14, inputNames, { { 0 }, { 1 }, { 2 }, { 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { 10, 11 } } },
        { 10, inputNames, { { 0 }, { 1 }, { 2 }, { 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { -1, -1 } } },
        { 1,  inputNames, { { 0 }, { -1 }, { -1 }, { -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 } } },
        { 3,  inputNames, { { 0 }, { 1 }, { 2 }, { -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 } } },
    };

    // Longer than one block of the copy, and not a whole number of blocks.
    const int length = 40000;

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels");
        // Files from the case before would still hold the names, and the new ones would be
        // numbered.
        podcast.deleteRecursively();
        podcast.createDirectory();

        auto part = writeRecording (folder.getChildFile ("REC001_01.wav"), c.numChannels, length);
        ASSERT_TRUE (split (part)) << whyNot.file.getFullPathName() << " " << whyNot.file.getFullPathName() << " " << whyNot.reason;

        EXPECT_EQ (outputNames(), c.names);
        // Frames divided by the rate, about 0.833 seconds.
        EXPECT_DOUBLE_EQ (seconds, 40000.0 / 48000.0);
        EXPECT_TRUE (markers.isEmpty());
        ASSERT_EQ (outputs.size(), (int) c.sourceOfChannel.size());

        for (int o = 0; o < outputs.size(); ++o)
        {
            SCOPED_TRACE (outputNames()[o]);
            EXPECT_EQ (juce::File (outputs[o]).getParentDirectory(), podcast);

            juce::WavAudioFormat wav;
            // The reader takes over the raw stream pointer; the true makes the format delete the
            // stream if it cannot open it.
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (outputs[o]).createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_EQ (reader->sampleRate, 48000.0);
            // The outputs carry no metadata of their own; cue points are returned as markers
            // instead.
            EXPECT_EQ (reader->metadataValues.size(), 0);

            auto audio = voxlane_test::readWav (juce::File (outputs[o]));
            auto& sources = c.sourceOfChannel[(size_t) o];
            ASSERT_EQ (audio.getNumChannels(), (int) sources.size());
            ASSERT_EQ (audio.getNumSamples(), length);

            // The samples are chosen around the block borders at 16384 and 32768, where an offset
            // mistake would show, plus the top of the ramp at 99 and the very last sample. Silent
            // channels must be exactly zero.
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                for (int i : { 0, 99, 16383, 16384, 16385, 32768, 39999 })
                    EXPECT_EQ (audio.getSample (ch, i), sources[(size_t) ch] < 0 ? 0.0f : sampleOf (sources[(size_t) ch], i))
                        << "channel " << ch << " sample " << i;
        }
    }
}

// 40000 frames are two blocks of 16384 and a rest of 7232, hence three reports: 0.4096, 0.8192 and
// 1.
TEST_F (Split, ReportsProgressAfterEveryBlockUpToTheWholePart)
{
    auto part = writeRecording (folder.getChildFile ("part.wav"), 12, 40000);
    ASSERT_TRUE (split (part));

    // Has to stop the test on a mismatch, since the lines below index into the list.
    ASSERT_EQ (progress.size(), 3u);
    EXPECT_FLOAT_EQ (progress[0], 16384.0f / 40000.0f);
    EXPECT_FLOAT_EQ (progress[1], 32768.0f / 40000.0f);
    EXPECT_EQ (progress[2], 1.0f);
}

// No block is copied, so nothing is reported, but the eight files still have to be valid WAV
// files.
TEST_F (Split, AnEmptyRecordingGivesEmptyFilesAndNoProgress)
{
    auto part = writeRecording (folder.getChildFile ("part.wav"), 12, 0);
    ASSERT_TRUE (split (part)) << whyNot.file.getFullPathName() << " " << whyNot.file.getFullPathName() << " " << whyNot.reason;

    EXPECT_EQ (outputs.size(), 8);
    EXPECT_EQ (seconds, 0.0);
    EXPECT_TRUE (progress.empty());

    for (auto& path : outputs)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (path).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << path;
        EXPECT_EQ (reader->lengthInSamples, 0);
    }
}

// Offsets are divided by the 48000 Hz rate and keep the order of the cue chunk, unsorted: 24000,
// 0, 12000, 48000 become 0.5, 0.25 and 1.0. The one at 0 is dropped wherever it stands in the
// list.
TEST_F (Split, CuePointsBecomeTimesInTheFilesOrderExceptOneAtTheStart)
{
    struct Case
    {
        const char* name;
        std::vector<juce::uint32> offsets;
        std::vector<double> expected;
    };

    const Case cases[] {
        { "no cue chunk",        {},                      {} },
        { "cue at the start",    { 0 },                   {} },
        { "several",             { 24000, 0, 12000, 48000 }, { 0.5, 0.25, 1.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        podcast.deleteRecursively();
        podcast.createDirectory();

        // Two seconds long, so that the cue point at 48000 lies within the audio.
        auto part = writeRecording (folder.getChildFile ("part.wav"), 2, 48000 * 2, c.offsets);
        ASSERT_TRUE (split (part)) << whyNot.file.getFullPathName() << " " << whyNot.file.getFullPathName() << " " << whyNot.reason;

        // These times are exact in binary, so comparing the doubles for equality is fine.
        std::vector<double> actual (markers.begin(), markers.end());
        EXPECT_EQ (actual, c.expected);
    }
}

TEST_F (Split, NamesInUseAreLeftAloneAndTheNewFilesNumbered)
{
    // Any file of that name counts as in use; it need not be audio.
    ASSERT_TRUE (podcast.getChildFile ("kettora_mic1.wav").replaceWithText ("earlier take"));

    auto part = writeRecording (folder.getChildFile ("part.wav"), 12, 100);
    ASSERT_TRUE (split (part));

    // The number applies to the one name that is taken. The second file keeps its plain name, so
    // the outputs of one split need not share a number.
    EXPECT_EQ (outputs[0], podcast.getChildFile ("kettora_mic1(2).wav").getFullPathName());
    EXPECT_EQ (outputNames()[1], "kettora_mic2.wav");
    EXPECT_EQ (podcast.getChildFile ("kettora_mic1.wav").loadFileAsString(), "earlier take");
}

TEST_F (Split, FloatAndSixteenBitRecordingsKeepTheirDepth)
{
    for (int bits : { 16, 32 })
    {
        SCOPED_TRACE (bits);
        podcast.deleteRecursively();
        podcast.createDirectory();

        auto part = writeRecording (folder.getChildFile ("part.wav"), 2, 1000, {}, bits);
        ASSERT_TRUE (split (part)) << whyNot.file.getFullPathName() << " " << whyNot.file.getFullPathName() << " " << whyNot.reason;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (outputs[0]).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, bits);

        auto audio = voxlane_test::readWav (juce::File (outputs[0]));
        // Ramp step 77 lies halfway between two 16-bit levels, so one 16-bit step of rounding is
        // allowed. Floats hold the value exactly and get no tolerance.
        EXPECT_NEAR (audio.getSample (1, 777), sampleOf (1, 777), bits == 16 ? 1.0 / 32768.0 : 0.0);
    }
}

TEST_F (Split, WholeNumberThirtyTwoBitSamplesAreWrittenAsTheirValues)
{
    // 32-bit integer PCM: the writer stores 32 bits as floats.
    const int samples[] = { 0x40000000, -0x20000000, 0x10000000, 0 };
    // Interleaved, two frames of two channels: the first holds 0.5 and -0.25 of full scale, as
    // 0x40000000 is half of 2 to the power 31, and the second 0.125 and 0. Copying the integer
    // bits into a float file unconverted would give quite different values.
    juce::MemoryBlock data;

    for (int s : samples)
        data.append (&s, sizeof (s));

    auto part = voxlane_test::writeRawWav (folder.getChildFile ("int32.wav"), { 1, 2, 48000, 32, -1 }, data);
    ASSERT_TRUE (split (part)) << whyNot.file.getFullPathName() << " " << whyNot.file.getFullPathName() << " " << whyNot.reason;

    // Two channels end up in the single stereo mix, so the first output holds them both.
    auto audio = voxlane_test::readWav (juce::File (outputs[0]));
    ASSERT_EQ (audio.getNumSamples(), 2);
    EXPECT_NEAR (audio.getSample (0, 0), 0.5f, 1.0e-6f);
    EXPECT_NEAR (audio.getSample (1, 0), -0.25f, 1.0e-6f);
    EXPECT_NEAR (audio.getSample (0, 1), 0.125f, 1.0e-6f);
}

//==============================================================================
TEST_F (Split, ADamagedOrUnreadablePartFailsAndLeavesNoFile)
{
    // Raw material for two of the cases: cut short in one, extended with a bogus chunk in the
    // other.
    auto good = writeRecording (folder.getChildFile ("good.wav"), 12, 1000);
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (good.loadFileAsData (goodBytes));

    // The file is made by a function, so it comes into being when its case runs and not while the
    // table is built.
    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
    };

    const std::vector<Case> cases {
        { "missing",         [&] { return folder.getChildFile ("none.wav"); } },
        { "not audio",       [&] { auto f = folder.getChildFile ("text.wav"); f.replaceWithText ("just some words, no audio"); return f; } },
        { "header only, cut", [&] { auto f = folder.getChildFile ("cut.wav"); f.replaceWithData (goodBytes.getData(), 20); return f; } },
        { "no channels",     [&] { return voxlane_test::writeRawWav (folder.getChildFile ("zero.wav"), { 1, 0, 48000, 16, -1 }, voxlane_test::pcm16 ({ 1, 2 })); } },
        { "65 channels",     [&] { return voxlane_test::writeRawWav (folder.getChildFile ("many.wav"), { 1, 65, 48000, 16, -1 }, voxlane_test::pcm16 ({ 1, 2 })); } },
        { "a folder",        [&] { auto f = folder.getChildFile ("dir.wav"); f.createDirectory(); return f; } },
        { "a cue chunk claiming 64 MB", [&]
          {
              // After the audio: a "cue " chunk that says it holds 64 MB and
              // 2147483647 cue points, in a file a few kilobytes long.
              juce::MemoryBlock bytes (goodBytes);
              // The sizes in this header are far beyond the real file, so a reader that allocated
              // or looped by them would be in trouble. The chunk should be rejected by comparing
              // it with what the file holds.
              const juce::uint32 header[] = { juce::ByteOrder::littleEndianInt ("cue "), 0x04000000u, 0x7fffffffu, 1u, 2u };
              bytes.append (header, sizeof (header));
              // A RIFF length leaves out the first 8 bytes and is stored at offset 4. It has to be
              // brought up to date, or the added chunk would lie outside the RIFF and might be
              // ignored.
              const juce::uint32 riffLength = (juce::uint32) bytes.getSize() - 8;
              bytes.copyFrom (&riffLength, 4, 4);
              auto f = folder.getChildFile ("cue.wav");
              f.replaceWithData (bytes.getData(), bytes.getSize());
              return f;
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto part = c.make();
        EXPECT_FALSE (split (part));
        EXPECT_EQ (whyNot.file, part);
        // A system error text is given just for the missing file. The others exist, and are
        // reported without a reason.
        EXPECT_EQ (whyNot.reason, part.exists() ? juce::String() : juce::String (std::strerror (ENOENT)));
        // The results have to be emptied on failure; the stale starting values make this
        // meaningful in the first case.
        EXPECT_TRUE (outputs.isEmpty());
        EXPECT_TRUE (markers.isEmpty());
        EXPECT_EQ (filesInPodcast(), juce::StringArray());
    }
}

TEST_F (Split, ATruncatedPartIsSplitToTheSamplesItReallyHolds)
{
    // The header claims a whole second; the file holds 1000 frames and half of the next.
    auto whole = writeRecording (folder.getChildFile ("whole.wav"), 12, 48000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    // A frame takes 12 channels * 3 bytes = 36 bytes. What remains after taking off 48000 frames
    // is the header, provided that nothing follows the audio.
    const auto headerSize = (size_t) bytes.getSize() - 48000 * 36;
    auto cut = folder.getChildFile ("cut.wav");
    // The extra 18 bytes are half a frame, which must be dropped and not rounded up.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), headerSize + 1000 * 36 + 18));

    ASSERT_TRUE (split (cut)) << whyNot.file.getFullPathName() << " " << whyNot.reason;
    EXPECT_DOUBLE_EQ (seconds, 1000.0 / 48000.0);
    // The last output uses the last two channels, so it would be the one to suffer from a frame
    // that is not complete.
    EXPECT_EQ (voxlane_test::readWav (juce::File (outputs[7])).getNumSamples(), 1000);
}

TEST_F (Split, AFolderThatCannotBeWrittenFailsAtOnce)
{
    auto part = writeRecording (folder.getChildFile ("part.wav"), 12, 100);
    // The fixture created this folder, so it is taken away again here.
    podcast.deleteRecursively();

    EXPECT_FALSE (split (part));
    // The first output cannot be opened, and the failure names it rather than a later one.
    EXPECT_EQ (whyNot.file, podcast.getChildFile ("kettora_mic1.wav"));
    EXPECT_EQ (whyNot.reason, juce::String (std::strerror (ENOENT)));
    EXPECT_TRUE (outputs.isEmpty());
}

// At 3 bytes a sample, a mono output would need 600000 bytes and meets the limit near frame
// 100000; a stereo one meets it near frame 50000. Both come after several blocks. The recording is
// far larger than the limit, so it is written before the limit applies.
TEST_F (Split, ADiskThatFillsUpWhileWritingFailsAndRemovesWhatWasWritten)
{
    // Big enough that the first output outgrows the limit in the middle of the copy.
    auto part = writeRecording (folder.getChildFile ("part.wav"), 12, 200000);

    // Every output and the reason, checked in the child.
    auto outcome = voxlane_test::runWithFileSizeLimit (300000, [&]
    {
        auto ok = split (part);

        // Just a number comes back from the child, so each check that can fail has its own.
        if (ok)                                 return 1;
        if (whyNot.reason != std::strerror (EFBIG) || whyNot.file.getParentDirectory() != podcast)
            return 2;
        if (! outputs.isEmpty())                return 3;
        if (filesInPodcast().size() != 0)       return 4;
        return 0;
    }, 60000);

    EXPECT_EQ (outcome, 0) << "1: reported success, 2: another reason, 3: outputs listed, 4: files left";
    // The folder on the disk is shared with the child, so it can be looked at once more from here.
    EXPECT_EQ (filesInPodcast(), juce::StringArray());
}
