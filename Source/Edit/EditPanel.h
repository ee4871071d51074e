#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/Widgets/BurgerMenu.h"
#include "App/Widgets/LevelBarGraph.h"
#include "Edit/Timeline/EditComponent.h"
#include "EditToolbar.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "ModalBackground.h"
#include "MySidePanel.h"
#include "Project/ProgressableJob.h"
#include "Project/ProjectManager.h"

class RegionMuteWorker;

namespace Brevane
{

/** The edit screen: the top bar with the transport, position, meters and the
    selected range, the tool strip, the timeline of the open project's edit,
    the burger menu in a side panel, the sound-pad panel and the File List.
    It is the command target and menu model of the screen's command manager:
    menu, tool strip and keyboard all reach the same commands. */
class EditPanel  : public juce::Component,
                   public juce::MenuBarModel,
                   public juce::ApplicationCommandTarget,
                   public juce::ChangeListener,
                   public juce::ValueTree::Listener,
                   public ProjectManager::Listener,
                   public KettoraManager::Listener,
                   public juce::Timer,
                   public tracktion_engine::LevelMeasurer::Client
{
public:
    EditPanel();
    ~EditPanel() override;

    /** The commands of the screen. */
    enum CommandIDs
    {
        closeProject = 1,
        save = 2,
        exportFile = 4,
        audioInterface = 5,
        kettoraSaveConfig = 6,
        kettoraLoadConfig = 7,
        soundPadSettings = 8,
        showProjectFile = 9,
        showAppSettingFile = 10,
        openHelp = 12,
        about = 13,
        undo = 14,
        redo = 15,
        copy = 16,
        paste = 17,
        multiSelect = 19,
        regionMute = 20,
        regionPlay = 21,
        combine = 22,
        split = 23,
        insert = 24,
        remove = 25,
        deleteRange = 26,
        playStop = 27,
        zoomDown = 28,
        zoomUp = 29
    };

    /** Set by the main component: the "Project" command calls it. */
    std::function<void()> onCloseProject;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override            { return false; }
    bool keyStateChanged (bool) override                        { return false; }

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override    { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    //==============================================================================
    void attachEdit();
    void detachEdit();

    /** Play, Record and TimeStreatch, the tool strip and the selected range, from the edit. */
    void updateTransportState();

    /** Pairs the inputs, sets where takes go, routes input i to audio track i and arms it. */
    void setUpRecordingInputs();

    /** Puts the input meters back on the inputs routed to the first tracks. */
    void reattachInputMeters();

    /** The "Save" command: saves the open project and says how it went. */
    void saveProject();

    /** Attaches the panel's own client to the master level of the edit's playback. */
    void attachMasterLevelClient();

    void timerCallback() override;

    //==============================================================================
    /** One meter reading: a track's client and channel to the latest level in dB. */
    using LevelReader = std::function<float (int client, int channel)>;

    /** The master meters' levels: the power sum of the track clients (channel 0
        and 1 of a stereo track, channel 0 twice for a mono one) and of the
        master's own left and right, in dB; -100 dB for silence. Tracks beyond
        the number of clients add nothing. */
    static std::pair<double, double> sumMeterLevels (const juce::Array<bool>& trackIsStereo, int numClients,
                                                     const LevelReader& readTrack, float masterLeftDb, float masterRightDb);

    /** Where the panel's messages go: an alert box unless a test catches them. */
    static std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)> messageBoxOverride;

    /** Shows a message of the edit screen and its commands, or hands it to messageBoxOverride. */
    static void showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& text);

    /** The folder the destructor empties and removes: the engine's own temporary
        folder, and only when it is a dedicated one (not a system or home folder). */
    static juce::File getTemporaryFolderToDelete (tracktion_engine::Engine&);

    //==============================================================================
    tracktion_engine::Engine& engine;
    std::unique_ptr<tracktion_engine::SelectionManager> selectionManager;
    std::shared_ptr<tracktion_engine::Edit> edit;
    std::vector<std::unique_ptr<tracktion_engine::LevelMeasurer::Client>> inputMeterClients;
    juce::Component timelineArea;
    std::unique_ptr<EditComponent> editComponent;
    ModalBackground panelOverlay, headerOverlay;
    std::unique_ptr<MySidePanel> sidePanel;
    std::unique_ptr<juce::Component> padPanel;
    std::unique_ptr<juce::Component> fileListPanel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::DrawableButton headerBar { "header", juce::DrawableButton::ImageFitted };
    juce::DrawableButton menuButton { "Menu", juce::DrawableButton::ImageFitted },
                         skipBackButton { "Skip Back", juce::DrawableButton::ImageFitted },
                         playButton { "Play", juce::DrawableButton::ImageFitted },
                         skipForwardButton { "Skip Forward", juce::DrawableButton::ImageFitted },
                         recordButton { "Record", juce::DrawableButton::ImageFitted },
                         statusButton { "Status", juce::DrawableButton::ImageFitted },
                         automaticButton { "Automatic", juce::DrawableButton::ImageFitted },
                         timeStretchButton { "TimeStreatch", juce::DrawableButton::ImageFitted },
                         padButton { "PAD", juce::DrawableButton::ImageFitted };
    juce::Label positionLabel;
    LevelBarGraph leftLevelMeter, rightLevelMeter;
    juce::Label startCaption, endCaption, lengthCaption;
    juce::Label startValueLabel, endValueLabel, lengthValueLabel;
    juce::String lastInputDeviceName;
    juce::ReferenceCountedObjectPtr<RegionMuteWorker> regionMuteWorker;
    juce::ApplicationCommandManager commandManager;
    BurgerMenu burgerMenu;
    std::unique_ptr<EditToolbar> toolbar;
    std::shared_ptr<void> exportJob;
    RunningJobSlot runningJob;

    /** The name of the open project, empty with none. */
    juce::String getShownProjectName() const                { return shownProjectName; }

    /** The timeline of the open project's edit; null with none. */
    EditComponent* getEditComponent() const noexcept        { return editComponent.get(); }

    /** Whether the screen's commands are live: an edit is attached and the sound-pad panel is closed. */
    bool areCommandsActive() const noexcept                 { return commandsActive; }

    /** The "Menu" and "PAD" buttons' actions. */
    void menuButtonClicked();
    void padButtonClicked();

    static constexpr int numInputMeterClients = 16;
    static constexpr double recordingRangeEnd = 172800.0;

private:
    juce::String shownProjectName;
    bool commandsActive = false;
    int menuButtonIndex = 0;

    void initialiseButtons();
    void sidePanelShownOrHidden (bool shown);
    void overlayClicked();
    void closeSidePanel();
    void setCommandTarget (bool active);
    void showAbout();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void editStateChanged();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override    { editStateChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override                { editStateChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                 { editStateChanged(); }
    void valueTreeParentChanged (juce::ValueTree&) override                               { editStateChanged(); }
    void valueTreeRedirected (juce::ValueTree&) override                                  { editStateChanged(); }

    void projectOpened (ProjectManager&, Project&) override;
    void projectAboutToClose (ProjectManager&) override;
    void projectClosed (ProjectManager&) override {}

    void audioDeviceWillClose (KettoraManager&) override;
    void audioDeviceReopened (KettoraManager&) override;
    void recordingStateChanged (KettoraManager&, bool recording) override;

    JUCE_DECLARE_NON_COPYABLE (EditPanel)
};

} // namespace Brevane
