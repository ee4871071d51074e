/*
 * Checks the layout and painting of three small edit-screen components without opening a window.
 * Layout is read from the button's getters after setting a size, while painting is checked by
 * rendering into a transparent image and sampling single pixels. The expected numbers therefore
 * depend on the sizes set in each test.
 */
#include <gtest/gtest.h>

#include "Edit/EditToolButton.h"
#include "Edit/ModalBackground.h"
#include "Edit/MySidePanel.h"

using namespace Brevane;

namespace
{
    juce::Image solidImage (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    // The image starts fully transparent, so a sampled pixel's alpha shows exactly what the
    // component drew there. Passing true ignores the component's own alpha level.
    juce::Image paintOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }
}

TEST (EditToolButton, WidthsMakeRoomForIconAndText)
{
    EditToolButton plain ("Cut");
    plain.setSize (100, 36);

    // An icon is reserved a 10-px gap even when missing, so the text starts at 18.
    EXPECT_EQ (plain.getIconWidth(), 10);
    EXPECT_EQ (plain.getTextBounds().getX(), 18);
    // Kept as the baseline: adding an icon must widen the button by the icon's 20 px only, as the
    // gap is already counted.
    auto textOnly = plain.getBestWidth();

    EditToolButton withIcon ("Cut");
    withIcon.setSize (100, 36);
    withIcon.setImages (solidImage (40, 40, juce::Colours::red), {});
    EXPECT_EQ (withIcon.getIconWidth(), 30);
    EXPECT_EQ (withIcon.getBestWidth(), textOnly + 20);
    EXPECT_EQ (withIcon.getTextBounds().getX(), 38);
    // The 40 px image is drawn at 20 px, after the 10 px gap and centred in the height: (36 - 20)
    // / 2 = 8.
    EXPECT_EQ (withIcon.getIconBounds(), juce::Rectangle<int> (10, 8, 20, 20));

    withIcon.setShowText (false);
    // Without text the gap goes too, and the icon is centred across the width: (100 - 20) / 2 =
    // 40.
    EXPECT_EQ (withIcon.getIconWidth(), 20);
    EXPECT_EQ (withIcon.getBestWidth(), 56);       // icon + a square of the height
    EXPECT_EQ (withIcon.getIconBounds(), juce::Rectangle<int> (40, 8, 20, 20));

    EditToolButton bare ("");
    bare.setSize (44, 36);
    bare.setShowText (false);
    bare.setShowIcon (false);
    EXPECT_EQ (bare.getIconWidth(), 0);
    EXPECT_EQ (bare.getBestWidth(), 36);

    // A wide icon on a narrow button leaves no room for text.
    EditToolButton narrow ("Paste");
    // Three times as wide as high, this image would take 60 px at a height of 20; with the gap
    // that uses up all 70 px.
    narrow.setImages (solidImage (120, 40, juce::Colours::red), {});
    narrow.setSize (70, 36);
    EXPECT_LE (narrow.getTextBounds().getWidth(), 0);
}

TEST (EditToolButton, PaintsBlueWhenOnAndFadesWhenDisabled)
{
    const auto red = juce::Colours::red;
    const auto blue = juce::Colour (0xff0071bc);

    struct Case
    {
        const char* name;
        bool toggled, enabled;
        juce::uint32 expectedBackground;
        juce::uint32 expectedIcon;      // red at 30 % when disabled, over the blue when on
    };

    // Disabling fades the icon but not the blue behind it. In the last case 30 % red over 0071bc
    // gives red 0.3 * 255 = 4d, green 0.7 * 113 = 4f and blue 0.7 * 188 = 84, all in hex.
    const Case cases[] =
    {
        { "idle",                     false, true,  0x00000000, 0xffff0000 },
        { "toggled on, no on-icon",   true,  true,  blue.getARGB(), 0xffff0000 },
        { "disabled",                 false, false, 0x00000000, 0x4cff0000 },
        { "disabled and toggled on",  true,  false, blue.getARGB(), 0xff4d4f84 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditToolButton button ("Cut");
        button.setSize (100, 36);
        button.setImages (solidImage (40, 40, red), {});
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        auto image = paintOf (button);
        // Near the top right corner, clear of the icon, so only the background shows.
        EXPECT_EQ (image.getPixelAt (97, 2).getARGB(), c.expectedBackground);

        // The centre of the icon, which covers 10 to 30 across and 8 to 28 down. The tolerance of
        // 2 below absorbs rounding in the blending.
        auto icon = image.getPixelAt (20, 18);
        auto expected = juce::Colour (c.expectedIcon);
        EXPECT_NEAR (icon.getAlpha(), expected.getAlpha(), 2);
        EXPECT_NEAR (icon.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (icon.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (icon.getBlue(), expected.getBlue(), 2);
    }

    // A toggled-on button shows its on-icon when it has one.
    EditToolButton button ("Cut");
    button.setSize (100, 36);
    button.setImages (solidImage (40, 40, red), solidImage (40, 40, juce::Colours::lime));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintOf (button).getPixelAt (20, 18).getARGB(), juce::Colours::lime.getARGB());
}

TEST (ModalBackground, DimsTheSameWhateverItsState)
{
    ModalBackground background;
    background.setSize (50, 40);

    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        SCOPED_TRACE ((int) state);
        background.setState (state);
        auto image = paintOf (background);
        // Black at alpha 0x59, 89 of 255 or about 35 %. Sampling near two opposite corners shows
        // that the dimming spans the component.
        EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0x59000000u);
        EXPECT_EQ (image.getPixelAt (48, 38).getARGB(), 0x59000000u);
    }
}

TEST (MySidePanel, DrawsNoBackground)
{
    MySidePanel panel ("Menu", 200, true);
    panel.setSize (200, 100);
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    // Calls paint() directly, so child components are not drawn, and a pixel still at 0 means the
    // panel itself left it untouched.
    panel.paint (g);
    EXPECT_EQ (image.getPixelAt (100, 90).getARGB(), 0u);
}
