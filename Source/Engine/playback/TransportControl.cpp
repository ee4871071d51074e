/*
 * Drives playback and recording of one edit from the message thread and hands position changes to
 * the audio thread through atomics. Starting makes sure a playback context exists, publishes a
 * jump to the current position and only then raises the playing flag. Stopping goes the other way:
 * flags down, wait for the running block, collect the takes, store the position, and free the
 * context last if asked. Render callbacks for the same edit stop the transport and silence or drop
 * its context.
 */
#include "TransportControl.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/devices/DeviceManager.h"
#include "Engine/model/Edit.h"
#include "EditPlaybackContext.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "Engine/devices/InputDevice.h"
#include "Engine/core/UIBehaviour.h"

namespace tracktion_engine
{

// One list for all engines in the process, so users of it must filter by engine. The constructor
// adds and the destructor removes, both on the message thread, which is why there is no lock.
static juce::Array<TransportControl*>& getAllTransports()
{
    static juce::Array<TransportControl*> transports;
    return transports;
}

static double limitPosition (double t)
{
    return limitStoredValue (t, 0.0, Edit::maximumLength, 0.0);
}

//==============================================================================
TransportControl::TransportControl (Edit& e, const juce::ValueTree& transportState)
    : edit (e), state (transportState)
{
    JUCE_ASSERT_MESSAGE_THREAD

    looping.referTo (state, IDs::looping, nullptr, false);
    // Without stored points the loop range runs from 0 to Edit::maximumLength.
    loopPoint1.referTo (state, IDs::loopPoint1, nullptr, 0.0);
    loopPoint2.referTo (state, IDs::loopPoint2, nullptr, Edit::maximumLength);

    position = limitPosition (state[IDs::position]);
    requestedPosition = position.load();

    // A render of this edit may already be queued or running when the transport is made. Its start
    // callback would then be missed, so the state is asked for once here.
    auto& renderManager = edit.engine.getRenderManager();
    suspendedForRendering = renderManager.isRenderingEdit (edit);
    renderManager.addEditRenderListener (this);

    getAllTransports().add (this);
}

// Doesn't go through stop(), so no clips are inserted, no position is stored and no change message
// is sent. Unregistering comes before the teardown so that neither stopAllTransports() nor a
// render callback can reach this object while it is being taken apart.
TransportControl::~TransportControl()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();
    getAllTransports().removeFirstMatchingValue (this);
    edit.engine.getRenderManager().removeEditRenderListener (this);

    // Takes still running keep their files, but the edit is going: nothing is added to it.
    playing = false;
    recording = false;
    playbackContext.reset();
    keepEngineAwake (false);
}

void TransportControl::stopAllTransports (Engine& engine, bool discardRecordings, bool clearDevices)
{
    for (auto* t : juce::Array<TransportControl*> (getAllTransports()))
        if (&t->edit.engine == &engine && getAllTransports().contains (t))
            t->stop (discardRecordings, clearDevices);
}

//==============================================================================
bool TransportControl::refuseWhileRendering()
{
    if (! suspendedForRendering)
        return false;

    edit.engine.getUIBehaviour().showWarningMessage (TRANS(renderingRefusalMessage));
    return true;
}

// The generation is raised last: an audio thread that sees the new number is then sure to read the
// new requestedPosition. Setting position as well lets the getters report the target at once,
// without waiting for a block.
void TransportControl::requestJump (double newPosition)
{
    requestedPosition = newPosition;
    position = newPosition;
    ++jumpGeneration;
}

// playing is set last, so the first block that sees it already finds the jump to the start
// position waiting.
void TransportControl::startPlaying()
{
    keepEngineAwake (true);
    timeWhenStarted = position.load();
    requestJump (timeWhenStarted);
    playing = true;
}

void TransportControl::keepEngineAwake (bool shouldKeepAwake)
{
    // Reading ahead and the device's blocks are needed only while this plays.
    edit.engine.getAudioFileManager().keepReadingAhead (this, shouldKeepAwake);
    edit.engine.getDeviceManager().keepAwake (this, shouldKeepAwake);
}

void TransportControl::play (bool /*justSendMMCIfEnabled*/)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (playing.load() || refuseWhileRendering())
        return;

    ensureContextAllocated();
    startPlaying();
    sendChangeMessage();
}

// The exchanges tell what was really running, and each later step depends on that. A second call
// therefore collects no takes and sends no message, but still obeys clearDevices.
void TransportControl::stop (bool discardRecordings, bool clearDevices, bool, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool wasPlaying = playing.exchange (false);
    const bool wasRecording = recording.exchange (false);
    stopTimer();

    // No block still running can move the position after this.
    if (wasPlaying)
        edit.engine.getDeviceManager().waitForAudioBlockToFinish();

    // The takes come out of the playback context, so this must happen before the reset below.
    if (wasRecording)
        finishTakes (discardRecordings);

    if (wasPlaying)
    {
        // While playing only position moves on. Started at 4 and stopped at 10, requestedPosition
        // still holds 4 and is brought to 10 here, without a new generation because this is no
        // jump.
        requestedPosition = position.load();
        state.setProperty (IDs::position, position.load(), nullptr);
    }

    if (clearDevices)
        playbackContext.reset();

    keepEngineAwake (false);

    if (wasPlaying || wasRecording)
        sendChangeMessage();
}

void TransportControl::record (bool showWarning, bool allowRecordingIfNoInputsArmed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (recording.load() || refuseWhileRendering())
        return;

    auto* context = ensureContextAllocated();
    // Punch-in doesn't move the play position. With a loop range of 8 to 16 and the position at 4,
    // playback starts at 4 and the takes cover 8 to 16.
    const auto start = position.load();

    // With punch-in/out, takes cover the loop range; a take started later begins where playback is.
    const auto punchRange = edit.recordingPunchInOut.get() ? getLoopRange()
                                                           : EditTimeRange (start, std::numeric_limits<double>::max());

    const int numTakes = context->startRecording (punchRange);

    // Returns before any flag has changed, so playback that was already running simply goes on.
    if (numTakes == 0 && ! allowRecordingIfNoInputsArmed)
    {
        if (showWarning)
            edit.engine.getUIBehaviour().showWarningMessage (TRANS(noInputsArmedMessage));

        return;
    }

    recording = numTakes > 0;

    if (! playing.load())
        startPlaying();

    // The timer polls for the punch-out on the message thread, where stop() has to run. Stopping
    // can thus come some 50 ms after the punch-out, and it ends playback too.
    if (recording.load())
        startTimer (50);

    sendChangeMessage();
}

void TransportControl::finishTakes (bool discard)
{
    if (playbackContext == nullptr)
        return;

    auto takes = playbackContext->stopRecording();

    // Discarding leaves the undo history alone, and returns ahead of the warning about incomplete
    // files, which are deleted anyway.
    if (discard)
    {
        for (auto& take : takes)
            take.file.deleteFile();

        return;
    }

    // Every take of one recording is one undo step.
    auto& undoManager = edit.getUndoManager();
    undoManager.beginNewTransaction (TRANS("Record"));

    for (auto& take : takes)
    {
        // An empty take gets no clip, but still counts in the check for incomplete takes below.
        if (take.length <= 0.0)
        {
            take.file.deleteFile();
            continue;
        }

        auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (take.track));

        // The track may have been deleted while recording. Its take gets no clip then, but the
        // file stays on disk.
        if (track == nullptr || track->isDetached())
            continue;

        ClipPosition clipPosition;
        // A take starting at 8 with a length of 2.5 becomes a clip from 8 to 10.5.
        clipPosition.time = { take.start, take.start + take.length };

        track->insertWaveClip (take.file.getFileNameWithoutExtension(), take.file, clipPosition,
                               take.mergeMode == InputDevice::replace);
    }

    // Closes the recording's undo step, so that the user's next edit doesn't become part of it.
    undoManager.beginNewTransaction();

    // Audio that never reached a take's file is said out loud, never lost in
    // silence: in a box that waits for the user, not a note that fades away.
    juce::StringArray incomplete;

    for (auto& take : takes)
        if (take.incomplete)
            incomplete.add (take.file.getFileName());

    if (! incomplete.isEmpty())
        edit.engine.getUIBehaviour().showWarningAlert ({}, TRANS ("Part of the recording could not be written to disk and is missing from:")
                                                               + "\n" + incomplete.joinIntoString ("\n"));
}

void TransportControl::timerCallback()
{
    // A take that has reached the end of the punch range ends the recording.
    if (recording.load() && playbackContext != nullptr && playbackContext->haveAllTakesReachedPunchOut())
        stop (false, false);
}

//==============================================================================
void TransportControl::setCurrentPosition (double newPosition)
{
    // A take becomes one unbroken clip counted from its start, so a jump in the middle of
    // recording would put later audio at the wrong time.
    JUCE_ASSERT_MESSAGE_THREAD

    if (recording.load())
        return;

    requestJump (limitPosition (newPosition));
    sendChangeMessage();
}

void TransportControl::setUserDragging (bool isDragging)
{
    userDragging = isDragging;
}

// Pushes the out point along rather than letting the points cross: with a loop of 4 to 8, setting
// the in point to 10 leaves both at 10.
void TransportControl::setLoopIn (double t)
{
    t = limitPosition (t);
    loopPoint1 = t;

    if (loopPoint2.get() < t)
        loopPoint2 = t;
}

// The mirror of setLoopIn(): with a loop of 4 to 8, setting the out point to 2 leaves both at 2.
void TransportControl::setLoopOut (double t)
{
    t = limitPosition (t);
    loopPoint2 = t;

    if (loopPoint1.get() > t)
        loopPoint1 = t;
}

EditTimeRange TransportControl::getLoopRange() const
{
    return EditTimeRange::between (loopPoint1.get(), loopPoint2.get());
}

//==============================================================================
EditPlaybackContext* TransportControl::ensureContextAllocated (bool alwaysReallocate)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (playbackContext != nullptr && ! alwaysReallocate)
        return playbackContext.get();

    // A recording must be finished while the old context still holds its takes. Mere playback
    // isn't stopped: the playing flag stays up and the new context carries on.
    if (recording.load())
        stop (false, false);

    // The explicit reset destroys the old context before the new one is built. Assignment alone
    // would construct the new one first, and both would exist for a moment.
    playbackContext.reset();
    playbackContext = std::make_unique<EditPlaybackContext> (*this);

    // A new context goes on from the current position.
    requestJump (position.load());
    return playbackContext.get();
}

void TransportControl::freePlaybackContext()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (playing.load() || recording.load())
        stop (false, false);

    playbackContext.reset();
}

// The context owns the play head, so the pointer is dead once the context is freed or reallocated;
// fetch it anew instead of keeping it.
PlayHead* TransportControl::getCurrentPlayhead() const
{
    return playbackContext != nullptr ? &playbackContext->playhead : nullptr;
}

//==============================================================================
void TransportControl::editRenderJobCreated (Edit& e)
{
    if (&e == &edit)
        freePlaybackContext();
}

void TransportControl::editRendersStarted (Edit& e)
{
    if (&e != &edit)
        return;

    // Raised before stopping, so that an attempt to play or record while stop() runs is already
    // refused.
    suspendedForRendering = true;

    if (playing.load() || recording.load())
        stop (false, false);

    // ensureContextAllocated() doesn't check for renders, so a context may exist again although
    // editRenderJobCreated() dropped the earlier one.
    if (playbackContext != nullptr)
        playbackContext->setSuspended (true);
}

void TransportControl::editRendersFinished (Edit& e)
{
    if (&e != &edit)
        return;

    // Only lifts the suspension; playback that the render stopped is not resumed.
    suspendedForRendering = false;

    if (playbackContext != nullptr)
        playbackContext->setSuspended (false);
}

} // namespace tracktion_engine
