#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Engine/tracktion_engine.h"
#include "Export/Dialog/ExportOption.h"

namespace Brevane
{

class EditPanel;
class TrackHeaderComponent;

/** The edit screen's hooks into the features that are built beside it: the
    effect dialog, the sound pads, the export, recording and track inputs,
    region mute and play, the mixer configuration commands, the automatic pass,
    the time-stretch switch and the File List panel.

    Each hook is one function, so the edit screen's own files depend on none
    of those features and tests can reach each one through the screen. */
namespace EditHooks
{
    /** The track's effect dialog, made hidden; the track header shows, hides and deletes it. */
    std::unique_ptr<juce::DocumentWindow> createEffectDialog (tracktion_engine::AudioTrack&);

    /** The sound-pad panel; the edit panel owns it, shows or hides it and gives it its bounds. */
    std::unique_ptr<juce::Component> createPadPanel();

    /** "Sound Pad Settings": the pad settings dialog. */
    void showPadSettingsDialog();

    /** "Export": opens the export dialog for the panel's edit. */
    void launchExport (EditPanel&);

    /** The export dialog's "Execute": runs the export of the panel's edit to the
        target behind its progress dialog, and reports how it went. */
    void startExport (EditPanel&, const ExportOption&, const juce::URL& target);

    /** The "Record" button. */
    void toggleRecord (EditPanel&);

    /** "Region Mute" (muteOutside false) and "Region Play" (true). */
    void processRegionMute (EditPanel&, bool muteOutside);

    /** "Kettora - Save Config" and "Kettora - Load Config". */
    void saveMixerConfig (EditPanel&);
    void loadMixerConfig (EditPanel&);

    /** The "Automatic" button. */
    void applyAutomaticEffect (EditPanel&);

    /** The "TimeStreatch" button. */
    void toggleTimeStretchMode (EditPanel&);

    /** The File List panel; it places and slides itself inside the edit panel. */
    std::unique_ptr<juce::Component> createFileListPanel();

    /** The track header's "Input" and Mono/Stereo buttons. */
    void showInputMenu (TrackHeaderComponent&, tracktion_engine::AudioTrack&);
    void showChannelModeMenu (TrackHeaderComponent&, tracktion_engine::AudioTrack&);
}

} // namespace Brevane
