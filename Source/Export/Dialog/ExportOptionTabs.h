#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include "ExportOption.h"
#include "ExportOptionLists.h"
#include "AnimatedToggleButton.h"
#include "ImagePicker.h"
#include "Export/Upload/UploadShortcutList.h"
#include "App/Widgets/BrevaneTabbedButtonBar.h"

namespace Brevane
{

/** A rectangle in design units scaled and grown to whole pixels: left and top
    rounded down, right and bottom rounded up. */
juce::Rectangle<int> scaleOutward (juce::Rectangle<float> design, float scale);

/** The position for text typed into the slider's box: a decimal number at its
    start (blanks before it and anything after it, such as " LUFS", ignored).
    Nothing for text that does not begin with a finite number. */
std::optional<double> parseLoudnessPosition (const juce::String& text);

/** What the file-size label shows for an estimate: whole MiB with thousands
    separators, grey below 250 MiB and red from there on. */
struct EstimatedSizeText
{
    juce::String megabytes;
    juce::Colour colour;
};

EstimatedSizeText describeEstimatedSize (juce::int64 bytes);

/** An entry of the palette of the look-and-feel the component uses (the
    application's light grey for entry 0 where there is none). */
juce::Colour getPagePaletteColour (const juce::Component&, int index);

/** Reads which mixer model is connected: -1 none, 0 Kettora Prime, 1 Kettora Lite. */
using ConnectedModelSource = std::function<int()>;

/** The connected model of the application's mixer link. */
ConnectedModelSource getConnectedModelOfApplication();

//==============================================================================
/** Everything on the export dialog's pages edits the one record of the
    dialog's service and tells its listeners. */
class IInnerComponentBase  : public juce::Component
{
public:
    explicit IInnerComponentBase (ExportOptionUpdateService* s) : service (s) {}

    /** Pages cover each other completely; only the one in front shows. */
    void makeOpaquePage()              { setOpaque (true); }

protected:
    ExportOption& option() const       { return service->option; }
    void notify() const                { service->notifyListeners(); }

    /** Fills the whole page with the palette's background. */
    void paintPageBackground (juce::Graphics&) const;

    ExportOptionUpdateService* service;
};

/** A combo of one option list that writes one field of the record. Its
    component name is the caption the look-and-feel draws inside it. */
template <typename Value>
class OptionCombo  : public juce::ComboBox
{
public:
    OptionCombo (const juce::String& caption, const ExportOptionList<Value>& l,
                 std::function<Value& (ExportOption&)> f, ExportOptionUpdateService* s)
        : juce::ComboBox (caption), list (l), field (std::move (f)), service (s)
    {
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (list.entries[i].label.isNotEmpty())
                addItem (list.entries[i].label, (int) i + 1);

        onChange = [this]
        {
            if (auto* entry = list.entryForId (getSelectedId()))
            {
                field (service->option) = entry->value;
                service->notifyListeners();
            }
        };
    }

    /** Shows the record's value; nothing selected when no entry holds it. */
    void showValue()
    {
        setSelectedId (list.idForValue (field (service->option)), juce::dontSendNotification);
    }

private:
    const ExportOptionList<Value>& list;
    std::function<Value& (ExportOption&)> field;
    ExportOptionUpdateService* service;
};

//==============================================================================
/** The loudness target of a stereo mix: on/off switch and level slider. All
    three of the stereo-mix pages hold one; each follows the record. */
class LoudnessNormalizationSetting  : public IInnerComponentBase,
                                      public ExportOptionUpdateService::Listener
{
public:
    explicit LoudnessNormalizationSetting (ExportOptionUpdateService*);
    ~LoudnessNormalizationSetting() override;

    void refreshFromOption();
    void exportOptionUpdated (const ExportOption&) override;
    void resized() override;

    AnimatedToggleButton& getToggle() noexcept      { return toggle; }
    juce::Slider& getSlider() noexcept              { return slider; }
    juce::Label& getLevelLabel() noexcept           { return levelLabel; }

private:
    juce::Label titleLabel, levelLabel;
    AnimatedToggleButton toggle;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
};

//==============================================================================
/** The WAV stereo mix: rate, depth, loudness, and "Upload Shortcut", which
    opens the editor of the stored upload addresses. */
class StereoMixWAVSetting  : public IInnerComponentBase
{
public:
    explicit StereoMixWAVSetting (ExportOptionUpdateService*);

    void refreshFromOption();
    void paint (juce::Graphics& g) override     { paintPageBackground (g); }
    void resized() override;
    void broughtToFront() override;

    OptionCombo<double> sampleRate;
    OptionCombo<int> bitDepth;
    LoudnessNormalizationSetting loudness;
    juce::TextButton uploadShortcut;
};

class StereoMixMP3Setting  : public IInnerComponentBase
{
public:
    explicit StereoMixMP3Setting (ExportOptionUpdateService*);

    void refreshFromOption();
    void paint (juce::Graphics& g) override     { paintPageBackground (g); }
    void resized() override;
    void broughtToFront() override;

    OptionCombo<double> sampleRate;
    OptionCombo<int> bitRate;
    LoudnessNormalizationSetting loudness;
};

class StereoMixMP4Setting  : public IInnerComponentBase
{
public:
    explicit StereoMixMP4Setting (ExportOptionUpdateService*);

    void refreshFromOption();
    void paint (juce::Graphics& g) override     { paintPageBackground (g); }
    void resized() override;
    void broughtToFront() override;

    OptionCombo<double> sampleRate;
    OptionCombo<int> bitRate;
    OptionCombo<int> videoSize;
    ImagePicker picker;
    LoudnessNormalizationSetting loudness;
};

/** The stereo mix: a title and the sub-tabs "Wav", "MP3" and "MP4". */
class StereoMixSetting  : public IInnerComponentBase
{
public:
    explicit StereoMixSetting (ExportOptionUpdateService*);

    void paint (juce::Graphics& g) override     { paintPageBackground (g); }
    void resized() override;
    void broughtToFront() override;

    BrevaneTabbedButtonBar& getTabBar() noexcept    { return tabBar; }
    juce::Component& getSubPage (int index);

    StereoMixWAVSetting wav;
    StereoMixMP3Setting mp3;
    StereoMixMP4Setting mp4;

private:
    juce::Label title;
    BrevaneTabbedButtonBar tabBar;
};

/** The multichannel file for the mixer: its layout and whether it goes to the
    mixer's card. Only a connected mixer can be chosen, and while the file goes
    to the card its layout is the connected model's. */
class PolyFileSetting  : public IInnerComponentBase
{
public:
    PolyFileSetting (ExportOptionUpdateService*, ConnectedModelSource);

    void refreshFromOption();
    void onTransferChoice();

    void paint (juce::Graphics& g) override     { paintPageBackground (g); }
    void resized() override;
    void broughtToFront() override;

    juce::TextButton& getYesButton() noexcept   { return yes; }
    juce::TextButton& getNoButton() noexcept    { return no; }
    int getRememberedFormat() const noexcept    { return rememberedFormat; }

    OptionCombo<int> format;

private:
    ConnectedModelSource connectedModel;
    juce::Label title, transferLabel;
    juce::TextButton yes, no;
    int rememberedFormat = 1;
};

class WavFilesSetting  : public IInnerComponentBase
{
public:
    explicit WavFilesSetting (ExportOptionUpdateService*);

    void refreshFromOption();
    void paint (juce::Graphics& g) override     { paintPageBackground (g); }
    void resized() override;
    void broughtToFront() override;

    OptionCombo<double> sampleRate;
    OptionCombo<int> bitDepth;

private:
    juce::Label label;
};

//==============================================================================
/** The strip under every page: the estimated size, "Execute", and for a stereo
    mix the upload shortcut addresses with "Access". */
class CommonControlComponent  : public IInnerComponentBase
{
public:
    explicit CommonControlComponent (ExportOptionUpdateService*);

    std::function<void()> onExecute;

    /** The browser; replaced by tests. */
    BrowserLauncher openInBrowser = getDefaultBrowserLauncher();

    void setEstimatedSize (juce::int64 bytes);

    /** Opens the address in the combo when it is a web address and then keeps
        it in the stored list. */
    void accessUploadShortcut();

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Label& getSizeLabel() noexcept            { return sizeLabel; }
    juce::ComboBox& getAddressCombo() noexcept      { return addresses; }
    juce::TextButton& getAccessButton() noexcept    { return access; }
    juce::TextButton& getExecuteButton() noexcept   { return execute; }

private:
    juce::int64 lastEstimatedSize = -1;
    juce::Label sizeLabel;
    juce::TextButton execute;
    juce::Label uploadLabel;
    juce::ComboBox addresses;
    juce::TextButton access;
};

} // namespace Brevane
