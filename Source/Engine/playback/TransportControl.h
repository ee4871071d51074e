#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <atomic>
#include "Engine/core/EditTimeRange.h"
#include "Engine/render/RenderManager.h"

namespace tracktion_engine
{

class Edit;
class Engine;
class EditPlaybackContext;
class PlayHead;

/** Plays, stops and records one edit, and keeps its play position.

    Playback runs in the edit's EditPlaybackContext, made on demand and dropped
    when a render of the edit needs its plugins. The position moves with the
    audio thread while playing and stays where playback stopped. A change
    message goes out on play, stop, the start and end of recording and on jumps
    of the position. The loop range and the position live in the edit's
    TRANSPORT element (without undo); the loop range bounds punch-in/out
    recording, playback itself never loops.

    Message thread only, apart from the getters. */
class TransportControl  : public juce::ChangeBroadcaster,
                          private RenderManager::EditRenderListener,
                          private juce::Timer
{
public:
    TransportControl (Edit&, const juce::ValueTree& transportState);

    /** Stops (keeping any takes) and frees the playback context; leaves the tree alone. */
    ~TransportControl() override;

    Edit& edit;
    juce::ValueTree state;

    //==============================================================================
    /** Starts playing from the current position, allocating the playback context
        when there is none. Refused with a warning while a render of the edit is
        queued or running. */
    void play (bool justSendMMCIfEnabled);

    /** Stops playing and recording. The position stays where playback stopped.
        Takes are put on their tracks (in one undo transaction), or deleted with
        discardRecordings. clearDevices also frees the playback context. */
    void stop (bool discardRecordings, bool clearDevices,
               bool canSendMMCStop = true, bool invertReturnToStartPosSelection = false);

    /** Starts recording every input armed for an audio track of this edit, and
        playing. With the edit's punch-in/out on, takes cover the loop range only
        (the recording stops at its end); else they start at the current position.
        Without armed inputs nothing starts (a warning only with showWarning),
        unless allowRecordingIfNoInputsArmed, which just plays. */
    void record (bool showWarning, bool allowRecordingIfNoInputsArmed = false);

    bool isPlaying() const noexcept                 { return playing.load(); }
    bool isRecording() const noexcept               { return recording.load(); }

    //==============================================================================
    double getCurrentPosition() const noexcept      { return position.load(); }

    /** Moves the play position (clamped to 0 … Edit::maximumLength); while playing,
        playback continues from there. Ignored while recording. */
    void setCurrentPosition (double);

    /** The position playback last started from. */
    double getTimeWhenStarted() const noexcept      { return timeWhenStarted; }

    /** While the user drags the play head the audio thread leaves the position alone. */
    void setUserDragging (bool);
    bool isUserDragging() const noexcept            { return userDragging.load(); }

    //==============================================================================
    juce::CachedValue<bool> looping;
    juce::CachedValue<double> loopPoint1, loopPoint2;

    void setLoopIn (double);
    void setLoopOut (double);
    EditTimeRange getLoopRange() const;

    //==============================================================================
    /** The edit's playback context, made when there is none (or anew with
        alwaysReallocate). While a render of the edit is queued or running the
        context exists but stays silent until the render queue is empty. */
    EditPlaybackContext* ensureContextAllocated (bool alwaysReallocate = false);

    /** Stops (keeping takes) and deletes the playback context. */
    void freePlaybackContext();

    EditPlaybackContext* getCurrentPlaybackContext() const noexcept     { return playbackContext.get(); }

    /** nullptr while there is no playback context. */
    PlayHead* getCurrentPlayhead() const;

    /** True while a render of the edit is queued or running. */
    bool isSuspendedForRendering() const noexcept   { return suspendedForRendering; }

    /** Stops every transport of that engine. */
    static void stopAllTransports (Engine&, bool discardRecordings, bool clearDevices);

    static constexpr const char* renderingRefusalMessage = "The edit can't be played or recorded while it is being rendered";
    static constexpr const char* noInputsArmedMessage = "No inputs are armed for recording";

private:
    friend class EditPlaybackContext;

    std::unique_ptr<EditPlaybackContext> playbackContext;

    // Shared with the audio thread. A position jump is handed over as a new
    // requestedPosition with a new jumpGeneration; the audio thread takes it at
    // the start of its next block and only publishes its own position when no
    // jump has arrived meanwhile.
    std::atomic<bool> playing { false }, recording { false }, userDragging { false };
    std::atomic<double> position { 0.0 }, requestedPosition { 0.0 };
    std::atomic<juce::uint32> jumpGeneration { 0 };

    double timeWhenStarted = 0.0;
    bool suspendedForRendering = false;

    void requestJump (double);
    void startPlaying();
    void keepEngineAwake (bool);
    void finishTakes (bool discard);
    bool refuseWhileRendering();

    void editRenderJobCreated (Edit&) override;
    void editRendersStarted (Edit&) override;
    void editRendersFinished (Edit&) override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (TransportControl)
};

} // namespace tracktion_engine
