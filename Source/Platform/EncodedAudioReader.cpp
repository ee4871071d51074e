/*
 * Decodes a file's audio on demand and serves it to JUCE from a sliding window of float frames.
 * State owns the FFmpeg objects and the window; its open must succeed before a reader is built on
 * it, since the constructor copies the rate, channel count and length found there. Each read
 * rewinds if it starts before the window, drops the frames it no longer needs, decodes up to its
 * end and copies out. Reads change the window, so they depend on the ones before them.
 */
#include "EncodedAudioReader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace Brevane
{

struct EncodedAudioReader::State
{
    // These calls accept pointers that are still null, so a State whose open stopped halfway is
    // released here as well.
    ~State()
    {
        avcodec_free_context (&decoder);
        avformat_close_input (&input);
        swr_free (&converter);
        av_frame_free (&frame);
        av_packet_free (&packet);
    }

    bool open (const juce::File& file)
    {
        // This level holds for the whole process, not just for this file.
        av_log_set_level (AV_LOG_ERROR);

        if (avformat_open_input (&input, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0
             || avformat_find_stream_info (input, nullptr) < 0)
            return false;

        streamIndex = av_find_best_stream (input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

        if (streamIndex < 0)
            return false;

        const auto* parameters = input->streams[streamIndex]->codecpar;
        const auto* codec = avcodec_find_decoder (parameters->codec_id);
        decoder = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;

        if (decoder == nullptr || avcodec_parameters_to_context (decoder, parameters) < 0
             || avcodec_open2 (decoder, codec, nullptr) < 0)
            return false;

        numChannels = decoder->ch_layout.nb_channels;
        sampleRate = decoder->sample_rate;
        frame = av_frame_alloc();
        packet = av_packet_alloc();

        if (numChannels <= 0 || sampleRate <= 0 || frame == nullptr || packet == nullptr)
            return false;

        auto* stream = input->streams[streamIndex];

        // The stream's own duration goes first, converted from its time base to frames: 2500 at
        // 1/1000 s and 44100 Hz gives 110250. An unknown duration is negative and falls through to
        // the container's, which counts in AV_TIME_BASE units.
        if (stream->duration > 0)
            length = av_rescale_q (stream->duration, stream->time_base, { 1, sampleRate });
        else if (input->duration > 0)
            length = av_rescale (input->duration, sampleRate, AV_TIME_BASE);

        decoded.assign ((size_t) numChannels, {});
        return length > 0;
    }

    /** Back to the first frame, for a read that goes backwards. */
    bool rewind()
    {
        if (av_seek_frame (input, streamIndex, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;

        // The decoder still holds data from the old position and, after the end of the stream,
        // accepts no packets until it is flushed. The freed converter is built anew by the next
        // append.
        avcodec_flush_buffers (decoder);
        swr_free (&converter);

        for (auto& channel : decoded)
            channel.clear();

        decodedStart = 0;
        endOfStream = false;
        return true;
    }

    /** Decodes until frames up to end are held or the stream ends. */
    void decodeUpTo (juce::int64 end)
    {
        while (! endOfStream && decodedStart + (juce::int64) decoded[0].size() < end)
        {
            // Frames that are ready are taken before another packet is sent, as a decoder with a
            // full output can refuse input.
            if (receiveFrames())
                continue;

            const auto read = av_read_frame (input, packet);

            if (read < 0)
            {
                // A null packet makes the decoder hand out the frames it was holding back; without
                // it the last ones would be lost.
                avcodec_send_packet (decoder, nullptr);
                receiveFrames();
                endOfStream = true;
                break;
            }

            if (packet->stream_index == streamIndex)
                avcodec_send_packet (decoder, packet);

            av_packet_unref (packet);
        }
    }

    /** Takes whatever frames the decoder has ready; false when it had none. */
    bool receiveFrames()
    {
        bool any = false;

        while (avcodec_receive_frame (decoder, frame) >= 0)
        {
            // append stands first so that it runs for every frame, even once any is true.
            any = append() || any;
            av_frame_unref (frame);
        }

        return any;
    }

    // Adds one decoded frame to the end of the window as planar floats. All channels grow by the
    // same count whatever the conversion yields, so later audio keeps its place in time.
    bool append()
    {
        if (converter == nullptr
             && swr_alloc_set_opts2 (&converter, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                     &frame->ch_layout, (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr) < 0)
            return false;

        if (! swr_is_initialized (converter) && swr_init (converter) < 0)
            return false;

        const auto count = frame->nb_samples;
        std::vector<uint8_t*> planes;

        for (auto& channel : decoded)
        {
            // The pointer is taken after the resize, which may move the channel's storage.
            channel.resize (channel.size() + (size_t) count);
            planes.push_back (reinterpret_cast<uint8_t*> (channel.data() + channel.size() - (size_t) count));
        }

        // A stream that changes its channel count midway keeps the first count.
        if (frame->ch_layout.nb_channels != numChannels)
        {
            for (auto& channel : decoded)
                std::fill (channel.end() - count, channel.end(), 0.0f);

            return true;
        }

        const auto made = swr_convert (converter, planes.data(), count, const_cast<const uint8_t**> (frame->extended_data), count);

        // With 1152 frames wanted and 1000 made, the last 152 become silence; a negative result,
        // an error, silences all of them.
        if (made < count)
            for (auto& channel : decoded)
                std::fill (channel.end() - (count - juce::jmax (0, made)), channel.end(), 0.0f);

        return true;
    }

    /** Forgets the frames before position. */
    void dropBefore (juce::int64 position)
    {
        // Limited to what is held: with frames 1000 to 1499 in the window, position 5000 drops 500
        // and moves decodedStart to 1500, not to 5000. The gap is then decoded, not skipped.
        const auto drop = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) decoded[0].size(), position - decodedStart);

        if (drop == 0)
            return;

        for (auto& channel : decoded)
            channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t) drop);

        decodedStart += (juce::int64) drop;
    }

    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1, numChannels = 0, sampleRate = 0;
    juce::int64 length = 0;

    // The channels are all equally long, so the size of decoded[0] speaks for each.
    std::vector<std::vector<float>> decoded;     // frames from decodedStart on
    juce::int64 decodedStart = 0;
    bool endOfStream = false;
};

//==============================================================================
EncodedAudioReader::EncodedAudioReader (std::unique_ptr<State> s)
    : juce::AudioFormatReader (nullptr, "Encoded audio"), state (std::move (s))
{
    sampleRate = state->sampleRate;
    numChannels = (unsigned int) state->numChannels;
    lengthInSamples = state->length;
    // Together with the float flag this tells JUCE that the int buffers of readSamples really
    // carry floats.
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

EncodedAudioReader::~EncodedAudioReader() = default;

std::unique_ptr<EncodedAudioReader> EncodedAudioReader::open (const juce::File& file)
{
    auto s = std::make_unique<State>();

    if (! file.existsAsFile() || ! s->open (file))
        return {};

    return std::unique_ptr<EncodedAudioReader> (new EncodedAudioReader (std::move (s)));
}

bool EncodedAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    auto& s = *state;

    if (startSampleInFile < s.decodedStart && ! s.rewind())
        return false;

    // Dropping before decoding keeps frames already played from piling up over a long read.
    s.dropBefore (startSampleInFile);
    s.decodeUpTo (startSampleInFile + numSamples);

    // Non-zero after a jump ahead: with decodedStart 1500, a read of 512 at 5000 has offset 3500.
    // If the stream ends at frame 5200, the window holds 3700 and 200 are available; the other 312
    // become silence.
    const auto offset = (size_t) juce::jmax ((juce::int64) 0, startSampleInFile - s.decodedStart);
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples,
                                               (juce::int64) s.decoded[0].size() - (juce::int64) offset);

    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        if (destChannels[ch] == nullptr)
            continue;

        auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;
        // Channels the file does not have are filled with silence.
        const auto copied = ch < s.numChannels ? available : 0;

        if (copied > 0)
            std::copy_n (s.decoded[(size_t) ch].data() + offset, copied, dest);

        std::fill (dest + copied, dest + numSamples, 0.0f);
    }

    return true;
}

} // namespace Brevane
