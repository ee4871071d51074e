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

        /** When set, called on the render thread with every block of the render,
            in order and once each, exactly as the writer was given it: after the
            master chain and the mono fold, before conversion to the file's sample
            format; frames [0, numFrames) of the buffer, whose channels are the
            file's. Lets a caller measure the programme while it is written
            instead of reading the file back. It may still be called after the
            job has been told to stop, and lives as long as the job, so it must
            own whatever it touches. A render given one is private to its caller:
            it neither joins a render of the same file already running (whose
            earlier blocks it would miss) nor is handed to a later request. */
        std::function<void (const juce::AudioBuffer<float>& block, int numFrames)> onBlockWritten;
    };
};

} // namespace tracktion_engine
