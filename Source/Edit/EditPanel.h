#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Project/ProjectManager.h"
#include "EditComponent.h"

namespace Brevane
{

/** The edit screen. For now it shows which project is open, offers the
    "Project" command, which leaves the project for the start screen, and
    "Save", and shows the open project's edit as a timeline. */
class EditPanel  : public juce::Component,
                   private ProjectManager::Listener
{
public:
    EditPanel();
    ~EditPanel() override;

    /** Set by the main component: the "Project" command calls it. */
    std::function<void()> onCloseProject;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** The "Save" command: saves the open project and says how it went. */
    void saveProject();

    /** The name of the project on screen, empty with none (for tests). */
    juce::String getShownProjectName() const        { return projectName.getText(); }

    /** The timeline of the open project's edit; null with none. */
    EditComponent* getEditComponent() const noexcept    { return timeline.get(); }

private:
    juce::TextButton projectButton, saveButton;
    juce::Label projectName;
    std::unique_ptr<tracktion_engine::SelectionManager> selectionManager;
    std::unique_ptr<EditComponent> timeline;

    void projectOpened (ProjectManager&, Project&) override;
    void projectAboutToClose (ProjectManager&) override;

    JUCE_DECLARE_NON_COPYABLE (EditPanel)
};

} // namespace Brevane
