/*
 * Builds a hosted plugin instance from the stored description and chunk, runs audio through it and
 * carries its changes back to the edit. Loading happens once, in the constructor; if it fails,
 * instance stays null, and the methods that need it check for that. Audio is processed only
 * between initialise and deinitialise, which the prepared flag tracks, and travels through a
 * scratch buffer with the plugin's own channel count. The instance's callbacks merely set flags
 * and trigger handleAsyncUpdate, which then compares parameters and informs the edit. The chunk in
 * the tree can lag behind the instance until flushPluginStateToValueTree runs.
 */
#include "ExternalPlugin.h"
#include "Engine/devices/DeviceManager.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "Engine/core/UIBehaviour.h"
#include "PluginManager.h"

namespace tracktion_engine
{

static constexpr double fallbackSampleRate = 44100.0;
static constexpr int fallbackBlockSize = 512;
static constexpr int numHostChannels = 2;

//==============================================================================
void ExternalPlugin::writeDescription (juce::ValueTree& v, const juce::PluginDescription& d)
{
    v.setProperty (IDs::name, d.name, nullptr);
    v.setProperty (IDs::manufacturer, d.manufacturerName, nullptr);
    v.setProperty (IDs::uniqueId, d.uniqueId, nullptr);

    // Stored only when it adds something. readDescription falls back to uniqueId, so a plugin with
    // uniqueId 7 and no separate old id reads back 7 for both.
    if (d.deprecatedUid != 0 && d.deprecatedUid != d.uniqueId)
        v.setProperty (IDs::deprecatedUid, d.deprecatedUid, nullptr);

    v.setProperty (IDs::filename, d.fileOrIdentifier, nullptr);
    v.setProperty (IDs::format, d.pluginFormatName, nullptr);
}

juce::PluginDescription ExternalPlugin::readDescription (const juce::ValueTree& v)
{
    juce::PluginDescription d;
    d.name = v[IDs::name].toString();
    d.manufacturerName = v[IDs::manufacturer].toString();
    d.uniqueId = static_cast<int> (v[IDs::uniqueId]);
    d.deprecatedUid = static_cast<int> (v.getProperty (IDs::deprecatedUid, d.uniqueId));
    d.fileOrIdentifier = v[IDs::filename].toString();
    d.pluginFormatName = v[IDs::format].toString();
    return d;
}

/** The scanned description of the same plugin, which knows more than the state does. */
static juce::PluginDescription findKnownDescription (Engine& engine, const juce::PluginDescription& stored)
{
    // File and format must both match, and then either id is enough. The ids are needed because
    // one file can contain several plugins.
    for (auto& known : engine.getPluginManager().knownPluginList.getTypes())
        if (known.fileOrIdentifier == stored.fileOrIdentifier
             && known.pluginFormatName == stored.pluginFormatName
             && (known.uniqueId == stored.uniqueId || known.deprecatedUid == stored.deprecatedUid))
            return known;

    return stored;
}

//==============================================================================
ExternalPlugin::ExternalPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    loadInstance();
}

// The instance must outlive its editor, and it is released and destroyed only after this object
// has stopped listening to it.
ExternalPlugin::~ExternalPlugin()
{
    notifyListenersOfDeletion();
    cancelPendingUpdate();

    // The window may show the instance's editor: it goes first.
    windowState->deleteWindow();

    if (instance != nullptr)
    {
        instance->removeListener (this);

        if (prepared)
            instance->releaseResources();

        instance.reset();
    }
}

void ExternalPlugin::loadInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    description = findKnownDescription (edit.engine, readDescription (state));

    auto& devices = edit.engine.getDeviceManager();
    // Rate and block size are 0 or less when no device is running, and the fallbacks then apply.
    // These are starting values; initialise sets the ones used for playback.
    auto rate = devices.getSampleRate() > 0.0 ? devices.getSampleRate() : fallbackSampleRate;
    auto blockSize = devices.getBlockSize() > 0 ? devices.getBlockSize() : fallbackBlockSize;

    juce::String error;
    instance = edit.engine.getPluginManager().pluginFormatManager.createPluginInstance (description, rate, blockSize, error);

    // Returning here leaves the chunk in the state untouched, so the settings of a plugin that
    // can't be loaded are kept.
    if (instance == nullptr)
    {
        loadError = error.isNotEmpty() ? error : TRANS("The plugin could not be loaded");
        return;
    }

    // The stereo layout is a request that the plugin may refuse. The result isn't checked because
    // applyToBuffer asks for the actual channel counts and maps between them.
    instance->enableAllBuses();

    if (instance->getBusCount (true) > 0)
        instance->setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::stereo());

    if (instance->getBusCount (false) > 0)
        instance->setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::stereo());

    // The settings go in before the parameters are described, so the list that later reports are
    // compared with already reflects them.
    loadChunk (state[IDs::state].toString());

    // Listening starts after the chunk is in, so loading an edit doesn't count as a change.
    parameterInfo = describeParameters (*instance);
    instance->addListener (this);
}

// Used both at loading and when restoring. Empty or undecodable text leaves the instance with the
// settings it has.
void ExternalPlugin::loadChunk (const juce::String& base64)
{
    if (instance == nullptr || base64.isEmpty())
        return;

    juce::MemoryBlock chunk;

    if (chunk.fromBase64Encoding (base64) && chunk.getSize() > 0)
        instance->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

//==============================================================================
juce::String ExternalPlugin::getName() const
{
    if (description.name.isNotEmpty())
        return description.name;

    return state[IDs::name].toString();
}

juce::String ExternalPlugin::getSelectableDescription()
{
    return getName() + " (" + description.pluginFormatName + ")";
}

int ExternalPlugin::getNumOutputChannelsGivenInputs (int numInputChannels)
{
    if (instance == nullptr)
        return numInputChannels;

    // A plugin without outputs still reports one channel, while a missing instance reports the
    // input count because audio passes through unchanged.
    return juce::jmax (1, instance->getTotalNumOutputChannels());
}

//==============================================================================
void ExternalPlugin::initialise (const PluginInitialisationInfo& info)
{
    if (instance == nullptr)
        return;

    // processBlock takes one buffer for input and output, so it must hold the larger of the two
    // counts: 1 input and 6 outputs need 6 channels.
    auto numChannels = juce::jmax (numHostChannels, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    // At least one sample long, since applyToBuffer advances by the scratch length and would never
    // finish with a length of 0.
    scratch.setSize (numChannels, juce::jmax (1, info.blockSizeSamples));
    midiScratch.ensureSize (256);

    // initialise may be called again without deinitialise in between, so resources from the
    // earlier preparation are released first.
    if (prepared)
        instance->releaseResources();

    instance->setRateAndBufferSizeDetails (info.sampleRate, info.blockSizeSamples);
    instance->prepareToPlay (info.sampleRate, info.blockSizeSamples);
    prepared = true;
}

void ExternalPlugin::deinitialise()
{
    if (instance != nullptr && prepared)
        instance->releaseResources();

    prepared = false;
}

void ExternalPlugin::reset()
{
    if (instance != nullptr)
        instance->reset();
}

void ExternalPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto* dest = rc.destBuffer;

    if (instance == nullptr || ! prepared || dest == nullptr || dest->getNumChannels() == 0)
        return;

    // Holding the callback lock keeps processing apart from code that takes the same lock to
    // change or suspend the instance. A suspended plugin leaves the buffer as it was.
    const juce::ScopedLock sl (instance->getCallbackLock());

    if (instance->isSuspended())
        return;

    auto numDestChannels = dest->getNumChannels();
    auto numPluginChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    // The channel counts may have changed since initialise sized the scratch buffer, so they are
    // limited to what it holds instead of allocating here.
    numPluginChannels = juce::jlimit (1, scratch.getNumChannels(), numPluginChannels);

    // The plugin works on its own channel layout; a block longer than prepared is done in slices.
    for (int done = 0; done < rc.bufferNumSamples;)
    {
        // With 512 samples prepared, a block of 1200 is processed as 512, 512 and 176.
        auto num = juce::jmin (scratch.getNumSamples(), rc.bufferNumSamples - done);
        auto start = rc.bufferStartSample + done;

        // The last channel is repeated when the track has fewer than the plugin: a mono buffer
        // feeds both sides of a stereo plugin.
        for (int ch = 0; ch < numPluginChannels; ++ch)
            scratch.copyFrom (ch, 0, *dest, juce::jmin (ch, numDestChannels - 1), start, num);

        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), numPluginChannels, 0, num);
        // Cleared for each slice because the plugin may have written MIDI output into it, which
        // would otherwise come back as input.
        midiScratch.clear();
        instance->processBlock (block, midiScratch);

        // The same rule in reverse: the single output of a mono plugin goes to both channels of a
        // stereo buffer.
        for (int ch = 0; ch < numDestChannels; ++ch)
            dest->copyFrom (ch, start, block, juce::jmin (ch, numPluginChannels - 1), 0, num);

        done += num;
    }
}

//==============================================================================
void ExternalPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    if (! v.hasProperty (IDs::state))
        return;

    auto chunk = v[IDs::state].toString();
    // The chunk goes into the tree as well as into the instance, so both hold the same settings
    // before the next flush.
    state.setProperty (IDs::state, chunk, getUndoManager());
    loadChunk (chunk);
}

void ExternalPlugin::flushPluginStateToValueTree()
{
    Plugin::flushPluginStateToValueTree();

    // Without an instance there is nothing newer to write, and going on would remove the stored
    // chunk.
    if (instance == nullptr)
        return;

    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);

    // An empty chunk removes the property, so old settings aren't loaded into the plugin next
    // time.
    if (chunk.getSize() > 0)
        state.setProperty (IDs::state, chunk.toBase64Encoding(), nullptr);
    else
        state.removeProperty (IDs::state, nullptr);
}

juce::ValueTree ExternalPlugin::createStateCopy()
{
    auto copy = Plugin::createStateCopy();

    if (instance == nullptr)
        return copy;

    // Asks the instance directly, so the copy has settings that haven't been flushed yet, while
    // the state and the dirty flag stay unchanged.
    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);

    if (chunk.getSize() > 0)
        copy.setProperty (IDs::state, chunk.toBase64Encoding(), nullptr);

    return copy;
}

//==============================================================================
void ExternalPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    // Any thread, often the audio thread: flag it now, tell the edit on the message thread.
    markAsDirty();
    triggerAsyncUpdate();
}

void ExternalPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Changed parameter information alone doesn't mark the plugin dirty, since it says nothing
    // about the settings to be saved.
    if (details.parameterInfoChanged)
    {
        parameterInfoMayHaveChanged = true;
        triggerAsyncUpdate();
    }

    if (details.programChanged || details.nonParameterStateChanged)
    {
        markAsDirty();
        triggerAsyncUpdate();
    }
}

void ExternalPlugin::handleAsyncUpdate()
{
    if (isDetached())
        return;

    // The flag is cleared before the comparison, so a report arriving during it sets the flag
    // again and isn't lost.
    if (parameterInfoMayHaveChanged.exchange (false))
        rebuildWindowIfParametersChanged();

    // The dirty flag is left set here, because the flush still needs it to know that the chunk is
    // out of date.
    if (isDirty())
        edit.pluginChanged (*this);
}

// Makes one line per parameter, such as Cutoff, Hz and 100 joined by tabs. Current values are left
// out, so moving a control doesn't make two lists differ.
juce::StringArray ExternalPlugin::describeParameters (juce::AudioProcessor& processor)
{
    juce::StringArray lines;

    for (auto* parameter : processor.getParameters())
        lines.add (parameter->getName (128) + "\t" + parameter->getLabel() + "\t" + juce::String (parameter->getNumSteps()));

    return lines;
}

void ExternalPlugin::rebuildWindowIfParametersChanged()
{
    if (instance == nullptr)
        return;

    // Hosts hear "parameter information changed" with many a value or program
    // change too; the editor is rebuilt only when its parameters really differ,
    // so that it isn't taken away from under the user's mouse for nothing.
    auto now = describeParameters (*instance);

    if (now == parameterInfo)
        return;

    // Updated even with no window open, so the next report is compared with the current
    // parameters.
    parameterInfo = now;

    if (windowState->pluginWindow != nullptr)
        edit.engine.getUIBehaviour().recreatePluginWindowContentAsync (*this);
}

} // namespace tracktion_engine
