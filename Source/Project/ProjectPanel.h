#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "RecentProject.h"
#include "App/Widgets/IconTextButton.h"
#include "MIDI/KettoraManager/KettoraManager.h"

namespace tracktion_engine { class ThreadPoolJobWithProgress; }

namespace Brevane
{

class ProgressDialog;
class ProjectsListBox;

//==============================================================================
/** Whether Delete may remove the folder that holds a project file: only when it
    is the project's own folder, named after the project file and holding its
    "Podcast" or "Sound Pad" folder, is no link, and is none of the user's
    standard folders (home, desktop, documents...) nor a folder above one. A
    project file copied onto the desktop or into the home folder never takes
    that folder with it. */
bool isOwnProjectFolder (const juce::File& projectFile);

enum class ProjectDeletion
{
    folderDeleted,      // the project folder and everything in it have gone
    alreadyGone,        // the project file was no longer there; nothing to delete
    notAProjectFolder,  // the folder is not the project's own: nothing deleted
    failed              // some of the folder could not be deleted
};

/** Deletes the project's own folder (see isOwnProjectFolder) without following
    links: a link inside it is removed, never what it points to. */
ProjectDeletion deleteProjectFolder (const juce::File& projectFile);

//==============================================================================
/** The job that reads a recording of the mixer into a new project, as the
    start screen sees it: a pool job plus, once it has ended, the project file it
    made (empty when the user cancelled the choice of recording). */
struct RecordingImport
{
    std::shared_ptr<tracktion_engine::ThreadPoolJobWithProgress> job;
    std::function<juce::File()> getProjectFile;
};

/** Builds that job. `fromCard` is true while a mixer is connected; the job
    reports progress (0 to 1) through onProgress and its end, once, through
    onFinished: an empty message for success or a cancelled choice, else the
    error text. Both may be called from the job's thread. */
using RecordingImportFactory = std::function<RecordingImport (bool fromCard,
                                                              std::function<void (float)> onProgress,
                                                              std::function<void (const juce::Result&)> onFinished)>;

//==============================================================================
/** One row of the recent-project list: name, date, length, "Duplicate" and
    Delete. A click on the row (not on its buttons) opens the project. */
class ProjectListItem  : public juce::Component
{
public:
    explicit ProjectListItem (ProjectsListBox&);
    ~ProjectListItem() override;

    /** Shows this entry as the given row. */
    void update (const RecentProject&, int row);

    void paint (juce::Graphics&) override;
    void resized() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    const RecentProject& getProject() const noexcept    { return project; }
    int getRow() const noexcept                         { return row; }

    juce::Label name, date, length;
    IconTextButton duplicateButton { "@rectangle" }, deleteButton { "@rectangle" };

    /** Row text: darker than the palette's text grey, so that it reads well on
        every fill a row takes (at rest, under the mouse, pressed, selected). */
    static constexpr juce::uint32 nameColour = 0xff262626, detailColour = 0xff454545;

private:
    ProjectsListBox& owner;
    RecentProject project;
    int row = -1;

    JUCE_DECLARE_NON_COPYABLE (ProjectListItem)
};

//==============================================================================
/** The recent projects, newest first. It keeps no list of its own: every query
    reads the project manager's list afresh. */
class ProjectsListBox  : public juce::ListBox,
                         private juce::ListBoxModel
{
public:
    ProjectsListBox();
    ~ProjectsListBox() override;

    std::function<void (int row)> onRowClicked, onRowDoubleClicked;
    std::function<void (int row)> onDuplicate, onDelete;

    /** The row component of a visible row, or nullptr. */
    ProjectListItem* getItem (int row) const;

    void paintOverChildren (juce::Graphics&) override;

    static constexpr int rowHeight = 65;

private:
    friend class ProjectListItem;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void returnKeyPressed (int row) override;

    JUCE_DECLARE_NON_COPYABLE (ProjectsListBox)
};

//==============================================================================
/** The start screen, shown while no project is open: the recent projects (a
    click opens one, each can be duplicated or deleted), "New Project", "Open
    Project", the read button for the mixer's recordings, and the "Automatically
    sync time" switch. It opens and creates projects only through its callbacks. */
class ProjectPanel  : public juce::Component,
                      public KettoraManager::Listener,
                      private juce::ValueTree::Listener
{
public:
    ProjectPanel();
    ~ProjectPanel() override;

    /** Set by the main component. */
    std::function<void (const juce::File&)> onOpenProject;
    std::function<void (const juce::URL&)> onOpenProjectUrl;
    std::function<void (const juce::String& name, const juce::String& location, bool blankTrackNames)> onCreateProject;

    /** How the screen tells and asks the user: alert boxes unless replaced (tests). */
    std::function<void (const juce::String& message)> showWarning;
    std::function<void (const juce::String& message, std::function<void (bool confirmed)>)> askToDelete;

    /** Runs a function after a pause without blocking the message thread; a
        one-shot timer unless replaced (tests). */
    std::function<void (int milliseconds, std::function<void()>)> callAfterPause;

    /** The read button starts the recording import only once this is set. */
    void setRecordingImportFactory (RecordingImportFactory);

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    /** Makes the list re-read the recent projects. */
    void refresh();

    int getNumRows() const;

    /** A click on a row: opens its project, or warns when its file is gone. */
    void openRow (int row);

    void duplicateRow (int row);
    void deleteRow (int row);
    void createNewProject();
    void chooseProjectFile();
    void readRecording();

    void connectionStateChanged (KettoraManager&) override;

    ProjectsListBox& getList() noexcept                 { return *projectList; }
    IconTextButton& getNewProjectButton() noexcept      { return newProjectButton; }
    IconTextButton& getOpenProjectButton() noexcept     { return openProjectButton; }
    IconTextButton& getReadButton() noexcept            { return readButton; }
    juce::ToggleButton& getAutoSyncToggle() noexcept    { return autoSyncToggle; }

    /** The import's progress window while it runs. */
    ProgressDialog* getImportProgressDialog() const noexcept     { return importDialog.get(); }
    bool isImportRunning() const noexcept                        { return runningImport.job != nullptr; }

private:
    juce::Label title;
    std::unique_ptr<ProjectsListBox> projectList;
    IconTextButton newProjectButton { "@rectangle@default" };
    IconTextButton openProjectButton { "@rectangle" };
    IconTextButton readButton { "@rectangle" };
    juce::ToggleButton autoSyncToggle;

    RecordingImportFactory recordingImportFactory;
    RecordingImport runningImport;
    std::unique_ptr<ProgressDialog> importDialog;

    void updateReadButton();
    void autoSyncClicked();
    void importFinished (const juce::Result&);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { refresh(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override              { refresh(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override       { refresh(); }

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectPanel)
    JUCE_DECLARE_NON_COPYABLE (ProjectPanel)
};

} // namespace Brevane
