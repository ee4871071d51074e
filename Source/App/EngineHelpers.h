#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** Makes the edit hold at least index + 1 audio tracks (appending at the end) and
    returns the audio track at that position among all audio tracks, or nullptr. */
tracktion_engine::AudioTrack* getOrInsertAudioTrackAt (tracktion_engine::Edit&, int index);

/** Stops the transport when it plays (keeping the takes of a recording), else starts it. */
void togglePlay (tracktion_engine::Edit&);

//==============================================================================
// The edit's inputs are the input instances of its playback context, wave inputs
// first; an edit without a context has none. An input feeds a track when one of
// its destinations names the track with index 0; other indices are ignored.

/** The first input that feeds the track, or nullptr. */
tracktion_engine::InputDeviceInstance* getInputInstanceForTrack (tracktion_engine::AudioTrack&);

bool trackHasInput (tracktion_engine::AudioTrack&);

/** Whether the device of the first input feeding the track is heard through it. */
bool isInputMonitoringEnabled (tracktion_engine::AudioTrack&);

/** When isInputMonitoringEnabled differs, switches monitoring of every input
    feeding the track to the given state. */
void enableInputMonitoring (tracktion_engine::AudioTrack&, bool on);

/** Whether the first input feeding the track records into it (a destination of
    that input naming the track, whatever its index, is armed). */
bool isTrackArmed (tracktion_engine::AudioTrack&);

/** Arms or disarms the track on every input feeding it. */
void armTrack (tracktion_engine::AudioTrack&, bool arm);

//==============================================================================
/** What a file chooser is asked to show. */
struct FileChooserSetup
{
    juce::String title;
    juce::File startFolder;
    juce::String patterns;
    int flags = 0;
};

/** Shows a file chooser and calls back once with the file chosen, or an empty
    file when cancelled. Tests put in their own answer. */
using FileChooserLauncher = std::function<void (const FileChooserSetup&, std::function<void (const juce::File&)>)>;

/** A shared native chooser run through runFileChooser. */
FileChooserLauncher getNativeFileChooserLauncher();

/** Asks for an audio file the engine can read, starting in the folder last
    used, which is remembered when a file was chosen. The callback gets the file,
    or an empty file when the user cancelled. */
void browseForAudioFile (tracktion_engine::Engine&, std::function<void (const juce::File&)> callback,
                         FileChooserLauncher = getNativeFileChooserLauncher());

/** Shows a dialog with this title and content; showModalDialog by default. */
using DialogLauncher = std::function<void (const juce::String& title, std::unique_ptr<juce::Component>)>;

/** The audio device settings ("Audio Interface"): the framework's device selector
    for the engine's device manager, inputs and outputs offered in stereo pairs. */
void showAudioDeviceSettings (tracktion_engine::Engine&, DialogLauncher = {});

} // namespace Brevane
