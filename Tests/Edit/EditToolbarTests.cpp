#include "EditPanelFixture.h"

#include "Edit/EditToolbar.h"
#include "Project/EditOperations.h"

using namespace Brevane;
using voxlane_test::EditPanelFixture;
namespace te = tracktion_engine;

TEST_F (EditPanelFixture, TheToolStripCentresItsRowOrScrollsIt)
{
    auto& toolbar = *panel->toolbar;
    toolbar.setBounds (0, 0, 3000, 51);
    auto content = toolbar.getContentWidth();
    ASSERT_GT (content, 400);

    // Groups left to right: Undo Redo | Split Combine Copy | Paste Insert Delete Remove | Region Mute Region Play | Multi Select.
    const int order[] = { 0, 1, 8, 7, 2, 3, 9, 11, 10, 5, 6, 4 };
    const int gapBefore[] = { 0, 0, 15, 0, 0, 15, 0, 0, 0, 15, 0, 15 };
    int x = 0;

    for (int i = 0; i < 12; ++i)
    {
        auto& b = toolbar.getToolButton (order[i]);
        x += gapBefore[i];
        EXPECT_EQ (b.getX(), x) << i;
        EXPECT_EQ (b.getHeight(), 51) << i;
        x += b.getWidth();
    }

    EXPECT_EQ (content, x);

    struct Case
    {
        int width;
        bool scrolls;
        int viewportX;
    };

    const Case cases[] =
    {
        { content + 2, false, 1 },
        { content + 1, true, -1 },
        { content,     true, -1 },
        { 300,         true, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        toolbar.setSize (c.width, 51);
        EXPECT_EQ (toolbar.getScrollLeftButton().isVisible(), c.scrolls);
        EXPECT_EQ (toolbar.getScrollRightButton().isVisible(), c.scrolls);

        if (c.scrolls)
        {
            auto b = toolbar.getScrollLeftButton().getWidth();
            EXPECT_GT (b, 0);
            EXPECT_EQ (toolbar.getViewport().getBounds(), juce::Rectangle<int> (b, 0, c.width - 2 * b, 51));
            EXPECT_EQ (toolbar.getScrollRightButton().getRight(), c.width);
        }
        else
        {
            EXPECT_EQ (toolbar.getViewport().getX(), c.viewportX);
        }
    }

    // Scrolling by 200 px steps to the end and back; a resize returns to the start.
    toolbar.setSize (300, 51);
    auto& left = toolbar.getScrollLeftButton();
    auto& right = toolbar.getScrollRightButton();
    EXPECT_FALSE (left.isEnabled());
    EXPECT_TRUE (right.isEnabled());

    int clicks = 0;

    while (right.isEnabled() && clicks < 50)
    {
        right.triggerClick();
        voxlane_test::pumpMessagesFor (5);
        ++clicks;
    }

    auto visibleWidth = toolbar.getViewport().getWidth();
    EXPECT_EQ (clicks, (content - visibleWidth + 199) / 200);
    EXPECT_TRUE (left.isEnabled());
    EXPECT_EQ (toolbar.getViewport().getViewPositionX(), content - visibleWidth);

    toolbar.setSize (301, 51);
    EXPECT_EQ (toolbar.getViewport().getViewPositionX(), 0);
    EXPECT_FALSE (left.isEnabled());
}

TEST_F (EditPanelFixture, ToolClicksRunTheirCommandOnlyWhenTheCommandTableAllowsIt)
{
    open (createProject ("Tools"));
    auto& toolbar = *panel->toolbar;
    auto* track = tracks()[0];
    auto& sm = *panel->selectionManager;

    // Before anything can be undone the Undo button is off, and a click does nothing anyway.
    panel->updateTransportState();
    EXPECT_FALSE (toolbar.getToolButton (0).isEnabled());
    EXPECT_TRUE (toolbar.getToolButton (4).isEnabled());

    EditOperations::insertAudioFileAsClip (edit(), sm, track, wav ("a.wav", 2.0), 0.0, false);
    edit().getUndoManager().beginNewTransaction();
    voxlane_test::pumpMessagesFor (30);
    EXPECT_TRUE (toolbar.getToolButton (0).isEnabled());

    // Undo runs later, through the command manager.
    toolbar.getToolButton (0).triggerClick();
    voxlane_test::pumpMessagesUntil ([&] { return track->getClips().isEmpty(); }, 2000);
    EXPECT_TRUE (track->getClips().isEmpty());

    // Split is refused by the command table with the play position outside every region,
    // even with the button forced on.
    EditOperations::insertAudioFileAsClip (edit(), sm, track, wav ("b.wav", 2.0), 0.0, false);
    edit().getTransport().setCurrentPosition (10.0);
    toolbar.getToolButton (8).setEnabled (true);
    toolbar.getToolButton (8).triggerClick();
    voxlane_test::pumpMessagesFor (50);
    EXPECT_EQ (track->getClips().size(), 1);

    // Multi Select flips the mode and shows it.
    toolbar.getToolButton (4).triggerClick();
    voxlane_test::pumpMessagesFor (50);
    EXPECT_TRUE (panel->getEditComponent()->getEditViewState().multiSelectMode.get());
    EXPECT_TRUE (toolbar.getToolButton (4).getToggleState());
}
