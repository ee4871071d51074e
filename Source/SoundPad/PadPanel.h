#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Edit/FlaggedAsyncUpdater.h"
#include "Engine/core/ValueTreeAllEventListener.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "Project/ProjectManager.h"
#include "PadAssign.h"
#include "PadButton.h"
#include "PadPropertyComponent.h"

namespace Brevane
{

class WaveEditPane;
class ProgressableJob;

/** The selected bank and pad, kept with the project's pads ("PadViewState"). */
class PadViewState
{
public:
    explicit PadViewState (juce::ValueTree padTree);

    /** The stored values brought into range: a damaged file can hold anything. */
    int getBank() const;
    int getPad() const;

    juce::ValueTree state;
    juce::CachedValue<int> currentBank, currentPad;
};

/** The edit screen's sound-pad panel: the open project's 8 banks of 8 pads, the
    selected pad's editor and wave editor, the card's free space and the three
    card actions. */
class PadPanel  : public juce::Component,
                  private tracktion_engine::ValueTreeAllEventListener,
                  private ProjectManager::Listener,
                  public KettoraManager::Listener,
                  private FlaggedAsyncUpdater
{
public:
    /** The application's engine, project manager and mixer link. */
    PadPanel();
    PadPanel (tracktion_engine::Engine&, ProjectManager&, KettoraManager*);
    ~PadPanel() override;

    void setProject (Project&);
    void projectClosed();

    void rebuildButtons();
    void updateSelection();
    void showPadEditor();

    void syncToSd();
    void syncFromSd();
    void loadDefaultSounds();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override    { return false; }

    /** "SD[free MB/total MB]", empty while the program has the card. */
    static juce::String getCardLabelText (juce::uint8 sdState, juce::uint64 capacity, juce::uint64 used);

    /** The pad button text: "Bleep", "Effect", or the file name without its extension. */
    static juce::String getPadButtonText (const Pad&);

    // For tests and the edit screen.
    juce::Label titleLabel, cardLabel;
    juce::TextButton defaultSoundsButton { "Default Sounds@rectangle" },
                     sendButton { "Sync to SD@rectangle" },
                     receiveButton { "Sync from SD@rectangle" };

    const juce::OwnedArray<BankButton>& getBankButtons() const noexcept     { return bankButtons; }
    const juce::OwnedArray<PadButton>& getPadButtons() const noexcept       { return padButtons; }
    PadPropertyComponent* getPadEditor() const noexcept     { return padEditor.get(); }
    WaveEditPane* getWaveEditor() const noexcept            { return waveEditor.get(); }
    PadViewState* getViewState() const noexcept             { return viewState.get(); }
    bool isReceiving() const noexcept                       { return receiving; }

    /** True from the start of a card job (send, receive, default sounds) until it
        has settled; no other may start meanwhile. */
    static bool isCardJobRunning() noexcept;

    /** Replaceable for tests: the gate before card access. */
    std::function<bool (bool forWriting)> checkDevice;

    /** Replaceable for tests: what "Default Sounds" runs. */
    std::function<std::shared_ptr<ProgressableJob>()> makeRestoreJob;

private:
    tracktion_engine::Engine& engine;
    ProjectManager& projectManager;
    KettoraManager* kettora;

    juce::Component content, buttonArea;
    std::unique_ptr<WaveEditPane> waveEditor;
    juce::OwnedArray<BankButton> bankButtons;
    juce::OwnedArray<PadButton> padButtons;
    std::unique_ptr<PadButtonLookAndFeel> padLook;
    std::unique_ptr<PadPropertyComponent> padEditor;
    Project* project = nullptr;
    std::shared_ptr<PadAssign> padModel;
    juce::ValueTree padTree;
    std::unique_ptr<PadViewState> viewState;
    bool receiving = false;
    bool needsRebuild = false, needsSelection = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    juce::File getSoundPadFolder() const;
    void updateCardButtons();
    void removePadEditor();

    void valueTreeChanged() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    void projectOpened (ProjectManager&, Project&) override;
    void projectClosed (ProjectManager&) override;

    void connectionStateChanged (KettoraManager&) override;
    void sdCardStatusChanged (KettoraManager&, juce::uint64 capacity, juce::uint64 used, bool, juce::uint8) override;

    JUCE_DECLARE_NON_COPYABLE (PadPanel)
};

} // namespace Brevane
