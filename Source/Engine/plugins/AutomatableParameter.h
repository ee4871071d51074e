#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include "AutomationCurve.h"

namespace tracktion_engine
{

class Plugin;
class ValueRepairLog;

/** One value of a plugin that editors, automation and programs set. Its value
    normally lives in a property of the plugin's state (see attachToCurrentValue),
    so it is saved with the edit and follows undo; the parameter keeps an atomic
    copy that the audio thread reads. Its automation points are stored in an
    AUTOMATIONCURVE child of the plugin's state, marked with its paramID. */
class AutomatableParameter  : public juce::ReferenceCountedObject,
                              private juce::ValueTree::Listener,
                              private juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AutomatableParameter>;
    using Array = juce::ReferenceCountedArray<AutomatableParameter>;

    AutomatableParameter (Plugin& owner,
                          const juce::String& paramID,
                          const juce::String& name,
                          juce::NormalisableRange<float> valueRange);
    ~AutomatableParameter() override;

    const juce::String paramID;

    Plugin& getPlugin() const noexcept                      { return plugin; }
    juce::String getParameterName() const                   { return paramName; }
    juce::NormalisableRange<float> getValueRange() const    { return valueRange; }

    /** The value the audio thread uses. A value written directly into the attached
        property is taken as it is, even outside the range, as long as it lies within
        the stored-value limits; one that isn't a finite number reads as the default. */
    float getCurrentValue() const noexcept                  { return currentValue.load (std::memory_order_relaxed); }
    float getCurrentNormalisedValue() const;

    /** Sets the value, clamped to the range, and writes it to the attached value
        (through its undo manager). Listeners hear of it unless told not to. A value
        that isn't a number is ignored. */
    void setParameter (float newValue, juce::NotificationType);
    void setNormalisedParameter (float newNormalisedValue, juce::NotificationType);

    //==============================================================================
    /** Makes the property behind a CachedValue the home of this parameter's value:
        setParameter writes it, and any change of the property (undo, loading, an
        editor) updates the parameter. The CachedValue must outlive the attachment. */
    void attachToCurrentValue (juce::CachedValue<float>&);
    void detachFromCurrentValue();
    juce::CachedValue<float>* getAttachedValue() const noexcept    { return attachedValue; }

    /** Takes the value of the attached property again (the property's default when missing). */
    void updateFromAttachedValue();

    /** What a value written straight into the attached property may be, for a
        plugin that knows (a fader may stand above its top, but not at +200 dB);
        any finite number unless set. */
    void setStoredValueLimits (juce::Range<float>);
    juce::Range<float> getStoredValueLimits() const noexcept        { return storedLimits; }

    /** Puts a stored value that is not a finite number (the default) or lies outside
        the stored-value limits (clamped) right in the tree, without undo, and
        records it in the log when given one. True when it did. */
    bool repairStoredValue (ValueRepairLog*);

    //==============================================================================
    std::function<juce::String (float)> valueToStringFunction;
    std::function<float (const juce::String&)> stringToValueFunction;

    /** The value as text: the plugin's converter, else the number with three decimals. */
    juce::String valueToString (float value) const;
    /** Text back to a value, unclamped: the plugin's converter, else the leading number. */
    float stringToValue (const juce::String& text) const;

    //==============================================================================
    /** The stored automation points; an empty curve until an AUTOMATIONCURVE for this parameter exists. */
    AutomationCurve& getCurve() noexcept                    { return curve; }
    bool hasAutomationPoints() const                        { return curve.getNumPoints() > 0; }

    /** Adds this parameter's AUTOMATIONCURVE child to the plugin state when missing (undoable). */
    AutomationCurve& getOrCreateCurve();

    //==============================================================================
    void beginParameterChangeGesture();
    void endParameterChangeGesture();

    struct Listener
    {
        virtual ~Listener() = default;

        /** The value changed, from setParameter with a notification or from its
            property (undo, loading, an editor). Called on the message thread. */
        virtual void currentValueChanged (AutomatableParameter&, float /*newValue*/) {}

        /** setParameter with a notification was called; synchronous with it. */
        virtual void parameterChanged (AutomatableParameter&, float /*newValue*/) {}

        virtual void parameterChangeGestureBegin (AutomatableParameter&) {}
        virtual void parameterChangeGestureEnd (AutomatableParameter&) {}
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Stops following the plugin state; called when the plugin leaves its edit. */
    void detachFromState();

private:
    Plugin& plugin;
    const juce::String paramName;
    const juce::NormalisableRange<float> valueRange;
    juce::Range<float> storedLimits;
    std::atomic<float> currentValue;

    juce::ValueTree pluginState, attachedState;
    juce::CachedValue<float>* attachedValue = nullptr;
    juce::Identifier attachedProperty;
    AutomationCurve curve;
    juce::ListenerList<Listener> listeners;

    float readAttachedProperty() const;
    void takeValue (float newValue, juce::NotificationType);
    void bindCurve();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (AutomatableParameter)
};

} // namespace tracktion_engine
