/*
 * Turns still pictures and float audio into an MP4 by driving FFmpeg's encoders, converters and
 * muxer from one State object. Opening builds the whole chain before it touches the file; after
 * that each picture goes through a canvas and a scaler to the video encoder, while audio goes
 * through an optional rate converter into a queue that cuts it into encoder-sized frames. Packets
 * of both kinds meet in the muxer, which interleaves them. Finishing must come last, since it
 * empties each stage in order. The measuring function runs the same video path without a muxer.
 */
#include "StillPictureMp4Encoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <numeric>
#include <vector>

namespace Brevane
{

namespace
{
    juce::String describeError (int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};

        // A negative return means FFmpeg has no text for the code, so the bare number is reported.
        if (av_strerror (code, text, sizeof (text)) < 0)
            return "error " + juce::String (code);

        return juce::String::fromUTF8 (text);
    }

    // Only builds the result. Inside an open encoder, State::fail is used instead, because it also
    // closes the encoder.
    juce::Result failure (const juce::String& call, int code)
    {
        return juce::Result::fail (call + ": " + describeError (code));
    }

    /** The H.264 encoder of every video: Baseline, one frame per second, a
        keyframe every keyframeInterval frames. */
    juce::Result openVideoEncoder (AVCodecContext*& video, int width, int height, int bitRate, bool globalHeader)
    {
        const auto* videoCodec = avcodec_find_encoder_by_name ("libx264");

        if (videoCodec == nullptr)
            return failure ("avcodec_find_encoder_by_name (libx264)", AVERROR_ENCODER_NOT_FOUND);

        // Stored straight in the caller's pointer, so the caller frees the context even when a
        // later step here fails.
        video = avcodec_alloc_context3 (videoCodec);

        if (video == nullptr)
            return failure ("avcodec_alloc_context3", AVERROR (ENOMEM));

        video->width = width;
        video->height = height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one second, so a frame's pts is simply its number: 0, 1, 2 and so on.
        video->time_base = { 1, 1 };
        video->framerate = { 1, 1 };
        // Zero would count as no bit rate set and leave the encoder to its own rate control, so
        // the least value passed on is 1.
        video->bit_rate = juce::jmax (1, bitRate);
        video->gop_size = StillPictureMp4Encoder::keyframeInterval;
        // Baseline has no B-frames; without them packets come out in the order in which the frames
        // went in.
        video->max_b_frames = 0;
        video->sample_aspect_ratio = { 1, 1 };
        video->field_order = AV_FIELD_PROGRESSIVE;
        video->profile = FF_PROFILE_H264_BASELINE;
        av_opt_set (video->priv_data, "profile", "baseline", 0);
        // Every frame shows the same picture with a generous bit rate per frame:
        // the slower presets only spend time refining what is already sharp.
        av_opt_set (video->priv_data, "preset", "veryfast", 0);
        av_opt_set (video->priv_data, "tune", "stillimage", 0);

        // Puts the parameter sets in the context's extradata instead of in the keyframes. It has
        // to be set before the codec is opened.
        if (globalHeader)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        if (const auto opened = avcodec_open2 (video, videoCodec, nullptr); opened < 0)
            return failure ("avcodec_open2 (libx264)", opened);

        return juce::Result::ok();
    }

    /** The picture drawn at the top left of a black canvas of the frame's size, into the frame as YUV. */
    void convertPicture (const juce::Image& picture, juce::Image& canvas, SwsContext* scaler, AVFrame* frame)
    {
        {
            // The block ends the Graphics object, and with it any pending drawing, before the
            // pixels are read below. The canvas is reused from frame to frame, so it is blackened
            // first: otherwise a smaller picture would leave the edges of a larger earlier one
            // visible.
            juce::Graphics g (canvas);
            g.fillAll (juce::Colours::black);
            g.drawImageAt (picture, 0, 0);
        }

        const juce::Image::BitmapData pixels (canvas, juce::Image::BitmapData::readOnly);
        // One packed plane is enough for the source. JUCE's ARGB pixels lie in memory as B, G, R,
        // A on little-endian machines, which is the BGRA the scaler was made for.
        const uint8_t* sourcePlanes[] = { pixels.data };
        const int sourceStrides[] = { pixels.lineStride };
        sws_scale (scaler, sourcePlanes, sourceStrides, 0, canvas.getHeight(), frame->data, frame->linesize);
    }
}

//==============================================================================
struct StillPictureMp4Encoder::State
{
    // Also runs after an open that failed halfway, when some of these pointers are still null. It
    // writes no trailer, so a file that was not finished stays incomplete.
    ~State()
    {
        // avformat_free_context does not close the file, so this comes first. After a successful
        // finish pb is already null and nothing is closed twice.
        if (output != nullptr && output->pb != nullptr)
            avio_closep (&output->pb);

        avformat_free_context (output);
        avcodec_free_context (&video);
        avcodec_free_context (&audio);
        sws_freeContext (scaler);
        swr_free (&resampler);

        if (fifo != nullptr)
            av_audio_fifo_free (fifo);

        av_frame_free (&videoFrame);
        av_frame_free (&audioFrame);
        av_packet_free (&packet);
    }

    // Every failure that goes through here ends the encoder's use: later writes and finish are
    // refused until open makes a new State.
    juce::Result fail (const juce::String& call, int code)
    {
        closed = true;
        return failure (call, code);
    }

    /** Sends a frame (or nullptr to drain) and writes every packet the encoder has ready. */
    juce::Result encode (AVCodecContext* context, AVFrame* frame, AVStream* stream)
    {
        // The loop below takes packets until the encoder asks for more input, so the encoder has
        // room again when the next frame is sent.
        if (const auto sent = avcodec_send_frame (context, frame); sent < 0)
            return fail ("avcodec_send_frame", sent);

        for (;;)
        {
            const auto received = avcodec_receive_packet (context, packet);

            // EAGAIN means that the encoder wants another frame first, EOF that a drain is
            // complete. Neither is an error, and a call may well write no packet at all.
            if (received == AVERROR (EAGAIN) || received == AVERROR_EOF)
                return juce::Result::ok();

            if (received < 0)
                return fail ("avcodec_receive_packet", received);

            // Each picture is shown for one second; the muxer needs that for the
            // last one, or the video ends a second short.
            if (context == video && packet->duration == 0)
                packet->duration = 1;

            // The muxer may change a stream's time base when the header is written, so the
            // stream's present value is used. With a stream base of 1/16384, a video pts of 3
            // becomes 49152.
            av_packet_rescale_ts (packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;

            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // received into again without an unref.
            if (const auto written = av_interleaved_write_frame (output, packet); written < 0)
                return fail ("av_interleaved_write_frame", written);
        }
    }

    // Cuts the queue into frames of the size the AAC encoder demands. With 1024 samples a frame, a
    // first second of 48000 gives 46 frames and leaves 896 samples, which wait for the next
    // second. Only finish passes true, as a short frame is accepted only at the very end.
    juce::Result encodeQueuedAudio (bool includingPartialFrame)
    {
        const auto frameSize = audio->frame_size;

        while (av_audio_fifo_size (fifo) >= frameSize
               || (includingPartialFrame && av_audio_fifo_size (fifo) > 0))
        {
            const auto count = juce::jmin (frameSize, av_audio_fifo_size (fifo));

            // The encoder may still hold a reference to the samples sent last; this gives the
            // frame a buffer of its own before they are overwritten. It comes before the sample
            // count is changed, so that a new buffer is sized for a full frame.
            if (const auto writable = av_frame_make_writable (audioFrame); writable < 0)
                return fail ("av_frame_make_writable", writable);

            audioFrame->nb_samples = count;

            if (av_audio_fifo_read (fifo, reinterpret_cast<void**> (audioFrame->data), count) != count)
                return fail ("av_audio_fifo_read", AVERROR (EIO));

            // The audio time base is one output sample, so the pts is the number of samples sent
            // before this frame.
            audioFrame->pts = nextAudioPts;
            nextAudioPts += count;

            if (auto result = encode (audio, audioFrame, audioStream); result.failed())
                return result;
        }

        return juce::Result::ok();
    }

    // Appends to the queue at the output rate, whatever the input rate. The pointer array must
    // hold numChannels channels of numFrames samples each; they are only read, and the casts
    // merely satisfy FFmpeg's C signatures.
    juce::Result queueAudio (const float* const* channels, int numFrames)
    {
        if (resampler == nullptr)
        {
            auto planes = const_cast<float**> (channels);

            if (av_audio_fifo_write (fifo, reinterpret_cast<void**> (planes), numFrames) != numFrames)
                return fail ("av_audio_fifo_write", AVERROR (ENOMEM));

            return juce::Result::ok();
        }

        // An upper bound that includes samples the converter kept from earlier calls, so the
        // output below has room for everything that is ready.
        const auto capacity = swr_get_out_samples (resampler, numFrames);

        if (capacity < 0)
            return fail ("swr_get_out_samples", capacity);

        // The extra sample keeps each plane's data pointer valid even when the capacity is 0.
        std::vector<std::vector<float>> converted ((size_t) numChannels, std::vector<float> ((size_t) capacity + 1));
        std::vector<uint8_t*> outputPlanes;

        for (auto& plane : converted)
            outputPlanes.push_back (reinterpret_cast<uint8_t*> (plane.data()));

        // Usually returns fewer samples than the capacity, as the filter holds some back; only the
        // number made goes into the queue.
        const auto made = swr_convert (resampler, outputPlanes.data(), capacity,
                                       const_cast<const uint8_t**> (reinterpret_cast<uint8_t**> (const_cast<float**> (channels))), numFrames);

        if (made < 0)
            return fail ("swr_convert", made);

        if (av_audio_fifo_write (fifo, reinterpret_cast<void**> (outputPlanes.data()), made) != made)
            return fail ("av_audio_fifo_write", AVERROR (ENOMEM));

        return juce::Result::ok();
    }

    // State owns all of these and frees them in its destructor, except the two streams, which
    // belong to the output context and go with it.
    AVFormatContext* output = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;

    juce::Image canvas;
    int width = 0, height = 0, numChannels = 0;
    // The video count is in seconds, the audio count in output samples. Both start at 0, which is
    // what keeps picture and sound aligned.
    int64_t nextVideoPts = 0, nextAudioPts = 0;
    // Set by a failure or by finish and not cleared again; a new open replaces the whole State.
    bool closed = false;
};

//==============================================================================
StillPictureMp4Encoder::StillPictureMp4Encoder() = default;
// Defined here because the unique_ptr can only delete State where its full definition is known.
StillPictureMp4Encoder::~StillPictureMp4Encoder() = default;

// Both sizes are 0 before open, and after an open that refused the frame size or the audio format.
int StillPictureMp4Encoder::getEncodedWidth() const noexcept     { return state != nullptr ? state->width : 0; }
int StillPictureMp4Encoder::getEncodedHeight() const noexcept    { return state != nullptr ? state->height : 0; }

juce::Result StillPictureMp4Encoder::open (const juce::File& file, const Format& format)
{
    // The libraries' notes go to the console; only their errors are worth it.
    av_log_set_level (AV_LOG_ERROR);

    // Opening again drops the former State, which closes its file without an index if finish was
    // not called.
    state = std::make_unique<State>();
    auto& s = *state;

    if (format.width <= 0 || format.height <= 0)
        return s.fail ("frame size", AVERROR (EINVAL));

    if (format.numChannels <= 0 || format.inputSampleRate <= 0 || format.outputSampleRate <= 0)
        return s.fail ("audio format", AVERROR (EINVAL));

    // 4:2:0 chroma needs even sizes; an odd picture gets one black row or column.
    s.width = (format.width + 1) & ~1;
    // An even size is unchanged, as 1080 gives 1081 and then 1080; an odd one goes up, as 1079
    // gives 1080.
    s.height = (format.height + 1) & ~1;
    s.numChannels = format.numChannels;

    // Points into the string held by the file argument, so it is good for the whole of this call.
    const auto path = file.getFullPathName().toRawUTF8();

    if (const auto made = avformat_alloc_output_context2 (&s.output, nullptr, "mp4", path); made < 0 || s.output == nullptr)
        return s.fail ("avformat_alloc_output_context2", made < 0 ? made : AVERROR (ENOMEM));

    const auto globalHeader = (s.output->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    if (auto opened = openVideoEncoder (s.video, s.width, s.height, format.videoBitRate, globalHeader); opened.failed())
    {
        // openVideoEncoder knows nothing of the State, so its failure has to close the encoder
        // here.
        s.closed = true;
        return opened;
    }

    s.videoStream = avformat_new_stream (s.output, nullptr);

    if (s.videoStream == nullptr)
        return s.fail ("avformat_new_stream", AVERROR (ENOMEM));

    s.videoStream->time_base = s.video->time_base;
    s.videoStream->sample_aspect_ratio = { 1, 1 };

    // Copied only after the encoder is opened, since the parameter sets the MP4 header needs do
    // not exist before that.
    if (const auto copied = avcodec_parameters_from_context (s.videoStream->codecpar, s.video); copied < 0)
        return s.fail ("avcodec_parameters_from_context", copied);

    // Audio: FFmpeg's own AAC encoder takes planar floats in frames of its own size.
    const auto* audioCodec = avcodec_find_encoder (AV_CODEC_ID_AAC);

    if (audioCodec == nullptr)
        return s.fail ("avcodec_find_encoder (aac)", AVERROR_ENCODER_NOT_FOUND);

    s.audio = avcodec_alloc_context3 (audioCodec);

    if (s.audio == nullptr)
        return s.fail ("avcodec_alloc_context3", AVERROR (ENOMEM));

    s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.audio->sample_rate = format.outputSampleRate;
    av_channel_layout_default (&s.audio->ch_layout, format.numChannels);
    s.audio->bit_rate = format.audioBitRate;
    s.audio->time_base = { 1, format.outputSampleRate };

    if (globalHeader)
        s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (const auto opened = avcodec_open2 (s.audio, audioCodec, nullptr); opened < 0)
        return s.fail ("avcodec_open2 (aac)", opened);

    s.audioStream = avformat_new_stream (s.output, nullptr);

    if (s.audioStream == nullptr)
        return s.fail ("avformat_new_stream", AVERROR (ENOMEM));

    s.audioStream->time_base = s.audio->time_base;

    if (const auto copied = avcodec_parameters_from_context (s.audioStream->codecpar, s.audio); copied < 0)
        return s.fail ("avcodec_parameters_from_context", copied);

    // Equal rates leave the converter null, and that is how queueAudio and finish know to skip it.
    if (format.inputSampleRate != format.outputSampleRate)
    {
        AVChannelLayout layout {};
        av_channel_layout_default (&layout, format.numChannels);
        const auto made = swr_alloc_set_opts2 (&s.resampler, &layout, AV_SAMPLE_FMT_FLTP, format.outputSampleRate,
                                               &layout, AV_SAMPLE_FMT_FLTP, format.inputSampleRate, 0, nullptr);
        av_channel_layout_uninit (&layout);

        if (made < 0)
            return s.fail ("swr_alloc_set_opts2", made);

        if (const auto started = swr_init (s.resampler); started < 0)
            return s.fail ("swr_init", started);
    }

    // Room for one second at the output rate to begin with; the queue grows by itself when more is
    // written.
    s.fifo = av_audio_fifo_alloc (AV_SAMPLE_FMT_FLTP, format.numChannels, format.outputSampleRate);
    s.videoFrame = av_frame_alloc();
    s.audioFrame = av_frame_alloc();
    s.packet = av_packet_alloc();
    s.scaler = sws_getContext (s.width, s.height, AV_PIX_FMT_BGRA, s.width, s.height, AV_PIX_FMT_YUV420P,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);

    if (s.fifo == nullptr || s.videoFrame == nullptr || s.audioFrame == nullptr || s.packet == nullptr || s.scaler == nullptr)
        return s.fail ("allocation", AVERROR (ENOMEM));

    s.videoFrame->format = AV_PIX_FMT_YUV420P;
    s.videoFrame->width = s.width;
    s.videoFrame->height = s.height;

    if (const auto got = av_frame_get_buffer (s.videoFrame, 0); got < 0)
        return s.fail ("av_frame_get_buffer", got);

    s.audioFrame->format = AV_SAMPLE_FMT_FLTP;
    s.audioFrame->sample_rate = format.outputSampleRate;
    // The frame size is known only once the AAC encoder is open. The buffer allocated below is
    // made for this many samples.
    s.audioFrame->nb_samples = s.audio->frame_size;
    av_channel_layout_copy (&s.audioFrame->ch_layout, &s.audio->ch_layout);

    if (const auto got = av_frame_get_buffer (s.audioFrame, 0); got < 0)
        return s.fail ("av_frame_get_buffer", got);

    s.canvas = juce::Image (juce::Image::ARGB, s.width, s.height, true, juce::SoftwareImageType());

    // Comes after all other preparation, so a refused format or a missing encoder leaves an
    // existing file at this path untouched.
    if (const auto opened = avio_open (&s.output->pb, path, AVIO_FLAG_WRITE); opened < 0)
        return s.fail ("avio_open", opened);

    if (const auto written = avformat_write_header (s.output, nullptr); written < 0)
        return s.fail ("avformat_write_header", written);

    return juce::Result::ok();
}

juce::Result StillPictureMp4Encoder::writeFrame (const juce::Image& picture)
{
    if (state == nullptr || state->closed)
        return juce::Result::fail ("the encoder is not open");

    auto& s = *state;

    // As with audio, the encoder may still be using the buffer of the previous picture.
    if (const auto writable = av_frame_make_writable (s.videoFrame); writable < 0)
        return s.fail ("av_frame_make_writable", writable);

    convertPicture (picture, s.canvas, s.scaler, s.videoFrame);

    s.videoFrame->pts = s.nextVideoPts++;
    return s.encode (s.video, s.videoFrame, s.videoStream);
}

juce::Result StillPictureMp4Encoder::writeAudio (const float* const* channels, int numFrames)
{
    if (state == nullptr || state->closed)
        return juce::Result::fail ("the encoder is not open");

    if (numFrames <= 0)
        return juce::Result::ok();

    if (auto queued = state->queueAudio (channels, numFrames); queued.failed())
        return queued;

    return state->encodeQueuedAudio (false);
}

// Empties the chain from front to back: converter, queue, encoders, then muxer. In another order,
// late samples would reach an encoder that had already been told its input is over.
juce::Result StillPictureMp4Encoder::finish()
{
    if (state == nullptr || state->closed)
        return juce::Result::fail ("the encoder is not open");

    auto& s = *state;

    if (s.resampler != nullptr)
    {
        // What the converter still holds back for its filter.
        std::vector<std::vector<float>> rest ((size_t) s.numChannels, std::vector<float> (4096));
        std::vector<uint8_t*> planes;

        for (auto& plane : rest)
            planes.push_back (reinterpret_cast<uint8_t*> (plane.data()));

        for (;;)
        {
            // Null input asks the converter for its remainder, which comes in pieces of up to 4096
            // samples until it returns 0.
            const auto made = swr_convert (s.resampler, planes.data(), 4096, nullptr, 0);

            if (made < 0)
                return s.fail ("swr_convert", made);

            if (made == 0)
                break;

            if (av_audio_fifo_write (s.fifo, reinterpret_cast<void**> (planes.data()), made) != made)
                return s.fail ("av_audio_fifo_write", AVERROR (ENOMEM));
        }
    }

    if (auto result = s.encodeQueuedAudio (true); result.failed())
        return result;

    if (auto result = s.encode (s.audio, nullptr, s.audioStream); result.failed())
        return result;

    if (auto result = s.encode (s.video, nullptr, s.videoStream); result.failed())
        return result;

    // Also writes out packets the muxer still holds for interleaving, so both encoders must be
    // drained before it.
    if (const auto written = av_write_trailer (s.output); written < 0)
        return s.fail ("av_write_trailer", written);

    s.closed = true;

    // Closing flushes the last buffered bytes, so a write error such as a full disk may show up
    // only here.
    if (const auto closedOk = avio_closep (&s.output->pb); closedOk < 0)
        return failure ("avio_closep", closedOk);

    return juce::Result::ok();
}

//==============================================================================
juce::Result StillPictureMp4Encoder::measureVideoFrames (const juce::Image& picture, const Format& format, FrameSizes& sizes)
{
    av_log_set_level (AV_LOG_ERROR);

    if (format.width <= 0 || format.height <= 0)
        return failure ("frame size", AVERROR (EINVAL));

    const auto width = (format.width + 1) & ~1, height = (format.height + 1) & ~1;
    AVCodecContext* video = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = sws_getContext (width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);

    // Set up before the checks, so that whatever was allocated is freed on every return. It
    // captures by reference, because the video context is created only later.
    const juce::ScopeGuard release { [&]
    {
        avcodec_free_context (&video);
        av_frame_free (&frame);
        av_packet_free (&packet);
        sws_freeContext (scaler);
    } };

    if (frame == nullptr || packet == nullptr || scaler == nullptr)
        return failure ("allocation", AVERROR (ENOMEM));

    // As in an MP4, whose header carries the stream's parameter sets.
    if (auto opened = openVideoEncoder (video, width, height, format.videoBitRate, true); opened.failed())
        return opened;

    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;

    if (const auto got = av_frame_get_buffer (frame, 0); got < 0)
        return failure ("av_frame_get_buffer", got);

    juce::Image canvas (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    std::vector<int> keyframes, others;

    auto receive = [&]
    {
        // Any negative code ends the loop, whether the encoder needs input, is drained or has
        // failed. No muxer takes these packets over, hence the unref after each.
        while (avcodec_receive_packet (video, packet) >= 0)
        {
            ((packet->flags & AV_PKT_FLAG_KEY) != 0 ? keyframes : others).push_back (packet->size);
            av_packet_unref (packet);
        }
    };

    // A few repeats, as the encoder settles on what a repeat costs.
    constexpr int framesMeasured = 5;

    for (int i = 0; i < framesMeasured; ++i)
    {
        if (const auto writable = av_frame_make_writable (frame); writable < 0)
            return failure ("av_frame_make_writable", writable);

        convertPicture (picture, canvas, scaler, frame);
        frame->pts = i;

        if (const auto sent = avcodec_send_frame (video, frame); sent < 0)
            return failure ("avcodec_send_frame", sent);

        receive();
    }

    // The encoder may hold frames back, so the last sizes arrive only after this drain.
    avcodec_send_frame (video, nullptr);
    receive();

    // Both kinds are needed: without a keyframe there is no first size, and without a repeat the
    // average would divide by zero.
    if (keyframes.empty() || others.empty())
        return failure ("avcodec_receive_packet", AVERROR (EIO));

    sizes.keyframeBytes = keyframes.front();
    // The whole-number mean of the repeats: sizes of 40, 30, 30 and 20 bytes give 120 / 4 = 30.
    sizes.repeatBytes = (int) std::accumulate (others.begin(), others.end(), 0LL) / (int) others.size();
    return juce::Result::ok();
}

} // namespace Brevane
