#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** A button of the edit toolbar: an icon and a text, on the blue of the
    program's widgets while toggled on, under the mouse or pressed. The toolbar
    lays its buttons out by getBestWidth(). */
class EditToolButton  : public juce::TextButton
{
public:
    /** The name is also the button text. */
    explicit EditToolButton (const juce::String& name);

    /** The icon and the one shown while toggled on (when it has a width); no repaint. */
    void setImages (juce::Image icon, juce::Image onIcon);

    void setShowText (bool);
    void hideText()                         { setShowText (false); }
    void setShowIcon (bool shouldShow)      { showIcon = shouldShow; repaint(); }

    bool getShowText() const noexcept       { return showText; }
    bool getShowIcon() const noexcept       { return showIcon; }

    /** What the icon takes from the left: its drawn width, plus a 10-pixel gap when text follows. */
    int getIconWidth() const;

    /** The width the button needs for its icon and text (or icon and a square without text). */
    int getBestWidth() const;
    int getIdealWidth() const               { return getBestWidth(); }

    /** The font the text is drawn in. */
    juce::Font getButtonFont();

    /** The rectangle the text is fitted into; empty when the icon leaves no room. */
    juce::Rectangle<int> getTextBounds();

    /** Where the icon is drawn, in the button's coordinates. */
    juce::Rectangle<int> getIconBounds() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool showText = true;
    bool showIcon = true;
    juce::Image icon, onIcon;
    float iconScale = 0.5f;

    const juce::Image& getCurrentIcon() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditToolButton)
};

} // namespace Brevane
