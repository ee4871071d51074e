/*
 * Switches between the start screen and the edit screen, and guards unsaved work before a project
 * closes. The start screen's callbacks create or open a project through the project manager and
 * hide that screen only once a project has opened. Closing goes the other way: the edit panel's
 * callback calls saveChangesThen, which ends a recording and posts askToSaveChanges, and the
 * answer decides whether the project closes and the start screen returns. The static overrides
 * stand in for the message boxes, so the same paths can run without a user.
 */
#include "MainComponent.h"
#include "ApplicationHelpers.h"
#include "App/Web/WebService.h"
#include "Edit/EditPanel.h"
#include "Engine/tracktion_engine.h"
#include "MIDI/TransferJobs/ImportPolyFileThread.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Project/ProjectPanel.h"

namespace Brevane
{

std::function<void (std::function<void (int)>)> MainComponent::saveQuestionOverride;
std::function<void (const juce::String&)> MainComponent::warningOverride;

void MainComponent::showWarning (const juce::String& text)
{
    if (warningOverride != nullptr)
        warningOverride (text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, text);
}

//==============================================================================
MainPanel::MainPanel()
{
    editPanel = std::make_unique<EditPanel>();
    addAndMakeVisible (*editPanel);
}

MainPanel::~MainPanel() = default;

void MainPanel::resized()
{
    editPanel->setBounds (getLocalBounds());
}

//==============================================================================
MainComponent::MainComponent()
{
    mainPanel = std::make_unique<MainPanel>();
    addAndMakeVisible (*mainPanel);

    projectPanel = std::make_unique<ProjectPanel>();
    addAndMakeVisible (*projectPanel);

    projectPanel->onCreateProject = [this] (const juce::String& name, const juce::String& location, bool blankTrackNames)
    {
        auto& manager = getProjectManager();
        auto whyNot = juce::Result::ok();

        // Creation fails when the folder can't be made; the start screen stays,
        // and the user learns where and why, to choose another place.
        if (auto created = manager.createProject (name, location, blankTrackNames, &whyNot))
        {
            auto file = created->getFile();
            // This reference is dropped before the project is opened again from its file, so a new
            // project takes the same way in as an existing one.
            created.reset();

            if (manager.openProject (file) != nullptr)
            {
                showStartScreen (false);
                return;
            }

            // Creation succeeded, so whyNot holds no error yet; without this the warning below
            // would give no reason.
            whyNot = juce::Result::fail (TRANS ("The project file is invalid") + "\n" + file.getFullPathName());
        }

        showWarning (TRANS ("The project could not be created.") + "\n" + whyNot.getErrorMessage());
    };

    projectPanel->onOpenProject = [this] (const juce::File& file)
    {
        if (getProjectManager().openProject (file) != nullptr)
        {
            showStartScreen (false);
            return;
        }

        showWarning (TRANS ("The project file is invalid"));
    };

    projectPanel->onOpenProjectUrl = [this] (const juce::URL& url)
    {
        if (url == juce::URL())
            return;

        if (getProjectManager().openProject (url.getLocalFile()) != nullptr)
            showStartScreen (false);
    };

    projectPanel->setRecordingImportFactory ([] (bool fromCard, std::function<void (float)> onProgress,
                                                 std::function<void (const juce::Result&)> onFinished)
    {
        auto job = std::make_shared<ImportPolyFileThread> (fromCard, getKettoraManager(), getProjectManager());
        job->progressCallback = std::move (onProgress);
        job->completionCallback = std::move (onFinished);
        // The getter shares ownership of the job, so the imported file can still be asked for
        // after the other holders have let the job go.
        return RecordingImport { job, [job] { return job->getImportedProjectFile(); } };
    });

    // The answer can arrive after this component is gone, hence the SafePointer. Closing is
    // skipped in that case too, as the destructor has already closed the project.
    mainPanel->editPanel->onCloseProject = [safeThis = juce::Component::SafePointer<MainComponent> (this)]
    {
        saveChangesThen ([safeThis] (bool goOn)
        {
            if (! goOn || safeThis == nullptr)
                return;

            getProjectManager().closeProject();
            safeThis->showStartScreen (true);
        });
    };

    // Setting the size calls resized(), which uses both panels, so it has to come after they are
    // made.
    setSize (defaultWidth, defaultHeight);
}

MainComponent::~MainComponent()
{
    // Nothing here asks about unsaved changes: that must be settled earlier, through
    // saveChangesThen. The project closes while both panels still exist.
    getProjectManager().closeProject();
    webRequests.clear();
    mainPanel.reset();
    projectPanel.reset();
}

void MainComponent::resized()
{
    mainPanel->setBounds (getLocalBounds());
    projectPanel->setBounds (getLocalBounds());
}

void MainComponent::showStartScreen (bool shouldShow)
{
    // The edit screen is not hidden: the start screen was added after it and has the same bounds,
    // so it covers it.
    projectPanel->setVisible (shouldShow);

    if (shouldShow)
        projectPanel->refresh();
}

bool MainComponent::isStartScreenShowing() const
{
    return projectPanel->isVisible();
}

void MainComponent::startUpdateCheck()
{
    // Slots are held by pointer, so a running request keeps its address when the vector grows.
    webRequests.push_back (std::make_unique<HttpRequestSlot>());
    WebService::startUpdateCheck (webRequests.back()->request);
}

void MainComponent::saveChangesThen (std::function<void (bool)> then)
{
    auto project = getProjectManager().getCurrentProject();

    // A recording stops first and keeps its takes; the question comes after that has settled.
    if (project != nullptr)
        if (auto edit = project->getEdit())
            if (edit->getTransport().isRecording())
                edit->getTransport().stop (false, false, true, false);

    // The callback always runs after this function has returned, even with nothing to save, so it
    // may capture only what lives that long. The shared pointer keeps the project alive until the
    // question is settled.
    juce::MessageManager::callAsync ([project, then = std::move (then)]
    {
        askToSaveChanges (project, then);
    });
}

void MainComponent::askToSaveChanges (std::shared_ptr<Project> project, std::function<void (bool)> then)
{
    // Without a project, an edit or a change there is nothing to lose, so it goes on unasked.
    if (project == nullptr || project->getEdit() == nullptr || ! project->hasChanged())
    {
        then (true);
        return;
    }

    auto onAnswer = [project, then] (int answer)
    {
        if (answer == 1)
        {
            auto result = project->saveWithResult();

            // A failed save must not close the project or quit: the work would be lost.
            if (result.failed())
            {
                auto text = TRANS ("The project could not be saved.") + "\n" + result.getErrorMessage();

                showWarning (text);

                then (false);
                return;
            }

            then (true);
        }
        else
        {
            // Discard is 2 and goes on without saving; Cancel is 0, so 0 == 2 passes false and the
            // project stays open.
            then (answer == 2);
        }
    };

    if (saveQuestionOverride != nullptr)
    {
        saveQuestionOverride (onAnswer);
        return;
    }

    // With a callback given, the box returns at once; its copy of onAnswer holds the project until
    // a button is pressed.
    juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, {},
                                           TRANS ("Do you want to save the chages?"),
                                           TRANS ("Save"), TRANS ("Discard changes"), TRANS ("Cancel"),
                                           nullptr, juce::ModalCallbackFunction::create (onAnswer));
}

} // namespace Brevane
