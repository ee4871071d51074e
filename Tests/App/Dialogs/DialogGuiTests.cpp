// Dialog windows, alert windows and the progress dialog on a real display.

#include "App/UiTestSupport.h"
#include "App/Dialogs/BrevaneAlertWindow.h"
#include "App/Dialogs/ProgressDialog.h"
#include "Support/FakeCompositorState.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"

#include <thread>

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    /** Content painted edge to edge in one colour. */
    struct SolidContent  : public juce::Component
    {
        // The size set here drives the dialog's own size, since the window grows around its
        // content. Being opaque promises that paint covers the whole area, which fillAll keeps, so
        // the red seen in snapshots comes from the content alone.
        SolidContent (int w, int h)     { setSize (w, h); setOpaque (true); }
        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colours::red); }
    };

    /** Escape as the window receives it from the keyboard. */
    bool pressEscape (juce::Component& window)
    {
        // Calls the key handler directly, so no keyboard focus or window manager is involved. The
        // result says whether the window consumed the key.
        return window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    // Thresholds instead of equality leave room for rounding while still rejecting a half-covered,
    // antialiased corner pixel: pure red at alpha 128 fails the alpha test, at 255 it passes.
    bool isRed (juce::Colour c)     { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60 && c.getAlpha() > 200; }

    /** For the see-through look whatever the test display can show. */
    std::shared_ptr<FakeCompositorState> compositing()     { return std::make_shared<FakeCompositorState> (true); }

    /** Pixels of the outermost ring that anything behind the window would show through. */
    int countTranslucentEdgePixels (const juce::Image& image)
    {
        int count = 0;
        auto w = image.getWidth(), h = image.getHeight();

        // The top and bottom rows include the corners. Each comparison adds 0 or 1, so a pixel
        // counts as soon as its alpha is below 255.
        for (int x = 0; x < w; ++x)
            count += (image.getPixelAt (x, 0).getAlpha() < 255) + (image.getPixelAt (x, h - 1).getAlpha() < 255);

        // Rows 0 and h - 1 are left out because the loop above has already counted their end
        // pixels. For a 300 by 250 image the ring is 2 * 300 + 2 * 248 = 1096 pixels.
        for (int y = 1; y < h - 1; ++y)
            count += (image.getPixelAt (0, y).getAlpha() < 255) + (image.getPixelAt (w - 1, y).getAlpha() < 255);

        return count;
    }

    /** How many pixels of the area of a differ from those of b at the same place moved by offset. */
    int countDifferentPixels (const juce::Image& a, juce::Rectangle<int> area, const juce::Image& b, juce::Point<int> offset)
    {
        int count = 0;

        // With an offset of (8, 8), pixel (6, 6) of a is compared with (14, 14) of b. The area
        // must lie inside a, and the moved area inside b, for the count to mean anything. The
        // comparison is exact, with no colour tolerance.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x + offset.x, y + offset.y))
                    ++count;

        return count;
    }
}

//==============================================================================
using DialogWindowTests = WithDefaultLookAndFeel;

TEST_F (DialogWindowTests, TheWindowFollowsItsContentPlusBordersAndTitleBar)
{
    struct Case { bool noTitleBar, compositing; int width, height, widthAfter; };
    // With compositing, 8 pixels of margin go on each side: 300 + 16 = 316 wide and 200 + 50 + 16
    // = 266 high, the 50 being the title band. Without it the window is just band plus content,
    // 300 by 250. The last column is the width once the content has become 350 wide.
    const Case cases[] = { { false, true, 316, 266, 366 }, { true, true, 316, 216, 366 },
                           { false, false, 300, 250, 350 }, { true, false, 300, 200, 350 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.noTitleBar ? "no title bar" : "title bar") + (c.compositing ? ", compositing" : ""));
        BrevaneDialogWindow dialog ("Title", c.noTitleBar);
        // The fake state replaces whatever the real display offers, so the expected sizes hold on
        // a machine with or without a compositing manager.
        dialog.setCompositorState (std::make_shared<FakeCompositorState> (c.compositing));
        dialog.setContent (std::make_unique<SolidContent> (300, 200));
        EXPECT_EQ (dialog.getWidth(), c.width);
        EXPECT_EQ (dialog.getHeight(), c.height);

        // The content is resized, not the window, to show that the window follows. The height
        // drops from 200 to 120, which is the 80 subtracted below in all four cases; margin and
        // band stay as they were.
        dialog.getContent()->setSize (350, 120);
        EXPECT_EQ (dialog.getWidth(), c.widthAfter);
        EXPECT_EQ (dialog.getHeight(), c.height - 80);
        // The position is relative to the content's parent. It is (0, 0) even with a margin and a
        // title band, so the content sits in an inner component placed inside them, not directly
        // in the window.
        EXPECT_EQ (dialog.getContent()->getBounds(), juce::Rectangle<int> (0, 0, 350, 120));

        // An empty content is refused: the old one stays.
        dialog.setContent (nullptr);
        EXPECT_NE (dialog.getContent(), nullptr);
    }
}

TEST_F (DialogWindowTests, TheCloseButtonSitsInTheTitleBandAndEscapeIsItsShortcut)
{
    BrevaneDialogWindow dialog ("Title", false);
    dialog.setCompositorState (compositing());
    dialog.setContent (std::make_unique<SolidContent> (300, 200));

    // The button is checked for null with ASSERT because the lines below dereference it. Its
    // expected bounds work out to x 254 and y 12, and its height of 42 leaves 4 pixels above and
    // below within the 50 pixel band.
    auto* close = dialog.getCloseButton();
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (dialog.getMinimiseButton(), nullptr);
    EXPECT_EQ (dialog.getMaximiseButton(), nullptr);

    // 4 pixels in from the top and right of the band, which starts 8 in from the window's edges.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (316 - 8 - 4 - 50, 8 + 4, 50, 42));
    EXPECT_TRUE (close->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isResizable());
    EXPECT_FALSE (dialog.isUsingNativeTitleBar());
    EXPECT_EQ (dialog.getBorderThickness(), juce::BorderSize<int> (8));

    // This dialog lives on the stack and is not modal, so dismissing it has to hide it and leave
    // the object alone. The modal case, where the dialog is deleted, is covered by the next test.
    dialog.setVisible (true);
    EXPECT_TRUE (pressEscape (dialog));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (DialogWindowTests, AModalDialogIsDeletedWhenDismissed)
{
    // The dialog owns itself once shown, so the test keeps a SafePointer, which turns null when
    // the component is deleted. A raw pointer could not tell that the dialog has gone.
    juce::Component::SafePointer<BrevaneDialogWindow> dialog (showModalDialog ("Title", std::make_unique<SolidContent> (300, 200)));

    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_TRUE (dialog->isVisible());

    pressEscape (*dialog);
    // Deletion happens from the message loop some time after the key press, so messages have to be
    // pumped until the pointer is null, for at most 2000 ms.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000));

    // A second dialog takes the other way out, the close button's handler, and must end in the
    // same deletion. The SafePointer can be reused because the first dialog is gone by now.
    dialog = showModalDialog ("Title", std::make_unique<SolidContent> (300, 200));
    dialog->closeButtonPressed();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000));
}

TEST_F (DialogWindowTests, ADialogIsCentredOnTheActiveWindow)
{
    juce::DocumentWindow owner ("Owner", juce::Colours::grey, 0, true);
    // The centre comes to (200 + 400, 150 + 250) = (600, 400), chosen away from the screen's
    // origin so that a dialog left at a default place is unlikely to match.
    owner.setBounds (200, 150, 800, 500);
    owner.setVisible (true);
    owner.toFront (true);
    owner.grabKeyboardFocus();

    // Centring depends on which window is active, and activation is up to the window manager. If
    // it does not happen there is nothing to test, so the test is skipped instead of failing.
    if (! pumpMessagesUntil ([&] { return juce::TopLevelWindow::getActiveTopLevelWindow() == &owner; }, 3000))
        GTEST_SKIP() << "the window manager did not activate the window";

    juce::Component::SafePointer<BrevaneDialogWindow> dialog (showModalDialog ("Title", std::make_unique<SolidContent> (300, 200)));
    EXPECT_EQ (dialog->getBounds().getCentre(), owner.getBounds().getCentre());
    // Nothing has dismissed the dialog, so the test has to delete it. Doing so through the
    // SafePointer is harmless even if it had already gone, as deleting null does nothing.
    delete dialog.getComponent();
}

TEST_F (DialogWindowTests, AResizableSubclassKeepsItsCornerHandleInsideTheMargin)
{
    BrevaneDialogWindow dialog ("Title", false);
    dialog.setCompositorState (compositing());
    dialog.setContent (std::make_unique<SolidContent> (300, 200));
    // The second argument asks for a handle in the bottom-right corner instead of a draggable
    // border around the window.
    dialog.setResizable (true, true);
    dialog.setSize (400, 300);

    juce::ResizableCornerComponent* corner = nullptr;

    // The handle is created by the framework's window class, so it is found by its type among the
    // window's direct children.
    for (auto* child : dialog.getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;

    ASSERT_NE (corner, nullptr);
    // The handle ends at 374 + 18 = 392 and 274 + 18 = 292, exactly 8 short of the 400 by 300
    // window, so it lies on the body and not on the shadow.
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (374, 274, 18, 18));
}

TEST_F (DialogWindowTests, ContentCornersFollowTheBodyOutline)
{
    struct Case { bool noTitleBar; bool topCornerSquare; };
    // Below a title band the content's top corners meet a straight edge and stay square. Without a
    // band they are the body's own rounded corners and get clipped.
    const Case cases[] = { { false, true }, { true, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.noTitleBar ? "no title bar" : "title bar");
        BrevaneDialogWindow dialog ("Title", c.noTitleBar);
        dialog.setCompositorState (compositing());
        dialog.setContent (std::make_unique<SolidContent> (300, 200));
        dialog.setVisible (true);

        auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
        // The content begins at row 8, or at 8 + 50 = 58 below a title band. Its last row is
        // height - 9: with a band, 266 - 9 = 257, which is row 58 + 200 - 1. In the same way
        // column 307 below is the last one, 8 + 300 - 1.
        auto top = c.noTitleBar ? 8 : 58, bottom = dialog.getHeight() - 9;

        // The very corner pixels of the content area, and points well inside.
        EXPECT_EQ (isRed (image.getPixelAt (8, top)), c.topCornerSquare);
        EXPECT_FALSE (isRed (image.getPixelAt (8, bottom)));
        EXPECT_FALSE (isRed (image.getPixelAt (307, bottom)));
        EXPECT_TRUE (isRed (image.getPixelAt (20, top + 2)));
        EXPECT_TRUE (isRed (image.getPixelAt (20, bottom - 10)));

        // Outside the body only the soft shadow.
        EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 80);

        if (! c.noTitleBar)
        {
            // Row 30 lies within the band, which covers rows 8 to 57. Without a title bar the same
            // point belongs to the red content, hence the condition.
            EXPECT_TRUE (coloursMatch (image.getPixelAt (30, 30), juce::Colour (0xfff2f2f2)));
        }
    }
}

TEST_F (DialogWindowTests, TheShadowMarginComesAndGoesWithTheCompositor)
{
    for (auto noTitleBar : { false, true })
    {
        SCOPED_TRACE (noTitleBar ? "no title bar" : "title bar");
        // Starting without compositing gives the plain bounds as the reference: the position set
        // below is then the panel's own corner, with no margin to allow for.
        auto compositor = std::make_shared<FakeCompositorState> (false);
        BrevaneDialogWindow dialog ("Title", noTitleBar);
        dialog.setCompositorState (compositor);
        dialog.setContent (std::make_unique<SolidContent> (300, 200));
        dialog.setTopLeftPosition (100, 100);
        // Being modal during the changes matters because switching the margin must not end the
        // modal state; each step checks this. The argument declines keyboard focus, which the test
        // does not need.
        dialog.enterModalState (false);

        auto* content = dialog.getContent();
        // Taken before the first step and compared after each one: the window may grow or shrink
        // around the content, but the content must not move on screen. With a title band it stays
        // at (100, 150), since 92 + 8 = 100 and 92 + 8 + 50 = 150.
        auto contentOnScreen = content->getScreenBounds();
        auto band = noTitleBar ? 0 : 50;

        struct Step { bool compositing; juce::Rectangle<int> bounds; int margin; };
        // The margin is added outwards: 100 - 8 = 92 and 300 + 16 = 316. The first step repeats
        // the state the compositor already has, so it checks that nothing moves without a change;
        // the last must restore the first exactly.
        const Step steps[] = { { false, { 100, 100, 300, 200 + band }, 0 },
                               { true,  { 92, 92, 316, 216 + band }, 8 },
                               { false, { 100, 100, 300, 200 + band }, 0 } };

        for (auto& step : steps)
        {
            SCOPED_TRACE (step.compositing ? "compositing" : "not compositing");
            // The bounds are checked straight after this call with no messages pumped, so the
            // dialog has to react to the change synchronously.
            compositor->setCompositing (step.compositing);

            EXPECT_EQ (dialog.getBounds(), step.bounds);
            EXPECT_EQ (dialog.getBorderThickness(), juce::BorderSize<int> (step.margin));
            EXPECT_EQ (content->getScreenBounds(), contentOnScreen);
            EXPECT_TRUE (dialog.isCurrentlyModal());

            auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
            auto w = image.getWidth(), h = image.getHeight();

            if (step.compositing)
            {
                EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 80);
                EXPECT_GT (countTranslucentEdgePixels (image), 0);
                EXPECT_FALSE (isRed (image.getPixelAt (8, h - 9)));     // the content's rounded corner
            }
            else
            {
                // Square and opaque to the last pixel: the content fills the bottom
                // corners, the title band (or the content) the top ones.
                EXPECT_EQ (countTranslucentEdgePixels (image), 0);
                EXPECT_TRUE (isRed (image.getPixelAt (0, h - 1)));
                EXPECT_TRUE (isRed (image.getPixelAt (w - 1, h - 1)));

                for (auto x : { 0, w - 1 })
                {
                    if (noTitleBar)
                        EXPECT_TRUE (isRed (image.getPixelAt (x, 0)));
                    else
                        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 0), juce::Colour (0xfff2f2f2)));
                }
            }
        }

        // The dialog is on the stack and was not entered with deletion on dismissal, so the modal
        // state is ended here and the scope then destroys the object.
        dialog.exitModalState (0);
    }
}

TEST_F (DialogWindowTests, ATransparentWindowIsDrawnAsARoundedPanelWithATitleBand)
{
    // Not on the desktop, so the drawing does not depend on the desktop's abilities.
    juce::DocumentWindow window ("Title", juce::Colours::transparentBlack, juce::DocumentWindow::closeButton, false);
    // The look and feel picks its drawing by the window's opacity: a see-through window gets the
    // shadow, rounded panel and band, an opaque one a flat fill. The flag is set explicitly so
    // that it does not depend on what the display supports.
    window.setOpaque (false);
    window.setTitleBarHeight (50);
    window.setBounds (0, 0, 316, 266);

    auto image = render (316, 266, [&] (juce::Graphics& g)
    {
        // The background is drawn into an image by calling the look and feel directly, so the
        // window is never shown. The border of 8 is the margin in which the shadow is painted.
        lnf().fillResizableWindowBackground (g, 316, 266, juce::BorderSize<int> (8), window);
    });

    EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 80);                 // the shadow's faint edge
    EXPECT_GT (image.getPixelAt (5, 100).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (8, 8).getAlpha() < 255, true);         // rounded top-left corner
    EXPECT_TRUE (coloursMatch (image.getPixelAt (30, 30), juce::Colour (0xfff2f2f2)));     // title band
    EXPECT_TRUE (coloursMatch (image.getPixelAt (30, 57), juce::Colour (0xfff2f2f2)));
    // With a margin of 8 and a title bar of 50 the band covers rows 8 to 57, so the check above
    // hits its last row and this one lies just below the boundary.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (30, 59), juce::Colour (0xffe5e5e5)));     // body
    EXPECT_TRUE (coloursMatch (image.getPixelAt (30, 250), juce::Colour (0xffe5e5e5)));

    // An opaque window is simply filled.
    window.setOpaque (true);
    window.setBackgroundColour (juce::Colours::green);
    image = render (316, 266, [&] (juce::Graphics& g)
    {
        lnf().fillResizableWindowBackground (g, 316, 266, juce::BorderSize<int> (8), window);
    });
    // Pixel (1, 1) was faint shadow before. Finding full green there shows that the fill ignores
    // the border and covers the margin too.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (1, 1), juce::Colours::green));
}

TEST_F (DialogWindowTests, ATextEditorShowsItsFocusedBackgroundOnlyWhileFocusedAndEditable)
{
    juce::DocumentWindow window ("Owner", juce::Colours::grey, 0, true);
    juce::TextEditor editor;
    editor.setSize (200, 30);
    // Stored as a 64-bit integer because 0xff112233 does not fit into a signed 32-bit one.
    editor.getProperties().set ("focusedBackgroundColor", (juce::int64) 0xff112233);
    // The window does not take ownership, as the editor is a local variable. The second argument
    // makes the window fit the editor's size.
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    window.toFront (true);

    // The window manager maps the window a moment after it is shown and need not
    // focus it. Once the window is on screen, the editor's own request sets the
    // X input focus directly, so it is repeated until it holds.
    auto focused = pumpMessagesUntil ([&]
    {
        // Asks again just when focus is missing, so that a focus already gained is not disturbed.
        if (! editor.hasKeyboardFocus (true))
            editor.grabKeyboardFocus();

        return editor.hasKeyboardFocus (true);
    }, 5000);

    // The colours below depend on real focus, so going on without it would report misleading
    // colour failures.
    ASSERT_TRUE (focused) << "the editor did not get the keyboard focus";

    // Renders afresh at each call, so it reflects the editor's state at that moment. The sample at
    // (100, 15) is the middle of the 200 by 30 area, well away from borders and corners.
    auto background = [&]
    {
        auto image = render (200, 30, [&] (juce::Graphics& g) { lnf().fillTextEditorBackground (g, 200, 30, editor); });
        return image.getPixelAt (100, 15);
    };

    EXPECT_TRUE (coloursMatch (background(), juce::Colour (0xff112233)));

    // Each fallback is tested on its own: first read-only with the property still set, then
    // editable again with the property removed. Both must give the ordinary background.
    editor.setReadOnly (true);
    EXPECT_TRUE (coloursMatch (background(), juce::Colour (0xffd3d3d3)));

    editor.setReadOnly (false);
    editor.getProperties().remove ("focusedBackgroundColor");
    EXPECT_TRUE (coloursMatch (background(), juce::Colour (0xffd3d3d3)));

    // The editor is declared after the window and so is destroyed first. Detaching it beforehand
    // means the window no longer refers to it by then.
    window.clearContentComponent();
}

//==============================================================================
using AlertWindowTests = WithDefaultLookAndFeel;

namespace
{
    std::unique_ptr<BrevaneAlertWindow> makeAlert (int numButtons, juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon,
                                                   const juce::String& title = "Title",
                                                   std::shared_ptr<CompositorState> compositor = compositing())
    {
        // createAlertWindow hands over a raw pointer that the caller owns. The cast relies on the
        // default look and feel creating a BrevaneAlertWindow, which these tests take as a
        // precondition. The three labels are passed whatever numButtons is; the number decides how
        // many become buttons.
        std::unique_ptr<BrevaneAlertWindow> alert (dynamic_cast<BrevaneAlertWindow*> (juce::LookAndFeel::getDefaultLookAndFeel()
            .createAlertWindow (title, "A message long enough to wrap over a line or two of the box.",
                                "Save", "Discard changes", "Cancel", icon, numButtons, nullptr)));
        alert->setCompositorState (std::move (compositor));
        return alert;
    }

    /** The same box laid out by the framework alone. */
    std::unique_ptr<juce::AlertWindow> makeFrameworkAlert (int numButtons)
    {
        // Uses the same window class, message and icon but bypasses the look and feel's
        // createAlertWindow, so none of the adjustments made there are applied. That makes it the
        // reference for how far the box grows and its buttons move.
        auto alert = std::make_unique<BrevaneAlertWindow> ("Title", "A message long enough to wrap over a line or two of the box.",
                                                           juce::MessageBoxIconType::InfoIcon, nullptr);
        const char* names[] = { "Save", "Discard changes", "Cancel" };

        // numButtons must not exceed 3, the number of names. The return values do not matter here,
        // as this box is just measured.
        for (int i = 0; i < numButtons; ++i)
            alert->addButton (names[i], i);

        return alert;
    }

    juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        // The result follows the order of the children, and the tests index it by position. The
        // pointers are not owned and are valid for as long as the alert keeps its buttons.
        juce::Array<juce::TextButton*> buttons;

        for (auto* child : alert.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.add (b);

        return buttons;
    }
}

TEST_F (AlertWindowTests, ButtonsGetTheirReturnValuesShortcutsAndTheEmphasisedStyle)
{
    using juce::KeyPress;
    const KeyPress escape (KeyPress::escapeKey), enter (KeyPress::returnKey), s ('s'), d ('d'), c ('c');

    struct Expect { const char* name; int result; std::vector<KeyPress> keys, notKeys; };
    struct Case { int numButtons; std::vector<Expect> buttons; };

    // One button answers to both Enter and Escape and returns 0. With two, Enter goes to the first
    // and Escape to the second, alongside the initials of their labels. With three, the first no
    // longer takes Enter, and the last, returning 0, has Escape but not its initial. The first
    // button is named "@default" in place of its label, which marks it for the emphasised style.
    const Case cases[] = {
        { 1, { { "@default", 0, { escape, enter }, { s } } } },
        { 2, { { "@default", 1, { enter, s }, { escape } },
               { "Discard changes", 0, { escape, d }, { enter } } } },
        { 3, { { "@default", 1, { s }, { escape, enter } },
               { "Discard changes", 2, { d }, { escape } },
               { "Cancel", 0, { escape }, { c } } } },
    };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.numButtons);
        auto alert = makeAlert (testCase.numButtons);
        auto buttons = buttonsOf (*alert);
        // Stops the test on a mismatch, because the loop below indexes the buttons by the size of
        // the expected table.
        ASSERT_EQ ((size_t) buttons.size(), testCase.buttons.size());

        for (size_t i = 0; i < testCase.buttons.size(); ++i)
        {
            auto& b = *buttons[(int) i];
            auto& e = testCase.buttons[i];
            SCOPED_TRACE (e.name);

            EXPECT_EQ (b.getName(), e.name);
            // An alert button triggers its return value as a command ID, so the value the box
            // would close with can be read without clicking.
            EXPECT_EQ (b.getCommandID(), e.result);
            EXPECT_EQ (b.getHeight(), 36);
            EXPECT_GE (b.getWidth(), 100);

            for (auto& k : e.keys)      EXPECT_TRUE (b.isRegisteredForShortcut (k)) << k.getTextDescription();
            for (auto& k : e.notKeys)   EXPECT_FALSE (b.isRegisteredForShortcut (k)) << k.getTextDescription();
        }
    }
}

TEST_F (AlertWindowTests, ASecondButtonWithTheSameInitialLosesItsLetterShortcut)
{
    // Both labels start with S. The third label is empty because just two buttons are asked for,
    // and the returned box is owned by the caller.
    std::unique_ptr<juce::AlertWindow> alert (lnf().createAlertWindow ("", "Really?", "Stop", "Stay", {},
                                                                       juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    auto buttons = buttonsOf (*alert);
    EXPECT_TRUE (buttons[0]->isRegisteredForShortcut (juce::KeyPress ('s')));
    EXPECT_FALSE (buttons[1]->isRegisteredForShortcut (juce::KeyPress ('s')));
}

TEST_F (AlertWindowTests, TheBoxGrowsByAMarginAndItsButtonsMoveDownAndRight)
{
    for (int numButtons : { 1, 2, 3 })
    {
        SCOPED_TRACE (numButtons);
        auto alert = makeAlert (numButtons);
        auto reference = makeFrameworkAlert (numButtons);

        // Growing by 50 in both directions about an unchanged centre means 25 more pixels on each
        // side. The buttons' shift of 25 to the right therefore keeps their place relative to the
        // centre, while 32 down puts them 7 lower than the growth alone would.
        EXPECT_EQ (alert->getWidth(), reference->getWidth() + 50);
        EXPECT_EQ (alert->getHeight(), reference->getHeight() + 50);
        EXPECT_EQ (alert->getBounds().getCentre(), reference->getBounds().getCentre());

        auto buttons = buttonsOf (*alert), referenceButtons = buttonsOf (*reference);

        for (int i = 0; i < numButtons; ++i)
            EXPECT_EQ (buttons[i]->getPosition(), referenceButtons[i]->getPosition() + juce::Point<int> (25, 32));

        // A caller's own component brings the framework's layout back.
        juce::Component extraA, extraB;
        extraA.setSize (200, 30);
        extraB.setSize (200, 30);
        alert->addCustomComponent (&extraA);
        reference->addCustomComponent (&extraB);

        // The growth of 50 and the shift of the buttons must both be undone, so the two boxes now
        // agree exactly, without the offsets used above.
        EXPECT_EQ (alert->getBounds(), reference->getBounds());

        for (int i = 0; i < numButtons; ++i)
            EXPECT_EQ (buttons[i]->getPosition(), referenceButtons[i]->getPosition());
    }
}

TEST_F (AlertWindowTests, TheWindowIsTransparentWithoutANativeShadow)
{
    auto alert = makeAlert (1);
    // The box has to be on the desktop before getPeer below can return the native window whose
    // style flags are read.
    alert->setVisible (true);

    EXPECT_FALSE (alert->isOpaque());
    EXPECT_FALSE (alert->isDropShadowEnabled());
    EXPECT_FALSE (alert->isUsingNativeTitleBar());

    auto flags = alert->getPeer()->getStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowIsSemiTransparent, 0);
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasDropShadow, 0);

    auto image = alert->createComponentSnapshot (alert->getLocalBounds());
    EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 80);
    // Row 12 lies 4 pixels inside the panel, which starts after the 8 pixel margin, so the sample
    // is clear of both shadow and outline.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (alert->getWidth() / 2, 12), juce::Colour (0xffe5e5e5)));
}

TEST_F (AlertWindowTests, TheShadowMarginComesAndGoesWithTheCompositor)
{
    // Starts with compositing on, so the bounds, the picture and the button positions recorded
    // next are those with the margin. The later steps are compared with them.
    auto compositor = std::make_shared<FakeCompositorState> (true);
    auto alert = makeAlert (2, juce::MessageBoxIconType::WarningIcon, "Title", compositor);

    auto withMargin = alert->getBounds();
    auto seeThrough = alert->createComponentSnapshot (alert->getLocalBounds());
    std::vector<juce::Point<int>> buttonsOnScreen;

    for (auto* b : buttonsOf (*alert))
        buttonsOnScreen.push_back (b->getScreenPosition());

    // Positions are compared on screen, not within the window: when the margin goes, the window's
    // corner moves in by 8 and the buttons' local positions must drop by 8 to make up for it.
    auto expectButtonsInPlace = [&]
    {
        auto buttons = buttonsOf (*alert);

        for (size_t i = 0; i < buttonsOnScreen.size(); ++i)
            EXPECT_EQ (buttons[(int) i]->getScreenPosition(), buttonsOnScreen[i]);
    };

    compositor->setCompositing (false);
    EXPECT_EQ (alert->getShadowMargin(), 0);
    EXPECT_EQ (alert->getBounds(), withMargin.reduced (8));
    expectButtonsInPlace();

    // The panel alone, square and opaque inside a one-pixel outline, drawn as it
    // was inside the margin (away from the rounded corners it had there).
    auto square = alert->createComponentSnapshot (alert->getLocalBounds());
    EXPECT_EQ (countTranslucentEdgePixels (square), 0);
    EXPECT_TRUE (coloursMatch (square.getPixelAt (0, 0), juce::Colour (0xff696969)));
    EXPECT_TRUE (coloursMatch (square.getPixelAt (square.getWidth() - 1, square.getHeight() - 1), juce::Colour (0xff696969)));
    EXPECT_TRUE (coloursMatch (square.getPixelAt (1, 1), juce::Colour (0xffe5e5e5)));
    EXPECT_TRUE (coloursMatch (square.getPixelAt (square.getWidth() - 2, square.getHeight() - 2), juce::Colour (0xffe5e5e5)));
    // The outer 6 pixels are skipped since the rounded corners and square ones differ there. The
    // offset allows for the margin: (6, 6) in the bare panel is (14, 14) in the earlier picture.
    // Everything else must match exactly.
    EXPECT_EQ (countDifferentPixels (square, square.getBounds().reduced (6), seeThrough, { 8, 8 }), 0);

    compositor->setCompositing (true);
    EXPECT_EQ (alert->getShadowMargin(), 8);
    EXPECT_EQ (alert->getBounds(), withMargin);
    expectButtonsInPlace();

    auto again = alert->createComponentSnapshot (alert->getLocalBounds());
    // The full picture, shadow included, has to come back pixel for pixel, so nothing may be left
    // over from the time without a margin.
    EXPECT_EQ (countDifferentPixels (again, again.getBounds(), seeThrough, {}), 0);
}

TEST_F (AlertWindowTests, TheTextStartsBesideTheIconAndBelowTheTitleSpace)
{
    // A one-glyph layout drawn the way the box draws its text.
    juce::AttributedString text;
    text.append ("H", juce::Font (20.0f), juce::Colours::black);
    text.setJustification (juce::Justification::topLeft);
    juce::TextLayout layout;
    layout.createLayout (text, 400.0f);

    auto topLeftOfText = [&] (juce::AlertWindow& alert)
    {
        auto image = render (alert.getWidth(), alert.getHeight(), [&] (juce::Graphics& g)
        {
            // The text area is passed empty, so what gets measured is where drawAlertBox itself
            // puts the layout for the given alert.
            lnf().drawAlertBox (g, alert, {}, layout);
        });

        // Starts beyond the size of the image so that the first dark pixel replaces it. Without
        // one it would stay at 10000 and fail the range checks below.
        juce::Point<int> topLeft (10000, 10000);

        // Looks for nearly black, fully opaque pixels. The alpha test leaves out the dark but
        // translucent shadow, and the brightness limit leaves out the 0x69 grey outline, whose
        // brightness is about 0.41. The smallest x and y are tracked separately, giving the corner
        // of the glyph's bounding box.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.2f && image.getPixelAt (x, y).getAlpha() == 255)
                    topLeft = { juce::jmin (topLeft.x, x), juce::jmin (topLeft.y, y) };

        return topLeft;
    };

    // Three boxes that differ in one respect at a time from the first: no title, then no icon.
    // Each offset below can thus be put down to a single cause.
    auto titled = makeAlert (1, juce::MessageBoxIconType::InfoIcon, "Title");
    auto untitled = makeAlert (1, juce::MessageBoxIconType::InfoIcon, "");
    auto plain = makeAlert (1, juce::MessageBoxIconType::NoIcon, "Title");

    auto withTitle = topLeftOfText (*titled), withoutTitle = topLeftOfText (*untitled), noIcon = topLeftOfText (*plain);

    EXPECT_EQ (withTitle.y - withoutTitle.y, 30);
    // A range of 4 pixels allows for where the glyph's ink begins within its cell. Without an icon
    // the same range lies 11 pixels further left, 70 to 73.
    EXPECT_GE (withTitle.x, 81);
    EXPECT_LE (withTitle.x, 84);
    EXPECT_GE (noIcon.x, 70);
    EXPECT_LE (noIcon.x, 73);

    // Without an icon a title still starts below the top edge instead of being cut by it.
    EXPECT_EQ (noIcon.y, withTitle.y);
}

//==============================================================================
using ProgressDialogTests = WithDefaultLookAndFeel;

TEST_F (ProgressDialogTests, TheBarAndTheButtonHaveFixedPlaces)
{
    struct Case { bool cancellable; juce::Rectangle<int> bar; bool hasButton; };
    // The bar is 20 in from each side of a 400 wide content, which is 416 less two margins of 8.
    // With a Cancel button it moves up by 30, from 85 to 55, to make room for the button at 115.
    // The button's middle, 155 + 45 = 200, is that of the content.
    const Case cases[] = { { true, { 20, 55, 360, 30 }, true }, { false, { 20, 85, 360, 30 }, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.cancellable);
        ProgressDialog dialog ("Processing...", {}, c.cancellable);
        dialog.setCompositorState (compositing());
        auto& content = dialog.getContentComponent();

        EXPECT_EQ (dialog.getWidth(), 416);
        EXPECT_EQ (dialog.getHeight(), 266);
        EXPECT_TRUE (dialog.isAlwaysOnTop());
        EXPECT_EQ (content.progressBar.getBounds(), c.bar);
        // The button is a member of the content and exists either way. A job that cannot be
        // cancelled just does not have it as a child, so its parent tells the two cases apart.
        EXPECT_EQ (content.cancelButton.getParentComponent() == &content, c.hasButton);

        if (c.hasButton)
        {
            EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (155, 115, 90, 30));
            EXPECT_EQ (content.cancelButton.getButtonText(), "Cancel");
        }

        EXPECT_EQ (dialog.getProgress(), 0.0);
    }
}

TEST_F (ProgressDialogTests, CancellingEndsTheModalStateAndCallsBackOnce)
{
    struct Case { const char* how; std::function<void (ProgressDialog&)> cancel; };
    const Case cases[] = {
        { "Escape",        [] (ProgressDialog& d) { pressEscape (d); } },
        { "close button",  [] (ProgressDialog& d) { d.closeButtonPressed(); } },
        { "Cancel button", [] (ProgressDialog& d) { d.getContentComponent().cancelButton.triggerClick(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // The result starts at -1, a value the dialog does not return here, so that the wait below
        // can recognise the callback's 0.
        int cancels = 0, result = -1;
        auto dialog = std::make_shared<ProgressDialog> ("Processing...", [&] { ++cancels; }, true);
        // The last argument keeps the modal manager from deleting the dialog, because the shared
        // pointer owns it. The callback writes to locals of this iteration, so it has to have run
        // before the iteration ends.
        dialog->enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), false);

        c.cancel (*dialog);
        // The modal callback arrives through the message loop, and triggerClick posts its click as
        // well, so the outcome cannot be checked right after cancelling.
        pumpMessagesUntil ([&] { return result >= 0; }, 2000);

        EXPECT_EQ (result, 0);
        EXPECT_EQ (cancels, 1);
        EXPECT_FALSE (dialog->isCurrentlyModal());
    }
}

TEST_F (ProgressDialogTests, AJobThatCannotStopIgnoresCloseAndEscape)
{
    int cancels = 0;
    ProgressDialog dialog ("Processing...", [&] { ++cancels; }, false);
    dialog.enterModalState (true, nullptr, false);

    pressEscape (dialog);
    dialog.closeButtonPressed();
    dialog.getContentComponent().cancelButton.triggerClick();
    // The click is delivered asynchronously. As nothing is supposed to happen there is no
    // condition to wait for, so messages run for a fixed time to let an unwanted reaction show
    // itself.
    pumpMessagesFor (100);

    EXPECT_TRUE (dialog.isCurrentlyModal());
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (cancels, 0);
    // All attempts to close were ignored, so the modal state has to be ended by hand before the
    // dialog is destroyed.
    dialog.exitModalState (0);
}

TEST_F (ProgressDialogTests, ProgressFromAnotherThreadPostsOneRepaintPerNewValue)
{
    ProgressDialog dialog ("Processing...", {}, false);

    // Four calls carry two new values: 0.25 differs from the initial 0.0, its repeat does not
    // count, and the same goes for 0.5. Hence the two posts expected below.
    std::thread job ([&]
    {
        dialog.setProgress (0.25);
        dialog.setProgress (0.25);
        dialog.setProgress (0.5);
        dialog.setProgress (0.5);
    });
    // Joining first makes the thread's writes visible here. No messages are pumped in the
    // meantime, so the counter is read before a posted repaint is handled by this test.
    job.join();

    EXPECT_EQ (dialog.getNumPostedRepaints(), 2);
    // The reported value can be read at once, while the content's own copy changes when the posted
    // message runs. Both 0.25 and 0.5 are exact in binary, so comparing with == is sound.
    EXPECT_EQ (dialog.getProgress(), 0.5);

    pumpMessagesUntil ([&] { return dialog.getContentComponent().progress == 0.5; }, 1000);
    EXPECT_EQ (dialog.getContentComponent().progress, 0.5);
}

TEST_F (ProgressDialogTests, ManyThreadsReportingAndALateRepaintAreHarmless)
{
    auto dialog = std::make_unique<ProgressDialog> ("Processing...", [] {}, true);

    std::vector<std::thread> jobs;

    // t is captured by value because the loop variable changes while the threads run. The values
    // go from 0 to 1999 / 2000 = 0.9995, so whichever thread writes last, the result stays in the
    // range from 0 to below 1 that is checked afterwards.
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back ([&dialog, t] { for (int i = 0; i < 500; ++i) dialog->setProgress ((t * 500 + i) / 2000.0); });

    // The threads use the dialog through a reference to its pointer, so they must all have
    // finished before it is reset further down.
    for (auto& j : jobs)
        j.join();

    EXPECT_GE (dialog->getProgress(), 0.0);
    EXPECT_LT (dialog->getProgress(), 1.0);

    // The posts run after the dialog has gone.
    dialog->setProgress (0.99);
    // The dialog is destroyed while the post for 0.99 may still be queued. That value differs from
    // the last one of each thread (0.2495, 0.4995, 0.7495, 0.9995), so it counts as new.
    dialog.reset();
    pumpMessagesFor (100);
    // There is no value to check at this point: getting here without a crash is the result.
    SUCCEED();
}

//==============================================================================
// What the X server really shows: a window's see-through pixels become black
// on a display without a compositing manager, which a snapshot cannot tell.

namespace
{
    const juce::Colour bodyColour (0xffe5e5e5), titleBandColour (0xfff2f2f2), outlineColour (0xff696969);

    /** Content that paints nothing, so the window's own background shows. */
    struct EmptyContent  : public juce::Component
    {
        // Unlike SolidContent it is not opaque, so its parent is painted beneath it and the body
        // colour can be checked right up to the window's edges.
        EmptyContent (int w, int h)     { setSize (w, h); }
    };

    /** The window as the screen shows it, once it has been painted there. */
    juce::Image captureOnceShown (juce::Component& window, juce::Point<int> bodyPoint)
    {
        juce::Image image;

        // Showing and painting take time on a real display, so the screen is captured again until
        // bodyPoint, relative to the window, has the body colour. The point must therefore lie on
        // plain body, or the wait runs its full 3000 ms. On a timeout the last capture is
        // returned, and the caller's colour checks report the failure.
        pumpMessagesUntil ([&]
        {
            image = captureScreen (window.getScreenBounds());
            return image.isValid() && coloursMatch (image.getPixelAt (bodyPoint.x, bodyPoint.y), bodyColour, 3);
        }, 3000);

        return image;
    }

    struct ScreenPoint { const char* where; juce::Point<int> point; juce::Colour expected; };

    void expectColoursAt (const juce::Image& image, const std::vector<ScreenPoint>& points)
    {
        // ASSERT leaves this helper alone and not the calling test. It prevents sampling an image
        // that was never captured.
        ASSERT_TRUE (image.isValid());

        for (auto& p : points)
            EXPECT_TRUE (coloursMatch (image.getPixelAt (p.point.x, p.point.y), p.expected, 3)) << p.where;
    }
}

using OnScreenTests = WithDefaultLookAndFeel;

TEST_F (OnScreenTests, WithoutACompositorAnAlertIsItsPanelInsideAOnePixelOutline)
{
    // The test is about a display that cannot blend windows. With a compositing manager the alert
    // would have its margin and shadow, and the expected positions would not apply.
    if (juce::Desktop::canUseSemiTransparentWindows())
        GTEST_SKIP() << "the test display has a compositing manager";

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Title", "A message for the screen.");
    // showMessageBoxAsync returns no window, so the alert is fetched as the frontmost modal
    // component, which is index 0.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);

    auto w = alert->getWidth(), h = alert->getHeight();
    auto image = captureOnceShown (*alert, { w / 2, 12 });

    // Without the shadow the outline is what shows where the box ends, over a
    // window of the same colour as much as over anything else.
    expectColoursAt (image, { { "top left",     { 0, 0 },          outlineColour },
                              { "top right",    { w - 1, 0 },      outlineColour },
                              { "bottom left",  { 0, h - 1 },      outlineColour },
                              { "bottom right", { w - 1, h - 1 },  outlineColour },
                              { "left edge",    { 0, h / 2 },      outlineColour },
                              { "right edge",   { w - 1, h / 2 },  outlineColour },
                              { "top edge",     { w / 2, 0 },      outlineColour },
                              { "bottom edge",  { w / 2, h - 1 },  outlineColour },
                              { "inside left",  { 1, h / 2 },      bodyColour },
                              { "inside right", { w - 2, h / 2 },  bodyColour },
                              { "inside top",   { w / 2, 1 },      bodyColour },
                              { "inside bottom", { w / 2, h - 2 }, bodyColour },
                              { "left edge's neighbour", { 4, h / 2 }, bodyColour },
                              { "bottom edge's neighbour", { w / 2, h - 5 }, bodyColour } });
}

TEST_F (OnScreenTests, WithoutACompositorADialogIsItsTitleBandAndContentWithNoDarkFrame)
{
    if (juce::Desktop::canUseSemiTransparentWindows())
        GTEST_SKIP() << "the test display has a compositing manager";

    juce::Component::SafePointer<BrevaneDialogWindow> dialog (showModalDialog ("Title", std::make_unique<EmptyContent> (300, 200)));
    ASSERT_NE (dialog.getComponent(), nullptr);

    // Exactly the title band above the content.
    EXPECT_EQ (dialog->getWidth(), 300);
    // 200 for the content plus 50 for the title band, with no margin on either side.
    EXPECT_EQ (dialog->getHeight(), 250);

    auto w = dialog->getWidth(), h = dialog->getHeight();
    // Row 150 is well inside the content, which starts at row 50; a point in the band would never
    // show the body colour.
    auto image = captureOnceShown (*dialog, { w / 2, 150 });

    expectColoursAt (image, { { "top left",     { 0, 0 },          titleBandColour },
                              { "top right",    { w - 1, 0 },      titleBandColour },
                              { "bottom left",  { 0, h - 1 },      bodyColour },
                              { "bottom right", { w - 1, h - 1 },  bodyColour },
                              { "left edge",    { 4, 150 },        bodyColour },
                              { "right edge",   { w - 5, 150 },    bodyColour },
                              { "bottom edge",  { w / 2, h - 5 },  bodyColour },
                              { "band's last row",   { 20, 49 },   titleBandColour },
                              { "content's first row", { 20, 50 }, bodyColour } });

    // The dialog is still open and modal, and nothing has dismissed it, so it is deleted here.
    delete dialog.getComponent();
}

TEST_F (OnScreenTests, OpenDialogsFollowACompositorThatComesAndGoesAndStayModal)
{
    if (juce::Desktop::canUseSemiTransparentWindows())
        GTEST_SKIP() << "the test display has a compositing manager";

    // A dialog's body reaches its edge; an alert's ends in its outline.
    struct Case { const char* what; std::function<juce::Component*()> show; juce::Colour edge; };
    // Each entry shows its window and returns it as a plain component, so the loop can treat both
    // kinds alike. The edge colour is what the bottom corners must show once the compositor has
    // gone.
    const Case cases[] = {
        { "alert", []
          {
              juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Title", "A message for the screen.");
              return juce::ModalComponentManager::getInstance()->getModalComponent (0);
          }, outlineColour },
        { "dialog", [] { return showModalDialog ("Title", std::make_unique<EmptyContent> (300, 200)); }, bodyColour },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component::SafePointer<juce::Component> window (c.show());
        ASSERT_NE (window.getComponent(), nullptr);

        auto w = window->getWidth(), h = window->getHeight();
        // Waits until the window has really been painted before its bounds are taken as the
        // reference; the picture itself is not needed. Five pixels above the bottom is plain body
        // for both kinds of window.
        captureOnceShown (*window, { w / 2, h - 5 });
        auto initial = window->getBounds();

        {
            // The claim lasts for this block, and its end stands for the compositor going away.
            // The wait for the larger bounds must stay inside the block, or the margin could be
            // gone before it is seen.
            CompositorSelectionClaim compositor;
            ASSERT_TRUE (compositor.isHeld());
            // Here the change is noticed through the running message loop, not by a direct call as
            // with the fake state, so it is awaited. For the dialog, 300 by 250 becomes 316 by
            // 266.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return window->getBounds() == initial.expanded (8); }, 3000));
            EXPECT_TRUE (window->isCurrentlyModal());
        }

        // The compositor has died: back to the plain panel, still modal, no dark frame.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return window->getBounds() == initial; }, 3000));
        // Gives late events a chance to arrive after the bounds are back, so that a window which
        // closes or loses its modal state slightly later is still caught by the next two checks.
        pumpMessagesFor (50);
        ASSERT_NE (window.getComponent(), nullptr);
        EXPECT_TRUE (window->isCurrentlyModal());

        auto image = captureOnceShown (*window, { w / 2, h - 5 });
        expectColoursAt (image, { { "bottom left",  { 0, h - 1 },      c.edge },
                                  { "bottom right", { w - 1, h - 1 },  c.edge },
                                  { "left edge",    { 4, h - 40 },     bodyColour },
                                  { "right edge",   { w - 5, h - 40 }, bodyColour } });

        // Closes the window of this case. The short pump lets the dismissal finish, so that the
        // next case finds its own window as the frontmost modal component.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (20);
    }
}
