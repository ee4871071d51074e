/*
 * Opens the audio device through JUCE, falls back to a null device when none opens, and shares
 * each audio block among the attached callbacks. The wave inputs are derived from the device's
 * active channels and the saved stereo pairs, and are rebuilt when either changes. An audio block
 * takes no lock here: it reads published lists, while other threads swap in a new list and wait
 * for a running block to end before they free the old one. callbackSequence, odd during a block,
 * tells them when that is. initialise has to run first, on the message thread.
 */
#include "DeviceManager.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/core/Engine.h"
#include "Engine/core/EngineBehaviour.h"
#include "Engine/core/PropertyStorage.h"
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

    // Unregistered before the device closes, so that closing it cannot come back through
    // changeListenerCallback.
    deviceManager.removeChangeListener (this);
    saveDeviceState();

    deviceManager.closeAudioDevice();
    // Once the device is closed no further block arrives, so the lists and the mix buffer can go
    // with the other members.
    deviceManager.removeAudioCallback (this);
}

void DeviceManager::initialise()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! initialised);

    // A second call does nothing, even where the assertion above is compiled out.
    if (std::exchange (initialised, true))
        return;

    // Types added by hand before this point stop JUCE from creating its own, so make sure ours is there.
    if (getNullDeviceType() == nullptr)
        deviceManager.addAudioDeviceType (std::make_unique<NullAudioIODeviceType>());

    auto savedState = engine.getPropertyStorage().getXmlProperty (SettingID::audioDeviceState);
    auto error = deviceManager.initialise (numInputChannelsToOpen, numOutputChannelsToOpen, savedState.get(), true);

    // Judged by whether a device is open rather than by the error text, which only goes to the
    // debug output.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        // Without a working device the program still runs, on the null device.
        juce::ignoreUnused (error);
        DBG ("Opening the audio device failed: " << error);
        openNullDevice();
    }

    rebuildWaveDeviceList();
}

void DeviceManager::openNullDevice()
{
    // Not treated as the user's choice, so the saved device is tried again next time.
    deviceManager.setCurrentAudioDeviceType (NullAudioIODeviceType::typeName, false);

    // Changing the type need not open a device, for instance when the null type is already the
    // current one, so it is then asked for by name. initialise has made sure that
    // getNullDeviceType finds one.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = setup.outputDeviceName = getNullDeviceType()->getDeviceName();
        deviceManager.setAudioDeviceSetup (setup, false);
    }

    jassert (deviceManager.getCurrentAudioDevice() != nullptr);
}

void DeviceManager::saveDeviceState()
{
    // JUCE returns no state until a setup has been explicitly chosen; the stored setting then
    // stays as it is.
    if (auto state = deviceManager.createStateXml())
        engine.getPropertyStorage().setXmlProperty (SettingID::audioDeviceState, *state);
}

void DeviceManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    saveDeviceState();

    if (isWaveDeviceListOutOfDate())
        rebuildWaveDeviceList();

    // Sent last, so that listeners find the rebuilt inputs. The synchronous send also cancels the
    // message that rebuildWaveDeviceList may just have queued, so they are told once.
    sendSynchronousChangeMessage();
}

//==============================================================================
double DeviceManager::getSampleRate() const
{
    // A device can be open and still report no usable rate, so zero or less also gives the
    // default. getBlockSize works the same way.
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

void DeviceManager::keepAwake (const void* owner, bool shouldKeepAwake)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shouldKeepAwake)
        wakeOwners.insert (owner);
    else
        wakeOwners.erase (owner);

    // Applies the change to a null device that is already open; one that starts later picks it up
    // in audioDeviceAboutToStart.
    if (auto* device = getNullDevice())
        device->setSleepWhenQuiet (! isKeptAwake());
}

NullAudioIODevice* DeviceManager::getNullDevice() const
{
    // Null both when no device is open and when a real one is.
    return dynamic_cast<NullAudioIODevice*> (deviceManager.getCurrentAudioDevice());
}

NullAudioIODeviceType* DeviceManager::getNullDeviceType()
{
    // Asking for the types makes JUCE create them if its list is still empty, which runs
    // createAudioDeviceTypes and so adds the null type.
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

    // A callback listed twice would be run twice per block and its output added twice.
    if (callbacks->contains (callback))
        return;

    // Told before it is published, so its first block cannot come ahead of
    // audioDeviceAboutToStart.
    if (runningDevice != nullptr)
        callback->audioDeviceAboutToStart (runningDevice);

    // The live list is never edited in place, because a running block may be walking through it; a
    // changed copy replaces it.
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
    publishCallbacks (std::move (newList));

    // publishCallbacks has waited for the running block, so no block can reach the callback after
    // it is told to stop.
    if (runningDevice != nullptr)
        callback->audioDeviceStopped();
}

// Callers hold callbackChangeLock, so only one list is replaced at a time. Calling this from
// inside an audio block would hang, as the block would wait for its own sequence number to move.
void DeviceManager::publishCallbacks (std::unique_ptr<CallbackList> newList)
{
    // The new list must be visible before the wait: a block starting later then loads it, and only
    // the running one can hold the old list. If the sequence reads 7, the block's end makes it 8;
    // should another block already have made it 9, that differs from 7 too, and that block has the
    // new list.
    liveCallbacks = newList.get();

    // If a block is running it may still hold the old list: wait until the sequence moves on.
    if (const auto sequence = callbackSequence.load(); (sequence & 1) != 0)
        while (callbackSequence.load() == sequence)
            juce::Thread::yield();

    // Frees the old list, which no block can be using any more.
    callbacks = std::move (newList);
}

void DeviceManager::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                      float* const* outputs, int numOutputs,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Cleared first, so the device plays silence when no callback is attached. Channels the device
    // doesn't want come as null pointers.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

    // Now odd. Everything that touches a published list has to happen between this and the second
    // increment, or a waiting thread could free the list too early.
    ++callbackSequence;

    measureInputLevels (inputs, numInputs, numSamples);

    if (auto* list = liveCallbacks.load())
    {
        for (int i = 0; i < list->size(); ++i)
        {
            auto* cb = list->getUnchecked (i);

            // The first callback writes straight into the device's buffers, which spares a mix
            // when it is the only one. The others may overwrite what they are given, so each gets
            // the cleared mix buffer and is added afterwards.
            if (i == 0)
            {
                cb->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
                continue;
            }

            // Sized when the device starts; this only allocates if a device breaks its promise.
            mixBuffer.setSize (juce::jmax (1, numOutputs), numSamples, false, false, true);
            mixBuffer.clear();
            auto* const* mixChannels = mixBuffer.getArrayOfWritePointers();

            cb->audioDeviceIOCallbackWithContext (inputs, numInputs, mixChannels, numOutputs, numSamples, context);

            // A callback gets a real buffer for each output channel; what it writes for one the
            // device left null is dropped.
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::add (outputs[ch], mixChannels[ch], numSamples);
        }
    }

    ++callbackSequence;
    ++numCallbacks;
}

void DeviceManager::waitForAudioBlockToFinish() const
{
    // callbackSequence is odd while a block runs; any change means that block is over.
    if (const auto sequence = callbackSequence.load(); (sequence & 1) != 0)
        while (callbackSequence.load() == sequence)
            juce::Thread::yield();
}

void DeviceManager::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::ScopedLock sl (callbackChangeLock);

    // The device isn't calling us yet, so the mix buffer is ours to resize.
    mixBuffer.setSize (juce::jmax (1, device->getActiveOutputChannels().countNumberOfSetBits()),
                       juce::jmax (1, device->getCurrentBufferSizeSamples()));

    // Set under the same lock that addAudioCallback takes, so a callback added around this moment
    // is told of the start once: either by the loop below or by addAudioCallback.
    runningDevice = device;

    if (auto* nullDevice = dynamic_cast<NullAudioIODevice*> (device))
        nullDevice->setSleepWhenQuiet (! isKeptAwake());

    for (auto* cb : *callbacks)
        cb->audioDeviceAboutToStart (device);
}

void DeviceManager::audioDeviceStopped()
{
    const juce::ScopedLock sl (callbackChangeLock);

    // A repeated stop, or one without a start, is ignored, so the callbacks get one
    // audioDeviceStopped per start.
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

//==============================================================================
void DeviceManager::measureInputLevels (const float* const* inputs, int numInputs, int numSamples) noexcept
{
    // Loaded once, so the whole block works on one list even if rebuildWaveDeviceList publishes
    // another meanwhile.
    auto* list = liveWaveList.load();

    if (list == nullptr || inputs == nullptr)
        return;

    for (auto* device : *list)
    {
        if (! device->isEnabled())
            continue;

        // A slot stays null when its index lies beyond the channels this block delivers, instead
        // of reading past the end of inputs.
        const float* channels[2] = {};
        auto& indexes = device->getInputIndexes();

        for (int i = 0; i < indexes.size() && i < 2; ++i)
            if (juce::isPositiveAndBelow (indexes.getUnchecked (i), numInputs))
                channels[i] = inputs[indexes.getUnchecked (i)];

        device->levelMeasurer.processChannels (channels, indexes.size(), numSamples);
    }
}

int DeviceManager::getNumWaveInDevices() const
{
    return waveInputs.size();
}

WaveInputDevice* DeviceManager::getWaveInDevice (int index) const
{
    // The array returns nullptr for an index out of range.
    return waveInputs[index];
}

juce::String DeviceManager::getCurrentDeviceDescription() const
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    // The active inputs are written in binary, so channels 0 and 1 give "11". Sample rate and
    // block size are left out, and changing them therefore doesn't rebuild the inputs.
    return device->getTypeName() + "|" + device->getName() + "|" + device->getActiveInputChannels().toString (2);
}

bool DeviceManager::isWaveDeviceListOutOfDate() const
{
    auto description = getCurrentDeviceDescription();
    // An empty description means a closed device, for which rebuildWaveDeviceList would leave the
    // inputs alone anyway.
    return description.isNotEmpty() && description != waveListDeviceDescription;
}

// The pair-start channels (even) saved for a device, e.g. "0 6 8".
juce::Array<int> DeviceManager::getSavedStereoPairs (const juce::String& deviceName) const
{
    juce::Array<int> pairs;
    auto text = engine.getPropertyStorage().getPropertyItem (SettingID::waveInStereoPairs, deviceName).toString();

    for (auto& token : juce::StringArray::fromTokens (text, " ", {}))
        if (token.containsOnly ("0123456789"))
            pairs.addIfNotAlreadyThere (token.getIntValue() & ~1);

    return pairs;
}

juce::StringArray DeviceManager::getDisabledWaveInputs (const juce::String& deviceName) const
{
    juce::StringArray names;

    if (auto xml = engine.getPropertyStorage().getXmlPropertyItem (SettingID::waveInEnabled, deviceName))
        for (auto* e : xml->getChildWithTagNameIterator ("INPUT"))
            if (! e->getBoolAttribute ("enabled", true))
                names.add (e->getStringAttribute ("name"));

    return names;
}

void DeviceManager::saveWaveInputEnablement()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (waveListDeviceName.isEmpty())
        return;

    // Inputs of other layouts (another pairing) keep their entries.
    juce::XmlElement xml ("WAVEINPUTS");

    if (auto old = engine.getPropertyStorage().getXmlPropertyItem (SettingID::waveInEnabled, waveListDeviceName))
        for (auto* e : old->getChildWithTagNameIterator ("INPUT"))
            if (getWaveInDeviceNamed (e->getStringAttribute ("name")) == nullptr)
                xml.addChildElement (new juce::XmlElement (*e));

    for (auto* device : waveInputs)
    {
        auto* e = xml.createNewChildElement ("INPUT");
        e->setAttribute ("name", device->getName());
        e->setAttribute ("enabled", device->isEnabled());
    }

    engine.getPropertyStorage().setXmlPropertyItem (SettingID::waveInEnabled, waveListDeviceName, xml);
}

// Ignored while any context is recording, since the rebuild could end the take. Either channel of
// a pair may be given: 4 and 5 both mean the pair starting at 4.
void DeviceManager::setStereoPair (int deviceChannel, bool shouldBeStereo)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* context : contexts)
        if (context->isRecording())
            return;

    if (waveListDeviceName.isEmpty() || deviceChannel < 0)
        return;

    auto pairs = getSavedStereoPairs (waveListDeviceName);
    const auto pairStart = deviceChannel & ~1;

    if (shouldBeStereo)
        pairs.addIfNotAlreadyThere (pairStart);
    else
        pairs.removeFirstMatchingValue (pairStart);

    pairs.sort();

    juce::StringArray tokens;

    for (auto p : pairs)
        tokens.add (juce::String (p));

    // Stored before the rebuild, which reads the pairs back through getSavedStereoPairs.
    engine.getPropertyStorage().setPropertyItem (SettingID::waveInStereoPairs, waveListDeviceName, tokens.joinIntoString (" "));
    rebuildWaveDeviceList();
}

// Works out the inputs the device should have, reuses the existing objects that still match,
// creates the rest, and publishes the new list to the audio thread. Replaced inputs are deleted
// only after both the audio thread and the contexts have moved on.
void DeviceManager::rebuildWaveDeviceList()
{
    JUCE_ASSERT_MESSAGE_THREAD

    struct Layout
    {
        juce::String name;
        // channels are the device's own channel numbers; indexes are their places in the packed
        // array the audio callback receives.
        juce::Array<int> channels, indexes;
    };

    juce::Array<Layout> layouts;
    auto* device = deviceManager.getCurrentAudioDevice();

    // While the device is closed (e.g. around other work on the card) the inputs stay as they are.
    if (device == nullptr)
        return;

    {
        const auto active = device->getActiveInputChannels();
        const auto names = device->getInputChannelNames();
        const auto pairs = getSavedStereoPairs (device->getName());

        auto channelName = [&names] (int channel)
        {
            auto name = names[channel].trim();
            // Channels are numbered from 1 for the user, so an unnamed channel 2 becomes "Input
            // 3".
            return name.isNotEmpty() ? name : "Input " + juce::String (channel + 1);
        };

        // The callback gets the active channels packed together, in channel order.
        juce::Array<int> activeChannels;

        for (int ch = 0; ch <= active.getHighestBit(); ++ch)
            if (active[ch])
                activeChannels.add (ch);

        for (int i = 0; i < activeChannels.size(); ++i)
        {
            const auto ch = activeChannels.getUnchecked (i);

            // With channels 0, 2 and 3 active and pair 2 saved, i = 0 gives a mono input on index
            // 0, and i = 1 a stereo input of channels 2 and 3 on indexes 1 and 2. A pair with one
            // side inactive falls back to mono. Past the end the array returns 0, which never
            // equals ch + 1.
            if ((ch & 1) == 0 && pairs.contains (ch) && activeChannels[i + 1] == ch + 1)
            {
                layouts.add ({ channelName (ch) + " + " + channelName (ch + 1), { ch, ch + 1 }, { i, i + 1 } });
                // The partner channel is used up by the pair.
                ++i;
            }
            else
            {
                layouts.add ({ channelName (ch), { ch }, { i } });
            }
        }
    }

    auto isKept = [&layouts] (const WaveInputDevice& d)
    {
        // The indexes count too: activating a lower channel shifts the packed positions, and an
        // input with the old ones would read the wrong channel. The reuse loop below has to apply
        // the same test.
        for (auto& l : layouts)
            if (l.name == d.getName() && l.channels == d.getDeviceChannels() && l.indexes == d.getInputIndexes())
                return true;

        return false;
    };

    // Recording from an input that is about to go away ends here, keeping the takes.
    for (auto* context : juce::Array<EditPlaybackContext*> (contexts))
        if (context->isRecording())
            for (auto* d : waveInputs)
                if (! isKept (*d) && context->isRecordingFrom (*d))
                    context->stopTransportKeepingTakes();

    const auto deviceName = device->getName();
    const auto disabled = getDisabledWaveInputs (deviceName);

    juce::OwnedArray<WaveInputDevice> oldInputs;
    // What is still in oldInputs after the loop is what gets replaced.
    oldInputs.swapWith (waveInputs);

    for (auto& l : layouts)
    {
        WaveInputDevice* kept = nullptr;

        for (int i = 0; i < oldInputs.size(); ++i)
        {
            auto* d = oldInputs.getUnchecked (i);

            if (l.name == d->getName() && l.channels == d->getDeviceChannels() && l.indexes == d->getInputIndexes())
            {
                // Takes ownership back without deleting, so pointers to this input stay valid.
                kept = oldInputs.removeAndReturn (i);
                break;
            }
        }

        if (kept == nullptr)
        {
            kept = new WaveInputDevice (engine, l.name, l.channels, l.indexes);

            // An input that went away earlier gets its settings back by name, for instance when a
            // pair is split and joined again.
            if (auto remembered = rememberedWaveSettings.find (l.name); remembered != rememberedWaveSettings.end())
                kept->applySettings (remembered->second);

            kept->InputDevice::setEnabled (! disabled.contains (l.name));
        }

        waveInputs.add (kept);
    }

    // From here isWaveDeviceListOutOfDate answers false until the device, its type or its active
    // inputs change.
    waveListDeviceDescription = getCurrentDeviceDescription();
    waveListDeviceName = deviceName;

    {
        const juce::ScopedLock sl (callbackChangeLock);
        auto newList = std::make_unique<WaveList> (waveInputs.begin(), waveInputs.size());
        // The same order as in publishCallbacks: publish, wait for the running block, then free
        // the old list. The inputs in oldInputs must outlive the wait, as that block may still be
        // measuring them.
        liveWaveList = newList.get();
        waitForAudioBlockToFinish();
        waveList = std::move (newList);
    }

    // The contexts let go of the replaced inputs before they are deleted.
    for (auto* context : contexts)
        context->rebuildInputs();

    // Only the replaced inputs are left here; their settings have to be read before the next step
    // deletes them.
    for (auto* d : oldInputs)
        rememberedWaveSettings[d->getName()] = d->getSettings();

    oldInputs.clear();
    sendChangeMessage();
}

WaveInputDevice* DeviceManager::getWaveInDeviceNamed (const juce::String& name) const
{
    for (auto* d : waveInputs)
        if (d->getName() == name)
            return d;

    return nullptr;
}

//==============================================================================
void DeviceManager::addPlaybackContext (EditPlaybackContext& context)
{
    // Contexts are kept as plain pointers, so each has to be removed before it is destroyed.
    JUCE_ASSERT_MESSAGE_THREAD
    contexts.addIfNotAlreadyThere (&context);
}

void DeviceManager::removePlaybackContext (EditPlaybackContext& context)
{
    // Removing a context that was never added does nothing.
    JUCE_ASSERT_MESSAGE_THREAD
    contexts.removeFirstMatchingValue (&context);
}

} // namespace tracktion_engine
