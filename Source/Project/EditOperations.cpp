/*
 * Turns the current selection, time range and playhead into edits of tracks and clips. The
 * getTarget functions decide what a command acts on, the can functions answer from the same
 * selection whether it applies, and the commands then copy, delete, split, paste or insert. A
 * paste runs in a fixed order: check stereo against mono, place the clips, trim what lies under
 * them, then convert files whose channels don't suit the track; each step after the placing finds
 * the new clips through the selection. Track states are captured, changed and restored by position
 * in the track list, so that list must not be reordered in between.
 */
#include "EditOperations.h"
#include "ProjectIDs.h"
#include "App/Files/AudioFileImport.h"
#include "App/EngineHelpers.h"
#include "Edit/Timeline/SelectableClasses.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/playback/TransportControl.h"
#include "Engine/devices/InputDeviceInstance.h"


namespace Brevane::EditOperations
{

namespace te = tracktion_engine;

//==============================================================================
bool isTrackStereo (const AudioTrack& track)
{
    // A track without the property counts as mono.
    return track.state.getProperty (ProjectIDs::stereo, false);
}

void setTrackStereo (AudioTrack& track, bool stereo)
{
    // Passing no undo manager keeps the flag out of the undo history; the same goes for the
    // additional flag and the selected range.
    track.state.setProperty (ProjectIDs::stereo, stereo, nullptr);
}

bool isTrackAdditional (const AudioTrack& track)
{
    return track.state.getProperty (ProjectIDs::additional, false);
}

void setTrackAdditional (AudioTrack& track, bool additional)
{
    track.state.setProperty (ProjectIDs::additional, additional, nullptr);
}

// Zero-based: audio track number 1 gives 0. A null track, or one that isn't an audio track, gives
// -1.
int getAudioTrackIndex (const Track* track)
{
    if (auto* at = dynamic_cast<const AudioTrack*> (track))
        return at->getAudioTrackNumber() - 1;

    return -1;
}

//==============================================================================
// The range comes from the project file: anything but a finite number counts as 0.
static double readTime (const Edit& edit, const juce::Identifier& id)
{
    auto t = (double) edit.state.getProperty (id, 0.0);
    return std::isfinite (t) ? t : 0.0;
}

EditTimeRange getSelectedRange (const Edit& edit)
{
    // The two stored times may be in either order; between() sorts them.
    return EditTimeRange::between (readTime (edit, ProjectIDs::selected_range_start),
                                   readTime (edit, ProjectIDs::selected_range_end));
}

// Takes the ends in either order and cuts off anything before zero: (5, 2) is stored as 2..5, (-1,
// 4) as 0..4 and (-3, -1) as the empty range 0..0.
void setSelectedRange (Edit& edit, double a, double b)
{
    auto start = juce::jmax (0.0, juce::jmin (a, b));
    auto end = juce::jmax (start, juce::jmax (a, b));

    edit.state.setProperty (ProjectIDs::selected_range_start, start, nullptr);
    edit.state.setProperty (ProjectIDs::selected_range_end, end, nullptr);
}

void clearSelectedRange (Edit& edit)
{
    // There is no separate flag for "no range": an empty one stands for it, and readers test
    // isEmpty().
    setSelectedRange (edit, 0.0, 0.0);
}

EditTimeRange getSelectedRangeOrWholeEdit (const Edit& edit)
{
    auto range = getSelectedRange (edit);
    return range.isEmpty() ? EditTimeRange (0.0, edit.getLength()) : range;
}

//==============================================================================
template <class TrackType>
static void sortByTrackIndex (juce::Array<TrackType*>& tracks)
{
    // Selections come in the order the user made them; callers rely on track order, for instance
    // when they measure distances from the first track.
    std::stable_sort (tracks.begin(), tracks.end(), [] (const TrackType* a, const TrackType* b)
    {
        return a->getIndexInEditTrackList() < b->getIndexInEditTrackList();
    });
}

juce::Array<AudioTrack*> getSelectedAudioTracks (const SelectionManager& sm)
{
    auto tracks = sm.getItemsOfType<AudioTrack>();
    // A track can still be selected after it has left the edit; such tracks are dropped here so
    // that callers needn't check.
    tracks.removeIf ([] (AudioTrack* t) { return t->isDetached(); });
    sortByTrackIndex (tracks);
    return tracks;
}

juce::Array<AudioClipBase*> getSelectedAudioClips (const SelectionManager& sm)
{
    auto clips = sm.getItemsOfType<AudioClipBase>();
    // Clips that are on no track are dropped. The rest stay in selection order, not in time or
    // track order.
    clips.removeIf ([] (AudioClipBase* c) { return c->getClipTrack() == nullptr; });
    return clips;
}

// Selected tracks take precedence: the tracks of selected clips count just when no audio track is
// selected. A track with several selected clips is listed once.
juce::Array<AudioTrack*> getTargetTracks (const SelectionManager& sm)
{
    auto tracks = getSelectedAudioTracks (sm);

    if (! tracks.isEmpty())
        return tracks;

    for (auto* c : getSelectedAudioClips (sm))
        if (auto* t = dynamic_cast<AudioTrack*> (c->getTrack()))
            tracks.addIfNotAlreadyThere (t);

    sortByTrackIndex (tracks);
    return tracks;
}

juce::Array<AudioClipBase*> getAudioClipsOfTrack (const AudioTrack& track)
{
    juce::Array<AudioClipBase*> result;

    for (auto* c : track.getClips())
        if (auto* ac = dynamic_cast<AudioClipBase*> (c))
            result.add (ac);

    return result;
}

juce::Array<AudioClipBase*> getClipsOfSelectedTracks (const SelectionManager& sm)
{
    juce::Array<AudioClipBase*> result;

    for (auto* t : getSelectedAudioTracks (sm))
        result.addArray (getAudioClipsOfTrack (*t));

    return result;
}

// Open at both ends: a clip that only touches the range is not in it.
static bool overlaps (const Clip& c, EditTimeRange range)
{
    auto pos = c.getPosition();
    // For a range of 2..5, a clip at 5..7 is out because 5 > 5 fails. For the empty range 3..3, a
    // clip at 2..4 is in because 4 > 3 and 3 > 2.
    return pos.getEnd() > range.getStart() && range.getEnd() > pos.getStart();
}

// An empty range means no limit here, so passing {} lists every audio clip of the edit.
juce::Array<AudioClipBase*> getAudioClipsInRange (const Edit& edit, EditTimeRange range)
{
    juce::Array<AudioClipBase*> result;

    for (auto* t : te::getAudioTracks (edit))
        for (auto* c : getAudioClipsOfTrack (*t))
            if (range.isEmpty() || overlaps (*c, range))
                result.add (c);

    return result;
}

// With a selection, the result is the selected clips plus those of the selected tracks, limited to
// the range if there is one. If the selection holds neither, the result is empty; it does not fall
// back to the whole edit.
juce::Array<AudioClipBase*> getTargetClips (const Edit& edit, const SelectionManager& sm)
{
    auto range = getSelectedRange (edit);
    juce::Array<AudioClipBase*> result;

    if (sm.getNumObjectsSelected() > 0)
    {
        auto take = [&] (AudioClipBase* c)
        {
            // A clip can be selected together with its track and would otherwise be listed twice.
            if (range.isEmpty() || overlaps (*c, range))
                result.addIfNotAlreadyThere (c);
        };

        for (auto* c : getSelectedAudioClips (sm))
            take (c);

        for (auto* c : getClipsOfSelectedTracks (sm))
            take (c);

        return result;
    }

    // With nothing selected an empty range still counts, as the instant it
    // stands for: it takes the clips strictly around it.
    for (auto* t : te::getAudioTracks (edit))
        for (auto* c : getAudioClipsOfTrack (*t))
            if (overlaps (*c, range))
                result.add (c);

    return result;
}

//==============================================================================
// The mixer records its four microphone inputs in mono and the rest as stereo pairs.
static int getExportChannelsForPosition (int position)
{
    return position < 4 ? 1 : 2;
}

juce::Array<TrackChannels> getTracksWithClips (const Edit& edit)
{
    juce::Array<TrackChannels> result;
    auto tracks = te::getAudioTracks (edit);

    // The channel count follows the position among all audio tracks, so an empty track that is
    // left out does not shift the later ones: the fifth track has index 4 and gets 2 channels even
    // if the first is empty.
    for (int i = 0; i < tracks.size(); ++i)
        if (! tracks[i]->getClips().isEmpty())
            result.add ({ tracks[i], getExportChannelsForPosition (i) });

    return result;
}

// Picks tracks by fixed position, with or without clips. Layout 0 takes indexes 0 to 7, layout 1
// takes 0, 1, 4, 5 and 7; an edit with five tracks gives 0, 1 and 4 for layout 1. Any other layout
// number gives an empty list.
juce::Array<TrackChannels> getPolyFileTracks (const Edit& edit, int layout)
{
    static constexpr bool layouts[2][12] =
    {
        { true, true, true,  true,  true, true, true,  true, false, false, false, false },
        { true, true, false, false, true, true, false, true, false, false, false, false },
    };

    juce::Array<TrackChannels> result;

    if (layout < 0 || layout > 1)
        return result;

    auto tracks = te::getAudioTracks (edit);

    for (int i = 0; i < juce::jmin (12, tracks.size()); ++i)
        if (layouts[layout][i])
            result.add ({ tracks[i], getExportChannelsForPosition (i) });

    return result;
}

//==============================================================================
juce::Array<juce::uint16> getMuteAndSoloStates (const Edit& edit)
{
    juce::Array<juce::uint16> states;

    // Mute is kept in the low byte and solo in the high byte, so a track with both gives 0x101.
    // restoreMuteAndSolo() unpacks the same way.
    for (auto* t : te::getAudioTracks (edit))
        states.add ((juce::uint16) ((t->isMuted (false) ? 1 : 0) | (t->isSolo (false) ? 0x100 : 0)));

    return states;
}

void resetMuteAndSolo (Edit& edit)
{
    for (auto* t : te::getAudioTracks (edit))
    {
        t->setMute (false);
        t->setSolo (false);
    }
}

void restoreMuteAndSolo (Edit& edit, const juce::Array<juce::uint16>& states)
{
    auto tracks = te::getAudioTracks (edit);

    for (int i = 0; i < tracks.size(); ++i)
    {
        // Reading a juce::Array past its end gives 0, so tracks beyond the saved states end up
        // neither muted nor soloed.
        auto value = states[i];
        tracks[i]->setMute ((value & 0xff) != 0);
        tracks[i]->setSolo ((value >> 8) != 0);
    }
}

// Entry i belongs to audio track i, and the plugin flags follow the order of the plugin list.
// restoreTrackStates() matches both by position alone.
juce::Array<TrackMixState> captureTrackStates (const Edit& edit)
{
    juce::Array<TrackMixState> states;

    for (auto* t : te::getAudioTracks (edit))
    {
        TrackMixState s;
        s.mute = t->isMuted (false);
        s.solo = t->isSolo (false);

        if (auto* volume = t->getVolumePlugin())
            s.volumeDb = te::volumeFaderPositionToDB (volume->getSliderPos());

        if (t->pluginList != nullptr)
            for (auto* p : *t->pluginList)
                s.pluginEnabled.add (p->isEnabled());

        states.add (s);
    }

    return states;
}

// Overwrites mute, solo, volume and the enabled state of the plugins without keeping the old
// values, so captureTrackStates() has to run first.
void prepareTracksForRender (Edit& edit)
{
    for (auto* t : te::getAudioTracks (edit))
    {
        t->setMute (false);
        t->setSolo (false);

        if (auto* volume = t->getVolumePlugin())
            volume->setSliderPos (te::decibelsToVolumeFaderPosition (0.0f));

        if (t->pluginList != nullptr)
            for (auto* p : *t->pluginList)
                p->setEnabled (false);
    }
}

// Pairs tracks and plugins with the saved entries by position and stops at the shorter list, so
// anything added since the capture is left alone.
void restoreTrackStates (Edit& edit, const juce::Array<TrackMixState>& states)
{
    auto tracks = te::getAudioTracks (edit);

    for (int i = 0; i < juce::jmin (tracks.size(), states.size()); ++i)
    {
        auto* t = tracks[i];
        auto& s = states.getReference (i);

        t->setMute (s.mute);
        t->setSolo (s.solo);

        // Turns decibels back into a fader position: 6 dB gives exp(0) = 1.0, 0 dB gives
        // exp(-0.3), about 0.74, and -100 dB or less gives 0.
        if (auto* volume = t->getVolumePlugin())
            volume->setSliderPos (s.volumeDb > -100.0f ? std::exp ((s.volumeDb - 6.0f) / 20.0f) : 0.0f);

        if (t->pluginList != nullptr)
            for (int j = 0; j < juce::jmin (t->pluginList->size(), s.pluginEnabled.size()); ++j)
                (*t->pluginList)[j]->setEnabled (s.pluginEnabled[j]);
    }
}

//==============================================================================
std::vector<InputAssignment> savedInputAssignments;

static juce::Array<te::InputDeviceInstance*> getInputs (Edit& edit)
{
    // Without a playback context there are no input instances to list, so callers get an empty
    // array and do nothing.
    if (auto* context = edit.getTransport().getCurrentPlaybackContext())
        return context->getAllInputs();

    return {};
}

std::vector<InputAssignment> getInputAssignments (Edit& edit)
{
    std::vector<InputAssignment> assignments;

    for (auto* input : getInputs (edit))
    {
        InputAssignment a;
        a.deviceName = input->owner.getName();

        // Just the first target track of an input is remembered. An input without a target keeps
        // an invalid track ID, which restoreInputAssignments() passes over.
        if (auto* track = input->getTargetTracks().getFirst())
        {
            a.track = track->itemID;
            a.armed = isTrackArmed (*track);
        }

        assignments.push_back (a);
    }

    return assignments;
}

// Matches the saved entries to the present inputs by device name and to the present tracks by item
// ID, so neither has to be at its former position. Entries that find no partner change nothing.
void restoreInputAssignments (Edit& edit)
{
    auto inputs = getInputs (edit);
    auto tracks = te::getAudioTracks (edit);

    for (auto& a : savedInputAssignments)
    {
        if (! a.track.isValid())
            continue;

        // The list outlives projects: a track that has gone since is not touched.
        AudioTrack* track = nullptr;

        for (auto* t : tracks)
            if (t->itemID == a.track)
                track = t;

        if (track == nullptr)
            continue;

        for (auto* input : inputs)
        {
            if (input->owner.getName() != a.deviceName)
                continue;

            // Refused while recording (the engine tells the user); the arming still follows.
            input->setTargetTrack (*track, 0, false);
            armTrack (*track, a.armed);
            // The first input with the saved name takes the assignment; others of the same name
            // are left as they are.
            break;
        }
    }
}

//==============================================================================
bool canCopy (const Edit& edit, const SelectionManager& sm)     { return ! getTargetClips (edit, sm).isEmpty(); }
bool canRemove (const Edit& edit, const SelectionManager& sm)   { return canCopy (edit, sm); }
bool canDelete (const Edit& edit, const SelectionManager& sm)   { return canCopy (edit, sm); }

bool canPaste (const Edit&, const SelectionManager& sm)
{
    // Something has to be selected as well, since the selection decides where the clips go.
    return ! te::Clipboard::getInstance()->isEmpty() && sm.getNumObjectsSelected() > 0;
}

bool canInsert (const Edit& edit, const SelectionManager& sm)   { return canPaste (edit, sm); }

bool hasClipsInSelectedRange (const Edit& edit, const SelectionManager& sm)
{
    // getTargetClips() also returns clips when the range is empty, so the range is tested on its
    // own first.
    return ! getSelectedRange (edit).isEmpty() && ! getTargetClips (edit, sm).isEmpty();
}

// True when a selected track holds at least two clips, or at least two selected clips share a
// track. One selected clip on each of two tracks is not enough.
bool canCombine (const Edit& edit, const SelectionManager& sm)
{
    for (auto* t : getSelectedAudioTracks (sm))
        if (t->getClips().size() > 1)
            return true;

    auto selectedClips = sm.getItemsOfType<Clip>();

    for (auto* t : te::getAudioTracks (edit))
    {
        int count = 0;

        // The count goes up just for clips on this track, because the && skips the increment for
        // the others.
        for (auto* c : selectedClips)
            if (c->getTrack() == t && ++count > 1)
                return true;
    }

    return false;
}

static bool isStrictlyInside (const Clip& c, double t)
{
    auto pos = c.getPosition();
    // A split exactly on an edge would leave a piece without length, so both edges are excluded.
    return pos.getStart() < t && t < pos.getEnd();
}

// With a selection, just the selected clips and the clips of selected audio tracks are asked;
// without one, every audio clip in the edit.
bool canSplit (const Edit& edit, const SelectionManager& sm)
{
    auto t = edit.getTransport().getCurrentPosition();

    if (sm.getNumObjectsSelected() > 0)
    {
        for (auto* s : sm.getSelectedObjects())
        {
            if (auto* c = dynamic_cast<Clip*> (s))
                if (isStrictlyInside (*c, t))
                    return true;

            if (auto* track = dynamic_cast<AudioTrack*> (s))
                for (auto* c : track->getClips())
                    if (isStrictlyInside (*c, t))
                        return true;
        }

        return false;
    }

    for (auto* c : getAudioClipsInRange (edit, {}))
        if (isStrictlyInside (*c, t))
            return true;

    return false;
}

//==============================================================================
void copySelection (Edit& edit, SelectionManager& sm)
{
    // Returning here leaves the clipboard as it was when there is nothing to copy.
    if (getTargetClips (edit, sm).isEmpty())
        return;

    auto range = getSelectedRangeOrWholeEdit (edit);
    te::SelectableList toCopy;

    // Selected tracks come before selected clips, and clips before everything in the range.
    // deleteSelectedRange() uses the same order, so a cut removes from the same source it copied.
    if (auto tracks = getSelectedAudioTracks (sm); ! tracks.isEmpty())
    {
        for (auto* t : tracks)
            for (auto* c : t->getClips())
                toCopy.add (c);
    }
    else if (! getSelectedAudioClips (sm).isEmpty())
    {
        toCopy = sm.getSelectedObjects();
    }
    else
    {
        toCopy = te::SelectableList (getAudioClipsInRange (edit, range));
    }

    auto content = std::make_unique<te::Clipboard::Clips>();
    content->addSelectedClips (toCopy, range);
    te::Clipboard::getInstance()->setContent (std::move (content));
}

// An empty range stands for the whole edit here, so without a selected range the deletion runs
// from 0 to the edit's length. Callers that don't want that have to check the range first.
void deleteSelectedRange (Edit& edit, SelectionManager& sm, bool closeGap, bool copyFirst)
{
    // The copy must be taken before anything is deleted.
    if (copyFirst)
        copySelection (edit, sm);

    auto range = getSelectedRangeOrWholeEdit (edit);

    if (! getSelectedAudioTracks (sm).isEmpty())
        deleteRegionFromTracks (edit, range, true, closeGap, &sm);
    else if (! getSelectedAudioClips (sm).isEmpty())
        te::deleteRegionOfSelectedClips (sm, range, closeGap ? te::CloseGap::yes : te::CloseGap::no);
    else
        deleteRegionFromTracks (edit, range, false, closeGap, nullptr);
}

void removeSelectedRange (Edit& edit, SelectionManager& sm)
{
    // Without target clips neither the clipboard nor the edit is touched; the check matters
    // because an empty range would otherwise widen to the whole edit.
    if (! getTargetClips (edit, sm).isEmpty())
        deleteSelectedRange (edit, sm, true, true);
}

static void addWithSubTracks (juce::Array<Track*>& list, Track& track)
{
    // A track already in the list brought its subtracks with it, so the walk stops there. This
    // covers a folder selected together with tracks inside it.
    if (! list.addIfNotAlreadyThere (&track))
        return;

    if (auto* folder = dynamic_cast<te::FolderTrack*> (&track))
        for (auto* sub : folder->getSubTracks())
            addWithSubTracks (list, *sub);
}

static void removeAutomationInRange (const te::PluginList* plugins, EditTimeRange range)
{
    if (plugins == nullptr)
        return;

    for (auto* p : *plugins)
        for (auto* param : p->getAutomatableParameters())
            param->getCurve().removePointsInRegion (range);
}

// With onlySelected the tracks come from sm, and a null sm then means nothing is done. Without it
// all tracks are taken, and sm may be null because it just serves to put the selection away and
// bring it back.
void deleteRegionFromTracks (Edit& edit, EditTimeRange range, bool onlySelected, bool closeGap, SelectionManager* sm)
{
    juce::Array<Track*> tracks;

    if (onlySelected)
    {
        if (sm == nullptr)
            return;

        // Detached tracks and tracks of another edit are left out; a selected folder brings its
        // subtracks.
        for (auto* t : sm->getItemsOfType<Track>())
            if (! t->isDetached() && &t->edit == &edit)
                addWithSubTracks (tracks, *t);
    }
    else
    {
        tracks = te::getAllTracks (edit);
    }

    // Ranges of a tenth of a millisecond or less count as empty.
    if (tracks.isEmpty() || range.getLength() <= 0.0001)
        return;

    te::SelectableList remembered;

    if (sm != nullptr)
    {
        // The selection is set aside while clips are cut and removed, and selected again at the
        // end.
        remembered = sm->getSelectedObjects();
        sm->deselectAll();
    }

    for (int i = tracks.size(); --i >= 0;)
    {
        auto* track = tracks[i];

        if (auto* ct = dynamic_cast<ClipTrack*> (track))
        {
            ct->deleteRegion (range, sm);

            for (auto* c : ct->getClips())
                if (c->getPosition().getLength() < 0.0001)
                    c->removeFromParentTrack();

            if (closeGap)
            {
                for (auto* c : ct->getClips())
                {
                    auto start = c->getPosition().getStart();

                    // The centre is the dividing line, not the end, so a small rounding error at
                    // the end can't leave a clip behind. For 10..14 the centre is 12: a clip
                    // starting at 14, or a hair before it, moves 4 seconds back to 10, while one
                    // starting at 8 stays.
                    if (start > range.getCentre())
                        c->setStart (start - range.getLength(), false, true);
                }

                removeAutomationInRange (ct->pluginList, range);
            }
        }
        else if (track->isFolderTrack())
        {
            removeAutomationInRange (track->pluginList, range);
        }
    }

    edit.getTempoSequence().deleteRegion (range);

    if (sm != nullptr)
        sm->select (remembered);
}

void splitAtPlayhead (Edit& edit, SelectionManager& sm)
{
    auto t = edit.getTransport().getCurrentPosition();

    if (sm.getNumObjectsSelected() > 0)
    {
        // The first selected object decides: if it is a clip, the selection itself is split;
        // otherwise the clips of the selected audio tracks are.
        if (dynamic_cast<Clip*> (sm.getSelectedObject (0)) != nullptr)
        {
            te::splitClips (sm.getSelectedObjects(), t);
            return;
        }

        // The clips are gathered before the split, since splitting adds clips to the very lists
        // being read.
        te::SelectableList clips;

        for (auto* track : sm.getItemsOfType<AudioTrack>())
            for (auto* c : track->getClips())
                clips.add (c);

        te::splitClips (clips, t);
        return;
    }

    for (auto* c : getAudioClipsInRange (edit, {}))
    {
        // Holds a reference so the clip stays valid throughout the split, whatever the track does
        // with it.
        te::Clip::Ptr keepAlive (c);

        if (auto* track = c->getClipTrack())
            track->splitClip (*c, t);
    }
}

//==============================================================================
static const te::Clipboard::Clips* getClipboardClips()
{
    return te::Clipboard::getInstance()->getContentWithType<te::Clipboard::Clips>();
}

static double getPastePosition (const Edit& edit)
{
    // A playhead before zero pastes at zero.
    return juce::jmax (0.0, edit.getTransport().getCurrentPosition());
}

// Finds the tracks the copied clips point at, each once and in track order. The stored index
// counts all tracks of the edit, not just audio tracks; an index past the end reads as null and is
// left out, as is a track of another type.
juce::Array<AudioTrack*> getClipboardTargetTracks (const Edit& edit, const std::vector<te::Clipboard::Clips::ClipInfo>& clips)
{
    auto all = te::getAllTracks (edit);
    juce::Array<AudioTrack*> result;

    for (auto& info : clips)
        if (auto* t = dynamic_cast<AudioTrack*> (all[info.trackIndex]))
            result.addIfNotAlreadyThere (t);

    sortByTrackIndex (result);
    return result;
}

// Returns false, after telling the user, when a stereo track's clips would land on a mono track.
// The flags of the tracks are compared, not the files. With no clips on the clipboard, or no
// source or target tracks, there is nothing to refuse and the result is true.
bool checkStereoToMono (Edit& edit, SelectionManager& sm)
{
    auto* content = getClipboardClips();

    if (content == nullptr)
        return true;

    auto targets = getTargetTracks (sm);
    auto sources = getClipboardTargetTracks (edit, content->clips);

    if (targets.isEmpty() || sources.isEmpty())
        return true;

    auto refuse = [&]
    {
        edit.engine.getUIBehaviour().showWarningAlert ({}, TRANS ("Stereo regions cannot be inserted / pasted into Mono tracks."));
        return false;
    };

    // A single source track is pasted onto every target, so one mono target among them is enough
    // to refuse a stereo source.
    if (sources.size() == 1 && targets.size() > 1)
    {
        if (isTrackStereo (*sources.getFirst()))
            for (auto* t : targets)
                if (! isTrackStereo (*t))
                    return refuse();

        return true;
    }

    auto firstSource = sources.getFirst()->getIndexInEditTrackList();

    for (auto* source : sources)
    {
        // Several sources keep their spacing from the first target: sources at indexes 3 and 5
        // give distances 0 and 2, so the second is checked against the track two places after the
        // first target. Where no audio track lies there, nothing is compared.
        auto delta = source->getIndexInEditTrackList() - firstSource;

        if (auto* receiver = dynamic_cast<AudioTrack*> (targets.getFirst()->getSiblingTrack (delta, false)))
            if (isTrackStereo (*source) && ! isTrackStereo (*receiver))
                return refuse();
    }

    return true;
}

/** Pastes or inserts one source track's clips onto each target track in turn;
    the pasted clips of all of them end up selected. */
template <class PasteFunction>
static void pasteOntoEachTarget (Edit& edit, SelectionManager& sm, const juce::Array<AudioTrack*>& targets, PasteFunction&& paste)
{
    te::SelectableList pasted;

    for (auto* target : targets)
    {
        // Each pass starts with its target as the sole selection. What is selected after the paste
        // is taken to be the pasted clips, so leftovers from the previous target would be
        // collected twice.
        sm.deselectAll();
        sm.select (target);

        te::EditInsertPoint insertPoint (edit);
        insertPoint.setNextInsertPoint (getPastePosition (edit), target);

        if (paste (insertPoint))
            pasted.addArray (sm.getSelectedObjects());
    }

    sm.select (pasted);
}

// The selection is both input and output: it names the targets before the paste and the new clips
// after it. Targets and sources are therefore read before anything is pasted.
void pasteFromClipboard (Edit& edit, SelectionManager& sm)
{
    auto* content = getClipboardClips();

    if (content == nullptr || ! checkStereoToMono (edit, sm))
        return;

    auto targets = getTargetTracks (sm);
    auto sources = getClipboardTargetTracks (edit, content->clips);

    if (sources.size() == 1 && targets.size() > 1)
    {
        pasteOntoEachTarget (edit, sm, targets, [&] (te::EditInsertPoint& insertPoint)
        {
            if (! content->pasteIntoEdit (edit, insertPoint, &sm))
                return false;

            // Trimmed once per target, while just this target's clips are selected; the next pass
            // clears the selection.
            trimClipsUnderSelection (edit, sm);
            return true;
        });
    }
    else
    {
        te::EditInsertPoint insertPoint (edit);
        insertPoint.setNextInsertPoint (getPastePosition (edit), nullptr);

        if (content->pasteIntoEdit (edit, insertPoint, &sm))
            trimClipsUnderSelection (edit, sm);
    }

    // Comes last because it works on the selected clips, which are now the pasted ones.
    matchClipChannelsToTracks (edit, sm);
}

// Differs from pasting in that room is made at the playhead, so no clips are trimmed under the new
// ones. The stereo check and the channel matching are the same.
void insertFromClipboard (Edit& edit, SelectionManager& sm)
{
    auto* content = getClipboardClips();

    if (content == nullptr || ! checkStereoToMono (edit, sm))
        return;

    auto targets = getTargetTracks (sm);
    auto sources = getClipboardTargetTracks (edit, content->clips);

    if (sources.size() == 1 && targets.size() > 1)
    {
        pasteOntoEachTarget (edit, sm, targets, [&] (te::EditInsertPoint& insertPoint)
        {
            return content->pasteInsertingAtCursorPos (edit, insertPoint, sm);
        });
    }
    else
    {
        if (! targets.isEmpty())
        {
            // The gap opens on the selected tracks: those receiving each copied
            // track, at the copied tracks' distances from the first target.
            if (! getSelectedAudioClips (sm).isEmpty())
            {
                // Selected clips are swapped for the tracks they lie on, because the selection has
                // to consist of tracks for the gap. The targets were worked out beforehand and are
                // not affected.
                sm.deselectAll();

                for (auto* t : targets)
                    sm.addToSelection (t);
            }

            // With no sources the loop below does not run, so the 0 is never used as a distance.
            auto firstSource = sources.isEmpty() ? 0 : sources.getFirst()->getIndexInEditTrackList();

            for (auto* source : sources)
                if (auto* receiver = targets.getFirst()->getSiblingTrack (source->getIndexInEditTrackList() - firstSource, true))
                    sm.addToSelection (receiver);
        }

        te::EditInsertPoint insertPoint (edit);
        insertPoint.setNextInsertPoint (getPastePosition (edit), nullptr);
        content->pasteInsertingAtCursorPos (edit, insertPoint, sm);
    }

    matchClipChannelsToTracks (edit, sm);
}

//==============================================================================
/** The project's recordings folder beside the project file the edit is saved in. */
static juce::File getPodcastFolderOf (Edit& edit)
{
    if (edit.editFileRetriever != nullptr)
        if (auto file = edit.editFileRetriever(); file != juce::File())
            return file.getSiblingFile ("Podcast");

    return {};
}

namespace
{
    /** One file to convert and the clips that will play the converted copy. */
    struct ChannelConversion
    {
        ImportItem item;
        juce::Array<te::Selectable::WeakRef> clips;
    };

    using ConversionList = std::shared_ptr<std::vector<ChannelConversion>>;

    // The conversions run one after another, each off the message thread (long
    // recordings take a while) with its own progress; each clip is repointed once
    // its copy is complete. A clip that has gone meanwhile (undone, deleted) is
    // passed over, and a cancelled conversion ends the rest.
    void convertInTurn (juce::WeakReference<Edit> edit, juce::File folder, ConversionList list, size_t index)
    {
        // Ends the chain when the edit has been closed or the last entry is done.
        if (edit == nullptr || index >= list->size())
            return;

        // One file is handed over per call, and the callback starts the next. The list is shared,
        // so it lives on in the callback after the function that built it has returned.
        importFilesForTracksAsync (edit->engine, folder, { (*list)[index].item },
                                   [edit, folder, list, index] (const ImportResult& result)
        {
            if (edit == nullptr)
                return;

            if (! result.files.isEmpty())
            {
                // The copy arrives after the paste's undo step was taken: it is a step of its own.
                auto& um = edit->getUndoManager();
                um.beginNewTransaction();
                auto source = te::SourceFileReference::findPathFromFile (*edit, result.files.getFirst(), true);

                for (auto& ref : (*list)[index].clips)
                    if (auto* clip = dynamic_cast<AudioClipBase*> (ref.get()))
                        if (! clip->isDetached() && &clip->edit == edit.get())
                            clip->state.setProperty (te::IDs::source, source, &um);
            }

            // A conversion that yields no file without being cancelled leaves its clips on their
            // old source, and the chain goes on with the next entry.
            if (! result.wasCancelled)
                convertInTurn (edit, folder, list, index + 1);
        });
    }
}

// Finds the selected clips whose file doesn't suit their track and has a converted copy made for
// each file. It returns before the copies are ready; until then the clips play their present
// files.
void matchClipChannelsToTracks (Edit& edit, SelectionManager& sm)
{
    auto list = std::make_shared<std::vector<ChannelConversion>>();

    for (auto* clip : getSelectedAudioClips (sm))
    {
        auto* track = dynamic_cast<AudioTrack*> (clip->getTrack());

        if (track == nullptr)
            continue;

        auto wantsStereo = isTrackStereo (*track);
        auto channels = clip->getAudioFile().getNumChannels();

        // A stereo track wants exactly two channels, a mono track anything but two. So a 1-channel
        // file on a stereo track becomes 2, a 2-channel file on a mono track becomes 1, and a
        // 1-channel file on a mono track stays. A count of 0 means there is nothing to judge by.
        if (channels <= 0 || (wantsStereo ? channels == 2 : channels != 2))
            continue;

        // Several pasted clips often play the same file: it is converted once.
        ImportItem item { clip->getCurrentSourceFile(), wantsStereo ? 2 : 1 };
        auto same = std::find_if (list->begin(), list->end(), [&] (const ChannelConversion& c)
        {
            return c.item.file == item.file && c.item.channels == item.channels;
        });

        if (same == list->end())
            same = list->insert (list->end(), { item, {} });

        // The entry keeps weak references, so a clip deleted while its file is converted reads as
        // null later on.
        same->clips.add (clip);
    }

    auto folder = getPodcastFolderOf (edit);

    // Without a saved project file there is no folder for the copies, and the clips keep their
    // files.
    if (! list->empty() && folder != juce::File())
        convertInTurn (&edit, folder, list, 0);
}

void trimClipsUnderSelection (Edit&, SelectionManager& sm)
{
    for (auto* c : getSelectedAudioClips (sm))
    {
        auto* track = c->getClipTrack();

        if (track == nullptr)
            continue;

        auto covered = c->getPosition().time;

        // Cuts the covered span out of each unselected neighbour: with a selected clip at 4..6, a
        // region at 3..8 loses 4..6. Selected clips are spared, so clips pasted together don't cut
        // each other. Regions that merely touch are left whole.
        for (auto* d : track->getClips())
            if (d != c && ! sm.isSelected (d) && covered.getEnd() > d->getPosition().getStart()
                 && covered.getStart() < d->getPosition().getEnd())
                te::deleteRegionOfClip (d, covered);

        // A render is a whole number of samples, so the region placed from it can
        // stop a few microseconds short of what it was meant to cover. What is
        // left of a region beside it then is no region anyone could see or hear,
        // yet it would count as one (a track with it is never a single region).
        auto reach = covered.expanded (te::Clip::minimumLength);

        for (auto* d : track->getClips())
            if (d != c && ! sm.isSelected (d) && d->getPosition().getLength() < te::Clip::minimumLength
                 && reach.overlaps (d->getPosition().time))
                d->removeFromParentTrack();
    }
}

// Places the whole file on the track from startTime on and returns the new clip, or null when
// there is no track or file, the file can't be read as audio, or the track refuses it.
te::WaveAudioClip::Ptr insertAudioFileAsClip (Edit& edit, SelectionManager& sm, ClipTrack* track, const juce::File& file,
                                             double startTime, bool selectAndTrim)
{
    if (track == nullptr || file == juce::File())
        return {};

    te::AudioFile audioFile (edit.engine, file);

    if (audioFile.getSampleRate() <= 0.0)
        return {};

    auto clip = track->insertWaveClip (file.getFileNameWithoutExtension(), file,
                                       { { startTime, startTime + audioFile.getLength() }, 0.0 }, false);

    if (clip == nullptr)
        return {};

    // Only once the clip exists: a file that can't be placed leaves the selection as it was.
    if (selectAndTrim)
        sm.deselectAll();

    // Without selectAndTrim the clip joins the present selection, so a caller placing several
    // files ends up with all of them selected.
    sm.addToSelection (clip.get());

    if (selectAndTrim)
        trimClipsUnderSelection (edit, sm);

    return clip;
}

// Replaces the clip by a duplicate that plays the other file. Afterwards the clip passed in is off
// its track, so callers must not go on using it as the one in the edit.
void setClipSourceFile (Edit& edit, Clip& clip, const juce::File& file)
{
    Clip::Ptr keepAlive (&clip);
    auto copy = te::duplicateClip (clip);

    // If no duplicate can be made, the original stays on its track unchanged.
    if (copy == nullptr)
        return;

    copy->state.setProperty (te::IDs::source, te::SourceFileReference::findPathFromFile (edit, file, true), nullptr);
    clip.removeFromParentTrack();
}

} // namespace Brevane::EditOperations
