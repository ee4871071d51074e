#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>

namespace Brevane
{

/** An MP4 file of H.264 video at one frame per second (Baseline profile,
    progressive, square pixels) with AAC audio, written through FFmpeg's
    libraries.

    The caller hands over one second at a time: a frame image and that second's
    audio as 32-bit float channels. Audio at an input rate other than the output
    rate is converted. Every call returns a failure with FFmpeg's own text when
    the libraries refuse; after a failure the encoder is closed and the file is
    left unfinished. Not thread-safe: one thread at a time. */
class StillPictureMp4Encoder
{
public:
    struct Format
    {
        int width = 0, height = 0;      // odd sizes are padded to even with black
        int videoBitRate = 0;           // bits per second
        int audioBitRate = 128000;      // bits per second
        int inputSampleRate = 48000;
        int outputSampleRate = 48000;
        int numChannels = 2;
    };

    StillPictureMp4Encoder();
    ~StillPictureMp4Encoder();

    /** Creates the file and writes its header. */
    juce::Result open (const juce::File& output, const Format&);

    /** Encodes one frame shown for one second, at the next whole second. The
        image is drawn at the frame's top left; any size and format. */
    juce::Result writeFrame (const juce::Image&);

    /** Queues audio at the input rate; complete AAC frames are encoded at once. */
    juce::Result writeAudio (const float* const* channels, int numFrames);

    /** Encodes what is queued, drains both encoders and writes the file's index. */
    juce::Result finish();

    /** One frame in this many is a keyframe; the others repeat it for a few bytes. */
    static constexpr int keyframeInterval = 250;

    struct FrameSizes
    {
        int keyframeBytes = 0;      // a frame that holds the whole picture
        int repeatBytes = 0;        // a later frame of the same picture
    };

    /** What the video of a still picture costs, frame by frame, encoded as
        open() and writeFrame() encode it (no file is written). */
    static juce::Result measureVideoFrames (const juce::Image& picture, const Format&, FrameSizes&);

    /** The frame size actually encoded (the requested one padded to even). */
    int getEncodedWidth() const noexcept;
    int getEncodedHeight() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (StillPictureMp4Encoder)
};

} // namespace Brevane
