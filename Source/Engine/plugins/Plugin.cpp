/*
 * Keeps a plugin's tree, its parameters and the atomic flags read by the audio thread in step. The
 * constructor reads the tree once; later changes arrive through valueTreePropertyChanged, but only
 * after startListeningToState. setEnabled writes to the tree and lets that callback update the
 * flag, while setProcessingEnabled sets its flag directly as well. detachFromEdit is final: it
 * stops the listening, frees the parameters from the state and closes the window, and
 * startListeningToState does nothing afterwards.
 */
#include "Plugin.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/core/Engine.h"
#include "Engine/core/UIBehaviour.h"
#include "Engine/core/NonFiniteSamples.h"

namespace tracktion_engine
{

Plugin::Plugin (PluginCreationInfo info)
    : edit (info.edit), state (info.state), itemID (EditItemID::fromID (info.state))
{
    jassert (state.hasType (IDs::PLUGIN));

    enabled.referTo (state, IDs::enabled, getUndoManager(), true);
    enabledFlag = enabled.get();
    processingFlag = static_cast<bool> (state.getProperty (IDs::process, true));

    windowState = std::make_unique<WindowState> (*this);
}

Plugin::~Plugin()
{
    notifyListenersOfDeletion();

    if (listening)
        state.removeListener (this);

    // Parameters are reference counted and may be held elsewhere after the plugin has gone, so
    // they must let go of its state.
    for (auto* p : parameters)
        p->detachFromState();

    windowState.reset();
}

void Plugin::startListeningToState()
{
    if (! listening && ! detached)
    {
        listening = true;
        state.addListener (this);
    }

    // Only now does canBeDisabled() answer for the real type.
    enabledFlag = enabled.get() || ! canBeDisabled();
}

void Plugin::detachFromEdit()
{
    if (detached)
        return;

    // Set before anything else, so code called during the steps below already sees the plugin as
    // detached.
    detached = true;

    if (listening)
        state.removeListener (this);

    listening = false;

    for (auto* p : parameters)
        p->detachFromState();

    windowState->stopTimer();
    windowState->deleteWindow();
    notifyListenersOfDeletion();
}

//==============================================================================
juce::String Plugin::getSelectableDescription()
{
    return getName() + " Plugin";
}

juce::String Plugin::getShortName (int suggestedMaxLength)
{
    return getName().substring (0, juce::jmax (1, suggestedMaxLength));
}

juce::UndoManager* Plugin::getUndoManager() const noexcept
{
    return &edit.getUndoManager();
}

//==============================================================================
void Plugin::setEnabled (bool shouldBeEnabled)
{
    // Switching on is accepted for every plugin; only switching off depends on canBeDisabled.
    if (shouldBeEnabled || canBeDisabled())
        enabled = shouldBeEnabled;
}

void Plugin::setProcessingEnabled (bool shouldProcess)
{
    // A missing property means on, so switching on doesn't add it to a tree that never had it. It
    // is written only to switch off or to replace an existing value.
    if (! shouldProcess || state.hasProperty (IDs::process))
        state.setProperty (IDs::process, shouldProcess, nullptr);

    processingFlag = shouldProcess;
}

void Plugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    // A tree's listener also hears about changes in its children, which are not this plugin's own
    // properties.
    if (v != state)
        return;

    // Returns before changed(), so the engine's switching of processing doesn't count as a change
    // of the plugin.
    if (property == IDs::process)
    {
        processingFlag = static_cast<bool> (state.getProperty (IDs::process, true));
        return;
    }

    // Read from the tree, so the result doesn't depend on whether the cached value has heard of
    // the change yet.
    if (property == IDs::enabled)
        enabledFlag = static_cast<bool> (state.getProperty (IDs::enabled, true)) || ! canBeDisabled();

    changed();
}

//==============================================================================
AutomatableParameter::Ptr Plugin::addParam (const juce::String& paramID, const juce::String& name,
                                            juce::NormalisableRange<float> valueRange,
                                            std::function<juce::String (float)> valueToString,
                                            std::function<float (const juce::String&)> stringToValue)
{
    // IDs must be unique within the plugin, because the lookup returns the first match.
    jassert (getAutomatableParameterByID (paramID) == nullptr);

    AutomatableParameter::Ptr p (new AutomatableParameter (*this, paramID, name, valueRange));
    p->valueToStringFunction = std::move (valueToString);
    p->stringToValueFunction = std::move (stringToValue);
    parameters.add (p);
    return p;
}

juce::Array<AutomatableParameter*> Plugin::getAutomatableParameters() const
{
    juce::Array<AutomatableParameter*> result;

    for (auto* p : parameters)
        result.add (p);

    return result;
}

AutomatableParameter::Ptr Plugin::getAutomatableParameterByID (const juce::String& paramID) const
{
    for (auto* p : parameters)
        if (p->paramID == paramID)
            return p;

    return {};
}

//==============================================================================
void Plugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    // All attached values are set before any parameter updates, so the first parameter to update
    // already finds the complete new settings in the tree. Parameters without an attached value
    // have nothing to restore in this pass.
    for (auto* p : parameters)
    {
        if (auto* value = p->getAttachedValue())
        {
            auto property = value->getPropertyID();

            if (v.hasProperty (property))
                *value = static_cast<float> (v.getProperty (property));
            else
                value->resetToDefault();
        }
    }

    for (auto* p : parameters)
        p->updateFromAttachedValue();
}

void Plugin::flushPluginStateToValueTree()
{
    if (windowState == nullptr)
        return;

    // Written without undo: this is bookkeeping, not an edit of the user's.
    auto bounds = windowState->lastWindowBounds;

    // A position of exactly 0, 0 counts as not set and isn't written; 0, 40 is.
    if (! bounds.getPosition().isOrigin())
    {
        state.setProperty (IDs::windowX, bounds.getX(), nullptr);
        state.setProperty (IDs::windowY, bounds.getY(), nullptr);
    }
}

//==============================================================================
Track* Plugin::getOwnerTrack() const
{
    if (detached)
        return nullptr;

    return edit.findTrackForState (state.getParent());
}

void Plugin::deleteFromParent()
{
    auto parent = state.getParent();

    // A plugin already out of its list has no parent, which makes a second call harmless.
    if (! parent.isValid() || parent.hasType (IDs::MASTERVOLUME))
        return;

    // Called through plain pointers (a list's entry, a window's plugin): the list
    // lets go of this object while the state is removed, so it is held until then.
    Ptr keepAlive (this);
    windowState->stopTimer();
    windowState->deleteWindow();
    parent.removeChild (state, getUndoManager());
}

//==============================================================================
Plugin::WindowState::WindowState (Plugin& p)
    : PluginWindowState (p.edit.engine), plugin (p)
{
    // One stored coordinate is enough, and the other then reads as 0: windowX 120 alone gives 120,
    // 0.
    if (p.state.hasProperty (IDs::windowX) || p.state.hasProperty (IDs::windowY))
        lastWindowBounds.setPosition (static_cast<int> (p.state[IDs::windowX]),
                                      static_cast<int> (p.state[IDs::windowY]));
}

//==============================================================================
void Plugin::silenceNonFiniteOutput (const PluginRenderContext& rc)
{
    auto* buffer = rc.destBuffer;

    if (buffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    bool found = false;

    // Goes on after the first hit, since each channel has to be silenced and not just detected.
    for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
        if (silenceNonFiniteSamples (buffer->getWritePointer (ch, rc.bufferStartSample), rc.bufferNumSamples))
            found = true;

    // exchange returns the old value, so only the first bad block triggers the report, however
    // many follow.
    if (found && ! madeNonFiniteOutput.exchange (true))
        nonFiniteReport.triggerAsyncUpdate();
}

void Plugin::NonFiniteReport::handleAsyncUpdate()
{
    plugin.edit.engine.getUIBehaviour().showWarningAlert ({}, TRANS ("An effect produced damaged audio, which plays as silence:")
                                                                   + "\n" + plugin.getName());
}

} // namespace tracktion_engine
