/*
 * Keeps a plugin value in step between an atomic copy, a property in the state tree and the
 * listeners. setParameter() changes the atomic and then the property, while a change made in the
 * tree comes back through the property callback and takeValue(). Comparing with the atomic keeps
 * the two paths from answering each other. The automation curve is looked up afresh whenever a
 * matching child of the plugin state comes, goes or changes its paramID.
 */
#include "AutomatableParameter.h"
#include "Engine/core/IDs.h"
#include "Plugin.h"
#include "Engine/model/ValueRepair.h"

namespace tracktion_engine
{

// Until a value is attached, the parameter stands at 0 moved into its range: with a range of 20 to
// 20000 it starts at 20.
AutomatableParameter::AutomatableParameter (Plugin& owner, const juce::String& id,
                                            const juce::String& name, juce::NormalisableRange<float> range)
    : paramID (id), plugin (owner), paramName (name), valueRange (range),
      storedLimits (std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()),
      currentValue (range.snapToLegalValue (0.0f)),
      pluginState (owner.state)
{
    bindCurve();
    pluginState.addListener (this);
}

AutomatableParameter::~AutomatableParameter()
{
    // An AsyncUpdater must not be destroyed with an update pending, and a late callback would
    // reach a dead object.
    cancelPendingUpdate();
    detachFromState();
}

float AutomatableParameter::getCurrentNormalisedValue() const
{
    // A value taken from the property may lie outside the range, so it is snapped first: with a
    // range of 0 to 1, a stored 1.5 gives 1.
    return valueRange.convertTo0to1 (valueRange.snapToLegalValue (getCurrentValue()));
}

void AutomatableParameter::setParameter (float newValue, juce::NotificationType notification)
{
    if (std::isnan (newValue))
        return;

    newValue = valueRange.snapToLegalValue (newValue);

    // The cached copy changes first, so the property notification below is seen as nothing new.
    auto oldValue = currentValue.exchange (newValue);

    // The write returns at once through valueTreePropertyChanged(). Going from 0.2 to 0.5,
    // takeValue() finds 0.5 already there and stays silent. Written the other way round, it would
    // notify even under dontSendNotification, and oldValue below would already read 0.5.
    if (attachedValue != nullptr)
        *attachedValue = newValue;

    if (notification == juce::dontSendNotification)
        return;

    // Goes out for each notifying call, even when the value stays the same; currentValueChanged
    // below needs a real difference.
    listeners.call ([&] (Listener& l) { l.parameterChanged (*this, newValue); });

    if (oldValue != newValue)
    {
        if (notification == juce::sendNotificationAsync)
            triggerAsyncUpdate();
        else
            listeners.call ([&] (Listener& l) { l.currentValueChanged (*this, newValue); });
    }
}

void AutomatableParameter::setNormalisedParameter (float newNormalisedValue, juce::NotificationType notification)
{
    setParameter (valueRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newNormalisedValue)), notification);
}

//==============================================================================
void AutomatableParameter::attachToCurrentValue (juce::CachedValue<float>& value)
{
    detachFromCurrentValue();

    attachedValue = &value;
    attachedProperty = value.getPropertyID();

    // The plugin state already has this listener, so only a property living in another tree needs
    // a second registration. The member is assigned before listening, because reassigning a
    // ValueTree that has listeners triggers valueTreeRedirected().
    if (value.getValueTree() != pluginState)
    {
        attachedState = value.getValueTree();
        attachedState.addListener (this);
    }

    // Taken silently: listeners are not told of the value found on attaching.
    currentValue = readAttachedProperty();
}

// currentValue is left as it was, so the audio thread goes on with the last value.
void AutomatableParameter::detachFromCurrentValue()
{
    attachedState.removeListener (this);
    attachedState = {};
    attachedValue = nullptr;
    attachedProperty = {};
}

float AutomatableParameter::readAttachedProperty() const
{
    // Read from the tree rather than the CachedValue: inside a property notification
    // the CachedValue may not have heard of the change yet.
    auto& tree = attachedValue->getValueTree();
    auto fallback = attachedValue->getDefault();

    if (tree.hasProperty (attachedProperty))
        return limitStoredValue (static_cast<float> (tree.getProperty (attachedProperty)),
                                 storedLimits.getStart(), storedLimits.getEnd(), fallback);

    return fallback;
}

void AutomatableParameter::setStoredValueLimits (juce::Range<float> limits)
{
    storedLimits = limits;

    // Only the atomic copy is brought within the new limits here; the tree keeps what it has until
    // repairStoredValue() rewrites it.
    if (attachedValue != nullptr)
        takeValue (readAttachedProperty(), juce::dontSendNotification);
}

bool AutomatableParameter::repairStoredValue (ValueRepairLog* log)
{
    if (attachedValue == nullptr)
        return false;

    auto tree = attachedValue->getValueTree();

    // A missing property already reads as the default, so nothing is written for it.
    if (! tree.hasProperty (attachedProperty))
        return false;

    auto stored = tree.getProperty (attachedProperty);
    auto value = static_cast<float> (stored);
    auto repaired = readAttachedProperty();

    // An acceptable value reads back unchanged. With limits of 0 to 2, a stored 5 reads as 2 and
    // is repaired; a NaN equals nothing, so it always gets past this test.
    if (repaired == value)
        return false;

    tree.setProperty (attachedProperty, repaired, nullptr);

    if (log != nullptr)
        log->add (tree, attachedProperty, stored, repaired);

    return true;
}

void AutomatableParameter::updateFromAttachedValue()
{
    if (attachedValue != nullptr)
        takeValue (readAttachedProperty(), juce::sendNotificationSync);
}

// Takes over a value from the tree without snapping it to the range. Listeners get
// currentValueChanged only when it differs from the copy, and never parameterChanged, which
// belongs to setParameter().
void AutomatableParameter::takeValue (float newValue, juce::NotificationType notification)
{
    if (currentValue.exchange (newValue) != newValue && notification != juce::dontSendNotification)
        listeners.call ([&] (Listener& l) { l.currentValueChanged (*this, newValue); });
}

//==============================================================================
juce::String AutomatableParameter::valueToString (float value) const
{
    if (valueToStringFunction != nullptr)
        return valueToStringFunction (value);

    return juce::String (value, 3);
}

float AutomatableParameter::stringToValue (const juce::String& text) const
{
    if (stringToValueFunction != nullptr)
        return stringToValueFunction (text);

    return static_cast<float> (text.getDoubleValue());
}

//==============================================================================
void AutomatableParameter::bindCurve()
{
    // The search doesn't stop at the first match, so of several curves with this paramID the last
    // one is used. Without a match the curve is given an invalid tree.
    juce::ValueTree curveState;

    for (auto child : pluginState)
        if (child.hasType (IDs::AUTOMATIONCURVE) && child[IDs::paramID].toString() == paramID)
            curveState = child;

    curve.setState (curveState, plugin.getUndoManager());
}

AutomationCurve& AutomatableParameter::getOrCreateCurve()
{
    if (! curve.state.isValid() && pluginState.isValid())
    {
        juce::ValueTree curveState (IDs::AUTOMATIONCURVE);
        // The paramID must be set before the child is added, since bindCurve() runs during
        // appendChild() and finds the curve by it.
        curveState.setProperty (IDs::paramID, paramID, nullptr);
        pluginState.appendChild (curveState, plugin.getUndoManager());   // rebinds through the listener
    }

    return curve;
}

//==============================================================================
void AutomatableParameter::beginParameterChangeGesture()
{
    listeners.call ([this] (Listener& l) { l.parameterChangeGestureBegin (*this); });
}

void AutomatableParameter::endParameterChangeGesture()
{
    listeners.call ([this] (Listener& l) { l.parameterChangeGestureEnd (*this); });
}

void AutomatableParameter::addListener (Listener* l)       { listeners.add (l); }
void AutomatableParameter::removeListener (Listener* l)    { listeners.remove (l); }

// May run twice, when the plugin leaves its edit and again from the destructor; removing a
// listener that is no longer there does nothing.
void AutomatableParameter::detachFromState()
{
    detachFromCurrentValue();
    pluginState.removeListener (this);
}

//==============================================================================
void AutomatableParameter::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    // A ValueTree listener also hears of changes in nested children, so the tree is compared as
    // well as the property name.
    if (attachedValue != nullptr && property == attachedProperty && v == attachedValue->getValueTree())
        takeValue (readAttachedProperty(), juce::sendNotificationSync);
    else if (property == IDs::paramID && v.hasType (IDs::AUTOMATIONCURVE) && v.getParent() == pluginState)
        bindCurve();
}

void AutomatableParameter::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == pluginState && child.hasType (IDs::AUTOMATIONCURVE))
        bindCurve();
}

void AutomatableParameter::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The child has already left the tree when this is called, so the new search can't find it
    // again.
    if (parent == pluginState && child.hasType (IDs::AUTOMATIONCURVE))
        bindCurve();
}

void AutomatableParameter::valueTreeRedirected (juce::ValueTree&)
{
    bindCurve();
}

void AutomatableParameter::handleAsyncUpdate()
{
    // Read at delivery, so several quick asynchronous changes arrive as one call with the latest
    // value.
    auto value = getCurrentValue();
    listeners.call ([&] (Listener& l) { l.currentValueChanged (*this, value); });
}

} // namespace tracktion_engine
