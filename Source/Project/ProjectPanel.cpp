/*
 * Shows the recent projects as clickable rows, with buttons to create, open, duplicate, delete and
 * import projects, and decides which project folders may be deleted from disk. The project manager
 * holds the only list: the list box and the panel ask it for a new copy whenever they need one and
 * pass row numbers between them, which the panel checks before use. A click goes from a row
 * through the list box's callbacks to the panel, which hands the chosen file to its own callbacks
 * instead of opening it itself. An import runs as a background job that reports back through the
 * message queue, and its progress window must outlive it.
 */
#include "ProjectPanel.h"
#include "ProjectManager.h"
#include "NewProjectPanel.h"
#include "App/Application.h"
#include "App/ApplicationHelpers.h"
#include "App/AssetManager.h"
#include "App/Devices/DeviceReadiness.h"
#include "App/Dialogs/BrevaneDialogWindow.h"
#include "App/Dialogs/ProgressDialog.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "App/Files/ProjectFiles.h"
#include "App/Settings/SettingKeys.h"
#include "App/TimeFormatting.h"
#include "Engine/tracktion_engine.h"

#include <filesystem>

namespace Brevane
{

//==============================================================================
/** The path with every link and "." or ".." resolved where the file system
    allows, so that two names of one folder compare equal. */
static juce::String resolvedPath (const juce::File& f)
{
    // With an error code given, a failure is reported in it instead of thrown. The path is then
    // returned as written, so a comparison still works by name. Parts of the path that do not
    // exist yet are allowed.
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical (std::filesystem::path (f.getFullPathName().toStdString()), error);
    return error ? f.getFullPathName() : juce::String (resolved.string());
}

/** True when the folder is one of the user's or the system's standard folders,
    or lies above one: deleting it would take far more than a project. */
static bool isOrHoldsStandardFolder (const juce::File& folder)
{
    using F = juce::File;
    // The last entry is a file, not a folder: through it, a folder that holds the running program
    // counts as protected too.
    const F::SpecialLocationType types[] = { F::userHomeDirectory, F::userDocumentsDirectory, F::userDesktopDirectory,
                                             F::userMusicDirectory, F::userMoviesDirectory, F::userPicturesDirectory,
                                             F::userApplicationDataDirectory, F::commonApplicationDataDirectory,
                                             F::commonDocumentsDirectory, F::tempDirectory, F::currentExecutableFile };

    juce::Array<juce::File> standard;

    for (auto type : types)
        standard.add (F::getSpecialLocation (type));

    // The application's own folders are not among the system's locations, so they are added by
    // hand. Projects inside them can still be deleted, because only a listed folder itself or one
    // above it is refused.
    standard.add (getAppDocumentsFolder());
    standard.add (getAppDocumentsFolder().getChildFile ("Projects"));

    auto folderPath = resolvedPath (folder);
    auto folderAsResolved = juce::File (folderPath);

    for (auto& s : standard)
    {
        // An empty path names no place, so it is passed over before it is resolved or compared.
        if (s.getFullPathName().isEmpty())
            continue;

        juce::File sResolved (resolvedPath (s));

        // Both spellings are compared, as written and as resolved, so a link cannot hide a match.
        // A folder "/home/u" is refused because "/home/u/Music" lies inside it, at whatever depth;
        // "/home/u/Music/Show" lies below the standard folder and passes.
        if (s == folder || s.isAChildOf (folder) || sResolved == folderAsResolved || sResolved.isAChildOf (folderAsResolved))
            return true;
    }

    return false;
}

// Answers whether the folder around a project file was made for that project alone, so that
// deleting all of it takes nothing else. Every test must pass; a single doubt gives false.
bool isOwnProjectFolder (const juce::File& projectFile)
{
    if (projectFile.getFullPathName().isEmpty() || ! projectFile.existsAsFile()
         || ! projectFile.hasFileExtension (getProjectFileExtension()))
        return false;

    auto folder = projectFile.getParentDirectory();

    // A linked folder would be deleted as a link only, the project left in place.
    if (! folder.isDirectory() || folder.isSymbolicLink() || folder.isRoot())
        return false;

    // "Show" holding the project file "Show" passes. The same file lying in "Downloads" fails, so
    // its neighbours there are not deleted with it. A renamed project file or folder fails as
    // well.
    if (folder.getFileName() != projectFile.getFileNameWithoutExtension())
        return false;

    // One of the two sub-folders is enough; the folder is refused only when both are missing.
    if (! folder.getChildFile ("Podcast").isDirectory() && ! folder.getChildFile ("Sound Pad").isDirectory())
        return false;

    return ! isOrHoldsStandardFolder (folder);
}

// Deletes the whole folder around the project file, not just the file, and tells by its result
// what happened. It shows nothing to the user; deleteRow turns the result into a message.
ProjectDeletion deleteProjectFolder (const juce::File& projectFile)
{
    // This must come before the folder test, which is also false for a missing file and would have
    // it reported as notAProjectFolder.
    if (projectFile.getFullPathName().isEmpty() || ! projectFile.existsAsFile())
        return ProjectDeletion::alreadyGone;

    if (! isOwnProjectFolder (projectFile))
        return ProjectDeletion::notAProjectFolder;

    // Links inside the folder are removed themselves; what they point to stays.
    if (! projectFile.getParentDirectory().deleteRecursively (false))
        return ProjectDeletion::failed;

    return ProjectDeletion::folderDeleted;
}

//==============================================================================
static juce::Colour paletteColour (juce::Component& c, int index)
{
    // The cast gives null while another look-and-feel is in use; the shared palette function then
    // supplies the colour.
    if (auto* lf = dynamic_cast<BrevaneLookAndFeel*> (&c.getLookAndFeel()))
        return lf->getPaletteColour (index);

    return getPaletteColour (index);
}

// May be null, so callers test the result before using it.
static KettoraManager* findKettoraManager()
{
    return Application::getApp().kettoraManager.get();
}

//==============================================================================
ProjectListItem::ProjectListItem (ProjectsListBox& o)
    : owner (o)
{
    setName ("@rectangle@border");

    name.setFont (juce::Font (20.0f));
    name.setColour (juce::Label::textColourId, juce::Colour (nameColour));
    // A scale of 1 forbids squeezing the letters: a name too long for its space is cut short
    // instead.
    name.setMinimumHorizontalScale (1.0f);

    auto detailFont = juce::Font (18.0f);

    // Without this look-and-feel or its typeface, the default font of the same height stays in
    // use.
    if (auto* lf = dynamic_cast<BrevaneLookAndFeel*> (&getLookAndFeel()))
        if (lf->notoSansRegular != nullptr)
            detailFont = juce::Font (lf->notoSansRegular).withHeight (18.0f);

    for (auto* l : { &date, &length })
    {
        l->setFont (detailFont);
        l->setColour (juce::Label::textColourId, juce::Colour (detailColour));
        l->setJustificationType (juce::Justification::centredRight);
    }

    length.setText ("00:00:00", juce::dontSendNotification);

    // A click on the row opens it: the labels leave the mouse to the row.
    for (auto* l : { &name, &date, &length })
    {
        l->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*l);
    }

    duplicateButton.setButtonText (TRANS ("Duplicate"));
    duplicateButton.setImages (getImageAsset ("Icons/Project_Duplicate.png"));
    duplicateButton.setShowIcon (false);
    // The row number is read at the time of the click, not captured here, because update may give
    // this component another row during its life.
    duplicateButton.onClick = [this]
    {
        if (owner.onDuplicate != nullptr)
            owner.onDuplicate (row);
    };
    addAndMakeVisible (duplicateButton);

    deleteButton.setButtonText (TRANS ("Delete"));
    deleteButton.setImages (getImageAsset ("Icons/Common_Delete.png"));
    deleteButton.setShowText (false);
    deleteButton.setTooltip (TRANS ("Delete"));
    deleteButton.onClick = [this]
    {
        if (owner.onDelete != nullptr)
            owner.onDelete (row);
    };
    addAndMakeVisible (deleteButton);

    setSize (200, ProjectsListBox::rowHeight);
}

ProjectListItem::~ProjectListItem() = default;

// Fills the component for one entry. The list box reuses its components for other rows, so
// whatever depends on the entry has to be set again here.
void ProjectListItem::update (const RecentProject& p, int newRow)
{
    project = p;
    row = newRow;

    name.setText (project.file.getFileNameWithoutExtension(), juce::dontSendNotification);

    // The date comes from the disk, not from the list entry. A missing file gets Time (0), the
    // start of 1970 in UTC.
    auto written = project.file.exists() ? project.file.getLastModificationTime() : juce::Time (0);
    date.setText (written.formatted (TRANS ("%Y-%m-%d %H:%M")), juce::dontSendNotification);
    length.setText (formatTime (project.duration, false), juce::dontSendNotification);

    repaint();
}

void ProjectListItem::resized()
{
    // The parts are cut from the right and the name takes what is left. In a row 600 wide the area
    // is 590, buttons, labels and gaps use 421, and the name gets 169. A narrower row shrinks the
    // name first.
    auto area = getLocalBounds().reduced (5, 0).withSizeKeepingCentre (getWidth() - 10, 44);

    area.removeFromRight (8);
    deleteButton.setBounds (area.removeFromRight (44));
    area.removeFromRight (8);
    duplicateButton.setBounds (area.removeFromRight (90));
    area.removeFromRight (8);
    length.setBounds (area.removeFromRight (90));
    area.removeFromRight (8);
    // Wider than the date needs in the shortest format, so that none is squeezed.
    date.setBounds (area.removeFromRight (150));
    area.removeFromRight (15);
    name.setBounds (area);
}

void ProjectListItem::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat().reduced (2.0f);
    auto fill = juce::Colours::transparentBlack;

    // Pressed wins over hovered, and hovered over selected. Without arguments both mouse calls
    // ignore child components, so the row does not light up while the mouse is over one of its
    // buttons; the labels let the mouse through and count as the row.
    if (isMouseButtonDown())
        fill = paletteColour (*this, 16);
    else if (isMouseOver())
        fill = paletteColour (*this, 15);
    else if (owner.isRowSelected (row))
        fill = paletteColour (*this, 6);

    if (! fill.isTransparent())
    {
        g.setColour (fill);
        g.fillRoundedRectangle (area, 5.0f);
    }

    g.setColour (paletteColour (*this, 2));
    g.drawRoundedRectangle (area, 5.0f, 0.5f);
}

// No hover or press state is stored: paint asks for it, so these handlers only have to request a
// new paint.
void ProjectListItem::mouseEnter (const juce::MouseEvent&)  { repaint(); }
void ProjectListItem::mouseExit (const juce::MouseEvent&)   { repaint(); }
void ProjectListItem::mouseDrag (const juce::MouseEvent&)   { repaint(); }
void ProjectListItem::mouseDoubleClick (const juce::MouseEvent&)
{
    if (owner.onRowDoubleClicked != nullptr)
        owner.onRowDoubleClicked (row);
}

void ProjectListItem::mouseDown (const juce::MouseEvent&)
{
    // The list keeps the keyboard, so that Up, Down and Return go on from the clicked row.
    if (owner.isShowing())
        owner.grabKeyboardFocus();
    repaint();
}

void ProjectListItem::mouseUp (const juce::MouseEvent& e)
{
    repaint();

    // A row acts on release, not on press, so the user can still back out by dragging or by
    // letting go outside the row.
    if (e.mouseWasDraggedSinceMouseDown() || ! getLocalBounds().contains (e.getPosition()))
        return;

    // The selection comes before the callback, since opening a project can change the list that
    // this row number refers to.
    owner.selectRow (row);

    if (owner.onRowClicked != nullptr)
        owner.onRowClicked (row);
}

//==============================================================================
ProjectsListBox::ProjectsListBox()
    : juce::ListBox ("recentProjects", nullptr)
{
    setComponentID ("recentProjects");
    setModel (this);
    setRowHeight (rowHeight);
}

ProjectsListBox::~ProjectsListBox()
{
    // The box is its own model. Once this destructor has run, the model methods of this class are
    // gone, so the base class must not call them while it is being destroyed.
    setModel (nullptr);
}

int ProjectsListBox::getNumRows()
{
    return (int) getProjectManager().getRecentProjects().size();
}

// Returns the component for a row, reusing the existing one where it can. The list box owns what
// is returned, and an existing component that is not returned has to be deleted here.
juce::Component* ProjectsListBox::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto projects = getProjectManager().getRecentProjects();

    // A row past the end is kept as it is: the list may shrink while one of its
    // rows is handling a click, and that row must not be deleted under it.
    if (! juce::isPositiveAndBelow (row, (int) projects.size()))
        return existing;

    auto* item = dynamic_cast<ProjectListItem*> (existing);

    // Null means either no component yet or one of another type. Deleting a null pointer does
    // nothing, so both cases share this path.
    if (item == nullptr)
    {
        delete existing;
        item = new ProjectListItem (*this);
    }

    item->update (projects[(size_t) row], row);
    return item;
}

ProjectListItem* ProjectsListBox::getItem (int row) const
{
    // Gives null for a row that has no component. The number is compared as well, because a
    // component kept for a row past the end is not updated and may still carry an older number.
    auto* item = dynamic_cast<ProjectListItem*> (getComponentForRowNumber (row));
    return item != nullptr && item->getRow() == row ? item : nullptr;
}

void ProjectsListBox::returnKeyPressed (int row)
{
    if (onRowClicked != nullptr)
        onRowClicked (row);
}

void ProjectsListBox::paintOverChildren (juce::Graphics& g)
{
    if (getNumRows() > 0)
        return;

    // An empty list says what to do instead of showing a blank box.
    auto area = getLocalBounds().reduced (20).withHeight (juce::jmin (getHeight() - 40, 120)).withY (40);
    g.setColour (juce::Colour (ProjectListItem::nameColour));
    g.setFont (juce::Font (22.0f));
    // In a box 300 high the text area starts at 40 and is 120 high: 40 for this line, and the
    // remaining 80 for the hint below it.
    g.drawFittedText (TRANS ("There are no recent projects yet."), area.removeFromTop (40), juce::Justification::centred, 1);

    g.setColour (juce::Colour (ProjectListItem::detailColour));
    g.setFont (juce::Font (18.0f));
    auto hint = TRANS ("Create a project with 'XNEWX', or open a project file with 'XOPENX'.");
    // The button names are put in after translation, so each language can place them where it
    // likes and they match the texts on the buttons.
    hint = hint.replace ("XNEWX", TRANS ("New Project")).replace ("XOPENX", TRANS ("Open Project"));
    g.drawFittedText (hint, area, juce::Justification::centredTop, 3);
}

//==============================================================================
ProjectPanel::ProjectPanel()
{
    title.setText (TRANS ("Project"), juce::dontSendNotification);
    title.setFont (juce::Font (24.0f, juce::Font::plain));
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    projectList = std::make_unique<ProjectsListBox>();
    // These callbacks may hold a plain pointer to the panel, because the panel owns the list.
    projectList->onRowClicked = [this] (int row) { openRow (row); };
    // A single click already opens the row, so a double click has nothing to add.
    projectList->onRowDoubleClicked = [] (int) {};
    projectList->onDuplicate = [this] (int row) { duplicateRow (row); };
    projectList->onDelete = [this] (int row) { deleteRow (row); };
    addAndMakeVisible (*projectList);

    newProjectButton.setButtonText (TRANS ("New Project"));
    newProjectButton.setImages (getImageAsset ("Icons/Project_New.png"));
    newProjectButton.onClick = [this] { createNewProject(); };
    addAndMakeVisible (newProjectButton);

    openProjectButton.setButtonText (TRANS ("Open Project"));
    openProjectButton.setImages (getImageAsset ("Icons/Project_Open.png"));
    openProjectButton.onClick = [this] { chooseProjectFile(); };
    addAndMakeVisible (openProjectButton);

    readButton.setImages (getImageAsset ("Icons/Project_Import.png"));
    readButton.onClick = [this] { readRecording(); };
    readButton.setEnabled (false);
    addAndMakeVisible (readButton);

    autoSyncToggle.setButtonText (TRANS ("Automatically sync time"));
    autoSyncToggle.onClick = [this] { autoSyncClicked(); };
    addAndMakeVisible (autoSyncToggle);

    showWarning = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, message, TRANS ("OK"));
    };

    askToDelete = [] (const juce::String& message, std::function<void (bool)> answer)
    {
        // Returns at once; the answer arrives later through the callback. The result is 1 for the
        // first button, "Delete"; everything else counts as no.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {}, message,
                                            TRANS ("Delete"), TRANS ("Cancel"), nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
    };

    callAfterPause = [] (int milliseconds, std::function<void()> f)
    {
        // The delayed call cannot be cancelled, so a function passed here must check for itself
        // that its panel still exists.
        juce::Timer::callAfterDelay (milliseconds, std::move (f));
    };

    if (auto* kettora = findKettoraManager())
        kettora->addListener (this);

    auto& manager = getProjectManager();
    // Registered before loading, so that the panel hears of changes the loading makes. Saving
    // right afterwards also takes entries dropped by the loading out of the file.
    manager.addRecentProjectsListener (this);
    manager.loadRecentProjects();
    manager.saveRecentProjects();

    // No notification is sent: it would run autoSyncClicked, which would write the setting back
    // and restart the clock sync. Without settings the switch stays off.
    if (auto* settings = tracktion_engine::ApplicationSettings::getInstance())
        autoSyncToggle.setToggleState (settings->getBoolValue (SettingKeys::automaticallySyncTime, false), juce::dontSendNotification);

    updateReadButton();
    refresh();
    setSize (600, 400);
}

ProjectPanel::~ProjectPanel()
{
    // The listeners go first, so that neither the list nor the mixer calls a panel that is partly
    // taken down.
    getProjectManager().removeRecentProjectsListener (this);

    if (auto* kettora = findKettoraManager())
        kettora->removeListener (this);

    // An import still running (or one that outlived its wait) is stopped and
    // waited for: its callbacks reach this panel and its progress window.
    if (runningImport.job != nullptr)
    {
        // Asks the job to stop and waits up to ten seconds for it to leave the pool.
        if (auto* engine = getProjectManager().getEngine())
            engine->getBackgroundJobs().pool.removeJob (runningImport.job.get(), true, 10000);

        runningImport = {};
    }

    // Only after the job is released: its progress callback holds a plain pointer to this window.
    importDialog.reset();
    // From here on the weak references in queued or delayed callbacks read as null, so those
    // callbacks return without touching the panel.
    masterReference.clear();
}

void ProjectPanel::refresh()
{
    projectList->updateContent();
    // The repaint also brings or removes the text for an empty list, which is drawn by the box
    // itself and not by a row.
    projectList->repaint();
}

int ProjectPanel::getNumRows() const
{
    return (int) getProjectManager().getRecentProjects().size();
}

void ProjectPanel::paint (juce::Graphics& g)
{
    g.fillAll (paletteColour (*this, 0));
}

void ProjectPanel::visibilityChanged()
{
    // Back on the start screen, the keyboard goes to the list (Down, Return).
    if (isVisible())
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ProjectPanel> (this)]
        {
            // Focus can only go to a component on screen, hence the queued call. By the time it
            // runs the panel may be hidden again or gone.
            if (safeThis != nullptr && safeThis->isShowing())
                safeThis->projectList->grabKeyboardFocus();
        });
}

void ProjectPanel::resized()
{
    projectList->setColour (juce::ListBox::backgroundColourId, paletteColour (*this, 0));

    // At 600 by 400 the area is 480 by 320 from y 20. The title takes 30, a gap 20 and the buttons
    // 51 at the bottom, which leaves the list 219 high, from y 70 to 289.
    auto area = getLocalBounds();
    area.removeFromLeft (60);
    area.removeFromRight (60);
    area.removeFromTop (20);
    area.removeFromBottom (60);

    title.setBounds (area.removeFromTop (30));

    // The full width is only a starting size: the look-and-feel then fits it to the text, and the
    // limit keeps it inside the area. The switch sits at the right end of the strip that also
    // holds the buttons.
    autoSyncToggle.setSize (area.getWidth(), 20);
    getLookAndFeel().changeToggleButtonWidthToFitText (autoSyncToggle);
    auto toggleWidth = juce::jmin (autoSyncToggle.getWidth(), area.getWidth());
    autoSyncToggle.setBounds (area.getRight() - toggleWidth, area.getBottom() - 20, toggleWidth, 20);

    area.removeFromTop (20);
    auto buttons = area.removeFromBottom (51);

    for (auto* b : { &newProjectButton, &openProjectButton, &readButton })
    {
        // Each button gets its text's width or what is left of the strip, so in a narrow panel the
        // later buttons shrink first.
        auto w = juce::jmin (getLookAndFeel().getTextButtonWidthToFitText (*b, 51), buttons.getWidth());
        b->setBounds (buttons.removeFromLeft (w));
        buttons.removeFromLeft (10);
    }

    projectList->setBounds (area);
}

//==============================================================================
void ProjectPanel::openRow (int row)
{
    auto projects = getProjectManager().getRecentProjects();

    // The number comes from a row component that may be older than the list, so it is checked
    // against the list as it is now. Negative numbers are refused too.
    if (! juce::isPositiveAndBelow (row, (int) projects.size()))
        return;

    // A copy: opening reloads the list the entry came from.
    auto file = projects[(size_t) row].file;

    if (file.getFullPathName().isNotEmpty() && file.exists())
    {
        if (onOpenProject != nullptr)
            onOpenProject (file);

        return;
    }

    // The entry of a missing file stays in the list; only the user is told.
    if (showWarning != nullptr)
        showWarning (TRANS ("The selected project file cannot be found."));
}

void ProjectPanel::duplicateRow (int row)
{
    auto projects = getProjectManager().getRecentProjects();

    if (! juce::isPositiveAndBelow (row, (int) projects.size()))
        return;

    // The file is remembered, not the row number, because the list may change while the dialog is
    // open.
    auto source = projects[(size_t) row].file;
    auto panel = std::make_unique<NewProjectPanel> (true);

    panel->onCreate = [safeThis = juce::WeakReference<ProjectPanel> (this), source] (const juce::String& name, const juce::String& location, bool)
    {
        // The copy is made even if the panel has gone by then; only the warning needs the panel.
        // The unnamed last argument, the choice of blank track names, is not used for a copy.
        auto result = getProjectManager().duplicateProject (name, location, source);

        // A copy that failed must not pass for one that was made.
        if (result.failed() && safeThis != nullptr && safeThis->showWarning != nullptr)
            safeThis->showWarning (result.getErrorMessage());
    };

    showModalDialog (TRANS ("Duplicate Project"), std::move (panel));
}

void ProjectPanel::deleteRow (int row)
{
    auto projects = getProjectManager().getRecentProjects();

    // With no way to ask the user, nothing is deleted.
    if (! juce::isPositiveAndBelow (row, (int) projects.size()) || askToDelete == nullptr)
        return;

    // Copied before asking: by the time of the answer this row number may belong to another
    // project.
    auto file = projects[(size_t) row].file;
    auto path = file.getFullPathName();

    askToDelete (TRANS ("The project will be deleted. Are you sure?"),
                 [safeThis = juce::WeakReference<ProjectPanel> (this), file, path] (bool confirmed)
    {
        if (! confirmed)
            return;

        auto outcome = deleteProjectFolder (file);

        auto& manager = getProjectManager();
        // The entry goes whatever the outcome, even when the folder was refused or was already
        // gone. The list is saved at once, and the messages below explain the cases where files
        // stay on disk.
        manager.removeRecentProject (path);
        manager.saveRecentProjects();

        // Deletion and list are already finished here, so a panel that has gone only costs the
        // message.
        if (safeThis == nullptr || safeThis->showWarning == nullptr)
            return;

        auto folder = file.getParentDirectory().getFullPathName();

        if (outcome == ProjectDeletion::notAProjectFolder)
            safeThis->showWarning (TRANS ("Only the entry was removed from the list: the folder holding this project is not a project folder of its own, so nothing was deleted.")
                                   + "\n" + folder);
        else if (outcome == ProjectDeletion::failed)
            safeThis->showWarning (TRANS ("The project folder could not be deleted completely:") + "\n" + folder);
    });
}

void ProjectPanel::createNewProject()
{
    auto panel = std::make_unique<NewProjectPanel> (false);

    panel->onCreate = [safeThis = juce::WeakReference<ProjectPanel> (this)] (const juce::String& name, const juce::String& location, bool blankTrackNames)
    {
        // The panel creates nothing itself; the choice goes on to its owner's callback, if one is
        // set.
        if (safeThis != nullptr && safeThis->onCreateProject != nullptr)
            safeThis->onCreateProject (name, location, blankTrackNames);
    };

    showModalDialog (TRANS ("New Project"), std::move (panel));
}

void ProjectPanel::chooseProjectFile()
{
    auto chooser = std::make_shared<juce::FileChooser> (TRANS ("Choose Project"), getProjectsFolder(), getProjectFileWildcard(), true);

    runFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    [safeThis = juce::WeakReference<ProjectPanel> (this)] (const juce::FileChooser& fc)
                    {
                        if (safeThis != nullptr && safeThis->onOpenProjectUrl != nullptr)
                            safeThis->onOpenProjectUrl (fc.getURLResult());
                    });
}

//==============================================================================
void ProjectPanel::connectionStateChanged (KettoraManager&)
{
    updateReadButton();
}

void ProjectPanel::updateReadButton()
{
    auto* kettora = findKettoraManager();
    // A model id of -1 stands for no mixer connected. The same test in readRecording decides where
    // the recording is read from, so the button's text and its action agree.
    auto connected = kettora != nullptr && kettora->currentModelId.load() != -1;

    readButton.setButtonText (connected ? TRANS ("Read from Kettora") : TRANS ("Read Kettora File"));
    // The new text changes the button's width, so the row has to be laid out again.
    resized();
}

void ProjectPanel::setRecordingImportFactory (RecordingImportFactory factory)
{
    recordingImportFactory = std::move (factory);
    // The member is tested, not the parameter, which has been moved from. A null factory disables
    // the button again.
    readButton.setEnabled (recordingImportFactory != nullptr);
}

void ProjectPanel::autoSyncClicked()
{
    // The switch has already changed when its click handler runs, so this is the new state.
    auto on = autoSyncToggle.getToggleState();

    // Saved at once: the setting must survive a crash.
    writeSetting (SettingKeys::automaticallySyncTime, on);

    // With the switch on, the next poll of the mixer sets its clock again.
    if (auto* kettora = findKettoraManager())
    {
        kettora->automaticClockSync = on;
        kettora->clockSynced = false;
    }
}

void ProjectPanel::readRecording()
{
    // One import at a time: the job stays set until importFinished has cleared it, and clicks
    // until then do nothing.
    if (recordingImportFactory == nullptr || runningImport.job != nullptr)
        return;

    auto* engine = getProjectManager().getEngine();

    if (engine == nullptr)
        return;

    auto* kettora = findKettoraManager();
    auto fromCard = kettora != nullptr && kettora->currentModelId.load() != -1;

    // Only reading from the card needs the device; a file can be imported without one.
    if (fromCard && ! checkDeviceReady (false))
        return;

    // Made before the job, because the progress callback given to the factory needs the window's
    // address.
    importDialog = std::make_unique<ProgressDialog> (TRANS ("Receiving from Kettora ..."), nullptr, false);
    auto* dialog = importDialog.get();

    // The dialog outlives the job's run: it goes only once the job has left the pool.
    auto onProgress = [dialog] (float progress) { dialog->setProgress ((double) progress); };

    auto onFinished = [safeThis = juce::WeakReference<ProjectPanel> (this)] (const juce::Result& result)
    {
        // Hands the end of the import to the message thread. The result is copied, since the
        // caller's reference may be gone when the message is handled.
        juce::MessageManager::callAsync ([safeThis, result]
        {
            if (safeThis != nullptr)
                safeThis->importFinished (result);
        });
    };

    runningImport = recordingImportFactory (fromCard, onProgress, onFinished);

    // The factory may return no job; the window, not shown yet, is then dropped and the button can
    // be used again.
    if (runningImport.job == nullptr)
    {
        runningImport = {};
        importDialog.reset();
        return;
    }

    // False leaves the job's ownership with runningImport, which therefore must not be cleared
    // while the job is in the pool.
    engine->getBackgroundJobs().addJob (runningImport.job.get(), false);
    // Does not block. The last argument keeps the window from deleting itself when dismissed, as
    // importDialog owns it.
    importDialog->enterModalState (true, nullptr, false);
}

void ProjectPanel::importFinished (const juce::Result& result)
{
    // The pause lets the finished progress bar be seen; it must not hold up the message thread.
    callAfterPause (500, [safeThis = juce::WeakReference<ProjectPanel> (this), result]
    {
        if (safeThis == nullptr)
            return;

        auto& panel = *safeThis;
        juce::File created;

        // Asked for now, because clearing runningImport below also drops the function that knows
        // the file.
        if (result.wasOk() && panel.runningImport.getProjectFile != nullptr)
            created = panel.runningImport.getProjectFile();

        auto removed = true;

        if (auto* engine = getProjectManager().getEngine())
            removed = engine->getBackgroundJobs().pool.removeJob (panel.runningImport.job.get(), false, 10000);

        if (panel.importDialog != nullptr)
            panel.importDialog->exitModalState (0);

        // A job that is still inside its run after the wait is kept, with the
        // window its progress goes to, until the panel goes.
        if (removed)
        {
            panel.runningImport = {};
            panel.importDialog.reset();
        }
        else if (panel.importDialog != nullptr)
        {
            panel.importDialog->setVisible (false);
        }

        // A project is opened only after the import has been cleared up or set aside. The file is
        // set only for a good result, so this step and the warning below exclude each other.
        if (created != juce::File() && panel.onOpenProject != nullptr)
            panel.onOpenProject (created);

        if (result.failed() && safeThis != nullptr && safeThis->showWarning != nullptr)
            safeThis->showWarning (result.getErrorMessage());
    });
}

} // namespace Brevane
