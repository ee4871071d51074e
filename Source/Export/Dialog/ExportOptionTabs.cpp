/*
 * Builds the pages of the export dialog and ties their controls to one shared export record. A
 * control's callback writes its field through option() and calls notify(); refreshFromOption()
 * carries the record back into the controls. Bringing a page to the front counts as choosing it:
 * broughtToFront() stores the page's export type or mix format. StereoMixSetting stacks three
 * sub-pages and lets its tab bar pick the front one. Each resized() works in design units scaled
 * by the component's current width.
 */
#include "ExportOptionTabs.h"
#include "App/ApplicationHelpers.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Export/Upload/UploadShortcutPopup.h"
#include "MIDI/KettoraManager/KettoraManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Brevane
{

juce::Rectangle<int> scaleOutward (juce::Rectangle<float> design, float scale)
{
    return (design * scale).getSmallestIntegerContainer();
}

// Reads a typed loudness level and returns the slider position for it, or nothing when no number
// leads the text. What follows the number is ignored: "-14.3 LUFS" gives (-14.3 + 25) * 10 = 107.
std::optional<double> parseLoudnessPosition (const juce::String& text)
{
    // Only a plain decimal number is taken: strtod alone would also read
    // "inf", "nan" and hexadecimal numbers.
    auto utf8 = text.toStdString();
    size_t i = 0, n = utf8.size();

    while (i < n && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) utf8[i]))
        ++i;

    auto start = i;

    if (i < n && (utf8[i] == '+' || utf8[i] == '-'))
        ++i;

    auto digitsBefore = i;
    while (i < n && juce::CharacterFunctions::isDigit (utf8[i]))  ++i;
    auto hasDigits = i > digitsBefore;

    if (i < n && utf8[i] == '.')
    {
        auto afterPoint = ++i;
        while (i < n && juce::CharacterFunctions::isDigit (utf8[i]))  ++i;
        // Digits on either side of the point are enough: "-15." and ".5" are numbers, "-." is not.
        hasDigits = hasDigits || i > afterPoint;
    }

    if (! hasDigits)
        return std::nullopt;

    if (i < n && (utf8[i] == 'e' || utf8[i] == 'E'))
    {
        auto mark = i++;
        if (i < n && (utf8[i] == '+' || utf8[i] == '-'))  ++i;
        auto exponentDigits = i;
        while (i < n && juce::CharacterFunctions::isDigit (utf8[i]))  ++i;

        // An exponent mark without digits is not part of the number, so "-15e+" is read as -15.
        if (i == exponentDigits)
            i = mark;
    }

    auto number = utf8.substr (start, i - start);
    // strtod leaves errno alone on success, so an earlier ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    auto value = std::strtod (number.c_str(), nullptr);

    // A number too large for a double is refused, while one that is only outside the slider's
    // levels, such as 5, is clamped to -12 and gives position 130.
    if (errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;

    return std::round ((juce::jlimit (-25.0, -12.0, value) + 25.0) * 10.0);
}

// Counts whole units of 1048576 bytes, cut off and not rounded, with commas between groups of
// three digits. The colour turns red from 250 up: 262144000 bytes is red, one byte less counts as
// 249 and stays grey.
EstimatedSizeText describeEstimatedSize (juce::int64 bytes)
{
    auto megabytes = bytes / 1048576;
    auto digits = juce::String (megabytes < 0 ? -megabytes : megabytes);

    juce::String grouped;

    for (int i = 0; i < digits.length(); ++i)
    {
        if (i > 0 && (digits.length() - i) % 3 == 0)
            grouped << ",";

        grouped << digits[i];
    }

    if (megabytes < 0)
        grouped = "-" + grouped;

    return { grouped, juce::Colour (megabytes < 250 ? 0xff6a6a6au : 0xffff0000u) };
}

ConnectedModelSource getConnectedModelOfApplication()
{
    // The returned function reads the id anew on each call, so pages must call it again instead of
    // keeping an old answer.
    return [] { return getKettoraManager().currentModelId.load(); };
}

// The component's own look and feel comes first, the application's palette second. Only index 0
// has a fixed grey to fall back on; a transparent colour at another index is returned as it is.
juce::Colour getPagePaletteColour (const juce::Component& c, int index)
{
    if (auto* lf = dynamic_cast<BrevaneLookAndFeel*> (&c.getLookAndFeel()))
        return lf->getPaletteColour (index);

    auto fromApplication = getPaletteColour (index);
    return fromApplication.isTransparent() && index == 0 ? juce::Colour (0xffe5e5e5) : fromApplication;
}

void IInnerComponentBase::paintPageBackground (juce::Graphics& g) const
{
    g.fillAll (getPagePaletteColour (*this, 0));
}

namespace
{
    juce::Font labelFont (float scale, float height = 19.0f)
    {
        return juce::Font (1.1f * height * scale);
    }

    void setUpLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setBorderSize ({});
        label.setMinimumHorizontalScale (1.0f);
    }

    float scaleOf (const juce::Component& c, float designWidth)
    {
        return (float) c.getWidth() / designWidth;
    }

    void place (juce::Component& c, float x, float y, float w, float h, float scale)
    {
        c.setBounds (scaleOutward ({ x, y, w, h }, scale));
    }
}

//==============================================================================
LoudnessNormalizationSetting::LoudnessNormalizationSetting (ExportOptionUpdateService* s)
    : IInnerComponentBase (s)
{
    setUpLabel (titleLabel, TRANS ("Loudness Normalization"));
    setUpLabel (levelLabel, TRANS ("Loudness Level"));
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (toggle);
    addAndMakeVisible (levelLabel);
    addAndMakeVisible (slider);

    slider.setRange (0.0, 130.0, 1.0);
    slider.textFromValueFunction = [] (double position) { return ExportOptionValues::loudnessTextForSliderPosition (position); };
    // Text without a readable number leaves the slider where it is.
    slider.valueFromTextFunction = [this] (const juce::String& text)
    {
        return parseLoudnessPosition (text).value_or (slider.getValue());
    };
    slider.setTextBoxIsEditable (true);

    toggle.onClick = [this]
    {
        option().loudnessNormalization = toggle.getToggleState();
        notify();
        refreshFromOption();
    };

    slider.onValueChange = [this]
    {
        option().loudnessLevel = ExportOptionValues::loudnessLevelForSliderPosition (slider.getValue());
        notify();
    };

    refreshFromOption();
    // The service holds a plain pointer, so the destructor has to remove it, and the service must
    // be non-null and outlive this component.
    service->addListener (this);
}

LoudnessNormalizationSetting::~LoudnessNormalizationSetting()
{
    service->removeListener (this);
}

// Runs on every notification, also on those this component sends itself. Setting the controls
// without notification keeps that from looping: a setValue() that notified would call
// onValueChange and so notify() again.
void LoudnessNormalizationSetting::refreshFromOption()
{
    auto& o = option();
    toggle.setToggleState (o.loudnessNormalization, juce::dontSendNotification);
    // The slider's step of 1 takes up any rounding error from converting position to level and
    // back.
    slider.setValue (ExportOptionValues::sliderPositionForLoudnessLevel (o.loudnessLevel), juce::dontSendNotification);
    slider.updateText();
    levelLabel.setEnabled (o.loudnessNormalization);
    slider.setEnabled (o.loudnessNormalization);
}

void LoudnessNormalizationSetting::exportOptionUpdated (const ExportOption&)
{
    refreshFromOption();
}

void LoudnessNormalizationSetting::resized()
{
    auto s = scaleOf (*this, 438.0f);
    titleLabel.setFont (labelFont (s));
    levelLabel.setFont (labelFont (s, 17.0f));
    place (titleLabel, 6, 0, 175, 19, s);
    place (toggle, 192, 0, 41, 19, s);
    place (levelLabel, 6, 37, 94, 25, s);
    place (slider, 110, 37, 312, 25, s);
    // The text box is sized in pixels, so it needs scaling of its own; false keeps it editable.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, juce::roundToInt (76.0f * s), juce::roundToInt (25.0f * s));
}

//==============================================================================
StereoMixWAVSetting::StereoMixWAVSetting (ExportOptionUpdateService* s)
    : IInnerComponentBase (s),
      sampleRate (TRANS ("Sample Rate"), getSampleRateOptions(), [] (ExportOption& o) -> double& { return o.sampleRate; }, s),
      bitDepth (TRANS ("Bit Depth"), getBitDepthOptions(), [] (ExportOption& o) -> int& { return o.bitDepth; }, s),
      loudness (s)
{
    makeOpaquePage();
    addAndMakeVisible (sampleRate);
    addAndMakeVisible (bitDepth);
    addAndMakeVisible (loudness);
    addAndMakeVisible (uploadShortcut);
    uploadShortcut.setName ("@rectangle");
    uploadShortcut.setButtonText (TRANS ("Upload Shortcut"));
    uploadShortcut.onClick = [this] { showUploadShortcutPopup (uploadShortcut); };
    refreshFromOption();
}

// Also run when the page comes forward, since the other mix pages edit the same sample rate.
void StereoMixWAVSetting::refreshFromOption()
{
    sampleRate.showValue();
    bitDepth.showValue();
    loudness.refreshFromOption();
}

// JUCE calls this when toFront (true) is used on the page, so selecting its tab is what stores the
// format.
void StereoMixWAVSetting::broughtToFront()
{
    refreshFromOption();
    option().stereoMixFormat = 0;
    notify();
}

void StereoMixWAVSetting::resized()
{
    auto s = scaleOf (*this, 504.0f);
    place (sampleRate, 38, 39, 422, 42, s);
    place (bitDepth, 38, 94, 422, 42, s);
    place (loudness, 32, 160, 438, 71, s);

    // Above the combos, at their right edge, as wide as its text needs in each language.
    auto row = scaleOutward ({ 38.0f, 7.0f, 422.0f, 26.0f }, s);
    uploadShortcut.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), uploadShortcut.getBestWidthForHeight (row.getHeight()))));
}

StereoMixMP3Setting::StereoMixMP3Setting (ExportOptionUpdateService* s)
    : IInnerComponentBase (s),
      sampleRate (TRANS ("Sample Rate"), getSampleRateOptions(), [] (ExportOption& o) -> double& { return o.sampleRate; }, s),
      bitRate (TRANS ("Bit Rate"), getMp3BitRateOptions(), [] (ExportOption& o) -> int& { return o.mp3BitRate; }, s),
      loudness (s)
{
    makeOpaquePage();
    addAndMakeVisible (sampleRate);
    addAndMakeVisible (bitRate);
    addAndMakeVisible (loudness);
    refreshFromOption();
}

void StereoMixMP3Setting::refreshFromOption()
{
    sampleRate.showValue();
    bitRate.showValue();
    loudness.refreshFromOption();
}

void StereoMixMP3Setting::broughtToFront()
{
    refreshFromOption();
    option().stereoMixFormat = 1;
    notify();
}

void StereoMixMP3Setting::resized()
{
    auto s = scaleOf (*this, 504.0f);
    place (sampleRate, 38, 39, 422, 42, s);
    place (bitRate, 38, 94, 422, 42, s);
    place (loudness, 32, 160, 438, 71, s);
}

StereoMixMP4Setting::StereoMixMP4Setting (ExportOptionUpdateService* s)
    : IInnerComponentBase (s),
      sampleRate (TRANS ("Sample Rate"), getSampleRateOptions(), [] (ExportOption& o) -> double& { return o.sampleRate; }, s),
      bitRate (TRANS ("Bit Rate"), getMp4AudioBitRateOptions(), [] (ExportOption& o) -> int& { return o.mp4AudioBitRate; }, s),
      videoSize (TRANS ("Video Size"), getVideoSizeOptions(), [] (ExportOption& o) -> int& { return o.videoSize; }, s),
      loudness (s)
{
    makeOpaquePage();
    addAndMakeVisible (sampleRate);
    addAndMakeVisible (bitRate);
    addAndMakeVisible (videoSize);
    addAndMakeVisible (picker);
    addAndMakeVisible (loudness);

    picker.onPictureChanged = [this] (const juce::URL& url)
    {
        option().pictureURL = url;
        notify();
    };

    // Needed here because refreshFromOption() leaves this combo out.
    videoSize.showValue();
    refreshFromOption();
}

void StereoMixMP4Setting::refreshFromOption()
{
    // The video size is written only here, so its combo keeps its own choice.
    sampleRate.showValue();
    bitRate.showValue();
    // Set without notification, as onPictureChanged would write the same URL back and notify
    // again.
    picker.setPicture (option().pictureURL, juce::dontSendNotification);
}

void StereoMixMP4Setting::broughtToFront()
{
    refreshFromOption();
    option().stereoMixFormat = 2;
    notify();
    // Done here because this page's refreshFromOption() leaves the loudness controls out.
    loudness.refreshFromOption();
}

void StereoMixMP4Setting::resized()
{
    auto s = scaleOf (*this, 504.0f);
    place (sampleRate, 38, 39, 285, 42, s);
    place (bitRate, 38, 94, 285, 42, s);
    place (videoSize, 38, 149, 285, 42, s);
    place (picker, 339, 39, 121, 68, s);
    place (loudness, 32, 215, 438, 71, s);
}

//==============================================================================
StereoMixSetting::StereoMixSetting (ExportOptionUpdateService* s)
    : IInnerComponentBase (s), wav (s), mp3 (s), mp4 (s),
      tabBar (juce::TabbedButtonBar::TabsAtTop, getPagePaletteColour (*this, 0), 29)
{
    makeOpaquePage();
    setUpLabel (title, TRANS ("For Podcast Upload"));
    addAndMakeVisible (title);

    // The pages must be children before toFront() below, which does nothing to a component without
    // a parent.
    for (auto* page : { &getSubPage (0), &getSubPage (1), &getSubPage (2) })
        addAndMakeVisible (page);

    auto& bar = tabBar.getTabbedButtonBar();
    auto tabColour = getPagePaletteColour (*this, 0);
    bar.addTab ("Wav", tabColour, 0);
    bar.addTab ("MP3", tabColour, 1);
    bar.addTab ("MP4", tabColour, 2);
    addAndMakeVisible (tabBar);

    tabBar.onCurrentTabChanged = [this] (int index)
    {
        // JUCE reports -1 when no tab is selected.
        if (! juce::isPositiveAndBelow (index, 3))
            return;

        // The argument true matters: for a child component it is what makes JUCE call
        // broughtToFront(), where the page stores its format.
        getSubPage (index).toFront (true);

        if (auto* parent = getParentComponent())
            parent->resized();
    };

    auto format = juce::jlimit (0, 2, option().stereoMixFormat);
    bar.setCurrentTabIndex (format);
    // Selecting a tab that is already current fires no change, so the page is brought forward here
    // as well.
    getSubPage (format).toFront (true);
}

juce::Component& StereoMixSetting::getSubPage (int index)
{
    if (index == 1)  return mp3;
    if (index == 2)  return mp4;
    return wav;
}

// The sub-page goes first and stores its mix format through its own broughtToFront(); the export
// type follows. Listeners are therefore told twice, the first time with the earlier type.
void StereoMixSetting::broughtToFront()
{
    auto index = juce::jlimit (0, 2, tabBar.getTabbedButtonBar().getCurrentTabIndex());
    getSubPage (index).toFront (true);
    option().exportType = 0;
    notify();
}

void StereoMixSetting::resized()
{
    auto s = scaleOf (*this, 504.0f);
    title.setFont (labelFont (s));
    place (title, 38, 18, 422, 19, s);
    place (tabBar, 0, 37, 504, 39, s);

    // All pages get the same rectangle, so their order from back to front decides which one is
    // seen.
    for (int i = 0; i < 3; ++i)
        place (getSubPage (i), 0, 76, 504, 503, s);
}

//==============================================================================
PolyFileSetting::PolyFileSetting (ExportOptionUpdateService* s, ConnectedModelSource model)
    : IInnerComponentBase (s),
      format (TRANS ("Format"), getPolyFileFormatOptions(), [] (ExportOption& o) -> int& { return o.polyFileFormat; }, s),
      connectedModel (std::move (model)),
      yes (TRANS ("Yes")), no (TRANS ("No"))
{
    makeOpaquePage();
    setUpLabel (title, TRANS ("For Playback on Kettora"));
    setUpLabel (transferLabel, TRANS ("Transfer To Kettora?"));
    addAndMakeVisible (title);
    addAndMakeVisible (format);
    addAndMakeVisible (transferLabel);

    yes.setName ("transferToKettoraYes@rectangle@light");
    no.setName ("transferToKettoraNo@rectangle@light");

    for (auto* button : { &yes, &no })
    {
        button->setRadioGroupId (100);
        button->setClickingTogglesState (true);
        button->onClick = [this] { onTransferChoice(); };
        addAndMakeVisible (*button);
    }

    // Taken before the refresh, which may replace the record's format with the connected mixer's.
    rememberedFormat = option().polyFileFormat;
    refreshFromOption();
}

// Yes ties the layout to the connected mixer and remembers the chosen one; No brings it back. With
// format 1 chosen and model 1 connected, Yes remembers 1 and sets 0; No swaps them, giving 1
// again.
void PolyFileSetting::onTransferChoice()
{
    auto yesOn = yes.getToggleState(), noOn = no.getToggleState();
    auto model = connectedModel != nullptr ? connectedModel() : -1;
    auto& o = option();

    // Turning on one button of a radio group first turns the other off, and that one's onClick
    // arrives while neither is on. Without this return it would be taken for No.
    if (! yesOn && ! noOn)
        return;

    if (yesOn)
    {
        // The mixer may have gone since the buttons were last enabled, so Yes is refused and the
        // refresh below switches back to No.
        if (model == -1)
        {
            o.transferToKettora = false;
            o.polyFileFormat = rememberedFormat;
        }
        else
        {
            // A second click on Yes must not overwrite the remembered layout with the mixer's.
            if (! o.transferToKettora)
                rememberedFormat = o.polyFileFormat;

            o.transferToKettora = true;
            o.polyFileFormat = model == 0 ? 1 : 0;
        }
    }
    else
    {
        // Only a change from "Yes" goes back to the layout chosen before it; a
        // second click on "No" leaves the layout as it is.
        if (o.transferToKettora)
            std::swap (o.polyFileFormat, rememberedFormat);

        o.transferToKettora = false;
    }

    notify();
    refreshFromOption();
}

// Without a mixer the buttons are locked on No; with one they follow the record. A refresh here
// can also change the record and notify: it clears a transfer that has lost its mixer and sets the
// layout of the model now connected.
void PolyFileSetting::refreshFromOption()
{
    auto model = connectedModel != nullptr ? connectedModel() : -1;
    auto copy = option();

    if (model == -1)
    {
        yes.setEnabled (false);
        no.setEnabled (false);
        yes.setToggleState (false, juce::dontSendNotification);
        no.setToggleState (true, juce::dontSendNotification);

        if (copy.transferToKettora)
        {
            option().transferToKettora = false;
            notify();
        }
    }
    else
    {
        yes.setEnabled (true);
        no.setEnabled (true);
        yes.setToggleState (copy.transferToKettora, juce::dontSendNotification);
        no.setToggleState (! copy.transferToKettora, juce::dontSendNotification);

        if (copy.transferToKettora)
        {
            // Model 0 takes format 1 and any other id format 0, the same rule as in
            // onTransferChoice().
            option().polyFileFormat = model == 0 ? 1 : 0;
            notify();
        }
    }

    // While Yes is on the mixer decides the layout, so the combo is locked.
    format.setEnabled (! yes.getToggleState());
    format.setSelectedId (getPolyFileFormatOptions().idForValue (copy.polyFileFormat), juce::dontSendNotification);
}

// The refresh asks for the connected model again, which picks up a mixer plugged in or removed
// while another page was in front.
void PolyFileSetting::broughtToFront()
{
    option().exportType = 1;
    notify();
    refreshFromOption();
}

void PolyFileSetting::resized()
{
    auto s = scaleOf (*this, 504.0f);
    title.setFont (labelFont (s));
    transferLabel.setFont (labelFont (s));
    place (title, 38, 43, 422, 19, s);
    place (format, 38, 72, 422, 42, s);
    place (transferLabel, 38, 144, 422, 19, s);
    place (yes, 38, 176, 90, 42, s);
    place (no, 145, 176, 90, 42, s);
}

//==============================================================================
WavFilesSetting::WavFilesSetting (ExportOptionUpdateService* s)
    : IInnerComponentBase (s),
      sampleRate (TRANS ("Sample Rate"), getSampleRateOptions(), [] (ExportOption& o) -> double& { return o.sampleRate; }, s),
      bitDepth (TRANS ("Bit Depth"), getBitDepthOptions(), [] (ExportOption& o) -> int& { return o.bitDepth; }, s)
{
    makeOpaquePage();
    setUpLabel (label, TRANS ("Each track is output as a wav file."));
    addAndMakeVisible (label);
    addAndMakeVisible (sampleRate);
    addAndMakeVisible (bitDepth);
    refreshFromOption();
}

// These are the same two record fields that StereoMixWAVSetting edits, so a choice made there has
// to be read back here.
void WavFilesSetting::refreshFromOption()
{
    sampleRate.showValue();
    bitDepth.showValue();
}

void WavFilesSetting::broughtToFront()
{
    option().exportType = 2;
    notify();
    refreshFromOption();
}

void WavFilesSetting::resized()
{
    auto s = scaleOf (*this, 504.0f);
    label.setFont (labelFont (s));
    place (label, 38, 42, 422, 19, s);
    place (sampleRate, 38, 70, 422, 42, s);
    place (bitDepth, 38, 125, 422, 42, s);
}

//==============================================================================
CommonControlComponent::CommonControlComponent (ExportOptionUpdateService* s)
    : IInnerComponentBase (s),
      execute (TRANS ("Execute")),
      access (TRANS ("Access"))
{
    sizeLabel.setJustificationType (juce::Justification::centredLeft);
    sizeLabel.setBorderSize ({});
    setUpLabel (uploadLabel, TRANS ("Upload Shortcut"));
    execute.setName ("btnExecute@default");
    addresses.setEditableText (true);
    addresses.setTextWhenNoChoicesAvailable ({});

    addAndMakeVisible (sizeLabel);
    addAndMakeVisible (execute);
    addAndMakeVisible (uploadLabel);
    addAndMakeVisible (addresses);
    addAndMakeVisible (access);

    auto stored = loadUploadShortcutUrls();

    // JUCE keeps item id 0 for no selection, so ids start at 1; blank stored entries are left out.
    for (int i = 0; i < stored.size(); ++i)
        if (stored[i].isNotEmpty())
            addresses.addItem (stored[i], i + 1);

    if (addresses.getNumItems() > 0)
        addresses.setSelectedItemIndex (0, juce::dontSendNotification);

    addresses.onChange = [this] { access.setEnabled (addresses.getText().isNotEmpty()); };
    access.onClick = [this] { accessUploadShortcut(); };
    execute.onClick = [this]
    {
        if (onExecute != nullptr)
            onExecute();
    };
}

void CommonControlComponent::setEstimatedSize (juce::int64 bytes)
{
    if (bytes == lastEstimatedSize)
        return;

    lastEstimatedSize = bytes;
    auto text = describeEstimatedSize (bytes);
    sizeLabel.setText (TRANS ("File Size") + ": " + text.megabytes + " " + TRANS ("MByte"), juce::dontSendNotification);
    sizeLabel.setColour (juce::Label::textColourId, text.colour);
}

// Opens the address and keeps it only once the browser was started: an empty or refused address, a
// missing openInBrowser or a failed start returns before anything is saved.
void CommonControlComponent::accessUploadShortcut()
{
    auto address = addresses.getText().trim();

    if (address.isEmpty() || ! isOpenableUploadAddress (address))
        return;

    if (openInBrowser == nullptr || ! openInBrowser (address))
        return;

    juce::StringArray items;

    for (int i = 0; i < addresses.getNumItems(); ++i)
        items.add (addresses.getItemText (i));

    if (! items.contains (address))
    {
        addresses.addItem (address, addresses.getNumItems() + 1);
        items.add (address);
    }

    saveUploadShortcutUrls (items);
}

void CommonControlComponent::resized()
{
    auto s = scaleOf (*this, 504.0f);
    sizeLabel.setFont (labelFont (s, 17.0f));
    uploadLabel.setFont (labelFont (s));
    place (sizeLabel, 38, 10, 160, 17, s);
    place (execute, 353, 0, 107, 36, s);
    place (uploadLabel, 38, 54, 293, 20, s);
    place (addresses, 38, 80, 293, 28, s);
    place (access, 353, 80, 107, 28, s);

    // The shortcut controls belong to the stereo mix. They are shown or hidden only here, so after
    // a change of export type resized() has to run again.
    auto showAddresses = option().exportType == 0;
    uploadLabel.setVisible (showAddresses);
    addresses.setVisible (showAddresses);
    access.setVisible (showAddresses);
}

} // namespace Brevane
