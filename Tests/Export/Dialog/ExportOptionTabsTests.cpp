/*
 * Checks the export dialog's option pages and the strip they share, from pure helpers to whole
 * pages worked through their controls. The helpers for loudness text, size text and scaled
 * rectangles are tested with tables of inputs and results. The page tests use Pages, which opens a
 * real dialog on a small edit, and compare the controls with the one ExportOption that the pages
 * read and write. Combo boxes and sliders notify synchronously, while button clicks need the
 * message loop to run before their effect can be checked.
 */
#include <gtest/gtest.h>
#include "Export/Dialog/ExportOptionTabs.h"
#include "Export/Dialog/TabbedExportDialogComponent.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/core/ApplicationSettings.h"
#include "Support/TestEngine.h"

using namespace Brevane;
namespace te = tracktion_engine;

TEST (ExportOptionTabs, LoudnessTextIsReadFromItsLeadingNumber)
{
    // A position is (level + 25) * 10, rounded and kept within 0 to 130. So -14.5 gives 10.5 * 10
    // = 105, -30 would give -50 and becomes 0, and 0 would give 250 and becomes 130. No position
    // is expected when the text does not start with a finite number.
    struct Case { const char* text; std::optional<double> position; };
    const Case cases[] =
    {
        { "-14.5", 105.0 },
        { "-30", 0.0 },
        { "  -13 LUFS", 120.0 },
        { "-15.0 LUFS", 100.0 },
        { "-12", 130.0 },
        { "0", 130.0 },
        { "-24.96", 0.0 },          // -24.96 -> 0.4 -> 0
        { "-24.95", 1.0 },          // halves away from zero
        { "-2e1", 50.0 },
        { ".5", 130.0 },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { "LUFS -14", std::nullopt },
        { "-", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "1e999", std::nullopt },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto got = parseLoudnessPosition (c.text);
        // Compared first, and fatally, so that the value is read only when both sides have one.
        ASSERT_EQ (got.has_value(), c.position.has_value());
        if (got)
        {
            EXPECT_DOUBLE_EQ (*got, *c.position);
        }
    }
}

TEST (ExportOptionTabs, TheSizeLabelShowsWholeMegabytesAndTurnsRedAt250)
{
    // A megabyte is 1048576 bytes here and fractions are dropped: 262143999 is one byte short of
    // 250 of them and shows "249" in grey. A negative size is shown as "0".
    struct Case { juce::int64 bytes; const char* text; juce::uint32 colour; };
    const Case cases[] =
    {
        { 262143999, "249", 0xff6a6a6a },
        { 262144000, "250", 0xffff0000 },
        { -1, "0", 0xff6a6a6a },
        { 0, "0", 0xff6a6a6a },
        { 1293942784, "1,234", 0xffff0000 },
        { 1048576LL * 999, "999", 0xffff0000 },
        { 1048576LL * 1234567, "1,234,567", 0xffff0000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        auto text = describeEstimatedSize (c.bytes);
        EXPECT_EQ (text.megabytes, c.text);
        EXPECT_EQ (text.colour, juce::Colour (c.colour));
    }

    voxlane_test::TestEngine engine;
    ExportOptionUpdateService service;
    CommonControlComponent strip (&service);
    // The label stays blank until an estimate is set, so an unknown size does not look like a size
    // of zero.
    EXPECT_EQ (strip.getSizeLabel().getText(), "");
    strip.setEstimatedSize (1293942784);
    EXPECT_EQ (strip.getSizeLabel().getText(), "File Size: 1,234 MByte");
    EXPECT_EQ (strip.getSizeLabel().findColour (juce::Label::textColourId), juce::Colour (0xffff0000));
}

TEST (ExportOptionTabs, DesignRectanglesGrowOutwardToWholePixels)
{
    // Left and top are rounded down, right and bottom up, so the result covers the whole scaled
    // rectangle. At 0.75 the edges 82.5 and 316.5 become 82 and 317, which makes the width 235
    // although 312 * 0.75 is 234.
    struct Case { float scale; juce::Rectangle<float> design; juce::Rectangle<int> pixels; };
    const Case cases[] =
    {
        { 1.0f, { 38, 39, 422, 42 }, { 38, 39, 422, 42 } },
        { 1.5f, { 38, 39, 422, 42 }, { 57, 58, 633, 64 } },      // 58.5 .. 121.5 -> 58 .. 122
        { 0.75f, { 110, 37, 312, 25 }, { 82, 27, 235, 20 } },    // 82.5 .. 316.5, 27.75 .. 46.5
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        EXPECT_EQ (scaleOutward (c.design, c.scale), c.pixels);
    }
}

//==============================================================================
namespace
{
    struct Pages
    {
        Pages()
        {
            // The audio file need not exist, because these tests never start an export. For the
            // same reason the dialog gets no callback.
            edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, juce::ValueTree::fromXml (R"(<EDIT projectID="0_1"><TRACK id="7" name="Host"><AUDIOCLIP id="30" name="a" source="/nowhere/a.wav" start="0" length="10" offset="0"/></TRACK></EDIT>)"), te::ProjectItemID (0, 1) });

            TabbedExportDialogComponent::Services s;
            // Looks up the field on each call, so changing model later acts like plugging or
            // unplugging a mixer.
            s.connectedModel = [this] { return model; };
            s.showWarning = [] (const juce::String&) {};
            dialog = std::make_unique<TabbedExportDialogComponent> (*edit, nullptr, s);
        }

        ExportOption& option()      { return dialog->getService().option; }
        void selectTab (int i)      { dialog->getTabBar().getTabbedButtonBar().setCurrentTabIndex (i); }
        void selectSubTab (int i)   { dialog->getStereoMixPage().getTabBar().getTabbedButtonBar().setCurrentTabIndex (i); }

        voxlane_test::TestEngine engine;
        std::unique_ptr<te::Edit> edit;
        int model = -1;
        // Comes last so that it is destroyed before the edit and the model field it depends on.
        std::unique_ptr<TabbedExportDialogComponent> dialog;
    };
}

TEST (ExportOptionTabs, PagesShareTheRateAndDepthAndTheStripFollowsTheFormat)
{
    Pages p;
    auto& stereo = p.dialog->getStereoMixPage();

    // The synchronous notification makes the page write the option before the call returns, so it
    // can be checked on the next lines.
    stereo.wav.sampleRate.setSelectedId (2, juce::sendNotificationSync);
    stereo.wav.bitDepth.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.option().sampleRate, 48000.0);
    EXPECT_EQ (p.option().bitDepth, 24);

    p.selectTab (2);
    EXPECT_EQ (p.option().exportType, 2);
    // The choice was made on the WAV sub-tab and shows up here because both pages use the same
    // option.
    EXPECT_EQ (p.dialog->getWavFilesPage().sampleRate.getText(), "48000");
    EXPECT_EQ (p.dialog->getWavFilesPage().bitDepth.getText(), "24bit");
    EXPECT_EQ (p.dialog->getCommonStrip().getY(), 266);
    EXPECT_FALSE (p.dialog->getCommonStrip().getAccessButton().isVisible());

    struct Case { int subTab; int format; int stripY; };
    // The strip moves down for the MP4 page and back up again, which is why the row for sub-tab 0
    // comes last.
    const Case cases[] = { { 1, 1, 328 }, { 2, 2, 383 }, { 0, 0, 328 } };

    p.selectTab (0);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.subTab);
        p.selectSubTab (c.subTab);
        EXPECT_EQ (p.option().stereoMixFormat, c.format);
        EXPECT_EQ (p.option().exportType, 0);
        EXPECT_EQ (p.dialog->getCommonStrip().getY(), c.stripY);
        EXPECT_TRUE (p.dialog->getCommonStrip().getAccessButton().isVisible());
    }

    // Back from another page, the stereo mix writes its kind and its sub-tab's format.
    p.selectSubTab (1);
    p.selectTab (1);
    EXPECT_EQ (p.option().exportType, 1);
    p.selectTab (0);
    EXPECT_EQ (p.option().exportType, 0);
    EXPECT_EQ (p.option().stereoMixFormat, 1);
}

TEST (ExportOptionTabs, TheLoudnessBlocksFollowEachOther)
{
    Pages p;
    auto& stereo = p.dialog->getStereoMixPage();
    auto& wavBlock = stereo.wav.loudness;

    EXPECT_EQ (wavBlock.getSlider().getTextFromValue (100.0), "-15.0 LUFS");
    // The text goes through the slider's own conversion: "-14.5" becomes position 105, which is
    // stored as the level 105 / 10 - 25 = -14.5.
    wavBlock.getSlider().setValue (wavBlock.getSlider().getValueFromText ("-14.5"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (p.option().loudnessLevel, -14.5);
    EXPECT_EQ (stereo.mp4.loudness.getSlider().getValue(), 105.0);
    // Text without a number leaves the slider where it is, at 105, instead of sending it to an end
    // of its range.
    EXPECT_EQ (wavBlock.getSlider().getValueFromText ("a word"), 105.0);

    wavBlock.getToggle().triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before the option
    // changes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (p.option().loudnessNormalization);

    for (auto* block : { &stereo.wav.loudness, &stereo.mp3.loudness, &stereo.mp4.loudness })
    {
        EXPECT_FALSE (block->getToggle().getToggleState());
        EXPECT_FALSE (block->getSlider().isEnabled());
        EXPECT_FALSE (block->getLevelLabel().isEnabled());
    }
}

TEST (ExportOptionTabs, TransferToTheCardFollowsTheConnectedMixer)
{
    {
        // Without a mixer there is nothing to choose: both buttons are disabled with "No"
        // selected, and the format stays free to pick.
        Pages p;        // no mixer
        p.selectTab (1);
        auto& page = p.dialog->getPolyFilePage();
        EXPECT_FALSE (page.getYesButton().isEnabled());
        EXPECT_FALSE (page.getNoButton().isEnabled());
        EXPECT_TRUE (page.getNoButton().getToggleState());
        EXPECT_FALSE (p.option().transferToKettora);
        EXPECT_TRUE (page.format.isEnabled());
    }

    Pages p;
    p.model = 1;    // a Kettora Lite, connected before the dialog opened
    // The fixture opened its dialog without a mixer, so that one is closed and a new one built to
    // start with the Lite.
    p.dialog = nullptr;
    TabbedExportDialogComponent::Services s;
    s.connectedModel = [&p] { return p.model; };
    p.dialog = std::make_unique<TabbedExportDialogComponent> (*p.edit, nullptr, s);
    p.selectTab (1);
    auto& page = p.dialog->getPolyFilePage();

    auto click = [] (juce::Button& b) { b.triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (10); };

    // The steps build on each other, so their order matters. "Yes" sets the mixer's format 0 and
    // puts the user's 1 aside as remembered; "No" swaps them back. The repeated clicks check that
    // a button already selected does not swap a second time, which would lose the user's choice.
    struct Step { const char* what; std::function<void()> act; bool transfer; int format; int remembered; bool comboEnabled; const char* comboText; };
    const Step steps[] =
    {
        { "opened", [] {}, true, 0, 0, false, "" },
        { "No", [&] { click (page.getNoButton()); }, false, 0, 0, true, "" },
        { "KettoraPrime chosen", [&] { page.format.setSelectedId (1, juce::sendNotificationSync); }, false, 1, 0, true, "KettoraPrime" },
        { "Yes", [&] { click (page.getYesButton()); }, true, 0, 1, false, "" },
        { "No", [&] { click (page.getNoButton()); }, false, 1, 0, true, "KettoraPrime" },
        { "No again", [&] { click (page.getNoButton()); }, false, 1, 0, true, "KettoraPrime" },
        { "Yes", [&] { click (page.getYesButton()); }, true, 0, 1, false, "" },
        { "Yes again", [&] { click (page.getYesButton()); }, true, 0, 1, false, "" },
        { "No", [&] { click (page.getNoButton()); }, false, 1, 0, true, "KettoraPrime" },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (p.option().transferToKettora, step.transfer);
        EXPECT_EQ (p.option().polyFileFormat, step.format);
        EXPECT_EQ (page.getRememberedFormat(), step.remembered);
        EXPECT_EQ (page.format.isEnabled(), step.comboEnabled);
        EXPECT_EQ (page.format.getText(), step.comboText);
    }

    // The mixer goes away: the page no longer offers the card.
    p.model = -1;
    click (page.getYesButton());
    EXPECT_FALSE (p.option().transferToKettora);
}

//==============================================================================
TEST (ExportOptionTabs, AccessOpensAndKeepsOnlyWebAddresses)
{
    voxlane_test::TestEngine engine;
    // Has to be stored before the strip is built, since the list is expected in the combo without
    // any further call. The empty entry is dropped, which leaves two.
    saveUploadShortcutUrls ({ "https://first.example", "", "https://third.example" });

    ExportOptionUpdateService service;
    CommonControlComponent strip (&service);
    juce::StringArray opened;
    strip.openInBrowser = [&opened] (const juce::String& a) { opened.add (a); return true; };
    auto& combo = strip.getAddressCombo();

    EXPECT_EQ (combo.getNumItems(), 2);
    EXPECT_EQ (combo.getText(), "https://first.example");

    // Reads the setting anew on each call, so the check sees what was saved and not just what the
    // combo shows.
    auto stored = [] { return tracktion_engine::ApplicationSettings::getInstance()->getValue (SettingKeys::uploadShortcutUrls); };

    // Blanks around the address are removed and its capitals are kept; the scheme is accepted in
    // either case. The second access opens the page again but adds no duplicate, so the list grows
    // from two to three.
    combo.setText ("  HTTPS://New.example/up  ", juce::dontSendNotification);
    strip.accessUploadShortcut();
    strip.accessUploadShortcut();
    EXPECT_EQ (opened, juce::StringArray ({ "HTTPS://New.example/up", "HTTPS://New.example/up" }));
    EXPECT_EQ (combo.getNumItems(), 3);
    EXPECT_EQ (stored(), "<URLS><Url url=\"https://first.example\"/><Url url=\"https://third.example\"/><Url url=\"HTTPS://New.example/up\"/></URLS>");

    // Other schemes, an address without a scheme and blank text are all turned down, so the counts
    // below must stay as they were.
    for (auto* refused : { "ftp://files.example", "file:///etc/passwd", "example.com", "   " })
    {
        SCOPED_TRACE (refused);
        combo.setText (refused, juce::dontSendNotification);
        strip.accessUploadShortcut();
    }

    EXPECT_EQ (opened.size(), 2);
    EXPECT_EQ (combo.getNumItems(), 3);

    // A browser that does not start keeps the list as it was.
    strip.openInBrowser = [] (const juce::String&) { return false; };
    combo.setText ("https://never.example", juce::dontSendNotification);
    strip.accessUploadShortcut();
    EXPECT_EQ (combo.getNumItems(), 3);
}
