// The compositor watch on the test display, with a client that announces itself
// as a compositor the way one does.

#include "Platform/CompositorState.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"

#include <gtest/gtest.h>

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    struct RecordingListener  : public CompositorState::Listener
    {
        void compositorChanged (CompositorState& s) override     { seen.push_back (s.isCompositing()); }
        std::vector<bool> seen;
    };
}

TEST (CompositorState, FollowsACompositorThatComesQuitsAndDies)
{
    auto state = CompositorState::getForDisplay();

    if (state->isCompositing())
        GTEST_SKIP() << "the test display has a compositing manager";

    RecordingListener listener;
    state->addListener (&listener);

    {
        CompositorSelectionClaim compositor;
        ASSERT_TRUE (compositor.isHeld());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return state->isCompositing(); }, 3000));

        compositor.release();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! state->isCompositing(); }, 3000));
    }

    {
        CompositorSelectionClaim compositor;
        ASSERT_TRUE (compositor.isHeld());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return state->isCompositing(); }, 3000));
    }

    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! state->isCompositing(); }, 3000));

    // One call per change, nothing more once it has settled.
    pumpMessagesFor (100);
    EXPECT_EQ (listener.seen, (std::vector<bool> { true, false, true, false }));

    state->removeListener (&listener);
}

TEST (CompositorState, IsSharedWhileHeldAndStartsFromTheCurrentOwner)
{
    CompositorSelectionClaim compositor;
    ASSERT_TRUE (compositor.isHeld());

    auto first = CompositorState::getForDisplay();
    EXPECT_TRUE (first->isCompositing());
    EXPECT_EQ (CompositorState::getForDisplay(), first);

    compositor.release();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! first->isCompositing(); }, 3000));

    // Let go by everyone, it is made afresh and reads the display again.
    std::weak_ptr<CompositorState> old = first;
    first.reset();
    EXPECT_TRUE (old.expired());

    CompositorSelectionClaim another;
    ASSERT_TRUE (another.isHeld());
    EXPECT_TRUE (CompositorState::getForDisplay()->isCompositing());
}
