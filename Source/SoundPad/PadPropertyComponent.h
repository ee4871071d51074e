#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/EngineHelpers.h"
#include "App/Widgets/IconTextButton.h"
#include "PadAssign.h"

namespace Brevane
{

class KettoraManager;
class ProgressableJob;

/** Draws a colour swatch: a pill in the button's colour with a check mark when chosen. */
class PadColorButtonLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
};

/** The call-out that gives a pad a special function instead of its sound. */
class SpecialAssignComponent  : public juce::Component
{
public:
    explicit SpecialAssignComponent (std::shared_ptr<Pad>);
    void resized() override;

    juce::Label titleLabel;
    juce::ToggleButton noneButton, bleepButton, effectButton;

private:
    std::shared_ptr<Pad> pad;

    JUCE_DECLARE_NON_COPYABLE (SpecialAssignComponent)
};

/** The editor of the selected pad: its sound file (choose, rename, unassign),
    colour, play method and special function, and the exchange of this one pad
    with the mixer's card. */
class PadPropertyComponent  : public juce::Component,
                              private juce::ValueTree::Listener,
                              private juce::Button::Listener
{
public:
    PadPropertyComponent (std::shared_ptr<Pad>, tracktion_engine::Engine&, const juce::File& soundPadFolder,
                          KettoraManager*);
    ~PadPropertyComponent() override;

    /** Shows the pad's values in every control. */
    void update();

    void resized() override;
    void paint (juce::Graphics&) override {}

    std::function<void()> onShowWaveEditor;

    /** Set while this pad (or, by the panel, the whole set) is being received. */
    bool transferring = false;

    /** The name of a pad's file as the field shows it: without folder and extension. */
    static juce::String getDisplayName (const juce::String& filename);

    /** True for a name the pad's file can be renamed to (".wav" is added): a
        plain file name, not empty, without separators or "..". */
    static bool isUsableNewName (const juce::String& text);

    /** Renames the pad's file to the field's text plus ".wav"; false, changing
        nothing, when the text is no plain name, the name is taken or the move fails. */
    bool renameFile();

    /** Sends or receives this pad; false when no job started. */
    bool importFromDevice();
    bool exportToDevice();

    /** The file chooser's action. */
    void chooseFile();

    /** Replaceable for tests. */
    FileChooserLauncher launchFileChooser;
    std::function<bool (bool forWriting)> checkDevice;
    std::function<void (juce::Component&)> showSpecialCallOut;

    juce::OwnedArray<juce::TextButton> swatches;
    juce::TextEditor fileNameField;
    IconTextButton unassignButton { "Unassign@rectangle" };
    juce::TextButton advancedButton { "Advanced@rectangle" };
    IconTextButton importButton { "Import@rectangle" };
    juce::ComboBox playMethodBox { "Play Method" };
    juce::Label titleLabel { "new label" };
    juce::TextButton chooseButton { "@rectangle" };
    IconTextButton waveEditButton { "wave@default@rectangle" };
    IconTextButton exportButton { "Export@rectangle" };

    std::shared_ptr<Pad> getPad() const noexcept    { return pad; }

private:
    std::shared_ptr<Pad> pad;
    tracktion_engine::Engine& engine;
    const juce::File soundPadFolder;
    KettoraManager* kettora;
    std::unique_ptr<PadColorButtonLookAndFeel> swatchLookAndFeel;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void openSpecialCallOut();

    JUCE_DECLARE_NON_COPYABLE (PadPropertyComponent)
};

} // namespace Brevane
