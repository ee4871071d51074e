/*
 * Builds an effect's editor as a column of rows inside a scrolling viewport and keeps the rows in
 * step with the plugin. A slider works in positions: a move is turned into a parameter value by
 * the row's descriptor, rounded to the row's step and written to the bound value. Changes from
 * elsewhere return through a value tree or parameter listener, which sets the slider without
 * notification, so the two directions don't feed each other. Choice buttons write a string and are
 * lit by the tree change that follows.
 */
#include "BuiltinPluginEditor.h"
#include "BuiltinEffectRows.h"

namespace Brevane
{

namespace
{
    void paintRowBackground (juce::Graphics& g, juce::Component& row, juce::Colour background)
    {
        if (background.getAlpha() != 0)
        {
            g.setColour (background);
            g.fillRoundedRectangle (row.getLocalBounds().toFloat(), 3.0f);
        }
    }

    int labelWidthFor (int width)   { return juce::jmin (width, 100); }

    int controlsXFor (int width)
    {
        // Up to 100 pixels of label, then a gap of up to 10. A row 500 wide puts its controls at
        // 110, one 105 wide at 105, so the result never lies beyond the row's right edge.
        auto labelWidth = labelWidthFor (width);
        return labelWidth + juce::jmin (width - labelWidth, 10);
    }

    int buttonWidthFor (juce::TextButton& button, int height)
    {
        return juce::jmax (button.getLookAndFeel().getTextButtonWidthToFitText (button, height), 80);
    }

    juce::String fromUtf8 (const std::string& s)    { return juce::String::fromUTF8 (s.c_str()); }
}

//==============================================================================
BuiltinPluginEditor::BuiltinPluginEditor (tracktion_engine::Plugin& p)
    : plugin (p)
{
    // The table calls addRow on this editor while it is still being constructed, which works
    // because the members exist before the body runs. On false, a single label row takes the place
    // of the controls.
    if (! BuiltinEffectRows::addRowsFor (*this))
    {
        auto* label = new juce::Label ({}, TRANS("no editor available"));
        label->setJustificationType (juce::Justification::centred);
        addRow (label);
    }

    viewport.setScrollBarsShown (true, false, true, false);
    // The false keeps ownership here: content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);

    // Comes after the rows are added, because the height depends on their number (3 rows give 3 *
    // 32 + 38 = 134) and the size change triggers resized(), which places them.
    setSize (600, getContentHeight());
}

BuiltinPluginEditor::~BuiltinPluginEditor()
{
    // Members are destroyed in reverse order, content first. Detaching it and deleting the rows
    // here means that happens while both the viewport and the content still exist.
    viewport.setViewedComponent (nullptr, false);
    rows.clear();
}

void BuiltinPluginEditor::addRow (juce::Component* row)
{
    // The array takes ownership and content merely shows the row. A row has no bounds until the
    // next resized().
    rows.add (row);
    content.addAndMakeVisible (row);
}

void BuiltinPluginEditor::replaceRow (int index, juce::Component* newRow)
{
    if (! juce::isPositiveAndBelow (index, rows.size()))
    {
        // Ownership passes to this method even when the index is out of range, so the rejected row
        // is deleted here instead of leaking.
        delete newRow;
        return;
    }

    // The true deletes the old row, whose destructor also takes it out of content. Pointers to it
    // are invalid from here on.
    rows.set (index, newRow, true);
    content.addAndMakeVisible (newRow);
    resized();
}

void BuiltinPluginEditor::resized()
{
    viewport.setBounds (getLocalBounds());
    // The position is kept because the viewport scrolls by moving content; resetting it to 0 would
    // jump back to the top on a resize.
    content.setBounds (content.getX(), content.getY(),
                       juce::jmax (0, getWidth() - viewport.getScrollBarThickness()), getContentHeight());

    // Rows are 30 high at a pitch of 32, starting at 20. With 3 rows the last one ends at 20 + 64
    // + 30 = 114, leaving 20 of the 134 pixels as the bottom margin.
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (20, 20 + rowHeight * i, juce::jmax (0, content.getWidth() - 40), 30);
}

//==============================================================================
BuiltinPluginEditor::SliderRow::SliderRow (juce::Colour bg, const ParameterRowFormat& format, juce::CachedValue<float>* value)
    : background (bg), descriptor (format.descriptor), step (format.step), cachedFloat (value)
{
    // The three constructors differ in which binding they set; the other two stay null. setUp()
    // reads the bound value, so it has to follow the initialisers.
    setUp();
}

BuiltinPluginEditor::SliderRow::SliderRow (juce::Colour bg, const ParameterRowFormat& format, juce::CachedValue<int>* value)
    : background (bg), descriptor (format.descriptor), step (format.step), cachedInt (value)
{
    setUp();
}

BuiltinPluginEditor::SliderRow::SliderRow (juce::Colour bg, const ParameterRowFormat& format,
                                           tracktion_engine::AutomatableParameter::Ptr param)
    : background (bg), descriptor (format.descriptor), step (format.step), parameter (std::move (param))
{
    setUp();
}

void BuiltinPluginEditor::SliderRow::setUp()
{
    setInterceptsMouseClicks (false, true);
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centredRight);
    label.setText (juce::translate (fromUtf8 (descriptor.getLabel())), juce::dontSendNotification);
    addAndMakeVisible (label);

    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);

    // Text is shown and parsed through the descriptor, so the box holds parameter units while the
    // slider itself holds a position.
    slider.textFromValueFunction = [this] (double position)
    {
        auto text = fromUtf8 (descriptor.toText ((float) position));

        if (! descriptor.getUnit().empty())
            text << " " << juce::translate (fromUtf8 (descriptor.getUnit()));

        return text;
    };

    slider.valueFromTextFunction = [this] (const juce::String& text)
    {
        return (double) descriptor.fromText (text.toStdString());
    };

    slider.onValueChange = [this] { sliderMoved(); };
    // Tree changes are ignored while the mouse is down and the thumb can rest between steps, so
    // the end of a drag puts the slider on what was really stored.
    slider.onDragEnd = [this] { setSliderFromBoundValue(); };

    // The interval of 0 leaves the slider continuous. The row's step applies to the parameter
    // value, in sliderMoved(), and not to the position.
    slider.setRange (descriptor.getMinimum(), descriptor.getMaximum(), 0.0);
    slider.setDoubleClickReturnValue (true, descriptor.getDefault());
    addAndMakeVisible (slider);

    setSliderFromBoundValue();

    if (parameter != nullptr)
    {
        parameter->addListener (this);
    }
    else
    {
        // A listener belongs to the particular ValueTree object it was added to, so the tree is
        // kept as a member; a temporary would take the registration with it.
        listenedTree = cachedFloat != nullptr ? cachedFloat->getValueTree() : cachedInt->getValueTree();
        listenedTree.addListener (this);
    }
}

BuiltinPluginEditor::SliderRow::~SliderRow()
{
    listenedTree.removeListener (this);

    if (parameter != nullptr)
        parameter->removeListener (this);

    parameter = nullptr;
}

float BuiltinPluginEditor::SliderRow::readBoundValue() const
{
    // A parameter row has both cached pointers null and falls through to the last line.
    if (cachedFloat != nullptr)     return cachedFloat->get();
    if (cachedInt != nullptr)       return (float) cachedInt->get();
    return parameter->getCurrentValue();
}

void BuiltinPluginEditor::SliderRow::setSliderFromBoundValue()
{
    slider.setValue (descriptor.toNormalised (readBoundValue()), juce::dontSendNotification);
    // setValue() does nothing when the position is unchanged, so text the user typed is
    // reformatted explicitly.
    slider.updateText();
}

void BuiltinPluginEditor::SliderRow::sliderMoved()
{
    double value = descriptor.toValue ((float) slider.getValue());

    if (step > 0.0)
        value = roundToStep (value, step);

    // The bound value stays as it was when the descriptor yields NaN or an infinity.
    if (! std::isfinite (value))
        return;

    // For an int the limit of 2.0e9 comes before the cast, since converting a double outside the
    // int range is undefined.
    if (cachedFloat != nullptr)
        *cachedFloat = (float) value;
    else if (cachedInt != nullptr)
        *cachedInt = (int) std::nearbyint (juce::jlimit (-2.0e9, 2.0e9, value));
    else
        parameter->setParameter ((float) value, juce::dontSendNotification);
}

// With a step of 0.5, 1.3 gives 2.6 + 0.5 = 3.1, cut to 3 steps, so 1.5; -1.25 gives -2.5 - 0.5 =
// -3 steps, so -1.5.
double BuiltinPluginEditor::SliderRow::roundToStep (double value, double step)
{
    // Halves away from zero, as the row table's steps are meant.
    auto steps = value / step + (value < 0.0 ? -0.5 : 0.5);
    return std::isfinite (steps) ? std::trunc (steps) * step : value;
}

void BuiltinPluginEditor::SliderRow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    auto property = cachedFloat != nullptr ? cachedFloat->getPropertyID()
                  : cachedInt != nullptr ? cachedInt->getPropertyID() : juce::Identifier();

    // The tree also reports changes in its children, hence the comparison of trees. While the user
    // holds the slider, a change must not pull the thumb away.
    if (tree != listenedTree || property.isNull() || id != property || slider.isMouseButtonDown())
        return;

    // The cached value may not have heard of the change yet: read the tree.
    auto stored = tree.getProperty (id);
    // A void property means it was removed, and the value then falls back to its default.
    float value = cachedFloat != nullptr ? (stored.isVoid() ? cachedFloat->getDefault() : (float) stored)
                                         : (float) (stored.isVoid() ? cachedInt->getDefault() : (int) stored);
    slider.setValue (descriptor.toNormalised (value), juce::dontSendNotification);
}

void BuiltinPluginEditor::SliderRow::currentValueChanged (tracktion_engine::AutomatableParameter& p, float)
{
    slider.setValue (descriptor.toNormalised (p.getCurrentValue()), juce::dontSendNotification);
}

void BuiltinPluginEditor::SliderRow::paint (juce::Graphics& g)
{
    paintRowBackground (g, *this, background);
}

void BuiltinPluginEditor::SliderRow::resized()
{
    auto w = getWidth(), h = getHeight();
    label.setBounds (0, 0, labelWidthFor (w), h);
    auto x = controlsXFor (w);
    slider.setBounds (x, 0, juce::jmax (0, w - 10 - x), h);
}

//==============================================================================
BuiltinPluginEditor::SelectorRow::SelectorRow (juce::Colour bg, const ParameterRowFormat& format,
                                               const juce::StringArray& values, juce::CachedValue<juce::String>* value)
    : background (bg), descriptor (format.descriptor), itemValues (values), binding (value)
{
    setInterceptsMouseClicks (false, true);
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centredRight);
    label.setText (juce::translate (fromUtf8 (descriptor.getLabel())), juce::dontSendNotification);
    addAndMakeVisible (label);

    auto names = descriptor.getItemNames();
    // Names label the buttons and itemValues are what gets stored; the two lists correspond by
    // position.
    auto selected = getSelectedIndex();

    for (size_t k = 0; k < names.size(); ++k)
    {
        auto* button = buttons.add (new juce::TextButton (juce::translate (fromUtf8 (names[k]))));
        int edges = 0;

        // Neighbours are drawn joined: of three buttons the first connects on its right, the
        // middle on both sides, the last on its left. A lone button has no connected edge.
        if (k > 0)                  edges |= juce::Button::ConnectedOnLeft;
        if (k + 1 < names.size())   edges |= juce::Button::ConnectedOnRight;

        button->setConnectedEdges (edges);
        button->setToggleState ((int) k == selected, juce::dontSendNotification);
        // The click stores the value and leaves the toggle state alone; the resulting tree change
        // reaches updateButtons(), which lights the right button.
        button->onClick = [this, k] { *binding = itemValues[(int) k]; };
        addAndMakeVisible (button);
    }

    listenedTree = binding->getValueTree();
    listenedTree.addListener (this);
}

BuiltinPluginEditor::SelectorRow::~SelectorRow()
{
    listenedTree.removeListener (this);
}

int BuiltinPluginEditor::SelectorRow::getSelectedIndex() const
{
    // Read from the tree because the cached value may not have been updated yet when the listener
    // runs. A missing property yields the default.
    auto stored = binding->getValueTree().getProperty (binding->getPropertyID(), binding->getDefault()).toString();

    for (int i = 0; i < itemValues.size(); ++i)
        if (itemValues[i].equalsIgnoreCase (stored))
            return i;

    return -1;
}

void BuiltinPluginEditor::SelectorRow::updateButtons()
{
    // With -1, for a stored string that matches no item, all buttons go dark.
    auto selected = getSelectedIndex();

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == selected, juce::dontSendNotification);
}

void BuiltinPluginEditor::SelectorRow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree == listenedTree && id == binding->getPropertyID())
        updateButtons();
}

void BuiltinPluginEditor::SelectorRow::paint (juce::Graphics& g)
{
    paintRowBackground (g, *this, background);
}

void BuiltinPluginEditor::SelectorRow::resized()
{
    auto w = getWidth(), h = getHeight();
    label.setBounds (0, 0, labelWidthFor (w), h);
    auto x = controlsXFor (w);

    for (auto* button : buttons)
    {
        // Buttons keep their natural width until the row is full; the last one that fits is cut
        // off, and those after it get width 0.
        auto width = juce::jmin (buttonWidthFor (*button, h), juce::jmax (0, w - x));
        button->setBounds (x, 0, width, h);
        x += width;
    }
}

//==============================================================================
BuiltinPluginEditor::CommandRow::CommandRow (juce::Colour bg, const juce::String& text, std::function<void()> onClick)
    : button (text), background (bg)
{
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void BuiltinPluginEditor::CommandRow::paint (juce::Graphics& g)
{
    paintRowBackground (g, *this, background);
}

void BuiltinPluginEditor::CommandRow::resized()
{
    auto w = getWidth(), h = getHeight();
    // The same x as controlsXFor() gives, so the button lines up with the sliders and selectors of
    // other rows. In a row narrower than 110 the button gets width 0.
    auto x = juce::jmin (w, 110);
    button.setBounds (x, 0, juce::jmin (buttonWidthFor (button, h), w - x), h);
}

} // namespace Brevane
