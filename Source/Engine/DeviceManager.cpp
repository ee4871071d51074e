/*
 * Opens the audio device and shares its callback among a changeable list of clients, whose outputs
 * are summed. JUCE sees this object as its single callback; start, stop, error and block calls
 * arrive here and are passed on to the list. Changes to the list are made under callbackChangeLock
 * by publishing a new copy, while the audio block reads liveCallbacks without a lock. If no real
 * device opens, the null device takes its place, and device changes are saved and then announced
 * to listeners.
 */
#include "DeviceManager.h"
#include "Engine.h"
#include "EngineBehaviour.h"
#include "PropertyStorage.h"
#include "NullAudioIODevice.h"
#include "NullAudioIODeviceType.h"

namespace tracktion_engine
{

void DeviceManager::JuceDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (engine.getEngineBehaviour().addSystemAudioIODeviceTypes())
        juce::AudioDeviceManager::createAudioDeviceTypes (types);

    // Last, so that a real device is preferred as the default whenever there is one.
    types.add (new NullAudioIODeviceType());
}

//==============================================================================
DeviceManager::DeviceManager (Engine& e)
    : engine (e), deviceManager (e)
{
    deviceManager.addAudioCallback (this);
    deviceManager.addChangeListener (this);
}

DeviceManager::~DeviceManager()
{
    // The empty list is published before the clients are stopped, so no block can reach a client
    // after its stop call. Closing the device below calls audioDeviceStopped() here as well, but
    // by then there is nobody left to stop a second time.
    JUCE_ASSERT_MESSAGE_THREAD

    // Attached callbacks belong to code that may already be half torn down: stop calling them first.
    {
        const juce::ScopedLock sl (callbackChangeLock);
        const CallbackList detached (*callbacks);
        publishCallbacks (std::make_unique<CallbackList>());

        if (runningDevice != nullptr)
            for (auto* cb : detached)
                cb->audioDeviceStopped();
    }

    // Stop listening first, so that closing the device cannot bring a change message back to an
    // object that is being destroyed.
    deviceManager.removeChangeListener (this);
    saveDeviceState();

    deviceManager.closeAudioDevice();
    deviceManager.removeAudioCallback (this);
}

void DeviceManager::initialise()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! initialised);

    // A second call does nothing, so the device is opened from the saved state once only.
    if (std::exchange (initialised, true))
        return;

    // Types added by hand before this point stop JUCE from creating its own, so make sure ours is there.
    if (getNullDeviceType() == nullptr)
        deviceManager.addAudioDeviceType (std::make_unique<NullAudioIODeviceType>());

    auto savedState = engine.getPropertyStorage().getXmlProperty (SettingID::audioDeviceState);
    // The final true lets JUCE fall back to a default device when the saved one cannot be opened.
    auto error = deviceManager.initialise (numInputChannelsToOpen, numOutputChannelsToOpen, savedState.get(), true);

    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        if (error.isNotEmpty())
            DBG ("Opening the audio device failed: " << error);

        openNullDevice();
    }
}

void DeviceManager::openNullDevice()
{
    // Not treated as the user's choice, so the saved device is tried again next time.
    deviceManager.setCurrentAudioDeviceType (NullAudioIODeviceType::typeName, false);

    // Switching type may leave no device open, so in that case the null device is asked for by
    // name.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = setup.outputDeviceName = NullAudioIODevice::deviceName;
        deviceManager.setAudioDeviceSetup (setup, false);
    }

    jassert (deviceManager.getCurrentAudioDevice() != nullptr);
}

void DeviceManager::saveDeviceState()
{
    // createStateXml() returns null when no device has been explicitly chosen; the stored state is
    // then left as it was.
    if (auto state = deviceManager.createStateXml())
        engine.getPropertyStorage().setXmlProperty (SettingID::audioDeviceState, *state);
}

void DeviceManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Saved before the synchronous message, so a listener that reads the stored state already
    // finds the new one.
    saveDeviceState();
    sendSynchronousChangeMessage();
}

//==============================================================================
double DeviceManager::getSampleRate() const
{
    // A device that reports a rate of 0 counts as no device, so callers can divide by the result.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (auto rate = device->getCurrentSampleRate(); rate > 0.0)
            return rate;

    return defaultSampleRate;
}

int DeviceManager::getBlockSize() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (auto size = device->getCurrentBufferSizeSamples(); size > 0)
            return size;

    return defaultBlockSize;
}

NullAudioIODevice* DeviceManager::getNullDevice() const
{
    return dynamic_cast<NullAudioIODevice*> (deviceManager.getCurrentAudioDevice());
}

NullAudioIODeviceType* DeviceManager::getNullDeviceType()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (auto* nullType = dynamic_cast<NullAudioIODeviceType*> (type))
            return nullType;

    return nullptr;
}

//==============================================================================
void DeviceManager::addAudioCallback (juce::AudioIODeviceCallback* callback)
{
    if (callback == nullptr)
        return;

    const juce::ScopedLock sl (callbackChangeLock);

    // Adding the same callback twice has no effect; it would otherwise be mixed in twice.
    if (callbacks->contains (callback))
        return;

    // Prepared before it is published, so its first block cannot come ahead of
    // audioDeviceAboutToStart(). With no device running, it is prepared later, when one starts.
    if (runningDevice != nullptr)
        callback->audioDeviceAboutToStart (runningDevice);

    auto newList = std::make_unique<CallbackList> (*callbacks);
    newList->add (callback);
    publishCallbacks (std::move (newList));
}

void DeviceManager::removeAudioCallback (juce::AudioIODeviceCallback* callback)
{
    const juce::ScopedLock sl (callbackChangeLock);

    if (! callbacks->contains (callback))
        return;

    auto newList = std::make_unique<CallbackList> (*callbacks);
    newList->removeFirstMatchingValue (callback);
    // Once this returns, no block still uses the callback, so it can be stopped here and its owner
    // may delete it after this method.
    publishCallbacks (std::move (newList));

    if (runningDevice != nullptr)
        callback->audioDeviceStopped();
}

// Call with callbackChangeLock held, and not from inside an audio block: the wait below would then
// be for the caller's own block to end.
void DeviceManager::publishCallbacks (std::unique_ptr<CallbackList> newList)
{
    // Swapped before the sequence is read, so a block that starts later picks up the new list. An
    // odd sequence means a block is running: if 7 is read, the loop ends at 8, or at 9 if another
    // block has already begun.
    liveCallbacks = newList.get();

    // If a block is running it may still hold the old list: wait until the sequence moves on.
    if (const auto sequence = callbackSequence.load(); (sequence & 1) != 0)
        while (callbackSequence.load() == sequence)
            juce::Thread::yield();

    // Frees the old list, which is why this has to come after the wait.
    callbacks = std::move (newList);
}

void DeviceManager::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                      float* const* outputs, int numOutputs,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Cleared up front, so the device gets silence when there are no callbacks.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

    // Odd from here until the matching increment after the loop; publishCallbacks() relies on
    // this, so liveCallbacks must be read only between the two.
    ++callbackSequence;

    if (auto* list = liveCallbacks.load())
    {
        for (int i = 0; i < list->size(); ++i)
        {
            auto* cb = list->getUnchecked (i);

            if (i == 0)
            {
                // The first callback writes straight to the device's buffers, which saves a copy
                // when it is the only one.
                cb->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
                continue;
            }

            // Sized when the device starts; this only allocates if a device breaks its promise.
            mixBuffer.setSize (juce::jmax (1, numOutputs), numSamples, false, false, true);
            // Cleared for each callback, so one that leaves a channel unwritten does not add the
            // previous callback's audio again.
            mixBuffer.clear();
            auto* const* mixChannels = mixBuffer.getArrayOfWritePointers();

            cb->audioDeviceIOCallbackWithContext (inputs, numInputs, mixChannels, numOutputs, numSamples, context);

            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::add (outputs[ch], mixChannels[ch], numSamples);
        }
    }

    ++callbackSequence;
    ++numCallbacks;
}

void DeviceManager::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::ScopedLock sl (callbackChangeLock);

    // The device isn't calling us yet, so the mix buffer is ours to resize.
    mixBuffer.setSize (juce::jmax (1, device->getActiveOutputChannels().countNumberOfSetBits()),
                       juce::jmax (1, device->getCurrentBufferSizeSamples()));

    runningDevice = device;

    for (auto* cb : *callbacks)
        cb->audioDeviceAboutToStart (device);
}

void DeviceManager::audioDeviceStopped()
{
    const juce::ScopedLock sl (callbackChangeLock);

    // A stop without a running device is ignored, so clients get one stop for each start.
    if (std::exchange (runningDevice, nullptr) == nullptr)
        return;

    for (auto* cb : *callbacks)
        cb->audioDeviceStopped();
}

void DeviceManager::audioDeviceError (const juce::String& message)
{
    // Rare, and the device is failing anyway: taking the lock here is fine, and it
    // keeps callbackSequence to the audio callback alone.
    const juce::ScopedLock sl (callbackChangeLock);

    for (auto* cb : *callbacks)
        cb->audioDeviceError (message);
}

} // namespace tracktion_engine
