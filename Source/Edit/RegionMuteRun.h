#pragma once

#include "Engine/tracktion_engine.h"
#include "Project/RegionMuteItems.h"

namespace Brevane
{

class EditPanel;

/** Region Mute and Region Play: a new WAV file per affected clip, written by the
    panel's region-mute worker behind a cancellable progress dialog; each clip
    then plays its new file. */
namespace RegionMuteRun
{
    /** Region Mute: the target clips of the selection and range. Region Play: the
        selected audio clips, else the clips of the selected tracks, else every
        audio clip of the edit, since it silences the outside of every clip it gets. */
    juce::Array<tracktion_engine::AudioClipBase*> chooseClips (const tracktion_engine::Edit&,
                                                               const tracktion_engine::SelectionManager&,
                                                               bool muteOutside);

    /** The end of a run. Cancelled: every new file is deleted and no clip changes.
        Otherwise a clip plays its new file only when the worker wrote it
        completely; a clip whose file failed keeps its old one, the failed file
        is deleted, and the returned lines (one per such clip) say what failed. */
    juce::StringArray finish (tracktion_engine::Edit&, const std::vector<EditOperations::RegionMuteTarget>&,
                              bool cancelled, const juce::StringArray& errors);

    /** Starts a run over the panel's edit and selection; returns at once. Failures
        are shown in a warning when the run completes. */
    void start (EditPanel&, bool muteOutside);
}

} // namespace Brevane
