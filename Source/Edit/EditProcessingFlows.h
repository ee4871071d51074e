#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Engine/tracktion_engine.h"

namespace Brevane
{

class EditPanel;
class EditViewState;

/** The edit screen's whole-edit processing: the automatic effect pass, the
    time-stretch switch, and the mixer's configuration commands. */
namespace EditFlows
{
    /** The "Automatic" button: every audio track holding regions goes through the
        gate (the first four also normalised) behind a cancellable dialog; the
        track states are restored however it ends. */
    void applyAutomaticEffect (EditPanel&);

    /** The "TimeStreatch" button. On turns off at once, with no undo step. Off
        turns on at once when every track is ready for it (at most one region,
        starting at 0); otherwise after the user agrees and every track has been
        flattened into one region. A render that fails or is cancelled leaves the
        mode off, and so does a flattening after which some track is still not
        ready; the user is told which of these happened. */
    void toggleTimeStretchMode (EditPanel&);

    /** The end of the time-stretch flattening: the mode goes on, as one undoable
        change, only when the edit is now ready for it. Otherwise a failure whose
        text says which track keeps the mode off, and why. */
    juce::Result finishTimeStretchRender (tracktion_engine::Edit&, EditViewState&);

    /** "Kettora - Save Config": reads the card into the project's configuration folder. */
    void saveMixerConfig (EditPanel&);

    /** "Kettora - Load Config": writes a saved configuration folder to the card. */
    void loadMixerConfig (EditPanel&);

    /** The chosen folder's check and the job, once the chooser has given a folder
        (an empty file: cancelled, nothing happens). */
    void loadMixerConfigFrom (EditPanel&, const juce::File& folder);

    //==============================================================================
    /** Where the OK/Cancel questions go: an alert box unless a test answers them. */
    extern std::function<void (const juce::String& text, std::function<void (bool ok)> answer)> askOkCancelOverride;

    /** Where Load Config asks for the folder: a native chooser unless a test answers. */
    extern std::function<void (const juce::File& start, std::function<void (const juce::File&)> chosen)> chooseFolderOverride;

    /** The device check; checkDeviceReady on the application's mixer unless a test replaces it. */
    extern std::function<bool (bool forWriting)> deviceCheckOverride;
}

} // namespace Brevane
