/*
 * Builds the row of tool buttons from a static table and turns each click into a command for the
 * command manager. The buttons and separators live in a content component inside a viewport, which
 * is centred when the row fits and otherwise sits between two scroll buttons. Layout measures the
 * row first, then chooses between these two forms. The enabled states are computed only when
 * updateButtonStates is called, from an edit, a selection and a view state that the toolbar points
 * to but does not own.
 */
#include "EditToolbar.h"

#include "App/AssetManager.h"
#include "EditPanel.h"
#include "Project/EditOperations.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    struct ToolButtonInfo
    {
        const char* text;
        const char* icon;
        juce::CommandID command;
    };

    // The position in this table is the button's index everywhere else: ButtonIndex and the
    // enabled list in updateButtonStates must keep the same order. The order on screen is set
    // separately by rowOrder.
    const ToolButtonInfo toolButtonInfos[EditToolbar::numToolButtons] =
    {
        { "Undo",           "Icons/Edit_Tool_Undo.png",                 EditPanel::undo },
        { "Redo",           "Icons/Edit_Tool_Redo.png",                 EditPanel::redo },
        { "Copy",           "Icons/Edit_Tool_Copy.png",                 EditPanel::copy },
        { "Paste",          "Icons/Edit_Tool_Paste.png",                EditPanel::paste },
        { "Multi Select",   "Icons/Edit_Tool_MultiSelect.png",          EditPanel::multiSelect },
        { "Region Mute",    "Icons/Edit_Tool_Silence.png",              EditPanel::regionMute },
        { "Region Play",    "Icons/Edit_Tool_SilenceNonSelected.png",   EditPanel::regionPlay },
        { "Combine",        "Icons/Edit_Tool_Combine.png",              EditPanel::combine },
        { "Split",          "Icons/Edit_Tool_Split.png",                EditPanel::split },
        { "Insert",         "Icons/Edit_Tool_Insert.png",               EditPanel::insert },
        { "Remove",         "Icons/Edit_Tool_Remove.png",               EditPanel::remove },
        { "TOOL_Delete",    "Icons/Edit_Tool_Delete.png",               EditPanel::deleteRange },
    };

    enum ButtonIndex { undoButton, redoButton, copyButton, pasteButton, multiSelectButton, regionMuteButton,
                       regionPlayButton, combineButton, splitButton, insertButton, removeButton, deleteButton };

    // Negative, so that it can't be mistaken for a button index in rowOrder.
    constexpr int gap = -1;

    // Left to right; gap k holds separator k.
    constexpr int rowOrder[] = { undoButton, redoButton, gap, splitButton, combineButton, copyButton, gap,
                                 pasteButton, insertButton, deleteButton, removeButton, gap,
                                 regionMuteButton, regionPlayButton, gap, multiSelectButton };
}

EditToolbar::EditToolbar (juce::ApplicationCommandManager& manager)
    : commandManager (manager)
{
    viewport = std::make_unique<ToolbarViewport>();
    // With true the viewport owns the content component and deletes it; the buttons and separators
    // inside it are owned by this class.
    viewport->setViewedComponent (new juce::Component(), true);
    addAndMakeVisible (*viewport);

    auto& content = *viewport->getViewedComponent();

    for (int i = 0; i < numToolButtons; ++i)
    {
        auto& info = toolButtonInfos[i];
        auto button = std::make_unique<EditToolButton> (TRANS (info.text));
        button->setImages (getImageAsset (info.icon), {});

        auto command = info.command;
        button->onClick = [this, command]
        {
            juce::ApplicationCommandTarget::InvocationInfo invocation (command);
            invocation.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromButton;
            // Invoked asynchronously: the command runs from the message loop, after the click
            // handler has returned.
            commandManager.invoke (invocation, true);
        };

        content.addAndMakeVisible (*button);
        buttons[(size_t) i] = std::move (button);
    }

    // One separator for each gap in rowOrder. resized() takes the next one at every gap without a
    // bounds check, so another gap there needs another separator here.
    for (int i = 0; i < 4; ++i)
    {
        auto separator = std::make_unique<juce::DrawablePath>();
        content.addAndMakeVisible (*separator);
        separators.push_back (std::move (separator));
    }

    auto setUpScrollButton = [this] (EditToolButton& b, const char* icon, const char* textWithoutIcon, int direction)
    {
        auto picture = getImageAsset (icon);

        // Without its picture the button keeps an arrow text, so that it can be seen.
        if (picture.isValid())
        {
            b.setButtonText ({});
            b.hideText();
        }
        else
        {
            b.setButtonText (textWithoutIcon);
        }

        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffb4c9d7));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffb4c9d7));
        b.setImages (picture, {});
        // One step is the 200 pixels set below with setSingleStepSizes, and the scroll bar keeps
        // the result inside its range.
        b.onClick = [this, direction] { viewport->getHorizontalScrollBar().moveScrollbarInSteps (direction); };
        // Added hidden; resized() shows the pair only when the row needs scrolling.
        addChildComponent (b);
    };

    setUpScrollButton (scrollLeftButton, "Icons/Edit_Tool_Scroll_Left.png", "<", -1);
    setUpScrollButton (scrollRightButton, "Icons/Edit_Tool_Scroll_Right.png", ">", 1);

    viewport->setSingleStepSizes (200, 0);
    // Neither bar is drawn, but scrolling stays allowed without them. The hidden horizontal bar
    // still holds the position, which the scroll buttons move and scrollBarMoved reads.
    viewport->setScrollBarsShown (false, false, true, true);
    viewport->getHorizontalScrollBar().addListener (this);
}

EditToolbar::~EditToolbar()
{
    // Done here while the viewport and its scroll bar still exist.
    viewport->getHorizontalScrollBar().removeListener (this);
}

// The index isn't checked; it must lie between 0 and numToolButtons - 1.
juce::CommandID EditToolbar::getCommandOfButton (int index) const
{
    return toolButtonInfos[index].command;
}

void EditToolbar::setEditViewState (EditViewState& evs)
{
    // The three pointers are set and cleared together and none is owned, so clearEditViewState has
    // to be called before the view state or its edit is destroyed.
    editViewState = &evs;
    edit = &evs.edit;
    selectionManager = &evs.selectionManager;
}

void EditToolbar::clearEditViewState()
{
    editViewState = nullptr;
    edit = nullptr;
    selectionManager = nullptr;
}

void EditToolbar::updateButtonStates()
{
    // With no edit attached the buttons keep the states they had last.
    if (edit == nullptr || selectionManager == nullptr || editViewState == nullptr)
        return;

    auto& undoManager = edit->getUndoManager();
    auto hasTargets = ! EditOperations::getTargetClips (*edit, *selectionManager).isEmpty();
    auto canPaste = ! te::Clipboard::getInstance()->isEmpty() && selectionManager->getNumObjectsSelected() > 0;
    auto inRange = EditOperations::hasClipsInSelectedRange (*edit, *selectionManager);

    // In table order: Paste and Insert share canPaste, Copy, Remove and Delete share hasTargets,
    // and Region Mute and Region Play share inRange. Multi Select is a mode and stays available.
    const bool enabled[numToolButtons] =
    {
        undoManager.canUndo(), undoManager.canRedo(), hasTargets, canPaste, true, inRange, inRange,
        EditOperations::canCombine (*edit, *selectionManager), EditOperations::canSplit (*edit, *selectionManager),
        canPaste, hasTargets, hasTargets
    };

    for (int i = 0; i < numToolButtons; ++i)
        buttons[(size_t) i]->setEnabled (enabled[i]);

    // No notification is sent, since it would count as a click and invoke the command again.
    buttons[multiSelectButton]->setToggleState (editViewState->multiSelectMode.get(), juce::dontSendNotification);
}

void EditToolbar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff044a78));
}

void EditToolbar::resized()
{
    auto W = getWidth();
    auto H = getHeight();
    // Slices are cut from a row of fixed width rather than from the window's, so the buttons keep
    // their full widths in a narrow window and can be scrolled to.
    juce::Rectangle<int> row (0, 0, rowWidth, H);
    int separatorIndex = 0;

    juce::Path bar;
    bar.startNewSubPath (7.5f, 8.0f);
    bar.addRectangle (7.5f, 8.0f, 1.5f, (float) (H - 16));

    for (auto item : rowOrder)
    {
        if (item == gap)
        {
            auto slice = row.removeFromLeft (15);
            auto& separator = *separators[(size_t) separatorIndex++];
            separator.setPath (bar);
            separator.setFill (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
            // The bar starts at x = 7.5 in its path, so the extra half pixel puts its left edge on
            // a whole pixel, 8 pixels into the 15-pixel slice.
            separator.setTransform (juce::AffineTransform::translation ((float) slice.getX() + 0.5f, (float) slice.getY()));
        }
        else
        {
            auto& button = *buttons[(size_t) item];
            button.setBounds (row.removeFromLeft (button.getIdealWidth()).withHeight (H));
        }
    }

    // Holds the width of the whole row only while Multi Select is the last entry of rowOrder.
    contentWidth = buttons[multiSelectButton]->getRight();
    // A 900-pixel row in a 1000-pixel strip gives 50 and is centred; in an 800-pixel strip it
    // gives -50 and scrolls. An exact fit gives 0 and also takes the scrolling form.
    auto offset = (W - contentWidth) / 2;

    if (offset > 0)
    {
        viewport->setBounds (offset, 0, W, H);
        scrollLeftButton.setVisible (false);
        scrollRightButton.setVisible (false);
    }
    else
    {
        // The ideal width of an icon-only button depends on its height: give it the strip's first.
        scrollLeftButton.setSize (scrollLeftButton.getWidth(), H);
        // The left button's width serves for both. With W = 800 and b = 40 the viewport covers 40
        // to 760, which is 720 pixels.
        auto b = juce::jmin (W, scrollLeftButton.getIdealWidth());
        scrollLeftButton.setBounds (0, 0, b, H);
        scrollRightButton.setBounds (W - b, 0, b, H);
        viewport->setBounds (b, 0, juce::jmax (0, W - 2 * b), H);
        scrollLeftButton.setVisible (true);
        scrollRightButton.setVisible (true);
    }

    // A new layout starts the row at its beginning, however far it was scrolled.
    getContent().setBounds (offset, 0, contentWidth, H);
    viewport->setViewPosition (0, 0);
    // Called directly because the bar may report no move when it is already at 0, while the new
    // sizes can still change which buttons are usable.
    scrollBarMoved (&viewport->getHorizontalScrollBar(), viewport->getHorizontalScrollBar().getCurrentRangeStart());
}

void EditToolbar::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    scrollLeftButton.setEnabled (newRangeStart != 0.0);
    // With a 900-pixel row in a 720-pixel viewport, 0 + 720 is below 900 and the right button
    // works; at 180 the sum reaches 900 and it is disabled.
    scrollRightButton.setEnabled (bar->getMaximumRangeLimit() > newRangeStart + bar->getCurrentRangeSize());
}

} // namespace Brevane
