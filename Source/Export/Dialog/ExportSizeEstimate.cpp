#include "ExportSizeEstimate.h"
#include "Export/Jobs/VideoRenderStep.h"
#include "Platform/StillPictureMp4Encoder.h"
#include <map>
#include <mutex>

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    juce::int64 roundToInt64 (double value)
    {
        return (juce::int64) std::llround (value);
    }

    double bytesPerSample (const ExportOption& o)     { return o.exportType == ExportOption::polyFile ? 3.0 : o.bitDepth / 8.0; }
    double sampleRateOf (const ExportOption& o)       { return o.exportType == ExportOption::polyFile ? 48000.0 : o.sampleRate; }

    /** What each frame of the video costs for the option's picture and video
        size, measured by encoding the picture as the export would. Encoding
        takes a moment, so the result is kept for each picture file (as it was
        when measured) and size. Zero sizes when the encoder is unavailable. */
    StillPictureMp4Encoder::FrameSizes getVideoFrameCost (const ExportOption& o)
    {
        static std::mutex lock;
        static std::map<juce::String, StillPictureMp4Encoder::FrameSizes> measured;

        const auto picture = o.pictureURL.isLocalFile() ? o.pictureURL.getLocalFile() : juce::File();
        const auto key = o.pictureURL.toString (false) + "|" + juce::String (picture.getSize()) + "|"
                       + juce::String (picture.getLastModificationTime().toMilliseconds()) + "|" + juce::String (o.videoSize);

        const std::lock_guard<std::mutex> sl (lock);

        if (auto found = measured.find (key); found != measured.end())
            return found->second;

        const auto frameSize = getVideoFrameSize (o.videoSize);
        StillPictureMp4Encoder::Format format;
        format.width = frameSize.getWidth();
        format.height = frameSize.getHeight();
        format.videoBitRate = frameSize.getWidth() * frameSize.getHeight();

        StillPictureMp4Encoder::FrameSizes sizes;

        if (StillPictureMp4Encoder::measureVideoFrames (composeThumbnail (o.pictureURL, o.videoSize), format, sizes).failed())
            sizes = {};

        measured[key] = sizes;
        return sizes;
    }

    /** A still picture's video: one frame a second, each keyframeInterval-th a
        keyframe holding the whole picture, the others repeating it. */
    double estimateMp4Bytes (double length, const ExportOption& o)
    {
        // The video writer takes the audio a whole second at a time.
        const auto seconds = std::ceil (length);
        const auto frames = (juce::int64) seconds;
        const auto interval = (juce::int64) StillPictureMp4Encoder::keyframeInterval;
        const auto keyframes = (frames + interval - 1) / interval;
        const auto cost = getVideoFrameCost (o);

        return (double) keyframes * cost.keyframeBytes + (double) (frames - keyframes) * cost.repeatBytes
                + o.mp4AudioBitRate * 1000.0 * seconds / 8.0;
    }
}

juce::int64 estimateExportSize (const te::Edit& edit, ExportOption o)
{
    const double length = edit.getLength();

    switch (o.exportType)
    {
        case ExportOption::stereoMix:
        {
            switch (o.stereoMixFormat)
            {
                case ExportOption::mp3:
                    return roundToInt64 (o.mp3BitRate * 1000.0 * length / 8.0);

                case ExportOption::mp4:
                    return length > 0.0 ? roundToInt64 (estimateMp4Bytes (length, o)) : 0;

                default:
                    return roundToInt64 (length * 2.0 * bytesPerSample (o) * sampleRateOf (o));
            }
        }

        case ExportOption::polyFile:
        {
            int channels = 0;

            for (auto& t : getPolyFileTracksForFormat (edit, o.polyFileFormat))
                channels += t.numChannels;

            return roundToInt64 ((channels + 2) * length * 3.0 * 48000.0);
        }

        case ExportOption::wavFiles:
        {
            // Every track is rendered over the whole edit, as the poly file's are.
            juce::int64 total = 0;

            for (auto& t : EditOperations::getTracksWithClips (edit))
                if (t.track != nullptr)
                    total += roundToInt64 (t.numChannels * length * bytesPerSample (o) * sampleRateOf (o));

            return total;
        }

        default:
            return 0;
    }
}

int getPolyFilePartCount (const te::Edit& edit, ExportOption o)
{
    return getPolyFilePartCountForSize (estimateExportSize (edit, o));
}

int getPolyFilePartCountForSize (juce::int64 size)
{
    return (int) ((juce::jmax ((juce::int64) 0, size) + maxPolyFilePartSize - 1) / maxPolyFilePartSize);
}

} // namespace Brevane
