#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "RecentProject.h"

namespace Brevane
{

/** The start screen: the recent projects (a double-click opens one) and the
    commands to make a new project or open a project file. */
class ProjectPanel  : public juce::Component,
                      private juce::ListBoxModel,
                      private juce::ValueTree::Listener
{
public:
    ProjectPanel();
    ~ProjectPanel() override;

    /** Set by the main component. */
    std::function<void (const juce::String& name, const juce::String& location, bool blankTrackNames)> onCreateProject;
    std::function<void (const juce::File&)> onOpenProject;
    std::function<void (const juce::URL&)> onOpenProjectUrl;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Re-reads the recent-project list. */
    void refresh();

    /** Opens the row's project, as a double-click does. */
    void openRow (int row);

    int getNumRows() override;

private:
    std::vector<RecentProject> recentProjects;
    juce::ListBox list;
    juce::TextButton newButton, openButton;

    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    void createNewProject();
    void chooseProjectFile();

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override              { refresh(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override       { refresh(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { refresh(); }
    void valueTreeRedirected (juce::ValueTree&) override                                { refresh(); }

    JUCE_DECLARE_NON_COPYABLE (ProjectPanel)
};

} // namespace Brevane
