#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** A text button with a picture beside or instead of its text, and an optional
    second picture for the toggled-on state. The look-and-feel draws the
    background and the text and knows how wide text and picture need to be. */
class IconTextButton  : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** The picture shown normally and the one shown while toggled on; an empty
        onIcon keeps the normal picture in both states. */
    void setImages (const juce::Image& icon, const juce::Image& onIcon = {});

    void setShowText (bool shouldShow);
    void setShowIcon (bool shouldShow);

    /** Size of the drawn picture relative to the image's pixel size (0.5 by default,
        for pictures drawn at twice the size they are shown). */
    void setIconScale (float scale);

    bool getShowText() const noexcept               { return showText; }
    bool getShowIcon() const noexcept               { return showIcon; }
    const juce::Image& getIcon() const noexcept     { return icon; }
    const juce::Image& getOnIcon() const noexcept   { return onIcon; }
    float getIconScale() const noexcept             { return iconScale; }

    /** The picture for the current toggle state. */
    const juce::Image& getCurrentIcon() const noexcept;

    /** Where the picture is drawn, in the button's own coordinates. */
    juce::Rectangle<int> getIconBounds();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool showText = true;
    bool showIcon = true;
    juce::Image icon, onIcon;
    float iconScale = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconTextButton)
};

} // namespace Brevane
