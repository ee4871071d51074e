/*
 * Runs playback, input monitoring and recording for one edit, split between the message thread and
 * the audio callback. The message thread builds a graph player and a table of input routes,
 * publishes each through an atomic pointer, waits for the running audio block to end and only then
 * lets go of the old one. The callback loads both pointers once per block, renders the graph in
 * chunks, mixes live inputs into monitored tracks and feeds the recorders. Changes to the device
 * format or the input state lead back to a rebuild on the message thread, often through an async
 * update.
 */
#include "EditPlaybackContext.h"
#include "Engine/audio_files/AudioFile.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/devices/DeviceManager.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "TransportControl.h"
#include "Engine/core/UIBehaviour.h"
#include "Engine/devices/WaveInputDevice.h"
#include "Engine/devices/WaveInputRecorder.h"

namespace tracktion_engine
{

/** Where the audio thread sends each input: into the tracks that monitor it and
    into its running take. Built on the message thread and never changed. */
struct EditPlaybackContext::InputRoutes
{
    // One entry per pair of input and monitored track. The track pointer is only compared by
    // address on the audio thread.
    struct Monitor
    {
        const Track* track;
        int indexes[2];
        int numChannels;
    };

    struct Recording
    {
        // Not owned here: the InputDeviceInstance owns the recorder, and it may be finished or
        // deleted only after a table without it has been published.
        WaveInputRecorder* recorder;
        int indexes[2];
        int numChannels;
    };

    std::vector<Monitor> monitors;
    std::vector<Recording> recordings;

    // The monitored tracks stay alive as long as the audio thread may compare against them.
    Track::Array tracksHeld;
};

//==============================================================================
EditPlaybackContext::EditPlaybackContext (TransportControl& t)
    : edit (t.edit), transport (t),
      playhead (t),
      deviceManager (t.edit.engine.getDeviceManager())
{
    JUCE_ASSERT_MESSAGE_THREAD

    sampleRate = deviceManager.getSampleRate();
    blockSize = deviceManager.getBlockSize();
    deviceSampleRate = sampleRate;
    mixBuffer.setSize (2, blockSize);

    playInStop = edit.playInStopEnabled.get();
    suspended = transport.isSuspendedForRendering();

    for (int i = 0; i < deviceManager.getNumWaveInDevices(); ++i)
        waveInputs.add (new InputDeviceInstance (*deviceManager.getWaveInDevice (i), *this));

    // Tracks may have been replaced (undo brings back new objects), so the monitoring routes follow the graph.
    rebuildTrigger = std::make_unique<EditGraph::RebuildTrigger> (edit, [this] { restartPlayback(); });
    rebuildGraph();
    updateInputRoutes();

    edit.state.addListener (this);
    deviceManager.addPlaybackContext (*this);
    // Comes last, so the first audio block already finds the routes and, unless suspended, a
    // player.
    deviceManager.addAudioCallback (this);
}

EditPlaybackContext::~EditPlaybackContext()
{
    JUCE_ASSERT_MESSAGE_THREAD

    deviceManager.removeAudioCallback (this);
    deviceManager.removePlaybackContext (*this);
    edit.state.removeListener (this);
    // Follows the listener removal above, as a late state change could otherwise queue another
    // update.
    cancelPendingUpdate();

    // The transport normally has taken the takes already; any left are just closed.
    stopRecording();

    // The trigger's callback captures this and would build a new player, so it goes before the
    // player is released.
    rebuildTrigger.reset();
    releasePlayer();
    liveRoutes = nullptr;
    routes.reset();

    // Waited for however long its last slice takes: a thread killed by force
    // takes the whole program down with it, and a take with it.
    if (writerThread != nullptr)
        writerThread->stopThread (-1);
}

//==============================================================================
juce::Array<InputDeviceInstance*> EditPlaybackContext::getAllInputs() const
{
    juce::Array<InputDeviceInstance*> all;

    for (auto* i : waveInputs)
        all.add (i);

    for (auto* i : midiInputs)
        all.add (i);

    return all;
}

InputDeviceInstance* EditPlaybackContext::getInputFor (const InputDevice& device) const
{
    for (auto* i : getAllInputs())
        if (&i->owner == &device)
            return i;

    return nullptr;
}

//==============================================================================
void EditPlaybackContext::restartPlayback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    rebuildGraph();
    updateInputRoutes();
}

void EditPlaybackContext::rebuildInputs()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::OwnedArray<InputDeviceInstance> oldInputs;
    // Instances whose device still exists are moved back below, keeping their destinations and any
    // running take. Those left in oldInputs are deleted when the method returns.
    oldInputs.swapWith (waveInputs);

    for (int i = 0; i < deviceManager.getNumWaveInDevices(); ++i)
    {
        auto* device = deviceManager.getWaveInDevice (i);
        InputDeviceInstance* instance = nullptr;

        for (int j = 0; j < oldInputs.size(); ++j)
            if (&oldInputs.getUnchecked (j)->owner == device)
                instance = oldInputs.removeAndReturn (j);

        waveInputs.add (instance != nullptr ? instance : new InputDeviceInstance (*device, *this));
    }

    // Must come before the leftover recorders are finished, because the previous table still
    // points to them and an audio block could be writing into them.
    updateInputRoutes();

    // Takes of inputs that went away can't go on; their files stay where they are.
    for (auto* old : oldInputs)
        if (auto rec = std::move (old->recorder))
            rec->finish();
}

void EditPlaybackContext::inputRoutingChanged()
{
    updateInputRoutes();
}

void EditPlaybackContext::setSuspended (bool shouldBeSuspended)
{
    // The flag changes before the player does: when suspending, new blocks return early while the
    // player is released, and when resuming, rebuildGraph() no longer turns back at its own check.
    // A call that doesn't change the state does nothing.
    JUCE_ASSERT_MESSAGE_THREAD

    if (suspended.exchange (shouldBeSuspended) == shouldBeSuspended)
        return;

    if (shouldBeSuspended)
        releasePlayer();
    else
        rebuildGraph();
}

//==============================================================================
void EditPlaybackContext::rebuildGraph()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (suspended.load())
        return;

    // A player for another format can't share prepared plugins with the running one.
    if (player != nullptr && (player->getSampleRate() != sampleRate || player->getMaxBlockSize() != blockSize))
        releasePlayer();

    // The new player is built and prepared while the old one goes on playing, so the audio thread
    // only sees a pointer swap. prepare() gets the old player, or null if there is none, because
    // the two can share prepared plugins.
    auto newPlayer = std::make_unique<EditGraph::Player> (EditGraph::build (edit, {}), sampleRate, blockSize);
    newPlayer->setTrackInputs (this);
    newPlayer->prepare (player.get());

    // A block that began earlier may still be using the old player. After the wait, later blocks
    // can only load the new one, so the old one can be released.
    livePlayer = newPlayer.get();
    deviceManager.waitForAudioBlockToFinish();

    auto oldPlayer = std::move (player);
    player = std::move (newPlayer);

    // The old player is told its successor, since plugins the two share are still in use there.
    if (oldPlayer != nullptr)
        oldPlayer->release (player.get());
}

void EditPlaybackContext::releasePlayer()
{
    // Same order as in a swap: unpublish, wait, then destroy. Blocks that start from here on run
    // without a player.
    livePlayer = nullptr;
    deviceManager.waitForAudioBlockToFinish();

    if (player != nullptr)
    {
        player->release();
        player.reset();
    }
}

void EditPlaybackContext::updateInputRoutes()
{
    // Builds the whole table anew from the current instances, so it has to be called after each
    // change to a destination, a device's settings or a recorder for the audio thread to notice.
    JUCE_ASSERT_MESSAGE_THREAD

    auto newRoutes = std::make_unique<InputRoutes>();

    for (auto* instance : waveInputs)
    {
        auto* device = dynamic_cast<WaveInputDevice*> (&instance->owner);

        if (device == nullptr || ! device->isEnabled())
            continue;

        auto& indexes = device->getInputIndexes();
        // Uses at most two channels. Indexes {4, 5} give 4 and 5 with two channels; a single index
        // {3} gives 3 twice with one channel; of {0, 1, 2, 3} only 0 and 1 are used.
        const int numChannels = juce::jlimit (1, 2, indexes.size());
        const int first = indexes[0], second = indexes[numChannels - 1];

        if (device->isEndToEndEnabled())
        {
            for (auto d : instance->destinations)
            {
                if (d.targetIndex != 0)
                    continue;

                if (auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (d.targetTrack)))
                {
                    newRoutes->monitors.push_back ({ track, { first, second }, numChannels });
                    newRoutes->tracksHeld.add (track);
                }
            }
        }

        // Independent of monitoring: an input with end-to-end switched off is still recorded.
        if (instance->recorder != nullptr)
            newRoutes->recordings.push_back ({ instance->recorder.get(), { first, second }, numChannels });
    }

    publishRoutes (std::move (newRoutes));
}

void EditPlaybackContext::publishRoutes (std::unique_ptr<InputRoutes> newRoutes)
{
    // The old table, and the track references it holds, are freed by the assignment to routes,
    // which is why the wait comes first.
    liveRoutes = newRoutes.get();
    deviceManager.waitForAudioBlockToFinish();
    routes = std::move (newRoutes);
}

//==============================================================================
int EditPlaybackContext::startRecording (EditTimeRange punchRange)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (writerThread == nullptr)
        writerThread = std::make_unique<juce::TimeSliceThread> ("Recording writer");

    if (! writerThread->isThreadRunning())
        writerThread->startThread (juce::Thread::Priority::high);

    // Counts the takes opened by this call. Inputs that already have a recorder are skipped, so a
    // second call leaves running takes alone.
    int numStarted = 0;

    for (auto* instance : waveInputs)
    {
        auto* device = dynamic_cast<WaveInputDevice*> (&instance->owner);

        if (device == nullptr || ! device->isEnabled() || device->getMergeMode() == InputDevice::dontRecord
             || instance->recorder != nullptr)
            continue;

        auto* track = instance->getTrackToRecordInto();

        if (track == nullptr)
            continue;

        auto file = WaveInputRecorder::getTakeFile (device->getFilenameTemplate(), edit, *track);
        // The take keeps the sample rate that is current now, even if the device changes format
        // later.
        auto recorder = std::make_unique<WaveInputRecorder> (edit.engine, file, track->itemID, device->getMergeMode(),
                                                             sampleRate, device->getNumChannels(), punchRange,
                                                             *writerThread);

        if (auto result = recorder->getOpenResult(); result.failed())
        {
            // That input records nothing: the user must see it, wherever the pointer is.
            edit.engine.getUIBehaviour().showWarningAlert ({}, result.getErrorMessage());
            continue;
        }

        instance->recorder = std::move (recorder);
        ++numStarted;
    }

    // Publishes all the new recorders in one step, so takes of several inputs begin with the same
    // audio block.
    updateInputRoutes();
    return numStarted;
}

std::vector<EditPlaybackContext::Take> EditPlaybackContext::stopRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<std::unique_ptr<WaveInputRecorder>> recorders;

    // Moving the recorders out first means the table built below no longer contains them, while
    // this vector keeps them alive until the audio thread has let go.
    for (auto* instance : waveInputs)
        if (instance->recorder != nullptr)
            recorders.push_back (std::move (instance->recorder));

    if (recorders.empty())
        return {};

    // Once the new routes are live no block uses the recorders any more.
    updateInputRoutes();

    std::vector<Take> takes;

    for (auto& r : recorders)
    {
        r->finish();

        Take take;
        take.file = r->file;
        take.track = r->targetTrack;
        take.mergeMode = r->mergeMode;
        take.start = r->getStartTime();
        // Length in seconds, from the recorder's own rate because the context's may have changed
        // since the take began: 96000 samples at 48000 Hz give 2.0.
        take.length = (double) r->getNumSamplesRecorded() / r->sampleRate;
        take.incomplete = r->isIncomplete();
        takes.push_back (take);

        edit.engine.getAudioFileManager().checkFileForChangesAsync (AudioFile (edit.engine, r->file));
    }

    return takes;
}

bool EditPlaybackContext::isRecording() const
{
    for (auto* instance : waveInputs)
        if (instance->recorder != nullptr)
            return true;

    return false;
}

bool EditPlaybackContext::isRecordingFrom (const InputDevice& device) const
{
    auto* instance = getInputFor (device);
    return instance != nullptr && instance->recorder != nullptr;
}

bool EditPlaybackContext::haveAllTakesReachedPunchOut() const
{
    // Stays false if nothing is recording, so an idle context isn't mistaken for one whose takes
    // are complete.
    bool any = false;

    for (auto* instance : waveInputs)
    {
        if (auto* r = instance->recorder.get())
        {
            if (! r->hasReachedPunchOut())
                return false;

            any = true;
        }
    }

    return any;
}

void EditPlaybackContext::stopTransportKeepingTakes()
{
    transport.stop (false, false);
}

//==============================================================================
void EditPlaybackContext::updateDeviceFormat (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    // A device that reports zero for rate or block size keeps the previous value.
    const auto newRate = device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate() : sampleRate;
    const auto newBlockSize = device->getCurrentBufferSizeSamples() > 0 ? device->getCurrentBufferSizeSamples() : blockSize;

    deviceSampleRate = newRate;

    // The device doesn't call us before this returns, so the audio-side buffer is ours to size.
    mixBuffer.setSize (2, juce::jmax (mixBuffer.getNumSamples(), newBlockSize));

    // A restart in the same format keeps the running player.
    if (newRate == sampleRate && newBlockSize == blockSize)
        return;

    sampleRate = newRate;
    blockSize = newBlockSize;

    // Until a player for the new format exists, blocks play without one.
    livePlayer = nullptr;

    // rebuildGraph() may only run on the message thread. From any other thread the async update
    // does it, and handleAsyncUpdate() recognises the case by livePlayer being null; the old
    // player stays owned until then.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
         && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        rebuildGraph();
    else
        triggerAsyncUpdate();
}

void EditPlaybackContext::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    updateDeviceFormat (device);
}

void EditPlaybackContext::audioDeviceStopped()
{
}

void EditPlaybackContext::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                            float* const* outputs, int numOutputs,
                                                            int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The device manager hands every callback cleared outputs.
    if (suspended.load())
        return;

    auto& t = transport;
    const bool isPlaying = t.playing.load();

    // With the transport stopped, the graph still runs if playInStop is set, but the position
    // stands still and nothing is recorded.
    if (! isPlaying && ! playInStop.load())
        return;

    // Each pointer is loaded once and used for the whole block, so a swap on the message thread
    // can't mix two players or two tables within it.
    auto* currentPlayer = livePlayer.load();
    auto* currentRoutes = liveRoutes.load();
    const auto rate = currentPlayer != nullptr ? currentPlayer->getSampleRate() : deviceSampleRate.load();

    if (rate <= 0.0)
        return;

    // A changed generation means a new position was requested. It is read before the position, so
    // a jump that arrives between the two loads still shows up as a change in the next block.
    if (const auto jump = t.jumpGeneration.load(); jump != audioJumpGeneration)
    {
        audioJumpGeneration = jump;
        audioPosition = t.requestedPosition.load();

        if (currentPlayer != nullptr)
            currentPlayer->reset();
    }

    const bool isRecording = isPlaying && t.recording.load() && currentRoutes != nullptr;
    // A player can't take more than the block size it was prepared for, so larger device blocks
    // are split: with a limit of 512, a block of 700 samples runs as 512 and then 188.
    const int maxChunk = currentPlayer != nullptr ? juce::jmin (currentPlayer->getMaxBlockSize(), mixBuffer.getNumSamples())
                                                  : numSamples;

    // Kept in members for addTrackInputs(), which the player reaches through setTrackInputs()
    // while it processes.
    blockInputs = inputs;
    numBlockInputs = numInputs;
    blockRoutes = currentRoutes;

    for (int done = 0; done < numSamples;)
    {
        const int num = juce::jmin (maxChunk, numSamples - done);
        const auto start = audioPosition;

        if (currentPlayer != nullptr)
        {
            // Wraps the memory of mixBuffer, so nothing is allocated on the audio thread.
            juce::AudioBuffer<float> chunk (mixBuffer.getArrayOfWritePointers(), 2, num);
            blockOffset = done;
            currentPlayer->process ({ start, start + num / rate }, chunk, isPlaying);

            // Only the first two outputs are written; further ones stay silent. With a single
            // output, only the left channel is heard.
            for (int ch = 0; ch < juce::jmin (2, numOutputs); ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::copy (outputs[ch] + done, chunk.getReadPointer (ch), num);

            masterLevels.processBuffer (chunk, 0, num);
        }

        if (isRecording)
        {
            for (auto& r : currentRoutes->recordings)
            {
                // A channel the device doesn't deliver stays null, but the recorder still gets the
                // chunk's start time and length.
                const float* channels[2] = {};

                for (int ch = 0; ch < r.numChannels; ++ch)
                    if (juce::isPositiveAndBelow (r.indexes[ch], numInputs) && inputs[r.indexes[ch]] != nullptr)
                        channels[ch] = inputs[r.indexes[ch]] + done;

                r.recorder->addBlock (channels, start, num);
            }
        }

        if (isPlaying)
            audioPosition += num / rate;

        // Advances even without a player, so recording and the position carry on while a new one
        // is being built.
        done += num;
    }

    blockInputs = nullptr;
    blockRoutes = nullptr;

    // A jump that arrived during the block wins over where the block ended.
    if (isPlaying && ! t.userDragging.load() && t.jumpGeneration.load() == audioJumpGeneration)
        t.position = audioPosition;
}

void EditPlaybackContext::addTrackInputs (const Track& track, juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Both are null outside a device block, so a call from elsewhere adds nothing.
    if (blockRoutes == nullptr || blockInputs == nullptr)
        return;

    for (auto& m : blockRoutes->monitors)
    {
        if (m.track != &track)
            continue;

        for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        {
            // A mono input goes to both sides: with numChannels 1, channel 1 is limited to entry
            // 0. A stereo input uses entry 1 for it.
            const auto index = m.indexes[juce::jmin (ch, m.numChannels - 1)];

            // blockOffset moves the read to the current chunk: in the second pass of a 1024-sample
            // block split at 512, it starts at sample 512. The input is added to what the buffer
            // already holds.
            if (juce::isPositiveAndBelow (index, numBlockInputs) && blockInputs[index] != nullptr)
                buffer.addFrom (ch, 0, blockInputs[index] + blockOffset, numSamples);
        }
    }
}

//==============================================================================
void EditPlaybackContext::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    // Only this flag changes, and the audio thread picks it up with its next block without a
    // rebuild. A missing property counts as on.
    if (v == edit.state && property == IDs::endToEnd)
        playInStop = v.hasProperty (IDs::endToEnd) ? (bool) v[IDs::endToEnd] : true;
    else if (v.hasType (IDs::INPUTDEVICE) || v.hasType (IDs::INPUTDEVICEDESTINATION))
        triggerAsyncUpdate();
}

void EditPlaybackContext::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // Posted rather than done at once, so a series of changes leads to a single update of the
    // routes.
    if (parent.hasType (IDs::INPUTDEVICES) || parent.hasType (IDs::INPUTDEVICE))
        triggerAsyncUpdate();
}

void EditPlaybackContext::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent.hasType (IDs::INPUTDEVICES) || parent.hasType (IDs::INPUTDEVICE))
        triggerAsyncUpdate();
}

void EditPlaybackContext::handleAsyncUpdate()
{
    // Covers a format change noticed off the message thread. While suspended, rebuildGraph()
    // returns without building, and setSuspended (false) makes the player later.
    if (player == nullptr || livePlayer.load() == nullptr)
        rebuildGraph();

    updateInputRoutes();
}

} // namespace tracktion_engine
