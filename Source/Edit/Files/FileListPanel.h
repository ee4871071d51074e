#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "AudioFilePreviewComponent.h"
#include "MyFileFilter.h"
#include "MyFileTreeComponent.h"
#include "Project/ProjectManager.h"

namespace Brevane
{

/** The side panel at the right edge of the edit screen: the open project's
    folder as a file tree, with the preview below it. It slides in and out by
    its tab, leaving only the tab visible when collapsed, and keeps itself at
    its parent's right edge. */
class FileListPanel  : public juce::Component,
                       public juce::ComponentListener,
                       public ProjectManager::Listener
{
public:
    FileListPanel();
    ~FileListPanel() override;

    /** Moves, animated, to the expanded or collapsed place; nothing without a parent. */
    void updateSlide();
    void toggleExpanded();
    bool isExpanded() const noexcept        { return expanded; }

    /** Where the panel belongs in a parent of that size. */
    static juce::Rectangle<int> getSlideBounds (int parentWidth, int parentHeight, bool expanded);

    void projectOpened (ProjectManager&, Project&) override;
    void projectAboutToClose (ProjectManager&) override;
    void projectClosed (ProjectManager&) override {}

    void componentMovedOrResized (juce::Component&, bool, bool) override    { updateSlide(); }
    void parentHierarchyChanged() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int slideDurationMs = 250;

    juce::TimeSliceThread directoryThread { "Directory thread" };
    std::unique_ptr<MyFileFilter> fileFilter;
    std::unique_ptr<juce::DirectoryContentsList> contentsList;
    std::unique_ptr<MyFileTreeComponent> tree;
    std::unique_ptr<juce::DrawableButton> tabButton;
    std::unique_ptr<AudioFilePreviewComponent> preview;

private:
    juce::Component* watchedParent = nullptr;
    bool expanded = false;

    juce::Rectangle<int> getContentFrame() const;

    JUCE_DECLARE_NON_COPYABLE (FileListPanel)
};

} // namespace Brevane
