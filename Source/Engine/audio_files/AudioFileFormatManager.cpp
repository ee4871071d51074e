#include "AudioFileFormatManager.h"
#include <juce_events/juce_events.h>

namespace tracktion_engine
{

static constexpr int readBufferSize = 65536;

AudioFileFormatManager::AudioFileFormatManager()
{
    wavFormat = new juce::WavAudioFormat();
    readFormatManager.registerFormat (wavFormat, true);
    readFormatManager.registerFormat (new juce::AiffAudioFormat(), false);
    readFormatManager.registerFormat (new juce::FlacAudioFormat(), false);
    readFormatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    readFormatManager.registerFormat (new juce::MP3AudioFormat(), false);
}

AudioFileFormatManager::~AudioFileFormatManager() = default;

juce::Array<juce::AudioFormat*> AudioFileFormatManager::getReadFormats() const
{
    juce::Array<juce::AudioFormat*> formats;

    for (auto* f : readFormatManager)
        formats.add (f);

    return formats;
}

void AudioFileFormatManager::addLameFormat (std::unique_ptr<juce::AudioFormat> forReading,
                                            std::unique_ptr<juce::AudioFormat> forWriting)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The encoder front-end has no decoder: registering it would only put a second
    // ".mp3" claimant in the list that fails every file it is offered.
    const bool canRead = forReading != nullptr
                          && dynamic_cast<juce::LAMEEncoderAudioFormat*> (forReading.get()) == nullptr;

    if (canRead)
        readFormatManager.registerFormat (forReading.release(), false);
    else
        lameReadFormat = std::move (forReading);

    lameWriteFormat = std::move (forWriting);
}

juce::AudioFormat* AudioFileFormatManager::getFormatFromFileName (const juce::File& file) const
{
    auto extension = file.getFileExtension();

    if (extension.isEmpty())
        return nullptr;

    return readFormatManager.findFormatForFileExtension (extension);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileFormatManager::createReaderFor (const juce::File& file) const
{
    auto result = juce::Result::ok();
    return createCheckedReaderFor (file, result);
}

juce::Result AudioFileFormatManager::checkFile (const juce::File& file) const
{
    auto result = juce::Result::ok();
    createCheckedReaderFor (file, result);
    return result;
}

//==============================================================================
namespace
{
    enum class Container { wav, aiff, flac, ogg, mp3, unknown };

    Container getContainer (juce::AudioFormat& format)
    {
        if (dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr)        return Container::wav;
        if (dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)       return Container::aiff;
        if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)       return Container::flac;
        if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)  return Container::ogg;
        if (dynamic_cast<juce::MP3AudioFormat*> (&format) != nullptr)        return Container::mp3;
        return Container::unknown;
    }

    /** The start of a file, enough to recognise its format by. */
    struct FileStart
    {
        juce::MemoryBlock bytes;
        juce::int64 fileSize = 0;
        size_t afterId3 = 0;            // where the audio behind any ID3v2 tags starts in bytes
        juce::int64 endOfFile = 0;      // where the file would end in bytes

        bool has (size_t offset, const char* text) const
        {
            auto length = std::strlen (text);
            return offset + length <= bytes.getSize()
                && std::memcmp (static_cast<const char*> (bytes.getData()) + offset, text, length) == 0;
        }

        juce::uint8 operator[] (size_t i) const     { return static_cast<const juce::uint8*> (bytes.getData())[i]; }
    };

    // An MP3 stream may sit behind junk or padding; further in than this it isn't an MP3.
    constexpr size_t mp3SearchBytes = 65536;
    // Room for a few of the largest frames (2881 bytes: layer II at 384 kbit/s, 32 kHz) after that.
    constexpr size_t mp3ChainBytes = 4 * 2881;
    // Frames in a row that must follow each other before a stream counts as MP3.
    constexpr int mp3FramesToCheck = 4;

    FileStart readFileStart (juce::InputStream& in)
    {
        FileStart start;
        start.fileSize = in.getTotalLength();

        // ID3v2 tags can hold pictures of any size: skip them by their stated sizes.
        juce::int64 audioStart = 0;
        juce::uint8 tag[10];

        for (int i = 0; i < 4; ++i)
        {
            in.setPosition (audioStart);

            if (in.read (tag, 10) != 10 || std::memcmp (tag, "ID3", 3) != 0
                 || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0)
                break;

            auto size = ((juce::int64) tag[6] << 21) | ((juce::int64) tag[7] << 14) | ((juce::int64) tag[8] << 7) | (juce::int64) tag[9];
            audioStart += 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);
        }

        // The first bytes (for the container signatures), then the audio after the tags.
        auto headBytes = (size_t) juce::jmin ((juce::int64) 16, start.fileSize);
        auto audioBytes = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) (mp3SearchBytes + mp3ChainBytes), start.fileSize - audioStart);

        start.bytes.setSize (headBytes + audioBytes, true);

        // An empty file has no buffer to read into at all.
        if (headBytes + audioBytes > 0)
        {
            in.setPosition (0);
            in.read (start.bytes.getData(), (int) headBytes);
            in.setPosition (audioStart);
            in.read (static_cast<char*> (start.bytes.getData()) + headBytes, (int) audioBytes);
        }
        start.afterId3 = headBytes;
        start.endOfFile = (juce::int64) headBytes + start.fileSize - audioStart;
        return start;
    }

    struct Mp3Frame
    {
        int mpegVersion = 0;        // 1, 2, or 25 for 2.5
        int layer = 0, sampleRate = 0, bytes = 0;

        bool matches (const Mp3Frame& other) const noexcept
        {
            return mpegVersion == other.mpegVersion && layer == other.layer && sampleRate == other.sampleRate;
        }
    };

    /** Decodes an MPEG audio frame header; false for anything that isn't one, and
        for the rare "free format" streams, whose frame sizes aren't in their headers. */
    bool parseMp3Header (const FileStart& start, size_t pos, Mp3Frame& frame)
    {
        if (pos + 4 > start.bytes.getSize() || start[pos] != 0xff || (start[pos + 1] & 0xe0) != 0xe0)
            return false;

        const int versionBits = (start[pos + 1] >> 3) & 3;
        const int layerBits = (start[pos + 1] >> 1) & 3;
        const int bitrateIndex = start[pos + 2] >> 4;
        const int rateIndex = (start[pos + 2] >> 2) & 3;
        const int padding = (start[pos + 2] >> 1) & 1;

        if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return false;

        static constexpr int kbps[2][3][15] =
        {
            { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
              { 0, 32, 48, 56,  64,  80,  96, 112, 128, 160, 192, 224, 256, 320, 384 },
              { 0, 32, 40, 48,  56,  64,  80,  96, 112, 128, 160, 192, 224, 256, 320 } },
            { { 0, 32, 48, 56,  64,  80,  96, 112, 128, 144, 160, 176, 192, 224, 256 },
              { 0,  8, 16, 24,  32,  40,  48,  56,  64,  80,  96, 112, 128, 144, 160 },
              { 0,  8, 16, 24,  32,  40,  48,  56,  64,  80,  96, 112, 128, 144, 160 } }
        };

        static constexpr int mpeg1Rates[3] = { 44100, 48000, 32000 };

        const bool mpeg1 = versionBits == 3;
        frame.mpegVersion = mpeg1 ? 1 : (versionBits == 2 ? 2 : 25);
        frame.layer = 4 - layerBits;
        frame.sampleRate = mpeg1Rates[rateIndex] / (mpeg1 ? 1 : (versionBits == 2 ? 2 : 4));

        const int bitrate = kbps[mpeg1 ? 0 : 1][frame.layer - 1][bitrateIndex] * 1000;

        if (frame.layer == 1)
            frame.bytes = (12 * bitrate / frame.sampleRate + padding) * 4;
        else if (frame.layer == 3 && ! mpeg1)
            frame.bytes = 72 * bitrate / frame.sampleRate + padding;
        else
            frame.bytes = 144 * bitrate / frame.sampleRate + padding;

        return frame.bytes > 4;
    }

    /** True when frames follow each other from pos, each starting where the last one
        ended: several of them, or fewer that end exactly at the end of the file or at
        a trailing tag. One random header turns up every few kilobytes of noise; a
        chain of them practically never does. */
    bool isMp3FrameChain (const FileStart& start, size_t pos)
    {
        Mp3Frame first, next;

        if (! parseMp3Header (start, pos, first))
            return false;

        pos += (size_t) first.bytes;

        for (int n = 1; n < mp3FramesToCheck; ++n)
        {
            if ((juce::int64) pos == start.endOfFile || start.has (pos, "TAG") || start.has (pos, "APETAGEX"))
                return true;

            if (! parseMp3Header (start, pos, next) || ! next.matches (first))
                return false;

            pos += (size_t) next.bytes;
        }

        return true;
    }

    bool looksLikeMp3 (const FileStart& start)
    {
        auto searchEnd = juce::jmin (start.bytes.getSize(), start.afterId3 + mp3SearchBytes);

        for (auto pos = start.afterId3; pos + 4 <= searchEnd; ++pos)
            if (start[pos] == 0xff && isMp3FrameChain (start, pos))
                return true;

        return false;
    }

    bool headerMatches (Container container, const FileStart& start)
    {
        switch (container)
        {
            case Container::wav:   return (start.has (0, "RIFF") || start.has (0, "RF64")) && start.has (8, "WAVE");
            case Container::aiff:  return start.has (0, "FORM") && (start.has (8, "AIFF") || start.has (8, "AIFC"));
            case Container::flac:  return start.has (0, "fLaC") || start.has (start.afterId3, "fLaC");
            case Container::ogg:   return start.has (0, "OggS");
            case Container::mp3:   return looksLikeMp3 (start);
            case Container::unknown:
            default:               return true;
        }
    }

    /** The frames an uncompressed file really holds after its data starts, whatever its
        header claims. Reads the layout JUCE's own parser found, through its
        memory-mapped reader (which maps nothing until asked). */
    struct MappedReaderLayout  : juce::MemoryMappedAudioFormatReader
    {
        static juce::int64 framesPresent (const juce::MemoryMappedAudioFormatReader& r, juce::int64 fileSize)
        {
            auto dataStart = r.*(&MappedReaderLayout::dataChunkStart);
            auto frameBytes = r.*(&MappedReaderLayout::bytesPerFrame);
            return frameBytes > 0 ? juce::jmax ((juce::int64) 0, fileSize - dataStart) / frameBytes : 0;
        }
    };

    juce::int64 getReadableLength (Container container, juce::AudioFormat& format, const juce::File& file,
                                   const juce::AudioFormatReader& reader)
    {
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped;

        if (container == Container::wav)
            mapped.reset (static_cast<juce::WavAudioFormat&> (format).createMemoryMappedReader (file));
        else if (container == Container::aiff)
            mapped.reset (static_cast<juce::AiffAudioFormat&> (format).createMemoryMappedReader (file));

        // No frame of any MPEG audio stream is smaller than 48 bytes, and the decoder
        // counts 1152 samples a frame: a longer length comes from a damaged VBR header.
        if (container == Container::mp3)
            return (file.getSize() / 48 + 1) * 1152;

        if (mapped == nullptr)
            return reader.lengthInSamples;

        return MappedReaderLayout::framesPresent (*mapped, file.getSize());
    }

    /** True when a WAV file has a metadata chunk that claims more bytes than the
        file holds after it. JUCE's WAV parser allocates these chunks by their
        stated size and walks them by it, so a few damaged bytes would make it
        ask for gigabytes and loop for minutes; such a file is refused instead.
        Walks the chunk headers as that parser does; the audio data may be cut
        short (a recording that was interrupted), which the length check handles. */
    bool hasOversizedMetadataChunk (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return false;

        const auto fileSize = in.getTotalLength();
        const auto riff = in.readInt();
        const auto riffLength = (juce::int64) (juce::uint32) in.readInt();
        in.skipNextBytes (4);   // "WAVE"

        auto id = [] (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); };
        auto end = riff == id ("RIFF") ? juce::jmin (fileSize, riffLength + 8) : fileSize;

        for (juce::int64 position = 12; position + 8 <= end;)
        {
            in.setPosition (position);
            const auto type = in.readInt();
            const auto length = (juce::int64) (juce::uint32) in.readInt();
            const auto available = fileSize - (position + 8);

            if (length > available
                 && (type == id ("bext") || type == id ("smpl") || type == id ("inst")
                      || type == id ("INST") || type == id ("cue ")))
                return true;

            position += 8 + length + (length & 1);
        }

        return false;
    }

    /** Decodes the first block: a decoder that can't is given nothing more to chew on. */
    bool canReadFirstBlock (juce::AudioFormatReader& reader)
    {
        auto num = (int) juce::jmin ((juce::int64) 4096, reader.lengthInSamples);

        if (num <= 0)
            return true;

        juce::AudioBuffer<float> buffer ((int) reader.numChannels, num);
        return reader.read (&buffer, 0, num, 0, true, true);
    }
}

std::unique_ptr<CheckedAudioFormatReader> AudioFileFormatManager::createCheckedReaderFor (const juce::File& file, juce::Result& result) const
{
    if (file == juce::File() || ! file.existsAsFile())
    {
        result = juce::Result::fail (TRANS ("The file can't be found."));
        return {};
    }

    FileStart start;

    if (auto in = file.createInputStream())
    {
        start = readFileStart (*in);
    }
    else
    {
        result = juce::Result::fail (TRANS ("The file can't be opened."));
        return {};
    }

    // The formats claiming the extension come first, if the file looks like them.
    juce::Array<juce::AudioFormat*> candidates, claimants;

    for (auto* format : readFormatManager)
        if (format->canHandleFile (file))
            claimants.add (format);

    for (auto* format : claimants)
        if (headerMatches (getContainer (*format), start))
            candidates.add (format);

    // A wrong or missing extension: only a format that recognises the header.
    if (candidates.isEmpty())
        for (auto* format : readFormatManager)
            if (getContainer (*format) != Container::unknown && headerMatches (getContainer (*format), start))
                candidates.addIfNotAlreadyThere (format);

    if (candidates.isEmpty())
    {
        result = juce::Result::fail (claimants.isEmpty() ? TRANS ("The file isn't in an audio format that can be read.")
                                                         : TRANS ("The file is damaged, or isn't really a file of the type its name says."));
        return {};
    }

    result = juce::Result::fail (TRANS ("The file is damaged and can't be read."));

    for (auto* format : candidates)
    {
        if (getContainer (*format) == Container::wav && hasOversizedMetadataChunk (file))
            continue;

        auto in = file.createInputStream();

        if (in == nullptr)
            continue;

        // Readers ask for a few kilobytes at a time; read from the disk in larger
        // pieces, or every block of every track costs a system call.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new juce::BufferedInputStream (in.release(), readBufferSize, true), true));

        if (reader == nullptr)
            continue;

        auto propertiesOk = CheckedAudioFormatReader::checkProperties (*reader);

        if (propertiesOk.failed())
        {
            result = propertiesOk;
            continue;
        }

        auto readable = getReadableLength (getContainer (*format), *format, file, *reader);
        auto checked = std::make_unique<CheckedAudioFormatReader> (std::move (reader), readable);

        if (! canReadFirstBlock (*checked))
            continue;

        result = juce::Result::ok();
        return checked;
    }

    return {};
}

juce::String AudioFileFormatManager::getWildcardForAllFormats() const
{
    return readFormatManager.getWildcardForAllFormats();
}

} // namespace tracktion_engine
