#pragma once

#include <juce_core/juce_core.h>
#include "Project/EditOperations.h"

namespace Brevane
{

/** What one export produces and how. Built with defaults each time the export
    dialog opens, never stored; every job keeps its own copy. */
struct ExportOption
{
    enum ExportType { stereoMix = 0, polyFile = 1, wavFiles = 2 };
    enum StereoMixFormat { wav = 0, mp3 = 1, mp4 = 2 };

    int exportType = stereoMix;
    int stereoMixFormat = wav;
    int polyFileFormat = 1;         // 0 the Kettora Lite layout, 1 the Kettora Prime layout
    int videoSize = 0;              // 0 360p, 1 480p, 2 720p
    bool transferToKettora = false;
    double sampleRate = 44100.0;
    int bitDepth = 16;
    int mp3BitRate = 256;           // kbit/s, constant
    int mp4AudioBitRate = 192;      // kbit/s
    juce::URL pictureURL;
    bool loudnessNormalization = true;
    double loudnessLevel = -15.0;   // LUFS

    /** The record the dialog starts from, for the connected mixer's model id
        (-1 none, 0 Kettora Prime, 1 Kettora Lite). */
    static ExportOption createDefault (int connectedModelId);
};

//==============================================================================
/** The export dialog's holder of the record being edited, and of those that follow it. */
class ExportOptionUpdateService
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void exportOptionUpdated (const ExportOption&) = 0;
    };

    ExportOptionUpdateService() = default;
    explicit ExportOptionUpdateService (ExportOption initial) : option (std::move (initial)) {}

    /** Ignores null and listeners already registered. */
    void addListener (Listener*);
    void removeListener (Listener*);

    /** Tells every listener, the last registered first; a listener may remove
        itself (or one already told) during its call. */
    void notifyListeners();

    ExportOption option;

private:
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (ExportOptionUpdateService)
};

//==============================================================================
namespace ExportOptionValues
{
    /** The loudness slider runs over positions 0 … 130 in steps of one tenth of a LU. */
    constexpr int maxLoudnessSliderPosition = 130;
    constexpr double minLoudnessLevel = -25.0;
    constexpr double maxLoudnessLevel = -12.0;

    double loudnessLevelForSliderPosition (double position);
    double sliderPositionForLoudnessLevel (double level);

    /** "-15.0 LUFS" for the level of that slider position. */
    juce::String loudnessTextForSliderPosition (double position);
}

/** 48000 for the poly file, else the option's rate. */
double getRenderSampleRate (const ExportOption&);

/** 24 for the poly file, else the option's depth. */
int getRenderBitDepth (const ExportOption&);

/** 640 x 360, 720 x 480 or 1280 x 720 (the smallest for an unknown size). */
juce::Rectangle<int> getVideoFrameSize (int videoSize);

/** The largest part of a poly file: 4 GiB less 1 MiB. */
constexpr juce::int64 maxPolyFilePartSize = 0xFFF00000LL;

/** The tracks of the poly-file layout the option's format names. */
juce::Array<EditOperations::TrackChannels> getPolyFileTracksForFormat (const tracktion_engine::Edit&, int polyFileFormat);

} // namespace Brevane
