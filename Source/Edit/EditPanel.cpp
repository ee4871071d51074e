#include "EditPanel.h"
#include "App/ApplicationHelpers.h"
#include "Project/Project.h"

namespace Brevane
{

EditPanel::EditPanel()
{
    projectButton.setButtonText (TRANS ("Project"));
    projectButton.setComponentID ("projectButton");
    projectButton.onClick = [this] { if (onCloseProject != nullptr) onCloseProject(); };
    addAndMakeVisible (projectButton);

    saveButton.setButtonText (TRANS ("Save"));
    saveButton.onClick = [this] { saveProject(); };
    addAndMakeVisible (saveButton);

    projectName.setJustificationType (juce::Justification::centredLeft);
    projectName.setFont (juce::Font (20.0f));
    addAndMakeVisible (projectName);

    getProjectManager().addListener (this);
}

EditPanel::~EditPanel()
{
    getProjectManager().removeListener (this);
    timeline.reset();
    selectionManager.reset();
}

void EditPanel::resized()
{
    auto area = getLocalBounds();
    auto bar = area.removeFromTop (40);
    projectButton.setBounds (bar.removeFromLeft (120).reduced (4));
    saveButton.setBounds (bar.removeFromLeft (120).reduced (4));
    projectName.setBounds (bar.reduced (4));

    if (timeline != nullptr)
        timeline->setBounds (area);
}

void EditPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void EditPanel::saveProject()
{
    auto project = getProjectManager().getCurrentProject();

    if (project == nullptr)
        return;

    auto result = project->saveWithResult();

    // A failed save is said out loud: the user must not believe the work is safe.
    if (result.wasOk())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, {}, TRANS ("Saved."));
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                TRANS ("The project could not be saved.") + "\n" + result.getErrorMessage());
}

void EditPanel::projectOpened (ProjectManager&, Project& project)
{
    projectName.setText (project.getFile().getFileNameWithoutExtension(), juce::dontSendNotification);

    if (auto edit = project.getEdit())
    {
        selectionManager = std::make_unique<tracktion_engine::SelectionManager> (edit->engine);
        timeline = std::make_unique<EditComponent> (*edit, *selectionManager);
        addAndMakeVisible (*timeline);
        resized();
    }
}

void EditPanel::projectAboutToClose (ProjectManager&)
{
    timeline.reset();
    selectionManager.reset();
    projectName.setText ({}, juce::dontSendNotification);
}

} // namespace Brevane
