#include "ExportSizeEstimate.h"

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

    /** The end of the union of the track's clips. */
    double getEndOfLastClip (te::AudioTrack& track)
    {
        double end = 0.0;

        for (auto* clip : track.getClips())
            end = juce::jmax (end, clip->getPosition().getEnd());

        return end;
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
                {
                    const auto frame = getVideoFrameSize (o.videoSize);
                    const double videoBitsPerSecond = (double) frame.getWidth() * frame.getHeight();
                    return roundToInt64 ((videoBitsPerSecond + o.mp4AudioBitRate * 1000.0) * length / 8.0);
                }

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
            juce::int64 total = 0;

            for (auto& t : EditOperations::getTracksWithClips (edit))
                if (t.track != nullptr)
                    total += roundToInt64 (t.numChannels * getEndOfLastClip (*t.track) * bytesPerSample (o) * sampleRateOf (o));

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
