#pragma once

#include "Engine/tracktion_engine.h"
#include "ParameterRowDescriptor.h"

namespace Brevane
{

/** The content of a plugin window: it tells the window whether the user may
    resize it and which constrainer to use. */
class PluginEditor  : public juce::Component
{
public:
    virtual bool allowWindowResizing() = 0;
    virtual juce::ComponentBoundsConstrainer* getBoundsConstrainer() = 0;
};

/** One row of an editor as the row table writes it: a descriptor text and a
    step in parameter units (0 = continuous). */
struct ParameterRowFormat
{
    std::string descriptor;
    double step = 0.0;
};

/** The one editor of the built-in effects: a column of rows (a label with a
    slider, a label with choice buttons, or a single command button), each slider
    and selector driven by a row descriptor and bound to one value of the plugin.
    Which rows an effect gets is BuiltinEffectRows' table. */
class BuiltinPluginEditor  : public PluginEditor
{
public:
    explicit BuiltinPluginEditor (tracktion_engine::Plugin&);
    ~BuiltinPluginEditor() override;

    bool allowWindowResizing() override                         { return false; }
    juce::ComponentBoundsConstrainer* getBoundsConstrainer() override   { return &constrainer; }

    void addRow (juce::Component*);

    /** Puts a new row in place of an existing one, deleting the old. */
    void replaceRow (int index, juce::Component* newRow);

    int getNumRows() const noexcept                             { return rows.size(); }
    juce::Component* getRow (int index) const noexcept          { return rows[index]; }

    void resized() override;

    tracktion_engine::Plugin& plugin;

    //==============================================================================
    class SliderRow  : public juce::Component,
                       private juce::ValueTree::Listener,
                       private tracktion_engine::AutomatableParameter::Listener
    {
    public:
        SliderRow (juce::Colour background, const ParameterRowFormat&, juce::CachedValue<float>*);
        SliderRow (juce::Colour background, const ParameterRowFormat&, juce::CachedValue<int>*);
        SliderRow (juce::Colour background, const ParameterRowFormat&, tracktion_engine::AutomatableParameter::Ptr);
        ~SliderRow() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The value rounded to a whole number of steps, halves away from zero;
            unchanged when the count of steps is not finite. */
        static double roundToStep (double value, double step);

        juce::Slider slider;
        juce::Label label;

    private:
        juce::Colour background;
        ParameterRowDescriptor descriptor;
        double step = 0.0;
        juce::CachedValue<float>* cachedFloat = nullptr;
        juce::CachedValue<int>* cachedInt = nullptr;
        tracktion_engine::AutomatableParameter::Ptr parameter;
        juce::ValueTree listenedTree;

        void setUp();
        float readBoundValue() const;
        void setSliderFromBoundValue();
        void sliderMoved();

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void currentValueChanged (tracktion_engine::AutomatableParameter&, float) override;

        JUCE_DECLARE_NON_COPYABLE (SliderRow)
    };

    //==============================================================================
    class SelectorRow  : public juce::Component,
                         private juce::ValueTree::Listener
    {
    public:
        SelectorRow (juce::Colour background, const ParameterRowFormat&, const juce::StringArray& itemValues,
                     juce::CachedValue<juce::String>*);
        ~SelectorRow() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The index of the stored string among the item values (ignoring case), or -1. */
        int getSelectedIndex() const;

        juce::Label label;
        juce::OwnedArray<juce::TextButton> buttons;

    private:
        juce::Colour background;
        ParameterRowDescriptor descriptor;
        juce::StringArray itemValues;
        juce::CachedValue<juce::String>* binding;
        juce::ValueTree listenedTree;

        void updateButtons();
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE (SelectorRow)
    };

    //==============================================================================
    class CommandRow  : public juce::Component
    {
    public:
        CommandRow (juce::Colour background, const juce::String& buttonText, std::function<void()> onClick);

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::TextButton button;

    private:
        juce::Colour background;

        JUCE_DECLARE_NON_COPYABLE (CommandRow)
    };

    static constexpr int rowHeight = 32;

private:
    juce::ComponentBoundsConstrainer constrainer;
    juce::OwnedArray<juce::Component> rows;
    juce::Viewport viewport;
    juce::Component content;

    int getContentHeight() const noexcept       { return rows.size() * rowHeight + 38; }

    JUCE_DECLARE_NON_COPYABLE (BuiltinPluginEditor)
};

} // namespace Brevane
