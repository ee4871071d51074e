/*
 * Draws a text button and lays a picture over it, placed so that picture, gap and text are centred
 * as one group. The setters store a value and repaint, and paintButton reads what they stored. It
 * picks the picture by toggle state through getCurrentIcon, which getIconBounds uses too, so that
 * size and picture agree.
 */
#include "IconTextButton.h"

namespace Brevane
{

void IconTextButton::setImages (const juce::Image& newIcon, const juce::Image& newOnIcon)
{
    icon = newIcon;
    onIcon = newOnIcon;
    repaint();
}

void IconTextButton::setShowText (bool shouldShow)
{
    showText = shouldShow;
    repaint();
}

void IconTextButton::setShowIcon (bool shouldShow)
{
    showIcon = shouldShow;
    repaint();
}

void IconTextButton::setIconScale (float scale)
{
    iconScale = scale;
    repaint();
}

const juce::Image& IconTextButton::getCurrentIcon() const noexcept
{
    return getToggleState() && onIcon.getWidth() > 0 ? onIcon : icon;
}

juce::Rectangle<int> IconTextButton::getIconBounds()
{
    auto& picture = getCurrentIcon();
    auto iw = picture.isValid() ? juce::roundToInt ((float) picture.getWidth() * iconScale) : 0;
    auto ih = picture.isValid() ? juce::roundToInt ((float) picture.getHeight() * iconScale) : 0;

    int x;

    if (showText)
    {
        // With a button 120 wide, a 32 pixel picture at scale 0.5 and a text of 50, x is (120 - 16
        // - 50 - 8) / 2 = 23, where 8 is the gap between picture and text. A text of 90 would give
        // 3, so x becomes 8.
        auto font = getLookAndFeel().getTextButtonFont (*this, getHeight());
        auto textWidth = (int) std::ceil (font.getStringWidthFloat (getButtonText()));

        // A text too wide to centre with the picture pushes the picture to a fixed margin.
        x = (getWidth() - iw - textWidth - 8) / 2;

        if (x < 9)
            x = 8;
    }
    else
    {
        x = (getWidth() - iw) / 2;
    }

    return { x, (getHeight() - ih) / 2, iw, ih };
}

void IconTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getLookAndFeel();

    lf.drawButtonBackground (g, *this,
                             findColour (getToggleState() ? buttonOnColourId : buttonColourId),
                             shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (showText)
        lf.drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (! showIcon)
        return;

    auto& picture = getCurrentIcon();

    if (! picture.isValid())
        return;

    // drawImageWithin takes its opacity from the current colour, so a disabled button shows the
    // picture at 30 percent.
    g.setColour (juce::Colours::white.withAlpha (isEnabled() ? 1.0f : 0.3f));
    auto bounds = getIconBounds();
    g.drawImageWithin (picture, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                       juce::RectanglePlacement::centred, false);
}

} // namespace Brevane
