#pragma once

#include "Engine/tracktion_engine.h"

/** The edit commands and their enable tests, as free functions over the
    engine's edit and selection. "Audio tracks" are the edit's audio tracks in
    track order, folders descended into; a track's position is its place in
    that list. Message thread only. Model changes go through the edit's undo
    manager; none of these functions opens an undo transaction of its own. */
namespace Brevane::EditOperations
{

using tracktion_engine::AudioClipBase;
using tracktion_engine::AudioTrack;
using tracktion_engine::Clip;
using tracktion_engine::ClipTrack;
using tracktion_engine::Edit;
using tracktion_engine::EditTimeRange;
using tracktion_engine::SelectionManager;
using tracktion_engine::Track;

//==============================================================================
/** Whether the track records and plays two channels ("stereo", absent = mono). */
bool isTrackStereo (const AudioTrack&);

/** Writes "stereo" without undo: it is a setting of the track, not an edit. */
void setTrackStereo (AudioTrack&, bool stereo);

/** Whether the track is one of the additional tracks ("additional"). */
bool isTrackAdditional (const AudioTrack&);
void setTrackAdditional (AudioTrack&, bool additional);

/** The track's position among the audio tracks, or -1 for anything else. */
int getAudioTrackIndex (const Track*);

//==============================================================================
/** The selected time range kept on the edit, in order; empty when none is selected. */
EditTimeRange getSelectedRange (const Edit&);

/** Stores the range in order, its start raised to 0 (without undo). A range
    wholly before 0 is stored as the empty range at 0. */
void setSelectedRange (Edit&, double a, double b);
void clearSelectedRange (Edit&);

/** The selected range, or 0 to the edit's length when none is selected. */
EditTimeRange getSelectedRangeOrWholeEdit (const Edit&);

//==============================================================================
/** Selected audio tracks, in track order. */
juce::Array<AudioTrack*> getSelectedAudioTracks (const SelectionManager&);

/** Selected audio clips, in selection order. */
juce::Array<AudioClipBase*> getSelectedAudioClips (const SelectionManager&);

/** The selected audio tracks; else the tracks of the selected audio clips, in track order. */
juce::Array<AudioTrack*> getTargetTracks (const SelectionManager&);

/** The track's audio clips by start. */
juce::Array<AudioClipBase*> getAudioClipsOfTrack (const AudioTrack&);

/** The audio clips of the selected audio tracks, track after track. */
juce::Array<AudioClipBase*> getClipsOfSelectedTracks (const SelectionManager&);

/** Every audio clip of every audio track; with a non-empty range only those overlapping it. */
juce::Array<AudioClipBase*> getAudioClipsInRange (const Edit&, EditTimeRange);

/** The clips the edit commands act on, each once: the selected audio clips and
    those of the selected audio tracks (within the selected range when there is
    one); with nothing selected, the audio clips overlapping the selected range. */
juce::Array<AudioClipBase*> getTargetClips (const Edit&, const SelectionManager&);

//==============================================================================
struct TrackChannels
{
    AudioTrack* track = nullptr;
    int numChannels = 1;
};

/** The audio tracks holding clips, in position order. The first four positions
    are the mixer's mono microphone channels, so they export one channel and the
    others two, whatever the track's own setting says. */
juce::Array<TrackChannels> getTracksWithClips (const Edit&);

/** The tracks of a poly-file layout (0: positions 0-7; 1: 0, 1, 4, 5, 7), with
    channels by position as above; empty for any other layout. */
juce::Array<TrackChannels> getPolyFileTracks (const Edit&, int layout);

//==============================================================================
/** Per audio track, its own mute flag in the low byte and its own solo flag in the high byte. */
juce::Array<juce::uint16> getMuteAndSoloStates (const Edit&);
void resetMuteAndSolo (Edit&);

/** Tracks beyond the array get mute and solo off. */
void restoreMuteAndSolo (Edit&, const juce::Array<juce::uint16>&);

/** What a render changes on an audio track. */
struct TrackMixState
{
    bool mute = false, solo = false;
    float volumeDb = 1.0f;
    juce::Array<bool> pluginEnabled;   // one per plugin of the track's list, in order
};

juce::Array<TrackMixState> captureTrackStates (const Edit&);

/** Mute and solo off, faders at 0 dB and every plugin that can be disabled
    disabled, on every audio track; the master chain is left alone. */
void prepareTracksForRender (Edit&);

/** Puts back a capture, track by track in position order. Tracks the capture
    doesn't hold (added since) and plugins without an entry are left as they are:
    nothing was taken from them. */
void restoreTrackStates (Edit&, const juce::Array<TrackMixState>&);

//==============================================================================
/** Where an input records to, kept across a closing and reopening of the audio
    device. The reopen makes new input objects, perhaps in another order, and the
    list outlives projects, so both sides are kept by name: the input's device
    name and the track's ID (invalid for an input that records nowhere). */
struct InputAssignment
{
    juce::String deviceName;
    tracktion_engine::EditItemID track;
    bool armed = false;
};

/** Filled by the edit screen before the audio device closes, read by restoreInputAssignments. */
extern std::vector<InputAssignment> savedInputAssignments;

/** One entry per input of the edit's playback context (wave inputs, then MIDI);
    empty without a context. */
std::vector<InputAssignment> getInputAssignments (Edit&);

/** Routes each input of a saved device name again to its saved track and sets
    that track's armed state. Devices that are no longer there and tracks no
    longer among the edit's audio tracks are passed over. */
void restoreInputAssignments (Edit&);

//==============================================================================
bool canCopy (const Edit&, const SelectionManager&);
bool canRemove (const Edit&, const SelectionManager&);
bool canDelete (const Edit&, const SelectionManager&);
bool canPaste (const Edit&, const SelectionManager&);
bool canInsert (const Edit&, const SelectionManager&);

/** Enables region mute and region play: a selected range holding target clips. */
bool hasClipsInSelectedRange (const Edit&, const SelectionManager&);
bool canCombine (const Edit&, const SelectionManager&);

/** True when the play position lies strictly inside a clip the split would act on
    (the split itself still leaves clips alone within 1 ms of an end). */
bool canSplit (const Edit&, const SelectionManager&);

//==============================================================================
/** Puts the target clips, cut to the selected range (or the whole edit), on the clipboard. */
void copySelection (Edit&, SelectionManager&);

/** Removes the selected range (or the whole edit) from the selected tracks, else
    from the selected clips, else from every track. */
void deleteSelectedRange (Edit&, SelectionManager&, bool closeGap, bool copyFirst);

/** Cut and close the gap, when there are target clips. */
void removeSelectedRange (Edit&, SelectionManager&);

/** Removes a range from the selected tracks (with their sub-tracks) or from every
    track, and the edit's tempo changes inside it. Ranges of 0.0001 s or less do
    nothing. The selection is kept. */
void deleteRegionFromTracks (Edit&, EditTimeRange, bool onlySelected, bool closeGap, SelectionManager*);

/** Splits the selected clips, or the clips of the selected audio tracks, or with
    nothing selected every audio clip, at the play position. */
void splitAtPlayhead (Edit&, SelectionManager&);

/** Pastes the clipboard's clips at the play position over what is there. */
void pasteFromClipboard (Edit&, SelectionManager&);

/** Opens a gap as long as the clipboard's content at the play position and pastes into it. */
void insertFromClipboard (Edit&, SelectionManager&);

/** False, after warning the user, when pasting would put clips of a stereo track on a mono track. */
bool checkStereoToMono (Edit&, SelectionManager&);

/** The audio tracks the clipboard's clips were copied from, in track order. */
juce::Array<AudioTrack*> getClipboardTargetTracks (const Edit&, const std::vector<tracktion_engine::Clipboard::Clips::ClipInfo>&);

/** Points each selected audio clip whose file has the wrong channel count for
    its track at a converted copy in the project's "Podcast" folder. The
    conversions run in the background with a progress dialog; each clip is
    repointed (as an undo step of its own) when its copy is complete. */
void matchClipChannelsToTracks (Edit&, SelectionManager&);

/** Cuts what each selected audio clip covers out of the unselected clips under it.
    An unselected clip left shorter than Clip::minimumLength at or within that
    length of a selected clip goes altogether. */
void trimClipsUnderSelection (Edit&, SelectionManager&);

/** Adds a clip playing the whole file at startTime and adds it to the selection;
    with selectAndTrim it becomes the only selected clip and cuts what it covers
    out of the clips under it. A file the engine can't read adds nothing and
    leaves the selection alone. Returns the new clip, or nullptr. */
tracktion_engine::WaveAudioClip::Ptr insertAudioFileAsClip (Edit&, SelectionManager&, ClipTrack*, const juce::File&,
                                                           double startTime, bool selectAndTrim);

/** Replaces the clip by a copy playing another file (same place and settings). */
void setClipSourceFile (Edit&, Clip&, const juce::File&);

} // namespace Brevane::EditOperations
