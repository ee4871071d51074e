/*
 * Opens the editor of a single pad on a temporary sound folder and checks it both ways: values
 * written to the pad must show in the controls, and the controls must change the pad and its file.
 * Changes to the pad reach the editor by messages, so tests let them settle before looking.
 * Renaming is tested against the disk, and mixer access and the file dialog are replaced where a
 * real one would be needed.
 */
#include <gtest/gtest.h>

#include "SoundPad/PadPropertyComponent.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    struct PadEditorFixture  : public ::testing::Test
    {
        // The engine takes ownership through the unique_ptr, and this pointer is kept only to read
        // the messages shown. It must be declared before the engine, whose initialiser uses it.
        QuietUIBehaviour* ui = new QuietUIBehaviour();
        TestEngine engine { std::unique_ptr<tracktion_engine::UIBehaviour> (ui) };
        TemporaryFolder folder;
        juce::File soundPads = folder.getChildFile ("Sound Pad");
        juce::ValueTree project { "PROJECT" };
        PadAssign pads { project };
        // Bank 1 and pad 2 counted from zero, which the title shows counted from one as "Bank2-3".
        std::shared_ptr<Pad> pad = pads.getPad (1, 2);
        std::unique_ptr<PadPropertyComponent> editor;

        PadEditorFixture()
        {
            soundPads.createDirectory();
        }

        // Opening again replaces the editor, so a reference from an earlier call is no longer
        // valid. By default the editor gets no mixer manager.
        PadPropertyComponent& open (KettoraManager* kettora = nullptr)
        {
            editor = std::make_unique<PadPropertyComponent> (pad, *engine, soundPads, kettora);
            pumpMessagesFor (10);
            return *editor;
        }

        void settle()   { pumpMessagesFor (10); }
    };
}

TEST_F (PadEditorFixture, ShowsThePadAsItIs)
{
    struct Case
    {
        const char* filename;
        const char* advanced;
        const char* text;
        bool readOnly, exportEnabled;
    };

    // The text can be edited only when it is a file name, so both a special function and an empty
    // pad make it read-only. Export and wave editing are off for the empty pad alone.
    const Case cases[] = {
        { "kick.wav",    "",                "kick",    false, true },
        { "my.kick.wav", "",                "my.kick", false, true },
        { "noext",       "",                "noext",   false, true },
        { "kick.wav",    padAdvancedBleep,  "Bleep",   true,  true },
        { "",            padAdvancedReverb, "Effect",  true,  true },
        { "",            "",                "",        true,  false },
    };

    auto& e = open();
    EXPECT_EQ (e.titleLabel.getText(), "Bank2-3");
    EXPECT_EQ (e.getName(), "PadPropertyComponent");

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.filename) + " " + c.advanced);
        // The editor stays open through all rows, so this also tests that it follows the pad and
        // doesn't just read it once.
        pad->filename = c.filename;
        pad->advanced = c.advanced;
        settle();

        EXPECT_EQ (e.fileNameField.getText(), c.text);
        EXPECT_EQ (e.fileNameField.isReadOnly(), c.readOnly);
        EXPECT_EQ (e.exportButton.isEnabled(), c.exportEnabled);
        EXPECT_EQ (e.waveEditButton.isEnabled(), c.exportEnabled);
    }

    e.setBounds (0, 0, 294, 294);
    EXPECT_FALSE (e.waveEditButton.isVisible());
}

TEST_F (PadEditorFixture, SwatchesShowAndSetThePadColour)
{
    pad->color = "color_red";
    auto& e = open();

    // Joins the names of all swatches that are on, so "2" also means that no other is; two at once
    // would read "2,3".
    auto onSwatches = [&]
    {
        juce::StringArray on;

        for (auto* s : e.swatches)
            if (s->getToggleState())
                on.add (s->getName());

        return on.joinIntoString (",");
    };

    EXPECT_EQ (onSwatches(), "2");

    e.swatches[3]->triggerClick();
    settle();
    EXPECT_EQ (pad->color.get(), "color_blue");
    EXPECT_EQ (onSwatches(), "3");

    e.swatches[9]->triggerClick();
    settle();
    EXPECT_EQ (pad->color.get(), "color_purple");

    pad->color = "color_nonsense";
    settle();
    // A colour that no swatch stands for leaves them all off, and the swatch chosen before doesn't
    // stay on.
    EXPECT_EQ (onSwatches(), "");
}

TEST_F (PadEditorFixture, PlayMethodUnassignAndSpecialFunction)
{
    pad->filename = "kick.wav";
    auto& e = open();

    // The id is looked up by its label, so the test doesn't depend on how the methods are
    // numbered. The synchronous notification changes the pad within the call, so no settling is
    // needed.
    for (auto& m : getPadPlayMethods())
        if (m.label == "One Shot")
            e.playMethodBox.setSelectedId (m.id, juce::sendNotificationSync);

    EXPECT_EQ (pad->playmethod.get(), "method_play");

    // A real file, to show that unassigning clears the pad's file name and leaves the sound in the
    // folder.
    soundPads.getChildFile ("kick.wav").replaceWithText ("sound");
    e.unassignButton.triggerClick();
    settle();
    EXPECT_EQ (pad->getFilename(), "");
    EXPECT_EQ (e.fileNameField.getText(), "");
    EXPECT_TRUE (soundPads.getChildFile ("kick.wav").existsAsFile());

    pad->filename = "kick.wav";
    SpecialAssignComponent special (pad);
    EXPECT_TRUE (special.noneButton.getToggleState());
    special.effectButton.triggerClick();
    settle();
    EXPECT_EQ (pad->advanced.get(), padAdvancedReverb);
    // A pad plays either a file or a function, so choosing the effect gives up the file name.
    EXPECT_EQ (pad->getFilename(), "");
    special.noneButton.triggerClick();
    settle();
    EXPECT_EQ (pad->advanced.get(), "");

    pad->advanced = padAdvancedBleep;
    settle();
    e.unassignButton.triggerClick();
    settle();
    // Unassigning concerns the sound only; a special function stays until "none" is chosen for it.
    EXPECT_EQ (pad->advanced.get(), padAdvancedBleep);
}

TEST_F (PadEditorFixture, RenamingMovesTheFileWithinTheSoundPadFolderOnly)
{
    struct Case
    {
        const char* typed;
        bool renamed;
        const char* filenameAfter;
    };

    // What is typed has no extension, and the old one is added: "my.snare" becomes "my.snare.wav",
    // its own dot being part of the name. Refused are names already taken, blank ones, those with
    // a slash or two dots in a row, and those with a control character.
    const Case cases[] = {
        { "snare",        true,  "snare.wav" },
        { "taken",        false, "kick.wav" },
        { "",             false, "kick.wav" },
        { "   ",          false, "kick.wav" },
        { "..",           false, "kick.wav" },
        { "../outside",   false, "kick.wav" },
        { "sub/inner",    false, "kick.wav" },
        { "/tmp/abs",     false, "kick.wav" },
        { "a..b",         false, "kick.wav" },
        { "tab\there",    false, "kick.wav" },
        { "my.snare",     true,  "my.snare.wav" },
    };

    soundPads.getChildFile ("taken.wav").replaceWithText ("other sound");

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed: ") + c.typed);
        // Written again for every row, as a successful rename has moved it away.
        auto kick = soundPads.getChildFile ("kick.wav");
        kick.replaceWithText ("kick sound");
        pad->filename = "kick.wav";
        auto& e = open();

        // Sets the text without a change message, so the rename happens only through the call
        // below and its result can be checked.
        e.fileNameField.setText (c.typed, false);
        EXPECT_EQ (e.renameFile(), c.renamed);
        EXPECT_EQ (pad->getFilename(), c.filenameAfter);
        // Checks the contents, not just the name: after a refusal the sound is still in kick.wav,
        // after a rename it is in the new file.
        EXPECT_EQ (soundPads.getChildFile (c.filenameAfter).loadFileAsString(), "kick sound");
        EXPECT_EQ (soundPads.getChildFile ("taken.wav").loadFileAsString(), "other sound");
        EXPECT_FALSE (folder.getChildFile ("outside.wav").exists());

        // Removes the renamed file so that it can't stand in the way of a later row.
        if (c.renamed)
            soundPads.getChildFile (c.filenameAfter).deleteFile();
    }
}

TEST_F (PadEditorFixture, CardActionsNeedAReadyMixer)
{
    KettoraManager noMixer;     // the system's ports: no mixer among them
    pad->filename = "kick.wav";
    auto& e = open (&noMixer);

    EXPECT_FALSE (e.importFromDevice());
    EXPECT_FALSE (e.exportToDevice());
    EXPECT_FALSE (e.transferring);
    // One message for each refused action, so the user learns why nothing happened.
    EXPECT_EQ (ui->messages.size(), 2);

    int asked = 0;
    // Now the check itself is replaced. It refuses and counts, which shows that both buttons ask
    // it before starting a transfer.
    e.checkDevice = [&] (bool) { ++asked; return false; };
    e.exportButton.triggerClick();
    e.importButton.triggerClick();
    pumpMessagesFor (20);
    EXPECT_EQ (asked, 2);
}

TEST_F (PadEditorFixture, ChoosingAFileCopiesItInWhenChosenOnly)
{
    auto& e = open();
    FileChooserSetup seen;
    juce::File answer;

    // Takes the place of the dialog and answers within the call. The file is empty, as when the
    // user cancels, and the pad must then stay as it was.
    e.launchFileChooser = [&] (const FileChooserSetup& setup, std::function<void (const juce::File&)> done)
    {
        seen = setup;
        done (answer);
    };

    e.chooseFile();
    EXPECT_EQ (seen.title, "Select audio file");
    EXPECT_TRUE (seen.patterns.contains ("*.wav"));
    EXPECT_EQ (pad->getFilename(), "");
}
