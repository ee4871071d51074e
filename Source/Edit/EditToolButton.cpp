/*
 * Measures and paints a toolbar button from one set of values: the scaled icon size, the button
 * font and the two show flags. The toolbar asks for the best width first and sets the bounds from
 * it; painting then splits those bounds into an icon and a text rectangle. The insets used for
 * measuring and for drawing are separate numbers, so a change to one has to be carried over to the
 * others.
 */
#include "EditToolButton.h"

#include <cmath>

namespace Brevane
{

namespace
{
    const juce::Colour toolTextColour (0xffb4c9d7);
    const juce::Colour toolActiveColour (0xff0071bc);
}

EditToolButton::EditToolButton (const juce::String& name)
    : juce::TextButton (name)
{
    // Both states use one colour, because the toggled state is shown by the background that
    // paintButton fills.
    setColour (juce::TextButton::textColourOffId, toolTextColour);
    setColour (juce::TextButton::textColourOnId, toolTextColour);
}

void EditToolButton::setImages (juce::Image newIcon, juce::Image newOnIcon)
{
    icon = std::move (newIcon);
    onIcon = std::move (newOnIcon);
}

void EditToolButton::setShowText (bool shouldShow)
{
    showText = shouldShow;
    repaint();
}

int EditToolButton::getIconWidth() const
{
    if (! showIcon)
        return 0;

    auto width = icon.isValid() ? juce::roundToInt (icon.getWidth() * iconScale) : 0;
    // The 10 pixels are the inset at which getIconBounds places the icon beside a text: a 48-pixel
    // image is drawn 24 wide from x = 10, so the icon part ends at 34.
    return width + (showText ? 10 : 0);
}

juce::Font EditToolButton::getButtonFont()
{
    // Only the typeface is left to the look and feel; size, scale, kerning and style are fixed
    // here, so that measuring and painting use the same font.
    return getLookAndFeel().getTextButtonFont (*this, 18)
               .withHeight (18.0f)
               .withHorizontalScale (1.0f)
               .withExtraKerningFactor (0.0f)
               .withStyle (juce::Font::plain);
}

int EditToolButton::getBestWidth() const
{
    if (! showText)
        return getIconWidth() + getHeight();

    auto font = const_cast<EditToolButton*> (this)->getButtonFont();
    return getIconWidth() + (int) std::ceil (font.getStringWidthFloat (getButtonText())) + 16;
}

const juce::Image& EditToolButton::getCurrentIcon() const noexcept
{
    // An empty image has width 0, so a button given no second image keeps its normal icon while
    // toggled on.
    return getToggleState() && onIcon.getWidth() > 0 ? onIcon : icon;
}

juce::Rectangle<int> EditToolButton::getTextBounds()
{
    auto font = getButtonFont();
    auto yIndent = juce::jmin (4, juce::roundToInt (getHeight() * 0.3f));
    auto cornerSize = juce::jmin (getWidth(), getHeight()) / 2;
    auto rightIndent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f),
                                   2 + cornerSize / (isConnectedOnRight() ? 4 : 2));
    auto iconPart = showIcon ? getIconWidth() : 0;

    // For a 100 x 40 button with a 24-pixel drawn icon: x = 34 + 8 = 42, the right indent is min
    // (11, 12) = 11, so the width is 100 - 11 - 34 - 8 = 47 and the height 40 - 8 = 32.
    return { iconPart + 8, yIndent, getWidth() - rightIndent - iconPart - 8, getHeight() - 2 * yIndent };
}

juce::Rectangle<int> EditToolButton::getIconBounds() const
{
    auto& image = getCurrentIcon();
    auto w = juce::roundToInt (image.getWidth() * iconScale);
    auto h = juce::roundToInt (image.getHeight() * iconScale);
    auto x = showText ? 10 : (getWidth() - w) / 2;
    return { x, (getHeight() - h) / 2, w, h };
}

void EditToolButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto state = getState();

    if (getToggleState() || state == juce::Button::buttonOver || state == juce::Button::buttonDown)
        g.fillAll (toolActiveColour);

    // isEnabled() is false too when a parent is disabled.
    auto disabled = ! isEnabled();

    if (showText)
    {
        auto textBounds = getTextBounds();

        if (textBounds.getWidth() > 0)
        {
            auto colour = findColour (getToggleState() ? juce::TextButton::textColourOnId
                                                       : juce::TextButton::textColourOffId);
            g.setColour (disabled ? colour.withMultipliedAlpha (0.5f) : colour);
            g.setFont (getButtonFont());
            g.drawFittedText (getButtonText(), textBounds, juce::Justification::centred, 2);
        }
    }

    if (showIcon)
    {
        auto& image = getCurrentIcon();

        if (image.isValid())
        {
            // Images are drawn with the context's current opacity, so it is set in both cases;
            // otherwise the one left by the text colour would apply.
            g.setOpacity (disabled ? 0.3f : 1.0f);
            g.drawImage (image, getIconBounds().toFloat(), juce::RectanglePlacement::centred);
        }
    }
}

} // namespace Brevane
