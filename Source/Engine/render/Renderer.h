#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "Engine/core/EditItemID.h"
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class Edit;
class Engine;

/** Offline rendering of an edit to an audio file. The rendering itself is done
    by EditRenderJob; this class only names what a render is asked to do. */
class Renderer
{
public:
    /** Everything one render needs. RenderOptions::getRenderParameters fills it;
        callers may change any field before asking for the job. */
    struct Parameters
    {
        Parameters() = default;
        explicit Parameters (Engine&);
        explicit Parameters (Edit&);

        Edit* edit = nullptr;
        Engine* engine = nullptr;

        /** The file written. An existing file is only replaced when the render completes. */
        juce::File destFile;

        /** The writer's format; nullptr means the engine's WAV format. */
        juce::AudioFormat* audioFormat = nullptr;

        double sampleRateForAudio = 44100.0;
        int bitDepth = 24;              // 16, 24, or 32 (floating point) for WAV
        int blockSizeForAudio = 512;

        /** The edit time rendered; the file holds round (length × rate) frames. */
        EditTimeRange time;

        /** Indices into getAllTracks (edit) of the tracks heard; empty means every track. */
        juce::BigInteger tracksToDo;

        /** When not empty, only these clips are heard. */
        juce::Array<EditItemID> allowedClips;

        /** Writes one channel holding (left + right) / 2. */
        bool mustRenderInMono = false;

        /** Track plugins are applied. */
        bool usePlugins = true;

        /** A mix of the edit: master plugins, master volume and master fades are
            applied and mute/solo is honoured. Track and clip renders leave all of
            that out. */
        bool useMasterPlugins = true;

        /** The project-item category of the result (0 = none); not used by the renderer. */
        int category = 0;

        /** Passed to the format's writer as its quality option index. */
        int quality = 0;
    };
};

} // namespace tracktion_engine
