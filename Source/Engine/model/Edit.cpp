/*
 * Builds the model objects of an edit from its state tree and keeps them in step with it. The
 * constructor completes the tree, gives out ids, repairs numbers, then makes plugins and tracks,
 * and only then starts listening. From there on, changes are written to the tree, and the tree
 * callbacks create, drop or refile track objects, whether the change came from a method here or
 * from undo. Lookups go through an index by id that those callbacks maintain. A timer, restarted
 * by undo manager messages, splits the undo history into transactions.
 */
#include "Edit.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/tracks/FolderTrack.h"
#include "Engine/model/tracks/GlobalTracks.h"
#include "Engine/core/IDs.h"
#include "Engine/model/tracks/MarkerTrack.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "TempoSequence.h"
#include "Engine/playback/TransportControl.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Engine/core/VolumeFaderMaths.h"

namespace tracktion_engine
{

// Gives an invalid tree when there are no tracks yet, which the caller takes as a sign to append.
static juce::ValueTree findFirstTrackChild (const juce::ValueTree& edit)
{
    for (auto child : edit)
        if (Track::isTrackState (child))
            return child;

    return {};
}

// A folder is added before its contents. The walk follows the tree rather than the object array,
// so a reordering in the tree shows up here with no further bookkeeping.
static void collectTracks (const Edit& edit, const juce::ValueTree& parent, juce::Array<Track*>& result)
{
    for (auto child : parent)
    {
        if (! Track::isTrackState (child))
            continue;

        if (auto* t = edit.findTrackForState (child))
            result.add (t);

        if (child.hasType (IDs::FOLDERTRACK))
            collectTracks (edit, child, result);
    }
}

juce::Array<Track*> getAllTracks (const Edit& edit)
{
    juce::Array<Track*> result;
    collectTracks (edit, edit.state, result);
    return result;
}

juce::Array<AudioTrack*> getAudioTracks (const Edit& edit)
{
    juce::Array<AudioTrack*> result;

    for (auto* t : getAllTracks (edit))
        if (auto* at = dynamic_cast<AudioTrack*> (t))
            result.add (at);

    return result;
}

//==============================================================================
Edit::UndoTransactionInhibitor::UndoTransactionInhibitor (Edit& e) : edit (&e)
{
    ++e.numInhibitors;
}

// A copy counts for itself, since its destructor will take one off again. With an original and one
// copy the count is 2, and the hold ends when both are gone. The weak reference lets either
// outlive the edit.
Edit::UndoTransactionInhibitor::UndoTransactionInhibitor (const UndoTransactionInhibitor& other) : edit (other.edit)
{
    if (auto* e = edit.get())
        ++e->numInhibitors;
}

Edit::UndoTransactionInhibitor::~UndoTransactionInhibitor()
{
    if (auto* e = edit.get())
        --e->numInhibitors;
}

//==============================================================================
Edit::Edit (Options options)
    : engine (options.engine),
      state (options.editState.isValid() ? options.editState : juce::ValueTree (IDs::EDIT)),
      editFileRetriever (std::move (options.editFileRetriever)),
      filePathResolver (std::move (options.filePathResolver)),
      role (options.role)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto levels = juce::jmax (1, options.numUndoLevelsToStore);
    // The first number limits the stored units, the second is how many transactions are kept even
    // beyond that limit. For 30 levels that is 30000 units and at least 30 transactions; zero or
    // negative levels count as 1.
    undoManager.setMaxNumberOfStoredUnits (1000 * levels, levels);

    isMouseButtonDown = [] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); };

    // Elements come before ids, so that a master volume plugin or global track added here gets an
    // id in the same pass.
    addMissingElements (options.editProjectItemID);
    scanAndAssignIDs();

    // Before any object reads them: a number that isn't one must never reach the mixer.
    repairStoredValues (state, &valuesRepairedOnLoad);

    // The last argument is what reads return while the property is absent; it isn't written to the
    // tree.
    playInStopEnabled.referTo (state, IDs::endToEnd, &undoManager, true);
    recordingPunchInOut.referTo (state, IDs::recordPunchInOut, &undoManager, false);
    masterFadeIn.referTo (state, IDs::fadeIn, &undoManager, 0.0);
    masterFadeOut.referTo (state, IDs::fadeOut, &undoManager, 0.0);

    tempoSequence = std::make_unique<TempoSequence> (*this, state.getChildWithName (IDs::TEMPOSEQUENCE));

    // Plugins come before the tracks, whose plugin lists fetch their objects from the cache.
    pluginCache = std::make_unique<PluginCache> (*this);
    auto masterVolumeState = state.getChildWithName (IDs::MASTERVOLUME).getChildWithName (IDs::PLUGIN);
    masterVolumePlugin = dynamic_cast<VolumeAndPanPlugin*> (pluginCache->getPluginFor (masterVolumeState).get());
    masterPluginList = std::make_unique<PluginList> (*this);
    masterPluginList->initialise (state.getChildWithName (IDs::MASTERPLUGINS));

    for (auto child : state)
        if (Track::isTrackState (child))
            createTrackObjects (child);

    // Creating tracks doesn't work out audibility by itself, and the tree callbacks that would do
    // so aren't connected yet.
    updateAudibility();

    // The plugins know the ranges of their own parameters.
    for (auto* plugin : pluginCache->getPlugins())
        for (auto* parameter : plugin->getAutomatableParameters())
            parameter->repairStoredValue (&valuesRepairedOnLoad);

    transportControl = std::make_unique<TransportControl> (*this, state.getChildWithName (IDs::TRANSPORT));

    // Connected last, so that the writes made while building cause no callbacks: they neither
    // create tracks a second time nor mark the edit as changed.
    state.addListener (this);
    undoManager.addChangeListener (this);
}

Edit::~Edit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    isBeingDestroyed = true;

    // Playback lets go of the plugins and tracks before they go.
    transportControl.reset();

    stopTimer();
    undoManager.removeChangeListener (this);
    state.removeListener (this);

    // Every track is detached before any is released, since others may still hold references to
    // track objects that outlive this edit.
    for (auto* t : trackObjects)
        t->detachFromEdit();

    // Raised before the objects go, so that a lookup kept under the old version is no longer taken
    // as current.
    ++trackIndexVersion;
    trackObjects.clear();

    // The master list and the master volume reference are let go before the cache that made the
    // plugins.
    masterPluginList->detach();
    masterVolumePlugin = nullptr;
    pluginCache.reset();
    masterReference.clear();
}

void Edit::addMissingElements (const ProjectItemID& projectItemID)
{
    // An id already in the tree wins over the one passed in.
    if (projectItemID.isValid() && ! state.hasProperty (IDs::projectID))
        state.setProperty (IDs::projectID, projectItemID.toString(), nullptr);

    // Settings elements go before the first track, so an old file keeps its tracks last.
    auto insertBeforeTracks = [this] (const juce::ValueTree& child)
    {
        // Looked up anew for each insertion, because the previous one moved the tracks along. With
        // no track in the tree the index is -1, which appends.
        auto firstTrack = findFirstTrackChild (state);
        state.addChild (child, firstTrack.isValid() ? state.indexOf (firstTrack) : -1, nullptr);
    };

    if (! state.getChildWithName (IDs::TRANSPORT).isValid())
        insertBeforeTracks (juce::ValueTree (IDs::TRANSPORT));

    if (! state.getChildWithName (IDs::MASTERVOLUME).isValid())
    {
        juce::ValueTree master (IDs::MASTERVOLUME);
        juce::ValueTree volume (IDs::PLUGIN);
        volume.setProperty (IDs::type, "volume", nullptr);
        // The volume property holds a fader position, not decibels, so 0 dB has to be converted.
        volume.setProperty (IDs::volume, decibelsToVolumeFaderPosition (0.0f), nullptr);
        volume.setProperty (IDs::pan, 0.0f, nullptr);
        master.appendChild (volume, nullptr);
        insertBeforeTracks (master);
    }

    if (! state.getChildWithName (IDs::MASTERPLUGINS).isValid())
        insertBeforeTracks (juce::ValueTree (IDs::MASTERPLUGINS));

    if (! state.getChildWithName (IDs::TEMPOSEQUENCE).isValid())
    {
        juce::ValueTree sequence (IDs::TEMPOSEQUENCE);
        juce::ValueTree tempo (IDs::TEMPO);
        tempo.setProperty (IDs::startBeat, 0.0, nullptr);
        tempo.setProperty (IDs::bpm, 120.0, nullptr);
        sequence.appendChild (tempo, nullptr);

        juce::ValueTree timeSig (IDs::TIMESIG);
        timeSig.setProperty (IDs::numerator, 4, nullptr);
        timeSig.setProperty (IDs::denominator, 4, nullptr);
        timeSig.setProperty (IDs::startBeat, 0.0, nullptr);
        sequence.appendChild (timeSig, nullptr);
        insertBeforeTracks (sequence);
    }

    if (! state.getChildWithName (IDs::INPUTDEVICES).isValid())
        insertBeforeTracks (juce::ValueTree (IDs::INPUTDEVICES));

    // The global tracks come first of all tracks: tempo, then markers.
    if (! state.getChildWithName (IDs::TEMPOTRACK).isValid())
    {
        juce::ValueTree tempoTrack (IDs::TEMPOTRACK);
        tempoTrack.setProperty (IDs::name, "Tempo", nullptr);
        insertBeforeTracks (tempoTrack);
    }

    if (! state.getChildWithName (IDs::MARKERTRACK).isValid())
    {
        juce::ValueTree markerTrack (IDs::MARKERTRACK);
        markerTrack.setProperty (IDs::name, "Markers", nullptr);
        // Placed by the tempo track, which exists by now, and not at the front: with the tempo
        // track at index 5, the markers go to 6 and the other tracks move down.
        auto tempoTrack = state.getChildWithName (IDs::TEMPOTRACK);
        state.addChild (markerTrack, state.indexOf (tempoTrack) + 1, nullptr);
    }
}

static bool needsItemID (const juce::ValueTree& v)
{
    return Track::isTrackState (v) || Clip::isClipState (v) || v.hasType (IDs::PLUGIN);
}

// Looks at every element with an id, also of types that need none, so that a new id can't collide
// with one held by an element the engine doesn't know.
static void findMaxID (const juce::ValueTree& v, juce::uint64& maxID)
{
    if (v.hasProperty (IDs::id))
        maxID = juce::jmax (maxID, EditItemID::fromID (v).getRawID());

    for (auto child : v)
        findMaxID (child, maxID);
}

// Fills gaps only. Valid ids stay as they are, even when two elements share one, which is why the
// track index has to allow duplicates.
static void assignMissingIDs (Edit& edit, juce::ValueTree v)
{
    if (needsItemID (v) && ! EditItemID::fromID (v).isValid())
        edit.createNewItemID().writeID (v, nullptr);

    for (auto child : v)
        assignMissingIDs (edit, child);
}

void Edit::scanAndAssignIDs()
{
    juce::uint64 maxID = 0;
    findMaxID (state, maxID);
    // Must be set before the missing ids are filled. With ids 3 and 7 in the tree, the first
    // element without one gets 8 and nextID moves on to 9.
    nextID = maxID + 1;
    assignMissingIDs (*this, state);
}

EditItemID Edit::createNewItemID()
{
    return EditItemID::fromRawID (nextID++);
}

// Unlike assignMissingIDs(), this replaces ids that are valid too, and also those of other element
// types that carry the property. Call it before the tree joins the edit, so that its tracks are
// filed under their final ids at once.
void Edit::assignNewIDs (juce::ValueTree& v)
{
    if (needsItemID (v) || v.hasProperty (IDs::id))
        createNewItemID().writeID (v, nullptr);

    for (auto child : v)
        assignNewIDs (child);
}

ProjectItemID Edit::getProjectItemID() const
{
    return ProjectItemID (state[IDs::projectID].toString());
}

//==============================================================================
static Track::Ptr createTrackForState (Edit& edit, const juce::ValueTree& v)
{
    if (v.hasType (IDs::TRACK))            return new AudioTrack (edit, v);
    if (v.hasType (IDs::FOLDERTRACK))      return new FolderTrack (edit, v);
    if (v.hasType (IDs::MARKERTRACK))      return new MarkerTrack (edit, v);
    if (v.hasType (IDs::TEMPOTRACK))       return new TempoTrack (edit, v);
    if (v.hasType (IDs::CHORDTRACK))       return new ChordTrack (edit, v);
    if (v.hasType (IDs::ARRANGERTRACK))    return new ArrangerTrack (edit, v);
    if (v.hasType (IDs::AUTOMATIONTRACK))  return new AutomationTrack (edit, v);
    // An unknown type gets no object; its state stays in the tree untouched.
    return {};
}

void Edit::createTrackObjects (const juce::ValueTree& trackState)
{
    // Makes a repeated call for the same state do nothing, at each level of the recursion.
    if (findTrackForState (trackState) != nullptr)
        return;

    if (auto track = createTrackForState (*this, trackState))
    {
        trackObjects.add (track);
        // Filed before initialise(), so that anything looking up this track's state during it
        // finds the object. Folder contents follow after that, so a parent's object exists before
        // those of its children.
        addToTrackIndex (*track);
        track->initialise();
    }

    if (trackState.hasType (IDs::FOLDERTRACK))
        for (auto child : trackState)
            if (Track::isTrackState (child))
                createTrackObjects (child);
}

void Edit::removeTrackObjects (const juce::ValueTree& trackState)
{
    // The reverse of creation: contents go before the folder that holds them.
    if (trackState.hasType (IDs::FOLDERTRACK))
        for (auto child : trackState)
            if (Track::isTrackState (child))
                removeTrackObjects (child);

    if (auto* t = findTrackForState (trackState))
    {
        // The array may hold the last reference, and the track is still needed for
        // detachFromEdit() after it has left the array.
        Track::Ptr keepAlive (t);
        removeFromTrackIndex (*t);
        trackObjects.removeObject (t);
        t->detachFromEdit();
    }
}

void Edit::addToTrackIndex (Track& t)
{
    ++trackIndexVersion;
    // A multimap, because two states can hold the same id; findTrackForState() then tells them
    // apart by the tree node.
    tracksByID.emplace (EditItemID::fromID (t.state).getRawID(), &t);
}

void Edit::removeFromTrackIndex (Track& t)
{
    ++trackIndexVersion;
    // Tries the id the state holds now. If it was just changed from 5 to 9, the entry is still
    // under 5, this range doesn't contain it, and the full search below finds it by pointer.
    auto range = tracksByID.equal_range (EditItemID::fromID (t.state).getRawID());

    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == &t)
        {
            tracksByID.erase (it);
            return;
        }
    }

    // Filed under an id the state no longer holds.
    for (auto it = tracksByID.begin(); it != tracksByID.end(); ++it)
    {
        if (it->second == &t)
        {
            tracksByID.erase (it);
            return;
        }
    }
}

Track* Edit::findTrackForState (const juce::ValueTree& v) const
{
    if (! v.isValid() || ! Track::isTrackState (v))
        return nullptr;

    auto range = tracksByID.equal_range (EditItemID::fromID (v).getRawID());

    // Tree equality here means the same node, not equal contents, so a copy of a track's state
    // with the same id doesn't match.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->state == v)
            return it->second;

    return nullptr;
}

Track* Edit::findTrackForID (EditItemID id) const
{
    auto range = tracksByID.equal_range (id.getRawID());

    // Compares the id held by the object, which may differ from the one in its state. An entry
    // filed under the state's newer id is therefore passed over here, and the slower search below
    // decides.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->itemID == id)
            return it->second;

    // A track whose state was given another id since it was made.
    for (auto* t : trackObjects)
        if (t->itemID == id)
            return t;

    return nullptr;
}

bool Edit::isInEdit (const juce::ValueTree& parent) const
{
    return parent == state || findTrackForState (parent) != nullptr;
}

//==============================================================================
double Edit::getLength() const
{
    // Starting from 0 gives the result for an edit without clips, and keeps it from going
    // negative.
    double length = 0.0;

    for (auto* t : getAllTracks (*this))
        if (auto* ct = dynamic_cast<ClipTrack*> (t))
            for (auto* c : ct->getClips())
                length = juce::jmax (length, c->getPosition().getEnd());

    return length;
}

void Edit::ensureNumberOfAudioTracks (int numTracks)
{
    // Counted again on each round, which relies on the insertion creating its object at once. With
    // 2 audio tracks and 4 asked for, this adds "Track 3" and "Track 4"; a number at or below the
    // present count adds nothing.
    while (getAudioTracks (*this).size() < numTracks)
        insertNewAudioTrack ("Track " + juce::String (getAudioTracks (*this).size() + 1));
}

AudioTrack::Ptr Edit::insertNewAudioTrack (const juce::String& name, Track* after)
{
    auto v = AudioTrack::createDefaultState (name);
    assignNewIDs (v);

    auto parent = state;
    int index = -1;

    // A detached track no longer has a place in this edit, so the new one goes to the end of the
    // top level instead. Otherwise it lands beside the given track, inside the same folder if
    // there is one.
    if (after != nullptr && ! after->isDetached())
    {
        parent = after->state.getParent();
        index = parent.indexOf (after->state) + 1;
    }

    // The tree tells its listeners synchronously: valueTreeChildAdded() has made and filed the
    // track object by the time the next line looks it up.
    parent.addChild (v, index, &undoManager);
    return dynamic_cast<AudioTrack*> (findTrackForState (v));
}

MarkerTrack* Edit::getMarkerTrack() const
{
    for (auto* t : trackObjects)
        if (auto* mt = dynamic_cast<MarkerTrack*> (t))
            return mt;

    return nullptr;
}

bool Edit::areAnyTracksSolo() const
{
    for (auto* t : trackObjects)
        if (t->isSolo (false))
            return true;

    return false;
}

void Edit::updateAudibility()
{
    // Worked out over all tracks first, because one solo anywhere affects tracks that come earlier
    // in the walk.
    auto anySolo = areAnyTracksSolo();

    // Top down, each track handed what its folders set: asking each track for its
    // folders' flags would climb the whole folder chain once per track.
    std::function<void (const juce::ValueTree&, bool, bool, bool)> visit;
    visit = [&] (const juce::ValueTree& parent, bool mutedAbove, bool soloAbove, bool isolatedAbove)
    {
        for (auto child : parent)
        {
            if (! Track::isTrackState (child))
                continue;

            // Copied for each child, so that one track's flags don't leak to its siblings. In a
            // muted folder with two tracks, both get muted as true; a track after the folder
            // starts again from the flags of its own parent.
            auto muted = mutedAbove, solo = soloAbove, isolated = isolatedAbove;

            if (auto* t = findTrackForState (child))
            {
                muted = muted || t->isMuted (false);
                solo = solo || t->isSolo (false);
                isolated = isolated || t->isSoloIsolate (false);
                t->setAudibility (anySolo, muted, solo, isolated);
            }

            if (child.hasType (IDs::FOLDERTRACK))
                visit (child, muted, solo, isolated);
        }
    };

    visit (state, false, false, false);
}

//==============================================================================
VolumeAndPanPlugin::Ptr Edit::getMasterVolumePlugin() const
{
    return masterVolumePlugin;
}

void Edit::pluginChanged (Plugin& plugin)
{
    plugin.markAsDirty();
    markAsChanged();
}

void Edit::flushPluginStateIfNeeded (Plugin& plugin)
{
    // A closing edit leaves the tree alone: another edit may already be working on it.
    if (isBeingDestroyed)
        return;

    if (plugin.isDirty())
    {
        plugin.clearDirtyFlag();   // first, so that a change made while flushing is flushed next time
        plugin.flushPluginStateToValueTree();
    }
}

void Edit::flushAllPluginStates()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Not only those marked: a plugin need not report every change of its own
    // settings, and the report of the latest may still be on its way.
    for (auto* plugin : pluginCache->getPlugins())
    {
        if (plugin->isDetached())
            continue;

        // flushPluginStateIfNeeded() skips plugins that aren't dirty, so marking is what forces
        // the write. It doesn't go through pluginChanged(), which would mark the edit as changed.
        plugin->markAsDirty();
        flushPluginStateIfNeeded (*plugin);
    }
}

//==============================================================================
void Edit::undo()
{
    // Stopped before the history moves, so that the takes being kept are in place before undo()
    // runs.
    if (transportControl->isRecording())
        transportControl->stop (false, false);

    undoManager.undo();
}

void Edit::redo()
{
    if (transportControl->isRecording())
        transportControl->stop (false, false);

    undoManager.redo();
}

void Edit::restartPlayback()
{
    if (auto* context = transportControl->getCurrentPlaybackContext())
        context->restartPlayback();
}

void Edit::resetChangedStatus()
{
    // The undo manager announces changes asynchronously. Delivering what is pending first lets
    // changeListenerCallback() set the flag now; a late message would mark the edit as changed
    // again right after the reset.
    undoManager.dispatchPendingMessages();
    changed = false;
}

void Edit::markAsChanged()
{
    changed = true;
}

void Edit::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only a change that can be undone or redone counts: writes followed by
    // clearing the history in the same turn leave a freshly opened edit unchanged.
    if (undoManager.canUndo() || undoManager.canRedo())
        changed = true;

    // Restarting puts the end of the transaction off with each change: messages at 0 and 200 ms
    // give one transaction that closes at about 550 ms, not at 350.
    startTimer (undoTransactionDelayMs);
}

void Edit::timerCallback()
{
    if (numInhibitors > 0 || (isMouseButtonDown != nullptr && isMouseButtonDown()))
        return;   // keep waiting: the timer fires again

    // Stopped until the next change message, so an idle edit doesn't keep opening transactions.
    stopTimer();
    undoManager.beginNewTransaction();
}

void Edit::flushUndoTransactionTimer()
{
    // A change made just before may not have started the timer yet; delivering its message does
    // so, and the check below then sees it running.
    undoManager.dispatchPendingMessages();

    if (isTimerRunning())
        timerCallback();
}

//==============================================================================
void Edit::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    if (property == IDs::id && Track::isTrackState (v))
    {
        // Searched by state and not through the index, which still files the track under its old
        // id at this point. Removing and adding again moves the entry and raises the version, so
        // that kept lookups expire.
        for (auto* t : trackObjects)
        {
            if (t->state == v)
            {
                removeFromTrackIndex (*t);
                addToTrackIndex (*t);
                break;
            }
        }
    }

    // Any of the three can affect other tracks: a folder passes its flags down, and a first or
    // last solo changes the result for the whole edit.
    if ((property == IDs::mute || property == IDs::solo || property == IDs::soloIsolate) && Track::isTrackState (v))
        updateAudibility();
}

void Edit::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (Track::isTrackState (child))
    {
        // A track is taken on only at the top level or in a folder that has an object itself. When
        // a whole folder is added, createTrackObjects() descends into it, so its contents need no
        // callbacks of their own.
        if (parent == state || (parent.hasType (IDs::FOLDERTRACK) && isInEdit (parent)))
        {
            createTrackObjects (child);
            updateAudibility();
        }
    }
    else if (Clip::isClipState (child))
    {
        if (auto* ct = dynamic_cast<ClipTrack*> (findTrackForState (parent)))
            ct->clipStateAdded (child);
    }
}

void Edit::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (Track::isTrackState (child))
    {
        // The child has left its parent but keeps its id and contents, which is what the lookup
        // and the descent into folders go by. Audibility follows, since the removed track may have
        // been the last one on solo.
        removeTrackObjects (child);
        updateAudibility();
    }
    else if (Clip::isClipState (child))
    {
        if (auto* ct = dynamic_cast<ClipTrack*> (findTrackForState (parent)))
            ct->clipStateRemoved (child);
    }
}

void Edit::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // Only clip tracks are told. Reordered tracks need nothing here, because getAllTracks() reads
    // their order from the tree.
    if (auto* ct = dynamic_cast<ClipTrack*> (findTrackForState (parent)))
        ct->clipOrderChanged();
}

} // namespace tracktion_engine
