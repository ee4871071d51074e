/*
 * Writes small audio files, some intact and some damaged, and checks that the engine either
 * refuses them with a reason or reads them as finite samples. The helpers build files from raw
 * bytes, noise, truncation or the encoder program, and each test keeps its files in a temporary
 * folder. Where a test goes through several ways in (the format manager, the parsed info,
 * AudioFile, the audio file manager), their answers must agree. The last three tests also give the
 * engine a recording UI and pump the message loop, because the warnings they count arrive through
 * it.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "../EditingFixture.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace tracktion_engine;
using voxlane_test::RawWavHeader;

namespace
{
    // The MP3 test skips itself when there is no program at this path.
    const juce::File lameProgram ("/usr/bin/lame");

    // Replaces whatever the path held instead of appending, so a loop can reuse one name for case
    // after case, as the mangled MP3 copies do.
    juce::File writeBytes (const juce::File& file, const void* data, size_t size)
    {
        file.replaceWithData (data, size);
        return file;
    }

    juce::File writeNoise (const juce::File& file, int numBytes)
    {
        juce::MemoryBlock noise ((size_t) numBytes);
        // The fixed seed gives the same bytes on every call, so noise files of equal size differ
        // in nothing but their names, and a failure can be repeated.
        juce::Random random (4711);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        return writeBytes (file, noise.getData(), noise.getSize());
    }

    /** The file with its last numBytes cut off, as an interrupted copy leaves it. */
    juce::File cutOffEnd (const juce::File& file, int numBytes)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // Shrinking keeps the front of the block. numBytes must not exceed the file's size, as the
        // unsigned subtraction would wrap round to a huge size.
        bytes.setSize (bytes.getSize() - (size_t) numBytes);
        return writeBytes (file, bytes.getData(), bytes.getSize());
    }

    /** A second of stereo sine as a 128 kbit/s MP3, through the encoder program;
        an empty file when it isn't installed. */
    juce::File writeMp3 (const juce::File& file)
    {
        if (! lameProgram.existsAsFile())
            return {};

        juce::LAMEEncoderAudioFormat lame (lameProgram);
        auto out = file.createOutputStream();
        // The writer takes over the stream only if it is created. Until the release below, out
        // still owns it and frees it on the early return.
        std::unique_ptr<juce::AudioFormatWriter> writer (lame.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));

        if (writer == nullptr)
            return {};

        out.release();
        juce::AudioBuffer<float> sine (2, 44100);

        // Half scale, with 440 Hz in channel 0 and 880 Hz in channel 1, so the two channels
        // differ.
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                sine.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (ch + 1) * i / 44100.0));

        writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
        // The encoder runs as the writer is destroyed, so this has to come before the caller reads
        // the file.
        writer.reset();
        return file;
    }

    /** Reads numSamples of channel 0 from start; the samples as floats. */
    std::vector<float> readSamples (juce::AudioFormatReader& reader, juce::int64 start, int numSamples)
    {
        // Sized from the reader, which must have at least one channel for getReadPointer (0) below
        // to be valid.
        juce::AudioBuffer<float> buffer ((int) reader.numChannels, numSamples);
        // A new AudioBuffer holds uninitialised memory.
        buffer.clear();
        reader.read (&buffer, 0, numSamples, start, true, true);
        // Two pointers can't convert to floats, so these braces pick the iterator-pair constructor
        // and copy the whole range.
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
    }

    // False at the first NaN or infinity of either sign; true for a buffer without samples.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }
}

//==============================================================================
TEST (CheckedAudioFileOpen, RefusesHeadersOutOfRangeAndAcceptsTheirEdges)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& formats = engine->getAudioFileFormatManager();

    // The header lists format tag (1 for PCM, 3 for float), channels, sample rate and bits per
    // sample; a fifth value, where given, is the byte count the data chunk claims. The cases sit
    // on both sides of the limits: 64 channels pass and 65 don't, 8 kHz passes and 4 kHz doesn't,
    // 768 kHz passes and 1 MHz doesn't.
    struct Case { const char* name; RawWavHeader header; bool readable; };
    const Case cases[] =
    {
        { "mono 48 kHz 16-bit",    { 1, 1, 48000, 16 },      true },
        { "64 channels",           { 1, 64, 48000, 16 },     true },
        { "8 kHz",                 { 1, 1, 8000, 16 },       true },
        { "768 kHz",               { 1, 1, 768000, 16 },     true },
        { "8-bit",                 { 1, 1, 48000, 8 },       true },
        { "0x8000 channels",       { 1, 0x8000, 48000, 16 }, false },
        { "0xffff channels",       { 1, 0xffff, 48000, 16 }, false },
        { "65 channels",           { 1, 65, 48000, 16 },     false },
        { "no channels",           { 1, 0, 48000, 16 },      false },
        { "4 kHz",                 { 1, 1, 4000, 16 },       false },
        { "1 MHz",                 { 1, 1, 1000000, 16 },    false },
        { "negative sample rate",  { 1, 1, -48000, 16 },     false },
        { "12-bit",                { 1, 1, 48000, 12 },      false },
        { "20-bit",                { 1, 1, 48000, 20 },      false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 4096 zero bytes of sample data, the same for each case, so the header alone decides the
        // outcome.
        juce::MemoryBlock data (4096, true);
        auto file = voxlane_test::writeRawWav (folder.getChildFile ("take.wav"), c.header, data);

        auto result = formats.checkFile (file);
        EXPECT_EQ (result.wasOk(), c.readable);
        EXPECT_EQ (formats.createReaderFor (file) != nullptr, c.readable);

        // The parsed info has to reach the same verdict as checkFile and carry the same text. For
        // a readable file both texts are empty, since a Result that is ok has no message.
        auto info = AudioFileInfo::parse (AudioFile (*engine, file));
        EXPECT_EQ (info.wasParsedOk, c.readable);
        EXPECT_EQ (info.problem.isEmpty(), c.readable);
        EXPECT_EQ (info.problem, result.getErrorMessage());
        EXPECT_EQ (engine->getAudioFileManager().createReader (AudioFile (*engine, file)) != nullptr, c.readable);
    }
}

// A file's length must come from the bytes present when the header claims more, and from the
// header when it claims less.
TEST (CheckedAudioFileOpen, LengthIsWhatTheFileHoldsAndReadsPastItAreSilent)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& formats = engine->getAudioFileFormatManager();

    // 16-bit samples are scaled by 1/32768, so these read back as 0.25, 0.5, -0.25 and -0.5.
    auto fourSamples = voxlane_test::pcm16 ({ 8192, 16384, -8192, -16384 });

    // The writer is destroyed on return, which completes the file before cutOffEnd loads it.
    auto writeAiff = [&] (const juce::File& file, int numSamples)
    {
        juce::AiffAudioFormat aiff;
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (out.get(), 44100.0, 1, 16, {}, 0));
        // The writer owns the stream from here on; without the release both pointers would delete
        // it.
        out.release();
        juce::AudioBuffer<float> buffer (1, numSamples);
        // Any level but zero would do: the last real sample has to be told apart from the silence
        // after it.
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, numSamples);
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        return file;
    };

    // The expected length is in samples. In claims.wav four 2-byte samples are there, so 4;
    // less.wav claims 4 of its 8 bytes, so 2. The cut files keep 1000 of 2000 sample bytes, so
    // 500.
    struct Case { const char* name; juce::File file; juce::int64 length; };
    const Case cases[] =
    {
        // 444 bytes that claimed 3.4 hours
        { "data chunk claims 2 GB",  voxlane_test::writeRawWav (folder.getChildFile ("claims.wav"), { 1, 1, 48000, 16, 0x7ffffff0 }, fourSamples), 4 },
        { "data chunk claims less",  voxlane_test::writeRawWav (folder.getChildFile ("less.wav"), { 1, 1, 48000, 16, 4 }, fourSamples), 2 },
        // 1000 samples of 16-bit mono lose their last 1000 bytes
        { "WAV cut short",           cutOffEnd (voxlane_test::writeConstantWav (folder.getChildFile ("cut.wav"), { 48000.0, 1, 16, 1000.0 / 48000.0 }, 0.25f), 1000), 500 },
        { "AIFF cut short",          cutOffEnd (writeAiff (folder.getChildFile ("cut.aiff"), 1000), 1000), 500 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = formats.createReaderFor (c.file);
        // Stops the test on a null reader, which the lines below would dereference.
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.length);
        EXPECT_EQ (AudioFile (*engine, c.file).getLengthInSamples(), c.length);
        EXPECT_EQ (engine->getAudioFileManager().createReader (AudioFile (*engine, c.file))->lengthInSamples, c.length);

        // The last real sample, then silence, however far past the end.
        auto around = readSamples (*reader, c.length - 1, 4);
        EXPECT_NE (around[0], 0.0f);
        EXPECT_EQ (around[1], 0.0f);
        EXPECT_EQ (around[3], 0.0f);

        // In claims.wav this position is still inside what the header promises: 0x7ffffff0 bytes
        // are 1073741816 samples. Trusting the header here would mean reading data that doesn't
        // exist.
        for (auto s : readSamples (*reader, 1000000000, 64))
            EXPECT_EQ (s, 0.0f);
    }

    auto reader = formats.createReaderFor (cases[0].file);
    // Six samples from a file of four: the values are exact, and the last two are silence.
    auto samples = readSamples (*reader, 0, 6);
    const std::vector<float> expected { 0.25f, 0.5f, -0.25f, -0.5f, 0.0f, 0.0f };
    EXPECT_EQ (samples, expected);
}

// A name may be wrong or absent, so a file must still open by its content, and noise must not open
// under any of these names. Noise is hardest on MP3, whose frames start with 11 set bits: by
// chance, 100000 random bytes match that at about 49 byte positions (100000 / 2048).
TEST (CheckedAudioFileOpen, TheFormatComesFromTheExtensionOrHeaderAndNoiseIsRefused)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& formats = engine->getAudioFileFormatManager();

    auto wav = voxlane_test::writeSineWav (folder.getChildFile ("sine.wav"), { 48000.0, 1, 16, 0.1 });
    auto flac = folder.getChildFile ("sine.flac");

    {
        juce::FlacAudioFormat flacFormat;
        auto out = flac.createOutputStream();
        // Declared inside the block so that it is destroyed at the closing brace, which completes
        // the FLAC before copyAs duplicates it.
        std::unique_ptr<juce::AudioFormatWriter> writer (flacFormat.createWriterFor (out.get(), 48000.0, 1, 16, {}, 0));
        out.release();
        juce::AudioBuffer<float> buffer (1, 4800);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 4800);
    }

    // Copies the bytes unchanged under another name, so the name is all that can mislead the
    // format choice.
    auto copyAs = [&] (const juce::File& source, const char* name)
    {
        auto dest = folder.getChildFile (name);
        source.copyFileTo (dest);
        return dest;
    };

    // A null formatName means that the file must be refused.
    struct Case { const char* name; juce::File file; const char* formatName; };
    const Case cases[] =
    {
        { "100 KB of noise named .mp3",  writeNoise (folder.getChildFile ("noise.mp3"), 100000),  nullptr },
        { "noise named .wav",            writeNoise (folder.getChildFile ("noise.wav"), 100000),  nullptr },
        { "noise named .flac",           writeNoise (folder.getChildFile ("noise.flac"), 100000), nullptr },
        { "noise named .ogg",            writeNoise (folder.getChildFile ("noise.ogg"), 100000),  nullptr },
        { "noise named .aiff",           writeNoise (folder.getChildFile ("noise.aiff"), 100000), nullptr },
        { "noise without extension",     writeNoise (folder.getChildFile ("noise"), 100000),      nullptr },
        { "an empty .wav",               writeBytes (folder.getChildFile ("empty.wav"), "", 0),  nullptr },
        { "a WAV",                       wav,                                                     "WAV file" },
        { "a WAV named .mp3",            copyAs (wav, "sine-wav.mp3"),                            "WAV file" },
        { "a WAV without extension",     copyAs (wav, "sine-wav"),                                "WAV file" },
        { "a FLAC named .wav",           copyAs (flac, "sine-flac.wav"),                          "FLAC file" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = formats.createReaderFor (c.file);
        auto result = formats.checkFile (c.file);

        if (c.formatName == nullptr)
        {
            // A refusal has to show everywhere: no reader, a failed check with a text to display,
            // and an invalid AudioFile.
            EXPECT_EQ (reader, nullptr);
            EXPECT_TRUE (result.failed());
            EXPECT_FALSE (result.getErrorMessage().isEmpty());
            EXPECT_FALSE (AudioFile (*engine, c.file).isValid());
        }
        else
        {
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), c.formatName);
            EXPECT_TRUE (result.wasOk());
        }
    }
}

TEST (CheckedAudioFileOpen, DamagedMp3sAreRefusedOrReadAsFiniteSamples)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto& formats = engine->getAudioFileFormatManager();

    auto mp3 = writeMp3 (folder.getChildFile ("sine.mp3"));

    // writeMp3 gives a default File when it can't encode, and GTEST_SKIP leaves the test at once.
    if (mp3 == juce::File())
        GTEST_SKIP() << "no encoder at " << lameProgram.getFullPathName();

    // Kept in memory as the source of each damaged variant below.
    juce::MemoryBlock original;
    mp3.loadFileAsData (original);

    {
        // The intact file has to open first, or the refusals below would prove nothing. The length
        // has a tolerance because MP3 holds whole frames and encoders pad the signal.
        auto reader = formats.createReaderFor (mp3);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, 1.0, 0.1);
    }

    // Shorter than a frame, yet its VBR header claims the whole second: the decoder
    // reports no channels, which buffers sized from it can't hold.
    auto cut = writeBytes (folder.getChildFile ("cut.mp3"), original.getData(), 375);
    EXPECT_EQ (formats.createReaderFor (cut), nullptr);
    EXPECT_FALSE (AudioFile (*engine, cut).isValid());

    // Behind an ID3 tag (ten bytes saying 1000 bytes follow) and misnamed.
    juce::MemoryOutputStream tagged;
    // An ID3 size has 7 bits per byte, so 0x07 0x68 is 7 * 128 + 104 = 1000. The explicit length
    // of 10 is needed because the literal contains zero bytes.
    tagged.write ("ID3\x03\x00\x00\x00\x00\x07\x68", 10);
    tagged.writeRepeatedByte (0, 1000);
    tagged << original;
    auto withTag = writeBytes (folder.getChildFile ("tagged.wav"), tagged.getData(), tagged.getDataSize());
    auto taggedReader = formats.createReaderFor (withTag);
    ASSERT_NE (taggedReader, nullptr);
    // Named .wav, yet the content past the tag decides.
    EXPECT_EQ (taggedReader->getFormatName(), "MP3 file");

    // Frames overwritten with noise here and there: whatever opens reads as finite
    // samples, in order and after jumps, and nothing crashes.
    juce::Random random (99);

    for (int copy = 0; copy < 40; ++copy)
    {
        SCOPED_TRACE (copy);
        // A fresh copy each time, so damage doesn't pile up from one round to the next.
        juce::MemoryBlock mangled (original);
        auto* bytes = static_cast<juce::uint8*> (mangled.getData());

        for (int run = 0; run < 8; ++run)
        {
            // A run covers at most 48 bytes and starts at least 65 before the end, so it stays
            // inside the block. The file must be larger than 64 bytes for nextInt to have a
            // positive range.
            auto start = random.nextInt ((int) mangled.getSize() - 64);

            for (int i = 0; i < 1 + random.nextInt (48); ++i)
                bytes[start + i] = (juce::uint8) random.nextInt (256);
        }

        // About half of the copies are also cut, to anything from 0 bytes to one less than the
        // full size.
        if (random.nextBool())
            mangled.setSize ((size_t) random.nextInt ((int) mangled.getSize()));

        auto file = writeBytes (folder.getChildFile ("mangled.mp3"), mangled.getData(), mangled.getSize());
        auto reader = engine->getAudioFileManager().createReader (AudioFile (*engine, file));

        // Refusing a mangled file is a valid outcome; only those that open are read.
        if (reader == nullptr)
            continue;

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, 4096);

        // The last block usually runs past the end, and its tail is checked along with the rest.
        for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += 4096)
        {
            reader->read (&buffer, 0, 4096, pos, true, true);
            ASSERT_TRUE (allFinite (buffer));
        }

        for (int jump = 0; jump < 4; ++jump)
        {
            // The remainder keeps the sign of the random number, so jumps land from -length to
            // +length, before the start as well as at the very end. The + 1 avoids dividing by
            // zero when the length is 0.
            reader->read (&buffer, 0, 4096, random.nextInt64() % (reader->lengthInSamples + 1), true, true);
            ASSERT_TRUE (allFinite (buffer));
        }

        // One channel only: the decoder would write to the other one's missing buffer.
        juce::AudioBuffer<float> right (1, 1152);
        reader->read (&right, 0, 1152, 0, false, true);
    }
}

//==============================================================================
TEST (CheckedAudioFileOpen, NonFiniteSamplesReadAsSilenceAndTheFileIsReportedOnce)
{
    // makeRecordingUI sets this pointer while the engine is being built, so it must be declared
    // first and not be used before.
    voxlane_test::RecordingUIBehaviour* ui = nullptr;
    voxlane_test::TestEngine engine (voxlane_test::makeRecordingUI (ui));
    voxlane_test::TemporaryFolder folder;

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto file = voxlane_test::writeRawWav (folder.getChildFile ("broken.wav"), { 3, 1, 48000, 32 },
                                           voxlane_test::float32 ({ 0.5f, nan, inf, -inf, -0.25f, -nan }));

    // Bad samples are replaced in place: 0.5 and -0.25 keep their positions and values.
    const std::vector<float> expected { 0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 0.0f };

    auto plain = engine->getAudioFileFormatManager().createReaderFor (file);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (readSamples (*plain, 0, 6), expected);

    // Two readers, each meeting the bad samples twice, must still lead to a single warning.
    for (int i = 0; i < 2; ++i)
    {
        auto reader = engine->getAudioFileManager().createReader (AudioFile (*engine, file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (readSamples (*reader, 0, 6), expected);
        EXPECT_EQ (readSamples (*reader, 1, 2), std::vector<float> (2, 0.0f));
    }

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! ui->warnings.isEmpty(); }));
    // Pumping on after the first warning gives a second one time to arrive; without this the count
    // of 1 could pass too early.
    voxlane_test::pumpMessagesFor (100);
    ASSERT_EQ (ui->warnings.size(), 1);
    EXPECT_TRUE (ui->warnings[0].contains (file.getFullPathName()));
}

TEST (CheckedAudioFileOpen, SamplesFarPastFullScaleReadAsSilenceAndTheFileIsReportedOnce)
{
    // Finite, but no recording holds them: two of them overflow a float in the
    // first sum. The bound is 65536 (2^16); the largest float below it stays,
    // as does a float file's ordinary excursion past full scale.
    voxlane_test::RecordingUIBehaviour* ui = nullptr;
    voxlane_test::TestEngine engine (voxlane_test::makeRecordingUI (ui));
    voxlane_test::TemporaryFolder folder;

    // Floats just under 2^16 are 2^-8 apart, so this is 65535.99609375.
    const auto below = std::nextafter (65536.0f, 0.0f);
    auto file = voxlane_test::writeRawWav (folder.getChildFile ("huge.wav"), { 3, 1, 48000, 32 },
                                           voxlane_test::float32 ({ 0.5f, 3.4e38f, -3.4e38f, 65536.0f, -65536.0f,
                                                                    below, -below, 4.0f, 1.0e6f, -0.25f }));

    // The limit applies to magnitude and excludes 65536 itself: both 65536 and -65536 become 0,
    // while below, -below and 4.0 come back unchanged.
    const std::vector<float> expected { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, below, -below, 4.0f, 0.0f, -0.25f };

    auto reader = engine->getAudioFileManager().createReader (AudioFile (*engine, file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (readSamples (*reader, 0, 10), expected);

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! ui->warnings.isEmpty(); }));
    voxlane_test::pumpMessagesFor (100);
    ASSERT_EQ (ui->warnings.size(), 1);
    EXPECT_TRUE (ui->warnings[0].contains (file.getFullPathName()));
}

TEST (CheckedAudioFileOpen, AFileThatIsThereButUnreadableIsReportedOnceWithItsReason)
{
    voxlane_test::RecordingUIBehaviour* ui = nullptr;
    voxlane_test::TestEngine engine (voxlane_test::makeRecordingUI (ui));
    voxlane_test::TemporaryFolder folder;
    auto& manager = engine->getAudioFileManager();

    // 0x8000 channels are out of range, so the file exists but can't be opened.
    auto damaged = voxlane_test::writeRawWav (folder.getChildFile ("damaged.wav"), { 1, 0x8000, 48000, 16 }, juce::MemoryBlock (64, true));
    auto missing = folder.getChildFile ("missing.wav");
    auto good = voxlane_test::writeSineWav (folder.getChildFile ("good.wav"), { 48000.0, 1, 16, 0.1 });

    // Opened twice on purpose: the second failure must not add another warning.
    EXPECT_EQ (manager.createReader (AudioFile (*engine, damaged)), nullptr);
    EXPECT_EQ (manager.createReader (AudioFile (*engine, damaged)), nullptr);
    EXPECT_EQ (manager.createReader (AudioFile (*engine, missing)), nullptr);
    EXPECT_NE (manager.createReader (AudioFile (*engine, good)), nullptr);

    auto reason = AudioFile (*engine, damaged).getReadProblem();
    // 0x8000 read as a signed 16-bit number is -32768, the channel count that the reason quotes.
    EXPECT_TRUE (reason.contains ("-32768")) << reason;
    EXPECT_FALSE (AudioFile (*engine, missing).getReadProblem().isEmpty());
    EXPECT_TRUE (AudioFile (*engine, good).getReadProblem().isEmpty());

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! ui->warnings.isEmpty(); }));
    voxlane_test::pumpMessagesFor (100);
    // One warning for two failed opens of the damaged file, and none for the missing one, although
    // that has a read problem too.
    ASSERT_EQ (ui->warnings.size(), 1);
    EXPECT_TRUE (ui->warnings[0].contains (damaged.getFullPathName()));
    EXPECT_TRUE (ui->warnings[0].contains (reason));
}
