#pragma once

#include <gtest/gtest.h>
#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Support/MessagePump.h"

namespace voxlane_test
{

/** One look-and-feel for a whole test suite: loading its fonts is not free. */
class WithLookAndFeel  : public ::testing::Test
{
protected:
    static void SetUpTestSuite()        { lookAndFeel = new Brevane::BrevaneLookAndFeel(); }
    static void TearDownTestSuite()     { delete lookAndFeel; lookAndFeel = nullptr; }

    static Brevane::BrevaneLookAndFeel& lnf()   { return *lookAndFeel; }

    static inline Brevane::BrevaneLookAndFeel* lookAndFeel = nullptr;
};

/** The look-and-feel is the desktop's default, as in the program, so that
    windows and the framework's alert functions use it. */
class WithDefaultLookAndFeel  : public WithLookAndFeel
{
protected:
    static void SetUpTestSuite()
    {
        WithLookAndFeel::SetUpTestSuite();
        juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel);
    }

    static void TearDownTestSuite()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        WithLookAndFeel::TearDownTestSuite();
    }

    void TearDown() override
    {
        // Whatever a test left modal is dismissed before the next one.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (20);
    }
};

/** A window test's own look-and-feel, the desktop's default as in the program,
    and its strings in English: set() from SetUp, clear() from TearDown. clear()
    first dismisses whatever a test left modal, then runs afterModals (for what
    must go while the look-and-feel and strings are still there). */
struct ProgramLookAndStrings
{
    void set()
    {
        lookAndFeel = std::make_unique<Brevane::BrevaneLookAndFeel>();
        juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());
        assets = std::make_unique<Brevane::AssetManager>();
        assets->setLanguageByName ("English");
    }

    void clear (const std::function<void()>& afterModals = nullptr)
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (50);

        if (afterModals != nullptr)
            afterModals();

        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        assets.reset();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    std::unique_ptr<Brevane::BrevaneLookAndFeel> lookAndFeel;
    std::unique_ptr<Brevane::AssetManager> assets;
};

/** A transparent image of that size with whatever the function draws into it. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

/** The component as it paints itself, children included, on a transparent image. */
inline juce::Image snapshot (juce::Component& c)
{
    return render (c.getWidth(), c.getHeight(), [&c] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
}

inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** Colours read back from a premultiplied image differ by rounding in the colour channels. */
inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (actual.getAlpha() == expected.getAlpha()
         && close (actual.getRed(), expected.getRed())
         && close (actual.getGreen(), expected.getGreen())
         && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** The highest alpha among the pixels of an area: the alpha of a text's solid strokes. */
inline int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int maxAlpha = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());

    return maxAlpha;
}

/** How many pixels of the area differ from the colour. */
inline int countPixelsDifferentFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! coloursMatch (image.getPixelAt (x, y), colour, 3))
                ++count;

    return count;
}

} // namespace voxlane_test
