/*
 * Opens a media file with FFmpeg, describes its first video and first audio stream, then reads the
 * packets once from start to end. Video packets are counted and their durations added up, but
 * decoded only until one picture is out; audio packets are all sent to the decoder and gathered
 * per channel. After the last packet both decoders are flushed where needed, and the totals are
 * turned into seconds and one audio buffer.
 */
#include "Mp4Probe.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace voxlane_test
{

namespace
{
    struct Decoder
    {
        ~Decoder()      { avcodec_free_context (&context); }

        // The parameters are copied into the context, so it does not depend on the file staying
        // open. If a later step fails, the context stays set but unopened; packets sent to it are
        // then refused, and the stream is described without being decoded.
        bool open (const AVCodecParameters* parameters)
        {
            const auto* codec = avcodec_find_decoder (parameters->codec_id);
            context = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;

            return context != nullptr
                && avcodec_parameters_to_context (context, parameters) >= 0
                && avcodec_open2 (context, codec, nullptr) >= 0;
        }

        AVCodecContext* context = nullptr;
    };

    juce::Image toImage (const AVFrame& frame)
    {
        juce::Image image (juce::Image::ARGB, frame.width, frame.height, true, juce::SoftwareImageType());
        // Source and target have the same size, so only the pixel format changes. BGRA is the byte
        // order of a JUCE ARGB pixel in memory on a little-endian machine.
        auto* scaler = sws_getContext (frame.width, frame.height, (AVPixelFormat) frame.format,
                                       frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        uint8_t* planes[] = { pixels.data };
        const int strides[] = { pixels.lineStride };
        sws_scale (scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
        sws_freeContext (scaler);
        return image;
    }
}

Mp4Probe probeMp4 (const juce::File& file)
{
    Mp4Probe probe;
    AVFormatContext* format = nullptr;

    if (avformat_open_input (&format, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
    {
        // FFmpeg leaves no format context behind when opening fails, so there is nothing to close
        // here.
        probe.error = "cannot open";
        return probe;
    }

    avformat_find_stream_info (format, nullptr);
    probe.numStreams = (int) format->nb_streams;

    int videoIndex = -1, audioIndex = -1;
    Decoder video, audio;

    for (unsigned int i = 0; i < format->nb_streams; ++i)
    {
        const auto* parameters = format->streams[i]->codecpar;

        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0)
        {
            videoIndex = (int) i;
            probe.videoCodec = avcodec_get_name (parameters->codec_id);
            probe.videoProfile = parameters->profile;
            probe.width = parameters->width;
            probe.height = parameters->height;
            video.open (parameters);
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0)
        {
            audioIndex = (int) i;
            probe.audioCodec = avcodec_get_name (parameters->codec_id);
            probe.sampleRate = parameters->sample_rate;
            probe.numChannels = parameters->ch_layout.nb_channels;
            probe.audioBitRate = parameters->bit_rate;
            audio.open (parameters);
        }
    }

    // Without an audio stream this stays empty, and the probe's audio and its duration keep their
    // defaults.
    std::vector<std::vector<float>> samples ((size_t) juce::jmax (0, probe.numChannels));
    auto* packet = av_packet_alloc();
    auto* frame = av_frame_alloc();
    juce::int64 videoTicks = 0;

    auto drainAudio = [&]
    {
        while (avcodec_receive_frame (audio.context, frame) >= 0)
        {
            for (int ch = 0; ch < juce::jmin (frame->ch_layout.nb_channels, probe.numChannels); ++ch)
            {
                // Reads one plane of floats per channel, the layout FFmpeg's AAC decoder delivers.
                // Interleaved or integer samples would be misread.
                const auto* data = reinterpret_cast<const float*> (frame->extended_data[ch]);
                samples[(size_t) ch].insert (samples[(size_t) ch].end(), data, data + frame->nb_samples);
            }

            av_frame_unref (frame);
        }
    };

    while (av_read_frame (format, packet) >= 0)
    {
        if (packet->stream_index == videoIndex)
        {
            ++probe.numVideoPackets;
            videoTicks += packet->duration;

            // A decoder may need several packets before it gives a picture, so this is tried again
            // until one is valid.
            if (! probe.firstFrame.isValid() && video.context != nullptr
                 && avcodec_send_packet (video.context, packet) >= 0)
            {
                if (avcodec_receive_frame (video.context, frame) >= 0)
                    probe.firstFrame = toImage (*frame);

                av_frame_unref (frame);
            }
        }
        else if (packet->stream_index == audioIndex && audio.context != nullptr
                  && avcodec_send_packet (audio.context, packet) >= 0)
        {
            drainAudio();
        }

        av_packet_unref (packet);
    }

    // A null packet tells the decoder that the stream has ended, which makes it hand out pictures
    // it was still holding back. A very short video may give its first picture only here.
    if (! probe.firstFrame.isValid() && video.context != nullptr && avcodec_send_packet (video.context, nullptr) >= 0
         && avcodec_receive_frame (video.context, frame) >= 0)
    {
        probe.firstFrame = toImage (*frame);
        av_frame_unref (frame);
    }

    // The same flush for audio; without it the last samples held in the decoder would be lost.
    if (audio.context != nullptr && avcodec_send_packet (audio.context, nullptr) >= 0)
        drainAudio();

    // Durations are in units of the stream's time base: 30 packets of 512 ticks at 1/15360 make 1
    // second.
    if (videoIndex >= 0)
        probe.videoDuration = (double) videoTicks * av_q2d (format->streams[videoIndex]->time_base);

    if (! samples.empty())
    {
        // The first channel sets the length for the whole buffer.
        probe.audio.setSize (probe.numChannels, (int) samples[0].size());

        for (int ch = 0; ch < probe.numChannels; ++ch)
            probe.audio.copyFrom (ch, 0, samples[(size_t) ch].data(), juce::jmin ((int) samples[(size_t) ch].size(), probe.audio.getNumSamples()));

        probe.audioDuration = probe.sampleRate > 0 ? (double) probe.audio.getNumSamples() / probe.sampleRate : 0.0;
    }

    av_frame_free (&frame);
    av_packet_free (&packet);
    avformat_close_input (&format);
    return probe;
}

} // namespace voxlane_test
