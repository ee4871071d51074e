#pragma once

#include "EditToolButton.h"
#include "Edit/Timeline/EditViewState.h"
#include "ToolbarViewport.h"

namespace Brevane
{

/** The strip of tool buttons under the edit screen's top bar. Every button
    invokes one of the edit panel's commands through its command manager, so
    the strip holds no editing of its own; it lays the buttons out in groups
    and scrolls sideways when the window is too narrow for the row. */
class EditToolbar  : public juce::Component,
                     private juce::ScrollBar::Listener
{
public:
    explicit EditToolbar (juce::ApplicationCommandManager&);
    ~EditToolbar() override;

    /** The view state of the attached edit (and with it the edit and its selection). */
    void setEditViewState (EditViewState&);

    /** Forgets the view state, when its edit goes. */
    void clearEditViewState();

    /** Enables the buttons by the state of the edit and shows the Multi Select mode. */
    void updateButtonStates();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The buttons in the order of the command table: Undo, Redo, Copy, Paste,
        Multi Select, Region Mute, Region Play, Combine, Split, Insert, Remove, Delete. */
    static constexpr int numToolButtons = 12;
    EditToolButton& getToolButton (int index)       { return *buttons[(size_t) index]; }
    juce::CommandID getCommandOfButton (int index) const;

    EditToolButton& getScrollLeftButton() noexcept  { return scrollLeftButton; }
    EditToolButton& getScrollRightButton() noexcept { return scrollRightButton; }
    juce::Viewport& getViewport() noexcept          { return *viewport; }
    juce::Component& getContent() noexcept          { return *viewport->getViewedComponent(); }
    const juce::DrawablePath& getSeparator (int index) const    { return *separators[(size_t) index]; }

    /** The width of the row of buttons (the right edge of Multi Select). */
    int getContentWidth() const noexcept            { return contentWidth; }

    /** The strip's layout room: buttons beyond it get no width. */
    static constexpr int rowWidth = 1280;

private:
    juce::ApplicationCommandManager& commandManager;
    EditViewState* editViewState = nullptr;
    tracktion_engine::Edit* edit = nullptr;
    tracktion_engine::SelectionManager* selectionManager = nullptr;
    std::unique_ptr<ToolbarViewport> viewport;
    std::array<std::unique_ptr<EditToolButton>, numToolButtons> buttons;
    std::vector<std::unique_ptr<juce::DrawablePath>> separators;
    EditToolButton scrollLeftButton { "<" }, scrollRightButton { "<" };
    int contentWidth = 0;

    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    JUCE_DECLARE_NON_COPYABLE (EditToolbar)
};

} // namespace Brevane
