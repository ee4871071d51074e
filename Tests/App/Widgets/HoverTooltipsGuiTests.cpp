#include <gtest/gtest.h>

#include "App/Widgets/HoverTooltips.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"

using namespace Brevane;

namespace
{
    juce::Component* componentUnderPointer()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    }

    /** Moves the real pointer and waits until the program has seen it arrive on
        `expected`, and then until what that posted has run. */
    bool movePointerOnto (juce::Point<int> screenPosition, juce::Component* expected)
    {
        return voxlane_test::movePointer (screenPosition)
            && voxlane_test::pumpMessagesUntil ([expected] { return componentUnderPointer() == expected; })
            && voxlane_test::pumpMessagesPostedSoFar();
    }
}

TEST (HoverTooltips, TheTooltipWindowLivesOnlyWhileThePointerIsOverTheWatchedWindow)
{
    juce::Component window, child;
    window.setBounds (200, 200, 400, 300);
    child.setBounds (100, 100, 100, 100);
    window.addAndMakeVisible (child);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return window.isShowing(); }));

    const auto origin = window.getScreenPosition();
    const auto outside = origin - juce::Point<int> (100, 100);
    ASSERT_TRUE (movePointerOnto (outside, nullptr));

    HoverTooltips tooltips;
    tooltips.watch (&window);
    EXPECT_EQ (tooltips.getWindow(), nullptr);

    ASSERT_TRUE (movePointerOnto (origin + juce::Point<int> (150, 150), &child));
    auto* tips = tooltips.getWindow();
    ASSERT_NE (tips, nullptr);

    // From the child to the window around it: still over the window, the same tips.
    ASSERT_TRUE (movePointerOnto (origin + juce::Point<int> (20, 20), &window));
    EXPECT_EQ (tooltips.getWindow(), tips);

    ASSERT_TRUE (movePointerOnto (outside, nullptr));
    EXPECT_EQ (tooltips.getWindow(), nullptr);

    // Watching nothing, nothing comes back.
    tooltips.watch (nullptr);
    ASSERT_TRUE (movePointerOnto (origin + juce::Point<int> (20, 20), &window));
    EXPECT_EQ (tooltips.getWindow(), nullptr);
}
