/*
 * Draws a strip of tabs by wrapping the framework's tab bar in a component that adds an indent and
 * a background. The inner bar keeps the tabs and the selection; it asks its Impl subclass for each
 * button and reports a changed tab through it to the wrapper's callback. The orientation decides
 * the layout, the background and which of the two button classes paints the tabs.
 */
#include "BrevaneTabbedButtonBar.h"

namespace Brevane
{

using TabColours = BrevaneTabbedButtonBar::Colours;

//==============================================================================
BrevaneTabbedButtonBar::BrevaneTabbedButtonBar (juce::TabbedButtonBar::Orientation orientation,
                                                juce::Colour background, int indentToUse)
    : impl (std::make_unique<Impl> (*this, orientation)),
      backgroundColour (background),
      indent (indentToUse)
{
    // Impl received a reference to this object while it was still being constructed; its
    // constructor only stores it, and must not call back through it.
    addAndMakeVisible (*impl);
}

BrevaneTabbedButtonBar::~BrevaneTabbedButtonBar() = default;

// The reference stays valid only as long as this component, which owns the inner bar.
juce::TabbedButtonBar& BrevaneTabbedButtonBar::getTabbedButtonBar() const noexcept
{
    return *impl;
}

bool BrevaneTabbedButtonBar::hasTabsAtLeft() const noexcept
{
    return impl->getOrientation() == juce::TabbedButtonBar::TabsAtLeft;
}

void BrevaneTabbedButtonBar::resized()
{
    // The indent is taken from the start of the strip, along its length: a top bar 500 wide with
    // indent 20 puts the tabs at x 20 with width 480. A strip shorter than its indent gives a
    // length of 0, not a negative one.
    auto w = getWidth(), h = getHeight();

    if (hasTabsAtLeft())
        impl->setBounds (0, indent, w, juce::jmax (0, h - indent));
    else
        impl->setBounds (indent, 0, juce::jmax (0, w - indent), h);
}

void BrevaneTabbedButtonBar::paint (juce::Graphics& g)
{
    if (hasTabsAtLeft())
    {
        // The blue of a resting left tab, so the indent and the space past the last tab blend with
        // the tabs; backgroundColour is not used here.
        g.fillAll (juce::Colour (TabColours::blue));
        return;
    }

    g.fillAll (backgroundColour);

    // The shadow line the tabs stand on.
    auto s = juce::jmin (getHeight(), impl->getHeight());
    // At height 40 the line covers y 36 to 40, level with the tabs' own underlines, which are
    // painted over it as children. Below 4 pixels it shrinks to the height available.
    auto t = juce::jmin (4, s);
    g.setColour (juce::Colour (TabColours::topBarShadow));
    g.fillRect (0, s - t, getWidth(), t);
}

//==============================================================================
BrevaneTabbedButtonBar::Impl::Impl (BrevaneTabbedButtonBar& o, Orientation tabOrientation)
    : juce::TabbedButtonBar (tabOrientation), owner (o)
{
}

void BrevaneTabbedButtonBar::Impl::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    if (owner.onCurrentTabChanged != nullptr)
        owner.onCurrentTabChanged (newCurrentTabIndex);
}

// Called by the framework for each tab added; the bar takes ownership of the returned button.
juce::TabBarButton* BrevaneTabbedButtonBar::Impl::createTabButton (const juce::String& tabName, int)
{
    if (getOrientation() == TabsAtTop)
        return new TopCustomTabBarButton (tabName, *this);

    return new LeftCustomTabBarButton (tabName, *this);
}

//==============================================================================
static void drawTabName (juce::TabBarButton& button, juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (button.getLookAndFeel().getTabButtonFont (button, (float) button.getHeight()));
    // The last argument shortens a name that does not fit with an ellipsis, which matters as tab
    // lengths are fixed.
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void TopCustomTabBarButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // The selected or pressed state is tested first, so hovering over the current tab does not
    // change its colour.
    juce::Colour colour (getToggleState() || isDown ? TabColours::topSelected
                         : isHighlighted            ? TabColours::topHovered
                                                    : TabColours::topNormal);

    g.setColour (colour);
    g.fillRect (0, getHeight() - 4, getWidth(), 4);

    drawTabName (*this, g, colour);
}

int TopCustomTabBarButton::getBestTabLength (int)
{
    // Length runs along the bar, so this is a width, the same for short and long names.
    return 100;
}

void LeftCustomTabBarButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    juce::uint32 background, textColour, stripe;

    // The order sets the priority: pressed, selected, hovered, resting. Selected and hovered share
    // a background and differ in text and stripe; a resting tab's stripe has the background's blue
    // and cannot be seen.
    if (isDown)                 { background = TabColours::blueLightest; textColour = TabColours::brightText; stripe = TabColours::white; }
    else if (getToggleState())  { background = TabColours::blueLighter;  textColour = TabColours::brightText; stripe = TabColours::white; }
    else if (isHighlighted)     { background = TabColours::blueLighter;  textColour = TabColours::dimmedText; stripe = TabColours::blueLightest; }
    else                        { background = TabColours::blue;         textColour = TabColours::dimmedText; stripe = TabColours::blue; }

    g.fillAll (juce::Colour (background));

    g.setColour (juce::Colour (stripe));
    g.fillRect (0, 0, juce::jmin (4, getWidth()), getHeight());

    drawTabName (*this, g, juce::Colour (textColour));
}

int LeftCustomTabBarButton::getBestTabLength (int)
{
    // In a vertical bar the length is the tab's height.
    return 47;
}

} // namespace Brevane
