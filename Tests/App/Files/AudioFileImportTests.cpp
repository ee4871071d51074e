/*
 * Runs the audio import on real files in temporary folders and reads the outcome back from disk:
 * format, length, tone, bytes and folder listing. importAudioFiles takes paths and copies, while
 * importFilesForTracks takes a channel count with each file and converts where the count differs.
 * Both return the files that arrived and the problems, which reportImportProblems turns into one
 * alert; the background form does the same on a worker and delivers its result through the message
 * thread. The tests compare exact message texts, so a change of wording in the import has to be
 * made here too.
 */
#include <gtest/gtest.h>

#include "App/Application.h"
#include "App/Files/AudioFileImport.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Engine/tracktion_engine.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"
#include "Support/WavFixtures.h"

using namespace Brevane;

namespace
{
    // Far enough apart for the measured frequency to say which side was kept.
    constexpr double leftHz = 440.0, rightHz = 1500.0;

    /** A stereo file with a different tone on each side, so a test can tell which side survived. */
    juce::File writeTwoToneWav (const juce::File& file, double sampleRate, int numSamples)
    {
        // The levels differ as well: 0.5 on the left and 0.25 on the right. A mix of both sides
        // would show in the level even if the frequency looked right.
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            auto t = i / sampleRate;
            buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * leftHz * t));
            buffer.setSample (1, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * rightHz * t));
        }

        return voxlane_test::writeBufferWav (file, buffer, sampleRate, 16);
    }

    /** Frequency from the sign changes between two sample positions. */
    double measureFrequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, int start, int end)
    {
        // A sine changes sign twice per cycle, so half the crossings divided by the seconds gives
        // the frequency. 7040 crossings in 8 s are 3520 cycles, or 440 Hz. One crossing more or
        // less shifts that by only 0.06 Hz, so longer ranges measure more finely. The range must
        // not be empty and must lie inside the buffer.
        int crossings = 0;
        auto* data = buffer.getReadPointer (channel);

        for (int i = start + 1; i < end; ++i)
            if ((data[i - 1] < 0.0f) != (data[i] < 0.0f))
                ++crossings;

        return crossings / 2.0 / ((end - start) / sampleRate);
    }

    // The zeros stay when a file can't be read as WAV, so the comparisons fail plainly instead of
    // using stale values.
    struct WavProperties
    {
        double sampleRate = 0;
        int numChannels = 0, bitsPerSample = 0;
        juce::int64 length = 0;
    };

    WavProperties readProperties (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader owns the stream once it exists; the true has the stream deleted if no reader
        // can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        return { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample, reader->lengthInSamples };
    }

    /** The problems as "path: reason" lines. */
    juce::StringArray lines (const ImportResult& result)
    {
        juce::StringArray out;

        for (auto& p : result.problems)
            out.add (p.path + ": " + p.reason);

        return out;
    }

    // Only the source folder is made here. The project folder is left out on purpose of the setup,
    // so the import has to create it.
    struct ImportFixture  : public ::testing::Test
    {
        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        // Both paths are built from folder, which must stay declared before them.
        juce::File sources = folder.getChildFile ("Sources");
        juce::File podcast = folder.getChildFile ("Show/Podcast");

        ImportFixture()
        {
            sources.createDirectory();
        }

        /** Everything in the project folder, hidden files too: an import must leave no leftovers. */
        juce::StringArray podcastFileNames() const
        {
            juce::StringArray names;

            for (auto& f : podcast.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (f.getFileName());

            // The order in which a folder lists its files isn't fixed, so the names are sorted,
            // with case counting. "Take(2).wav" comes before "Take.wav" because "(" sorts before
            // ".".
            names.sort (false);
            return names;
        }
    };
}

TEST_F (ImportFixture, StereoForAMonoTrackBecomesA48kMonoWavOfTheLeftChannel)
{
    // 441000 samples at 44.1 kHz are 10 s, which makes the 480000 samples at 48 kHz expected
    // below.
    auto source = writeTwoToneWav (sources.getChildFile ("Interview.wav"), 44100.0, 441000);

    auto result = importFilesForTracks (*engine, podcast, { { source, 1 } });

    ASSERT_EQ (result.files.size(), 1);
    EXPECT_TRUE (result.problems.isEmpty());
    EXPECT_EQ (result.files[0], podcast.getChildFile ("Interview.wav"));

    auto props = readProperties (result.files[0]);
    EXPECT_EQ (props.sampleRate, 48000.0);
    EXPECT_EQ (props.numChannels, 1);
    EXPECT_EQ (props.bitsPerSample, 16);
    EXPECT_EQ (props.length, 480000);

    auto audio = voxlane_test::readWav (result.files[0]);
    // The ranges measured below reach to sample 432000, so a shorter file must end the test here.
    ASSERT_EQ (audio.getNumSamples(), 480000);

    // Away from the edges the resamplers settle: the left tone at its level.
    EXPECT_NEAR (measureFrequency (audio, 0, 48000.0, 48000, 432000), leftHz, 1.0);
    // The last argument is a length, not an end: 48000 + 384000 = 432000, so this covers seconds 1
    // to 9. An average of the two sides would peak near (0.5 + 0.25) / 2 = 0.375 and fail.
    EXPECT_NEAR (audio.getMagnitude (0, 48000, 384000), 0.5f, 0.01f);
    // The RMS level of a sine is its peak divided by the square root of 2, here about 0.354. It
    // also catches a signal that has the right peak but gaps or distortion elsewhere.
    EXPECT_NEAR (audio.getRMSLevel (0, 48000, 384000), 0.5f / std::sqrt (2.0f), 0.005f);

    // The source is left as it was.
    EXPECT_EQ (readProperties (source).numChannels, 2);
    EXPECT_EQ (readProperties (source).length, 441000);
}

// The rate already fits and the length stays at 96000 samples, so only the channel count makes
// this a conversion. The 24-bit source still comes out with 16 bits, as converted files do.
TEST_F (ImportFixture, MonoForAStereoTrackGetsTheSameSignalInBothChannels)
{
    auto source = voxlane_test::writeSineWav (sources.getChildFile ("Voice.wav"), { 48000.0, 1, 24, 2.0 }, 1000.0, 0.5f);

    auto result = importFilesForTracks (*engine, podcast, { { source, 2 } });

    ASSERT_EQ (result.files.size(), 1);
    auto props = readProperties (result.files[0]);
    EXPECT_EQ (props.sampleRate, 48000.0);
    EXPECT_EQ (props.numChannels, 2);
    EXPECT_EQ (props.bitsPerSample, 16);
    EXPECT_EQ (props.length, 96000);

    auto audio = voxlane_test::readWav (result.files[0]);
    ASSERT_EQ (audio.getNumChannels(), 2);

    // Compared exactly, without a tolerance: both channels have to carry the same sample values,
    // not just similar ones.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << "sample " << i;

    // Leaves out 0.1 s at each end: 4800 samples at the start and 4800 of the 96000 at the end.
    EXPECT_NEAR (measureFrequency (audio, 0, 48000.0, 4800, 91200), 1000.0, 1.0);
    EXPECT_NEAR (audio.getMagnitude (0, 4800, 86400), 0.5f, 0.01f);
}

// The source has 44.1 kHz and 24 bits, yet it is copied unchanged for a mono track. A matching
// channel count is enough; rate and depth alone don't cause a conversion.
TEST_F (ImportFixture, MatchingFilesAreCopiedByteForByteUnderUniqueNames)
{
    struct Case { const char* what; bool viaPaths; };

    for (auto c : { Case { "importAudioFiles", true }, Case { "importFilesForTracks", false } })
    {
        SCOPED_TRACE (c.what);
        // The second pass expects "Take.wav" to be free again, so the files of the first have to
        // go.
        podcast.deleteRecursively();
        auto source = voxlane_test::writeSineWav (sources.getChildFile ("Take.wav"), { 44100.0, 1, 24, 0.5 });

        auto importOnce = [&]
        {
            return c.viaPaths ? importAudioFiles (*engine, podcast, { source.getFullPathName() })
                              : importFilesForTracks (*engine, podcast, { { source, 1 } });
        };

        // The same source twice: the second import must find the name taken and choose
        // "Take(2).wav", leaving the first file as it is.
        auto first = importOnce();
        auto second = importOnce();

        ASSERT_EQ (first.files.size(), 1);
        ASSERT_EQ (second.files.size(), 1);
        EXPECT_EQ (first.files[0], podcast.getChildFile ("Take.wav"));
        EXPECT_EQ (second.files[0], podcast.getChildFile ("Take(2).wav"));

        // Whole files are compared, header included, since a decoded and rewritten file could
        // sound the same and still differ.
        juce::MemoryBlock original, copy1, copy2;
        source.loadFileAsData (original);
        first.files[0].loadFileAsData (copy1);
        second.files[0].loadFileAsData (copy2);
        EXPECT_TRUE (copy1 == original);
        EXPECT_TRUE (copy2 == original);

        EXPECT_EQ (podcastFileNames(), juce::StringArray ({ "Take(2).wav", "Take.wav" }));
    }
}

// Four bad entries stand between two good ones, so the good file at the end shows that a refusal
// doesn't stop the rest.
TEST_F (ImportFixture, FilesThatAreNotAudioAreSkippedAndEachIsReported)
{
    auto good1 = voxlane_test::writeSineWav (sources.getChildFile ("One.wav"), { 48000.0, 1, 16, 0.2 });
    auto good2 = voxlane_test::writeSineWav (sources.getChildFile ("Two.wav"), { 48000.0, 1, 16, 0.2 });
    auto text = sources.getChildFile ("Notes.txt");
    text.replaceWithText ("not audio");
    auto fakeWav = sources.getChildFile ("Fake.wav");
    fakeWav.replaceWithText ("not audio either, despite the name");
    auto missing = sources.getChildFile ("Gone.wav");
    auto subFolder = sources.getChildFile ("Folder.wav");
    // A folder with an audio file's name: the name alone must not get it accepted.
    subFolder.createDirectory();

    struct Case { juce::File file; const char* reason; };
    // The order matters: problems are expected in the order in which the files were given.
    const Case rejected[] = {
        { subFolder, "It is a folder, not an audio file." },
        { missing,   "The file can't be found." },
        { text,      "The file isn't in an audio format that can be read." },
        { fakeWav,   "The file is damaged, or isn't really a file of the type its name says." },
    };

    juce::StringArray paths { good1.getFullPathName() };
    juce::Array<ImportItem> items { { good1, 1 } };

    for (auto& r : rejected)
    {
        paths.add (r.file.getFullPathName());
        items.add ({ r.file, 2 });
    }

    paths.add (good2.getFullPathName());
    // A mono file for a stereo track, so the item form converts here while the path form only
    // copies. The names that arrive are the same.
    items.add ({ good2, 2 });

    for (bool viaPaths : { true, false })
    {
        SCOPED_TRACE (viaPaths ? "importAudioFiles" : "importFilesForTracks");
        podcast.deleteRecursively();

        auto result = viaPaths ? importAudioFiles (*engine, podcast, paths)
                               : importFilesForTracks (*engine, podcast, items);

        ASSERT_EQ (result.files.size(), 2);
        EXPECT_EQ (result.files[0], podcast.getChildFile ("One.wav"));
        EXPECT_EQ (result.files[1], podcast.getChildFile ("Two.wav"));

        // The loop below reads one problem per rejected file by its index, so the counts have to
        // agree first.
        ASSERT_EQ (result.problems.size(), (int) std::size (rejected));

        for (int i = 0; i < (int) std::size (rejected); ++i)
        {
            SCOPED_TRACE (rejected[i].file.getFileName());
            EXPECT_EQ (lines (result)[i], rejected[i].file.getFullPathName() + ": " + rejected[i].reason);
        }

        EXPECT_EQ (podcastFileNames(), juce::StringArray ({ "One.wav", "Two.wav" }));
    }
}

TEST_F (ImportFixture, ProblemsReachTheUserInOneAlert)
{
    auto ui = std::make_unique<voxlane_test::QuietUIBehaviour>();
    // Taken before the object moves into the engine. It is usable for as long as that engine
    // lives.
    auto* messages = &ui->messages;
    voxlane_test::TestEngine quietEngine (std::move (ui));

    auto good = voxlane_test::writeSineWav (sources.getChildFile ("Good.wav"), { 48000.0, 1, 16, 0.2 });
    auto missing1 = sources.getChildFile ("Missing1.wav"), missing2 = sources.getChildFile ("Missing2.wav");

    // An import without problems must not bring up an alert.
    reportImportProblems (*quietEngine, importAudioFiles (*quietEngine, podcast, { good.getFullPathName() }));
    EXPECT_TRUE (messages->isEmpty());

    // A good file between two missing ones must not split the report or appear in it.
    auto result = importAudioFiles (*quietEngine, podcast, { missing1.getFullPathName(), good.getFullPathName(),
                                                             missing2.getFullPathName() });
    reportImportProblems (*quietEngine, result);

    ASSERT_EQ (messages->size(), 1);
    EXPECT_EQ ((*messages)[0], "These files could not be brought into the project:\n\n"
                               + missing1.getFullPathName() + "\nThe file can't be found.\n\n"
                               + missing2.getFullPathName() + "\nThe file can't be found.");

    // A long list stops after eight files.
    juce::StringArray many;

    for (int i = 1; i <= 11; ++i)
        many.add (sources.getChildFile ("Gone" + juce::String (i) + ".wav").getFullPathName());

    reportImportProblems (*quietEngine, importAudioFiles (*quietEngine, podcast, many));

    ASSERT_EQ (messages->size(), 2);
    auto shown = juce::StringArray::fromLines ((*messages)[1]);
    // A heading, then three lines for each of eight files (blank, path, reason), then a blank line
    // and the count of the rest: 1 + 24 + 2 = 27 lines.
    ASSERT_EQ (shown.size(), 1 + 8 * 3 + 2);
    // Seven files of three lines follow the heading, then the blank line of the eighth, so its
    // path is at index 1 + 21 + 1 = 23.
    EXPECT_EQ (shown[1 + 7 * 3 + 1], many[7]);
    EXPECT_EQ (shown[shown.size() - 2], "");
    // Eleven files less the eight shown leave 3.
    EXPECT_EQ (shown[shown.size() - 1], "and 3 more");
}

// Calls convertToWav directly. It returns the reason in its Result, and on failure neither the
// destination nor a leftover under another name may be in the folder.
TEST_F (ImportFixture, AnUnreadableSourceGivesAClearErrorAndNoFile)
{
    struct Case { const char* name; const char* content; const char* reason; };
    // The reason depends on what the name claims. For a ".wav" without audio in it the message
    // doubts the type. "Noise.bin" claims nothing but begins with the RIFF and WAVE marks, so it
    // is called damaged.
    const Case cases[] = {
        { "Empty.wav",  "",                 "The file is damaged, or isn't really a file of the type its name says." },
        { "Text.wav",   "hello",            "The file is damaged, or isn't really a file of the type its name says." },
        { "Noise.bin",  "RIFFxxxxWAVEjunk", "The file is damaged and can't be read." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = sources.getChildFile (c.name);
        source.replaceWithText (c.content);
        auto dest = podcast.getChildFile ("Out.wav");

        auto result = convertToWav (*engine, source, dest, 1);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.reason);
        EXPECT_FALSE (dest.exists());
        // The listing would also show a temporary file, which the check of the destination alone
        // would miss.
        EXPECT_TRUE (podcastFileNames().isEmpty()) << podcastFileNames().joinIntoString (", ");
    }

    auto missing = convertToWav (*engine, sources.getChildFile ("Nowhere.wav"), podcast.getChildFile ("Out.wav"), 2);
    EXPECT_EQ (missing.getErrorMessage(), "The file can't be found.");
}

// With false the extension decides, with true the content does. Either way the file has to exist:
// "Gone.wav" is refused even by its extension.
TEST (AudioFileImport, AudioFilesAreRecognisedByExtensionOrByContent)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;

    auto real = voxlane_test::writeSineWav (folder.getChildFile ("Real.wav"), { 48000.0, 1, 16, 0.1 });
    // The same audio with the extension in capitals, which must count just as well.
    auto upper = folder.getChildFile ("Take.WAV");
    real.copyFileTo (upper);
    auto noExtension = folder.getChildFile ("Take");
    real.copyFileTo (noExtension);
    auto textAsWav = folder.getChildFile ("Notes.wav");
    textAsWav.replaceWithText ("text");
    // The only dot is in the folder's name, so the extension must be taken from the last part of
    // the path and not from all of it.
    auto dotInFolder = folder.getChildFile ("Show.mp3/Take");
    dotInFolder.getParentDirectory().createDirectory();
    real.copyFileTo (dotInFolder);

    struct Case { juce::File file; bool byExtension, byContent; };
    const Case cases[] = {
        { real,                             true,  true  },
        { upper,                            true,  true  },
        { noExtension,                      false, true  },
        { textAsWav,                        true,  false },
        { dotInFolder,                      false, true  },
        { folder.getChildFile ("Gone.wav"), false, false },
        { {},                               false, false },
        { folder.getChildFile ("Doc.txt"),  false, false },
    };

    // Can follow the table because a File holds only a path; it just has to be written before the
    // loop looks at it.
    folder.getChildFile ("Doc.txt").replaceWithText ("text");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        EXPECT_EQ (isAudioFile (*engine, c.file, false), c.byExtension);
        EXPECT_EQ (isAudioFile (*engine, c.file, true), c.byContent);
    }
}

TEST_F (ImportFixture, AWriteThatFailsPartWayLeavesNoPartialFile)
{
    // 10 s of mono at 48 kHz, 16 bits: 960000 bytes of samples behind the WAV
    // writer's 104 header bytes (it reserves a chunk for a 64-bit header).
    auto source = writeTwoToneWav (sources.getChildFile ("Long.wav"), 44100.0, 441000);
    // 480000 samples of 2 bytes are 960000 bytes, and with the 104 of the header that makes
    // 960104.
    const juce::int64 completeSize = 960104;

    // The destination already holds a finished file, so a failed conversion has something to
    // damage. Its bytes are kept for comparison.
    auto dest = podcast.getChildFile ("Earlier.wav");
    auto earlier = voxlane_test::writeSineWav (dest, { 48000.0, 1, 16, 0.1 });
    juce::MemoryBlock earlierBytes;
    dest.loadFileAsData (earlierBytes);

    // room is the largest size in bytes that a file may reach.
    struct Case { const char* name; juce::int64 room; };
    // The limits come to 480052, 958104 and 960096 bytes. The last two let nearly the whole file
    // through, so the error turns up only at the very end of writing, where it is easily
    // overlooked.
    const Case cases[] = {
        { "full half-way",                  completeSize / 2 },
        { "full in the last buffer",        completeSize - 2000 },
        { "full in the last eight bytes",   completeSize - 8 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared outside the block so that the results can be checked after the limit has been
        // lifted.
        juce::Result converted = juce::Result::ok();
        ImportResult imported, copied;

        {
            voxlane_test::ScopedFileSizeLimit disk (c.room);
            // Without a limit in force the conversion would succeed and the case would show
            // nothing.
            ASSERT_TRUE (disk.isApplied());

            converted = convertToWav (*engine, source, dest, 1);
            // The same failure by way of the import, which picks its own name in the project
            // folder. The listing below shows that it left nothing there either.
            imported = importFilesForTracks (*engine, podcast, { { source, 1 } });
        }

        {
            // A copy is as large as the source (1764044 bytes); a disk this full stops it too.
            voxlane_test::ScopedFileSizeLimit disk (c.room);
            copied = importAudioFiles (*engine, podcast, { source.getFullPathName() });
        }

        const auto cantWrite = source.getFullPathName() + ": It could not be written to "
                                 + podcast.getFullPathName() + ". The disk may be full or write-protected.";

        EXPECT_EQ (converted.getErrorMessage(), "It could not be written to " + podcast.getFullPathName()
                                                  + ". The disk may be full or write-protected.");
        EXPECT_TRUE (imported.files.isEmpty());
        EXPECT_EQ (lines (imported), juce::StringArray (cantWrite));
        EXPECT_TRUE (copied.files.isEmpty());
        EXPECT_EQ (lines (copied), juce::StringArray (source.getFullPathName() + ": It could not be copied into "
                                                         + podcast.getFullPathName() + ". The disk may be full or write-protected."));

        juce::MemoryBlock now;
        dest.loadFileAsData (now);
        // convertToWav was aimed at this file, so equal bytes mean that it isn't replaced unless
        // the new one is complete.
        EXPECT_TRUE (now == earlierBytes) << "the earlier file was changed";
        EXPECT_EQ (podcastFileNames(), juce::StringArray ("Earlier.wav"));
    }

    // With room again, the same conversion goes through.
    EXPECT_TRUE (convertToWav (*engine, source, dest, 1).wasOk());
    // Confirms the size from which the limits above are worked out. This time the earlier file is
    // replaced.
    EXPECT_EQ (dest.getSize(), completeSize);
}

TEST_F (ImportFixture, AnUnwritableProjectFolderIsReported)
{
    auto mono = voxlane_test::writeSineWav (sources.getChildFile ("Mono.wav"), { 48000.0, 1, 16, 0.2 });
    // The folder has to exist before its permissions can be taken away.
    podcast.createDirectory();
    voxlane_test::ScopedUnwritableFolder unwritable (podcast);

    // Some systems and users, such as root on Linux, can write regardless of a folder's
    // permissions. The test can't say anything there and is skipped.
    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "folders can't be made unwritable here";

    auto copied = importAudioFiles (*engine, podcast, { mono.getFullPathName() });
    // Two channels for a mono file force a conversion, so both the copying and the writing path
    // meet the locked folder, each with its own message.
    auto converted = importFilesForTracks (*engine, podcast, { { mono, 2 } });

    EXPECT_TRUE (copied.files.isEmpty());
    EXPECT_EQ (lines (copied), juce::StringArray (mono.getFullPathName() + ": It could not be copied into "
                                                     + podcast.getFullPathName() + ". The disk may be full or write-protected."));
    EXPECT_TRUE (converted.files.isEmpty());
    EXPECT_EQ (lines (converted), juce::StringArray (mono.getFullPathName() + ": It could not be written to "
                                                        + podcast.getFullPathName() + ". The disk may be full or write-protected."));
    EXPECT_TRUE (podcastFileNames().isEmpty());
}

// Any channel count other than the source's leads to a conversion, and the result takes the
// source's name with the extension changed to ".wav".
TEST_F (ImportFixture, AnMp3WithOtherChannelsBecomesAWavNamedAfterIt)
{
    auto lame = juce::File ("/usr/bin/lame");

    if (! lame.existsAsFile())
        GTEST_SKIP() << "the lame encoder isn't installed (Debian package lame): no MP3 fixture can be made";

    // Two seconds, which come to about 96000 samples at 48 kHz.
    auto wav = writeTwoToneWav (sources.getChildFile ("Music.wav"), 44100.0, 88200);
    auto mp3 = sources.getChildFile ("Music.mp3");

    juce::ChildProcess encoder;
    ASSERT_TRUE (encoder.start (juce::StringArray { lame.getFullPathName(), "--quiet", "-b", "128",
                                                    wav.getFullPathName(), mp3.getFullPathName() }));
    ASSERT_TRUE (encoder.waitForProcessToFinish (30000));
    ASSERT_EQ (encoder.getExitCode(), 0u);
    // Removed so that the MP3 is the only source left; the tone found later must have come through
    // the decoder.
    wav.deleteFile();

    auto result = importFilesForTracks (*engine, podcast, { { mp3, 1 } });

    ASSERT_EQ (result.files.size(), 1) << lines (result).joinIntoString ("\n");
    EXPECT_EQ (result.files[0], podcast.getChildFile ("Music.wav"));

    auto props = readProperties (result.files[0]);
    EXPECT_EQ (props.sampleRate, 48000.0);
    EXPECT_EQ (props.numChannels, 1);

    // The decoder adds its own padding; the left tone is what comes through.
    auto audio = voxlane_test::readWav (result.files[0]);
    // The measurement below reads as far as sample 86000. The exact length isn't checked, because
    // of the padding.
    ASSERT_GT (audio.getNumSamples(), 86000);
    // Starts after 0.2 s to leave the padding behind. The range is shorter and the coding lossy,
    // so 2 Hz are allowed instead of 1.
    EXPECT_NEAR (measureFrequency (audio, 0, 48000.0, 9600, 86000), leftHz, 2.0);
}

namespace
{
    /** Says to stop once the import has got this far, and keeps the progress it saw. */
    struct StoppingMonitor  : public ImportMonitor
    {
        // The value is a share of the whole import. Progress ends at 1, so a value above that
        // never stops it.
        explicit StoppingMonitor (double at) : stopAt (at) {}

        void setProgress (double p) override    { seen.push_back (p); }
        // The import may ask before it has reported anything, and back() on an empty vector is
        // undefined, so the empty case is tested first.
        bool shouldCancel() override            { return ! seen.empty() && seen.back() >= stopAt; }

        double stopAt;
        std::vector<double> seen;
    };
}

// Two files share the progress evenly: the first runs from 0 to 0.5 and the second from 0.5 to 1.
// Both runs rely on that.
TEST_F (ImportFixture, ProgressRisesToOneAndACancelKeepsOnlyFinishedFiles)
{
    auto first = writeTwoToneWav (sources.getChildFile ("First.wav"), 44100.0, 44100);
    auto second = writeTwoToneWav (sources.getChildFile ("Second.wav"), 44100.0, 44100);
    juce::Array<ImportItem> items;
    items.add (ImportItem { first, 1 }, ImportItem { second, 1 });

    {
        // 2.0 is out of reach, so this run goes to its end and only records.
        StoppingMonitor monitor (2.0);
        auto result = importFilesForTracks (*engine, podcast, items, &monitor);

        EXPECT_EQ (result.files.size(), 2);
        EXPECT_FALSE (result.wasCancelled);
        ASSERT_FALSE (monitor.seen.empty());
        // Equal neighbours are allowed; only a step backwards fails.
        EXPECT_TRUE (std::is_sorted (monitor.seen.begin(), monitor.seen.end()));
        EXPECT_EQ (monitor.seen.back(), 1.0);
        // The first file fills the first half.
        EXPECT_TRUE (std::find (monitor.seen.begin(), monitor.seen.end(), 0.5) != monitor.seen.end());
    }

    // The second run expects "First.wav" and not "First(2).wav", so the folder has to be empty
    // again.
    podcast.deleteRecursively();

    {
        // Stopped in the middle of the second file: the first has arrived, the second left nothing.
        StoppingMonitor monitor (0.75);
        auto result = importFilesForTracks (*engine, podcast, items, &monitor);

        EXPECT_TRUE (result.wasCancelled);
        EXPECT_TRUE (result.problems.isEmpty());
        // A cancel keeps what was finished before it. The file in progress is missing both here
        // and in the folder, and it isn't listed as a problem.
        EXPECT_EQ (result.files, juce::Array<juce::File> ({ podcast.getChildFile ("First.wav") }));
        EXPECT_EQ (podcastFileNames(), juce::StringArray ("First.wav"));
    }
}

//==============================================================================
namespace
{
    /** Holds the importing thread at its first progress report until released. */
    struct HoldingProbe  : public ImportMonitor
    {
        void setProgress (double) override
        {
            // Lets the test know that the job is running, then keeps it there. After 10 s it goes
            // on by itself, so a test that ends early doesn't block the worker for ever.
            reached.signal();
            release.wait (10000);
        }

        // The true makes release stay signalled, so a single signal is enough for all later
        // reports.
        juce::WaitableEvent reached, release { true };
    };
}

TEST_F (ImportFixture, TheBackgroundFormHandsTheResultToTheMessageThreadAfterReporting)
{
    auto ui = std::make_unique<voxlane_test::QuietUIBehaviour>();
    auto* messages = &ui->messages;
    voxlane_test::TestEngine quietEngine (std::move (ui));

    auto stereo = writeTwoToneWav (sources.getChildFile ("Stereo.wav"), 44100.0, 44100);
    auto missing = sources.getChildFile ("Missing.wav");
    juce::Array<ImportItem> items;
    items.add (ImportItem { stereo, 1 }, ImportItem { missing, 1 });

    int calls = 0;
    ImportResult received;
    juce::StringArray messagesBeforeDone;
    bool onMessageThread = false;

    // Copies the alerts as they stand when the callback runs. That proves the order: the user has
    // been told before the caller gets the result.
    importFilesForTracksAsync (*quietEngine, podcast, items, [&] (const ImportResult& r)
    {
        ++calls;
        received = r;
        messagesBeforeDone = *messages;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }, { false, nullptr });

    // Still 0, because the callback needs the message thread, and that has been busy with this
    // test and has handled no messages yet.
    EXPECT_EQ (calls, 0);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return calls > 0; }, 10000));
    // Goes on pumping after the first call so that a second one would have a chance to show
    // itself.
    voxlane_test::pumpMessagesFor (50);

    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (received.files, juce::Array<juce::File> ({ podcast.getChildFile ("Stereo.wav") }));
    EXPECT_EQ (readProperties (received.files[0]).numChannels, 1);
    EXPECT_EQ (messagesBeforeDone, juce::StringArray ("These files could not be brought into the project:\n\n"
                                                       + missing.getFullPathName() + "\nThe file can't be found."));
}

// Deletes the engine while a job is running. The job's result is posted to a message loop that
// runs only afterwards, when the engine it belongs to no longer exists.
TEST_F (ImportFixture, AnEngineDeletedDuringABackgroundImportGetsNoCallback)
{
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto quietEngine = std::make_unique<voxlane_test::TestEngine>();
    auto stereo = writeTwoToneWav (sources.getChildFile ("Stereo.wav"), 44100.0, 44100);

    HoldingProbe probe;
    int calls = 0;
    juce::Array<ImportItem> items;
    items.add (ImportItem { stereo, 1 });
    importFilesForTracksAsync (**quietEngine, podcast, items, [&] (const ImportResult&) { ++calls; }, { false, &probe });

    ASSERT_TRUE (probe.reached.wait (10000));
    // Must come before the reset: the engine's destructor waits for the job, which would otherwise
    // sit in the probe until its 10 s have passed.
    probe.release.signal();
    quietEngine.reset();    // waits for the job, which then posts its result

    // Gives the posted result its chance to arrive; it has to be dropped.
    voxlane_test::pumpMessagesFor (100);
    EXPECT_EQ (calls, 0);
}

//==============================================================================
namespace
{
    /** The application object without its start-up: its engine (quiet, on the null
        device) and a project manager. */
    struct ApplicationImportFixture  : public ::testing::Test
    {
        // Declared first and so destroyed last, after the application that keeps its settings and
        // projects in it.
        voxlane_test::TemporaryFolder folder;
        Application app;
        voxlane_test::QuietUIBehaviour* ui = nullptr;

        ApplicationImportFixture()
        {
            // The settings instance is shared by the whole process, so one left by an earlier test
            // is removed before this engine is made.
            tracktion_engine::ApplicationSettings::deleteInstance();
            auto quiet = std::make_unique<voxlane_test::QuietUIBehaviour>();
            // Kept to read the alerts; the engine owns the object from the next statement on.
            ui = quiet.get();
            app.engine = std::make_unique<tracktion_engine::Engine> (
                std::make_unique<voxlane_test::TestPropertyStorage> (folder.getChildFile ("Settings")),
                std::move (quiet), std::make_unique<voxlane_test::TestEngineBehaviour>());
            // Made after the engine because it is given a plain pointer to it.
            app.projectManager = std::make_unique<ProjectManager> (app.engine.get(), folder.getChildFile ("Recents.xml"));
        }

        ~ApplicationImportFixture() override
        {
            // The manager goes before the engine it points to, and the shared settings go last.
            app.projectManager.reset();
            app.engine.reset();
            tracktion_engine::ApplicationSettings::deleteInstance();
        }

        juce::StringArray& messages() const     { return ui->messages; }
    };
}

// These forms take no engine or folder. They work on the application's engine and the open
// project, return plain files or a bool, and show problems to the user themselves, so each step
// also checks the alerts.
TEST_F (ApplicationImportFixture, TheSimpleFormsBringFilesIntoTheOpenProjectAndTellTheUser)
{
    auto mono = voxlane_test::writeSineWav (folder.getChildFile ("In/Voice.wav"), { 48000.0, 1, 16, 0.2 });
    auto missing = folder.getChildFile ("In/Gone.wav");

    // No project open: nothing arrives, and the user hears why.
    EXPECT_TRUE (importAudioFiles (juce::StringArray (mono.getFullPathName())).isEmpty());
    ASSERT_EQ (messages().size(), 1);
    EXPECT_EQ (messages()[0], "Open a project before bringing in audio files.");

    auto project = app.projectManager->createProject ("Show", folder.getFolder().getFullPathName(), false);
    ASSERT_NE (project, nullptr);
    ASSERT_NE (app.projectManager->openProject (project->getFile()), nullptr);
    auto podcast = project->getPodcastFolder();
    // The alert about the missing project has been checked; cleared, the counts below start from
    // zero.
    messages().clear();

    EXPECT_TRUE (isAudioFile (mono, true));
    EXPECT_TRUE (isUsableAudioFile (mono.getFullPathName()));
    // A bare name isn't a full path, so it is refused even though a file of that name exists in
    // the source folder.
    EXPECT_FALSE (isUsableAudioFile ("Voice.wav"));

    auto copied = importAudioFiles (juce::StringArray (mono.getFullPathName(), missing.getFullPathName()));
    EXPECT_EQ (copied, juce::Array<juce::File> ({ podcast.getChildFile ("Voice.wav") }));
    ASSERT_EQ (messages().size(), 1);
    EXPECT_EQ (messages()[0], "These files could not be brought into the project:\n\n" + missing.getFullPathName()
                                + "\nThe file can't be found.");

    // A stereo version of the mono file just copied. "Voice.wav" is taken by now, so the converted
    // file becomes "Voice(2).wav".
    juce::Array<ImportItem> items;
    items.add (ImportItem { mono, 2 });
    auto converted = importFilesForTracks (items);
    EXPECT_EQ (converted, juce::Array<juce::File> ({ podcast.getChildFile ("Voice(2).wav") }));
    EXPECT_EQ (readProperties (converted[0]).numChannels, 2);

    // The bool says only that it failed; the reason goes to the user in the same alert that an
    // import would show.
    EXPECT_FALSE (convertToWav (missing, podcast.getChildFile ("Out.wav"), 1));
    ASSERT_EQ (messages().size(), 2);
    EXPECT_EQ (messages()[1], "These files could not be brought into the project:\n\n" + missing.getFullPathName()
                                + "\nThe file can't be found.");
    EXPECT_TRUE (convertToWav (mono, podcast.getChildFile ("Out.wav"), 1));
    // Still two: a conversion that succeeds tells the user nothing.
    EXPECT_EQ (messages().size(), 2);
}
