#include <gtest/gtest.h>

#include "App/AssetManager.h"
#include "App/Widgets/ButtonImages.h"

using namespace Brevane;

namespace
{
    constexpr int size = 20;

    /** Pictures in a fresh folder of the assets beside this program, each size x size
        with its left half one opaque colour and its right half transparent. */
    struct ButtonPictures
    {
        ButtonPictures()
        {
            folderName = "ButtonImagesTest_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
            getAssetsFolder().getChildFile (folderName).createDirectory();
        }

        ~ButtonPictures()   { getAssetsFolder().getChildFile (folderName).deleteRecursively(); }

        /** The asset name of a picture in that colour. */
        juce::String named (juce::uint32 argb) const
        {
            auto name = folderName + "/" + juce::String::toHexString ((juce::int64) argb) + ".png";
            auto file = getAssetsFolder().getChildFile (name);

            if (! file.existsAsFile())
            {
                juce::Image image (juce::Image::ARGB, size, size, true);
                image.clear ({ 0, 0, size / 2, size }, juce::Colour (argb));

                juce::FileOutputStream out (file);

                if (! (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)))
                    ADD_FAILURE() << "cannot write " << file.getFullPathName();
            }

            return name;
        }

        juce::String folderName;
    };

    enum State { normal, over, down, disabled, normalOn, overOn, downOn, disabledOn, numStates };

    const char* const stateNames[] = { "normal", "over", "down", "disabled", "normalOn", "overOn", "downOn", "disabledOn" };

    /** What the button shows in that state. The button is the pictures' size, so
        any indent at its edges would shrink the picture and move its pixels. */
    juce::Image renderButton (State state, const std::array<juce::String, numStates>& names)
    {
        juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
        // JUCE's own look-and-feel fills a toggled-on button; ours does not.
        button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        button.setSize (size, size);
        button.setVisible (true);
        button.setToggleState (state >= normalOn, juce::dontSendNotification);
        button.setEnabled (state != disabled && state != disabledOn);

        if (state == over || state == overOn)   button.setState (juce::Button::buttonOver);
        if (state == down || state == downOn)   button.setState (juce::Button::buttonDown);

        setButtonImages (button, names[0], names[1], names[2], names[3], names[4], names[5], names[6], names[7]);
        EXPECT_EQ (button.getEdgeIndent(), 0);

        return button.createComponentSnapshot (button.getLocalBounds());
    }

    bool nearlyEqual (juce::Colour a, juce::Colour b)
    {
        auto close = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= 2; };
        return close (a.getAlpha(), b.getAlpha())
            && (a.getAlpha() == 0 || (close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue())));
    }

    /** The first pixel that differs from the expected picture, else an empty text. */
    juce::String firstDifference (const juce::Image& image, juce::Colour leftHalf)
    {
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                auto expected = x < size / 2 ? leftHalf : juce::Colours::transparentBlack;
                auto actual = image.getPixelAt (x, y);

                if (! nearlyEqual (actual, expected))
                    return "at " + juce::String (x) + "," + juce::String (y) + ": " + actual.toString()
                             + " instead of " + expected.toString();
            }
        }

        return {};
    }
}

TEST (ButtonImages, EachStateShowsItsPictureOrOneMadeFromTheNormalOrOnPicture)
{
    ButtonPictures pictures;

    // A mid colour each way, so lightening and darkening both show. The derived
    // colours were worked out by hand: white or black at 0x30/0xff over the
    // opaque colour, the faded states at 60 % alpha (and a faded overlay, 0x30 * 0.6,
    // where the faded picture is a darkened one).
    const juce::uint32 plain = 0xff40a0c0, on = 0xffc06020;
    const auto p = pictures.named (plain), o = pictures.named (on);
    const auto missing = pictures.folderName + "/NoSuchPicture.png";

    struct Case
    {
        const char* what;
        std::array<juce::String, numStates> names;
        std::array<juce::uint32, numStates> expected;   // colour of the left half
    };

    const Case cases[] = {
        { "only the normal picture",
          { { p, {}, {}, {}, {}, {}, {}, {} } },
          { { plain, 0xff64b2cc, 0xff34829c, 0x9940a0c0, 0xff34829c, 0xff34829c, 0xff34829c, 0xa535849e } } },

        // Hovering and fading while on start from the on picture; pressing while on from the normal one.
        { "normal and on pictures",
          { { p, {}, {}, {}, o, {}, {}, {} } },
          { { plain, 0xff64b2cc, 0xff34829c, 0x9940a0c0, on, 0xff9c4e1a, 0xff34829c, 0x99c06020 } } },

        { "every picture given",
          { { pictures.named (0xffff0000), pictures.named (0xff00ff00), pictures.named (0xff0000ff), pictures.named (0xffffff00),
            pictures.named (0xff00ffff), pictures.named (0xffff00ff), pictures.named (0xff808080), pictures.named (0xff123456) } },
          { { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff, 0xff808080, 0xff123456 } } },

        { "no names at all",
          { { {}, {}, {}, {}, {}, {}, {}, {} } },
          { { 0, 0, 0, 0, 0, 0, 0, 0 } } },

        { "a missing normal picture beside an on picture",
          { { missing, {}, {}, {}, o, {}, {}, {} } },
          { { 0, 0, 0, 0, on, 0xff9c4e1a, 0, 0x99c06020 } } },

        { "a missing picture for one state",
          { { p, missing, {}, {}, {}, {}, {}, {} } },
          { { plain, 0, 0xff34829c, 0x9940a0c0, 0xff34829c, 0xff34829c, 0xff34829c, 0xa535849e } } },
    };

    for (auto& c : cases)
    {
        for (int s = 0; s < numStates; ++s)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + stateNames[s]);
            auto image = renderButton ((State) s, c.names);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (firstDifference (image, juce::Colour (c.expected[(size_t) s])), "");
        }
    }
}
