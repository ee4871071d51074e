/*
 * Builds the export record, tells listeners of its changes and derives from it what a render
 * needs: rate, depth, frame size and poly-file tracks. Whoever changes the service's option calls
 * notifyListeners() afterwards, as nothing here does so by itself. The loudness functions convert
 * between slider positions and LUFS.
 */
#include "ExportOption.h"

namespace Brevane
{

ExportOption ExportOption::createDefault (int connectedModelId)
{
    ExportOption o;
    // Without a mixer (-1) transfer is off and the layout is format 1; id 0 gives transfer and
    // format 1, id 1 transfer and format 0.
    o.transferToKettora = connectedModelId == 0 || connectedModelId == 1;
    o.polyFileFormat = connectedModelId == 1 ? 0 : 1;
    return o;
}

//==============================================================================
void ExportOptionUpdateService::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void ExportOptionUpdateService::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void ExportOptionUpdateService::notifyListeners()
{
    // Walked downwards with the index clamped to the current size, so a listener
    // that removes itself neither skips another nor is called twice.
    for (int i = listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, listeners.size() - 1);

        // The last call may have emptied the list, which clamps the index to -1.
        if (i < 0)
            break;

        listeners.getUnchecked (i)->exportOptionUpdated (option);
    }
}

//==============================================================================
namespace ExportOptionValues
{
    double loudnessLevelForSliderPosition (double position)
    {
        // Position 100 gives 100 / 10 - 25 = -15.0; positions past either end stop at -25 or -12.
        return juce::jlimit (minLoudnessLevel, maxLoudnessLevel, position / 10.0 - 25.0);
    }

    double sliderPositionForLoudnessLevel (double level)
    {
        return (level + 25.0) * 10.0;
    }

    juce::String loudnessTextForSliderPosition (double position)
    {
        return juce::String (loudnessLevelForSliderPosition (position), 1) + " LUFS";
    }
}

double getRenderSampleRate (const ExportOption& o)
{
    return o.exportType == ExportOption::polyFile ? 48000.0 : o.sampleRate;
}

int getRenderBitDepth (const ExportOption& o)
{
    return o.exportType == ExportOption::polyFile ? 24 : o.bitDepth;
}

juce::Rectangle<int> getVideoFrameSize (int videoSize)
{
    switch (videoSize)
    {
        case 1:  return { 720, 480 };
        case 2:  return { 1280, 720 };
        default: return { 640, 360 };
    }
}

juce::Array<EditOperations::TrackChannels> getPolyFileTracksForFormat (const tracktion_engine::Edit& edit, int polyFileFormat)
{
    // Format 0 is the Kettora Lite's layout, whose model index is 1, and the other way round.
    return EditOperations::getPolyFileTracks (edit, polyFileFormat == 0 ? 1 : 0);
}

} // namespace Brevane
