#include "ProjectPanel.h"
#include "ProjectManager.h"
#include "App/ApplicationHelpers.h"
#include "App/ProjectFiles.h"
#include "App/TimeFormatting.h"

namespace Brevane
{

static constexpr int rowHeight = 40;

ProjectPanel::ProjectPanel()
{
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setComponentID ("recentProjects");
    addAndMakeVisible (list);

    newButton.setButtonText (TRANS ("New Project"));
    newButton.onClick = [this] { createNewProject(); };
    addAndMakeVisible (newButton);

    openButton.setButtonText (TRANS ("Open"));
    openButton.onClick = [this] { chooseProjectFile(); };
    addAndMakeVisible (openButton);

    auto& manager = getProjectManager();
    manager.loadRecentProjects();
    manager.saveRecentProjects();
    manager.addRecentProjectsListener (this);
    refresh();
}

ProjectPanel::~ProjectPanel()
{
    getProjectManager().removeRecentProjectsListener (this);
    list.setModel (nullptr);
}

void ProjectPanel::refresh()
{
    recentProjects = getProjectManager().getRecentProjects();
    list.updateContent();
    list.repaint();
}

void ProjectPanel::resized()
{
    auto area = getLocalBounds().reduced (40);
    auto buttons = area.removeFromTop (44);
    newButton.setBounds (buttons.removeFromLeft (180).reduced (4));
    openButton.setBounds (buttons.removeFromLeft (180).reduced (4));
    area.removeFromTop (16);
    list.setBounds (area);
}

void ProjectPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

int ProjectPanel::getNumRows()
{
    return (int) recentProjects.size();
}

void ProjectPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) recentProjects.size()))
        return;

    auto& p = recentProjects[(size_t) row];

    if (selected)
        g.fillAll (juce::Colour (0xff1a7fc3));

    g.setColour (getLookAndFeel().findColour (juce::Label::textColourId));
    g.setFont (18.0f);
    g.drawText (p.file.getFileNameWithoutExtension(), 8, 0, width - 240, height, juce::Justification::centredLeft);
    g.drawText (formatTime (p.duration, false), width - 230, 0, 100, height, juce::Justification::centredRight);
    g.drawText (juce::Time (p.modifiedTime).formatted ("%Y/%m/%d %H:%M"), width - 130, 0, 122, height, juce::Justification::centredRight);
}

void ProjectPanel::openRow (int row)
{
    // Opening rewrites the list, so the row's file is copied first.
    if (juce::isPositiveAndBelow (row, (int) recentProjects.size()) && onOpenProject != nullptr)
    {
        auto file = recentProjects[(size_t) row].file;
        onOpenProject (file);
    }
}

void ProjectPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)   { openRow (row); }
void ProjectPanel::returnKeyPressed (int row)                                      { openRow (row); }

void ProjectPanel::createNewProject()
{
    auto location = getProjectsFolder();
    auto name = getUniqueFileIn (location, juce::File::createFileWithoutCheckingPath ("Project")).getFileName();

    if (onCreateProject != nullptr)
        onCreateProject (name, location.getFullPathName(), false);
}

void ProjectPanel::chooseProjectFile()
{
    auto chooser = std::make_shared<juce::FileChooser> (TRANS ("Open"), getProjectsFolder(), getProjectFileWildcard());

    runFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    [safeThis = juce::Component::SafePointer<ProjectPanel> (this)] (const juce::FileChooser& fc)
                    {
                        auto file = fc.getResult();

                        if (safeThis != nullptr && file != juce::File() && safeThis->onOpenProject != nullptr)
                            safeThis->onOpenProject (file);
                    });
}

} // namespace Brevane
