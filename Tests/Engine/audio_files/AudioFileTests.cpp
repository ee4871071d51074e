/*
 * Tests how audio files are matched to formats, parsed, cached and read again after they change on
 * disk. Most of the files used hold one constant level, so in the rewrite tests the level a reader
 * returns tells which version it read, while the length tells which version the cached info
 * describes. Those tests build up old state first, by opening a reader and usually querying the
 * file, then overwrite it and look at what a given refresh step makes visible. Change reports
 * reach the recorder through the message loop, so a test has to pump messages before it expects
 * one.
 */
#include <gtest/gtest.h>

#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace tracktion_engine;

namespace
{
    /** Writes a constant-level file through any format that can write. */
    juce::File writeWith (juce::AudioFormat& format, const juce::File& file, int numChannels, double sampleRate,
                          int bitsPerSample, int numSamples, float level = 0.25f,
                          const juce::StringPairArray& metadata = {})
    {
        // An output stream on an existing file starts at its end, so without this the new audio
        // would be appended to the old bytes.
        file.deleteFile();
        auto out = file.createOutputStream();

        if (out == nullptr)
            return {};

        // The writer takes over the stream only when it is created successfully. Until then the
        // stream stays with its unique_ptr, so the early return below still closes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels,
                                                                                 bitsPerSample, metadata, 0));
        if (writer == nullptr)
            return {};

        // The writer now owns the stream and will delete it; keeping it here too would delete it
        // twice.
        out.release();

        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);

        // The writer is destroyed on return, which completes the header and closes the file, so
        // callers get a path they can open at once.
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        return file;
    }

    /** The first sample of channel 0, read through the reader. */
    float firstSample (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer ((int) reader.numChannels, 16);
        // The result of the read is not checked here. If a read fails and writes nothing, the
        // caller sees 0, which matches none of the levels the tests expect.
        buffer.clear();
        reader.read (&buffer, 0, 16, 0, true, true);
        return buffer.getSample (0, 0);
    }

    /** Rewrites a file and puts back its old modification time, the way a fast
        overwrite on a coarse-timestamp file system looks. */
    void rewriteKeepingModificationTime (const juce::File& file, voxlane_test::WavSpec wavSpec, float level)
    {
        // Has to be fetched before the write, which gives the file a new time.
        auto time = file.getLastModificationTime();
        voxlane_test::writeConstantWav (file, wavSpec, level);
        file.setLastModificationTime (time);
    }

    // Sets the time 10 seconds past the old one instead of relying on the clock, so the change
    // shows even if both writes fall within one tick of a coarse timestamp.
    void rewriteWithNewModificationTime (const juce::File& file, voxlane_test::WavSpec wavSpec, float level)
    {
        auto time = file.getLastModificationTime();
        voxlane_test::writeConstantWav (file, wavSpec, level);
        file.setLastModificationTime (time + juce::RelativeTime::seconds (10.0));
    }

    // Keeps one entry per callback, repeats included, so a test can check how often a file was
    // reported as well as which. The manager is given a plain pointer to it, so each test removes
    // it before it goes out of scope.
    struct ChangeRecorder  : public AudioFileManager::Listener
    {
        void audioFileChanged (const AudioFile& f) override     { changed.add (f.getFile()); }
        juce::Array<juce::File> changed;
    };
}

//==============================================================================
TEST (AudioFileFormatManager, MapsExtensionsToReadFormats)
{
    AudioFileFormatManager formats;

    struct Case { const char* fileName; const char* formatName; };
    // A null format name means that no format may match. "a.WAV" checks that case is ignored, and
    // "wav" that a bare name without a dot does not count as an extension.
    const Case cases[] =
    {
        { "a.wav",   "WAV file" },
        { "a.WAV",   "WAV file" },
        { "a.aif",   "AIFF file" },
        { "a.aiff",  "AIFF file" },
        { "a.flac",  "FLAC file" },
        { "a.ogg",   "Ogg-Vorbis file" },
        { "a.mp3",   "MP3 file" },
        { "a.txt",   nullptr },
        { "wav",     nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        // None of these files is created: the lookup has to work from the name alone.
        auto* format = formats.getFormatFromFileName (juce::File ("/tmp").getChildFile (c.fileName));

        if (c.formatName == nullptr)
        {
            EXPECT_EQ (format, nullptr);
        }
        else
        {
            ASSERT_NE (format, nullptr);
            EXPECT_EQ (format->getFormatName(), c.formatName);
        }
    }

    auto wildcard = formats.getWildcardForAllFormats();

    for (auto* pattern : { "*.wav", "*.aiff", "*.flac", "*.ogg", "*.mp3" })
        EXPECT_TRUE (wildcard.contains (pattern)) << pattern << " missing from " << wildcard;

    // Compares pointers: both calls must hand out the same format object, not two of the same
    // kind.
    EXPECT_EQ (formats.getWavFormat(), formats.getFormatFromFileName (juce::File ("/tmp/a.wav")));
    EXPECT_EQ (formats.getLameFormat(), nullptr);
}

//==============================================================================
TEST (AudioFileInfo, ReadsEachFixture)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // Has an audio extension but no audio in it, so a match by name must not be enough to make it
    // valid.
    auto textFile = folder.getChildFile ("notes.wav");
    textFile.replaceWithText ("Show notes, not audio.\n");

    // A sample rate of 0 marks a file that must not parse; its other expected values are then 0 or
    // false as well.
    struct Case
    {
        const char* name;
        juce::File file;
        double sampleRate;
        juce::int64 lengthInSamples;
        int numChannels, bitsPerSample;
        bool isFloat;     // Ogg decodes to floats
    };

    // The files are written while this table is built. Lengths count samples per channel, so the
    // stereo 48k row has 24000 samples and lasts 0.5 s whatever its channel count. A WAV written
    // with 32 bits holds floats, and the Ogg row expects floats although it reports 16 bits.
    const Case cases[] =
    {
        { "mono 44.1k 16-bit wav",   writeWith (wav,  folder.getChildFile ("m44.wav"),   1, 44100.0, 16, 44100), 44100.0, 44100, 1, 16, false },
        { "stereo 48k 24-bit wav",   writeWith (wav,  folder.getChildFile ("s48.wav"),   2, 48000.0, 24, 24000), 48000.0, 24000, 2, 24, false },
        { "mono 48k float wav",      writeWith (wav,  folder.getChildFile ("f48.wav"),   1, 48000.0, 32, 12000), 48000.0, 12000, 1, 32, true },
        { "stereo 44.1k 24-bit aiff", writeWith (aiff, folder.getChildFile ("s44.aiff"), 2, 44100.0, 24, 4410),  44100.0, 4410,  2, 24, false },
        { "mono 48k 16-bit flac",    writeWith (flac, folder.getChildFile ("m48.flac"),  1, 48000.0, 16, 9600),  48000.0, 9600,  1, 16, false },
        { "stereo 44.1k ogg",        writeWith (ogg,  folder.getChildFile ("s44.ogg"),   2, 44100.0, 16, 22050), 44100.0, 22050, 2, 16, true },
        { "text named .wav",         textFile,                                   0.0, 0, 0, 0, false },
        { "missing file",            folder.getChildFile ("missing.wav"),        0.0, 0, 0, 0, false },
        { "empty path",              juce::File(),                               0.0, 0, 0, 0, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFile file (*engine, c.file);
        const bool readable = c.sampleRate > 0.0;

        // Parses the file directly, before the cached queries below, so a failure shows which of
        // the two paths is wrong.
        auto info = AudioFileInfo::parse (file);
        EXPECT_EQ (info.wasParsedOk, readable);
        EXPECT_DOUBLE_EQ (info.sampleRate, c.sampleRate);
        EXPECT_EQ (info.lengthInSamples, c.lengthInSamples);
        EXPECT_EQ (info.numChannels, c.numChannels);
        EXPECT_EQ (info.isFloatingPoint, c.isFloat);
        EXPECT_EQ (info.bitsPerSample, c.bitsPerSample);

        // The same answers through the manager's cache.
        EXPECT_EQ (file.isValid(), readable);
        EXPECT_DOUBLE_EQ (file.getSampleRate(), c.sampleRate);
        EXPECT_EQ (file.getLengthInSamples(), c.lengthInSamples);
        EXPECT_EQ (file.getNumChannels(), c.numChannels);
        // The unreadable rows would give 0 / 0 here, so they expect 0 outright. For the Ogg row it
        // is 22050 / 44100 = 0.5 s.
        EXPECT_DOUBLE_EQ (file.getLength(), readable ? (double) c.lengthInSamples / c.sampleRate : 0.0);

        auto reader = engine->getAudioFileManager().createReader (file);
        EXPECT_EQ (reader != nullptr, readable);
    }
}

TEST (AudioFileInfo, KeepsTheFileMetadata)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    juce::WavAudioFormat wav;

    // The level is passed only to reach the metadata parameter after it. Of the tags set here, the
    // description and the originator are checked.
    auto file = writeWith (wav, folder.getChildFile ("tagged.wav"), 1, 48000.0, 16, 480, 0.1f,
                           juce::WavAudioFormat::createBWAVMetadata ("Episode 12", "Voxlane", "ep12",
                                                                     juce::Time (2024, 2, 3, 10, 0), 0, {}));
    auto info = AudioFile (*engine, file).getInfo();

    EXPECT_EQ (info.metadata[juce::WavAudioFormat::bwavDescription], "Episode 12");
    EXPECT_EQ (info.metadata[juce::WavAudioFormat::bwavOriginator], "Voxlane");
}

//==============================================================================
TEST (AudioFile, HashAndEqualityFollowThePath)
{
    voxlane_test::TestEngine engine;

    AudioFile none (*engine, juce::File());
    AudioFile a (*engine, juce::File ("/tmp/voxlane/a.wav"));
    // The ".." leads back to /tmp/voxlane/a.wav, so this must equal the plain spelling and share
    // its hash. The files need not exist.
    AudioFile sameAsA (*engine, juce::File ("/tmp/voxlane/../voxlane/a.wav"));
    AudioFile b (*engine, juce::File ("/tmp/voxlane/b.wav"));

    EXPECT_TRUE (none.isNull());
    // Hash 0 stands for the null file, which is why a real path is checked below for a non-zero
    // hash.
    EXPECT_EQ (none.getHash(), 0);
    EXPECT_FALSE (none.isValid());
    EXPECT_DOUBLE_EQ (none.getLength(), 0.0);

    EXPECT_FALSE (a.isNull());
    EXPECT_NE (a.getHash(), 0);
    EXPECT_EQ (a, sameAsA);
    EXPECT_EQ (a.getHash(), sameAsA.getHash());
    EXPECT_NE (a, b);
    EXPECT_NE (a.getHash(), b.getHash());

    // Starts as b so that the assignment has a different path and hash to replace.
    auto copy = b;
    copy = a;
    EXPECT_EQ (copy, a);
    EXPECT_EQ (copy.getHash(), a.getHash());
}

//==============================================================================
TEST (AudioFileManager, RewriteKeepingTheModificationTimeIsSeenOnlyAfterReleaseAndClear)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& manager = engine->getAudioFileManager();

    voxlane_test::WavSpec wavSpec { 48000.0, 1, 16, 1.0 };
    auto path = voxlane_test::writeConstantWav (folder.getChildFile ("take.wav"), wavSpec, 0.25f);
    AudioFile file (*engine, path);

    auto reader = manager.createReader (file);
    ASSERT_NE (reader, nullptr);
    // The tolerance covers 16-bit rounding, about 0.00003, and is far smaller than the gap between
    // 0.25 and 0.75.
    EXPECT_NEAR (firstSample (*reader), 0.25f, 1.0e-3f);
    // Puts the old length in the cache, so the later checks can tell a cached answer from a fresh
    // one.
    EXPECT_DOUBLE_EQ (file.getLength(), 1.0);

    wavSpec.lengthSeconds = 2.0;
    rewriteKeepingModificationTime (path, wavSpec, 0.75f);

    // Nothing tells the cache or the open reader yet.
    EXPECT_DOUBLE_EQ (file.getLength(), 1.0);
    EXPECT_NEAR (firstSample (*reader), 0.25f, 1.0e-3f);

    // With the modification time unchanged, the file itself gives no hint of the rewrite. After
    // these two calls the length is parsed anew, and the same reader object, not a new one,
    // returns the new level.
    manager.releaseAllFiles();
    manager.clearFiles();

    EXPECT_DOUBLE_EQ (file.getLength(), 2.0);
    EXPECT_NEAR (firstSample (*reader), 0.75f, 1.0e-3f);
}

TEST (AudioFileManager, NewModificationTimeIsReparsedAndReported)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& manager = engine->getAudioFileManager();

    ChangeRecorder recorder;
    manager.addListener (&recorder);

    voxlane_test::WavSpec wavSpec { 44100.0, 2, 24, 1.0 };
    auto path = voxlane_test::writeConstantWav (folder.getChildFile ("take.wav"), wavSpec, 0.25f);
    AudioFile file (*engine, path);
    auto reader = manager.createReader (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_DOUBLE_EQ (file.getLength(), 1.0);

    wavSpec.lengthSeconds = 0.5;
    rewriteWithNewModificationTime (path, wavSpec, 0.75f);

    // No check is requested after the rewrite: querying the length is enough to notice the new
    // time and parse again. The reader opened earlier must then follow as well.
    EXPECT_DOUBLE_EQ (file.getLength(), 0.5);
    EXPECT_NEAR (firstSample (*reader), 0.75f, 1.0e-3f);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return recorder.changed.contains (path); }));

    manager.removeListener (&recorder);
}

TEST (AudioFileManager, AsyncCheckReportsOnlyRealChanges)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& manager = engine->getAudioFileManager();

    ChangeRecorder recorder;
    manager.addListener (&recorder);

    voxlane_test::WavSpec wavSpec { 48000.0, 1, 16, 1.0 };
    auto path = voxlane_test::writeConstantWav (folder.getChildFile ("take.wav"), wavSpec, 0.25f);
    AudioFile file (*engine, path);
    auto reader = manager.createReader (file);
    ASSERT_NE (reader, nullptr);
    // Gets the file parsed, so that the check below has a known state to compare with.
    EXPECT_TRUE (file.isValid());

    manager.checkFileForChangesAsync (file);
    // That no report comes cannot be waited for as a condition, so this pumps for a fixed time
    // instead.
    voxlane_test::pumpMessagesFor (100);
    EXPECT_TRUE (recorder.changed.isEmpty());

    wavSpec.lengthSeconds = 3.0;
    rewriteWithNewModificationTime (path, wavSpec, 0.75f);
    manager.checkFileForChangesAsync (file);

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! recorder.changed.isEmpty(); }));
    // Compares the whole list: the rewrite must be reported exactly once, and the earlier check
    // not at all.
    EXPECT_EQ (recorder.changed, juce::Array<juce::File> { path });

    // The check closed the reader, so it now reads the new content.
    EXPECT_NEAR (firstSample (*reader), 0.75f, 1.0e-3f);
    EXPECT_DOUBLE_EQ (file.getLength(), 3.0);

    manager.removeListener (&recorder);
}

TEST (AudioFileManager, ReaderOfAFileRewrittenInAnotherLayoutReadsSilence)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& manager = engine->getAudioFileManager();

    auto path = voxlane_test::writeConstantWav (folder.getChildFile ("take.wav"), { 48000.0, 1, 16, 1.0 }, 0.25f);
    auto reader = manager.createReader (AudioFile (*engine, path));
    ASSERT_NE (reader, nullptr);

    // Only the channel count and the level differ from the first version; rate, bit depth and
    // length stay the same.
    voxlane_test::writeConstantWav (path, { 48000.0, 2, 16, 1.0 }, 0.75f);
    // Makes the open reader go back to the file, where it finds two channels instead of the one it
    // was created for.
    manager.releaseAllFiles();

    juce::AudioBuffer<float> buffer (1, 16);
    buffer.clear();
    // Read directly rather than through firstSample(), which drops the result: the read must
    // report failure and also leave none of the 0.75 level in the buffer.
    EXPECT_FALSE (reader->read (&buffer, 0, 16, 0, true, true));
    EXPECT_EQ (buffer.getMagnitude (0, 16), 0.0f);
    // The reader keeps the channel count it was created with, so buffers that callers sized from
    // it still fit.
    EXPECT_EQ (reader->numChannels, 1u);
}
