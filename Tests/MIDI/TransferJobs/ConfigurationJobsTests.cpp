/*
 * Runs the jobs that save a mixer's configuration to a folder and load one back, against a
 * simulated mixer and its card. Each test lays out files, runs one job and compares the files, the
 * progress values, the message and the times in the mixer's message log. The two jobs differ on
 * failure: a failed save leaves no saved configuration behind, while a failed load may already
 * have changed the card but does not tell the mixer to take the new settings. After the runs that
 * check it, the card has to be back with the mixer.
 */
#include "TransferFixture.h"
#include "MIDI/TransferJobs/LoadConfigThread.h"
#include "MIDI/TransferJobs/SaveConfigThread.h"
#include "Support/SyncLog.h"

using namespace Brevane;
using voxlane_test::SimulatedMixer;
using voxlane_test::bytesOf;
using voxlane_test::padListText;
using voxlane_test::writeBytes;

namespace
{
    // Adds searches of the message log and a project folder on the computer's side to the shared
    // transfer fixture.
    struct ConfigurationJobs  : public voxlane_test::TransferFixture
    {
        /** When the program sent a message with this first tag (and request value), or -1. */
        juce::int64 sentAt (juce::uint8 tag, int value = -1)
        {
            // With a value of 0 or more, a message also has to be of type 2 and carry that value;
            // the default of -1 accepts any message with the tag. The first match wins.
            for (auto& m : mixer.getLog())
                if (m.fromProgram && m.tag == tag && (value < 0 || (m.type == 2 && (int) m.value == value)))
                    return m.timeMs;

            return -1;
        }

        // The same search, but the latest match wins, for requests that may be sent more than once
        // in a job.
        juce::int64 lastSentAt (juce::uint8 tag, int value)
        {
            juce::int64 last = -1;

            for (auto& m : mixer.getLog())
                if (m.fromProgram && m.tag == tag && m.type == 2 && (int) m.value == value)
                    last = m.timeMs;

            return last;
        }

        // Gives the whole tree as one string, so that a surplus file fails a comparison just like
        // a missing one. Sorting ignores case, which puts kettora.sys before SOUNDPAD. Hidden
        // files are listed too, and links are not followed.
        juce::String filesBelow (const juce::File& folder)
        {
            juce::StringArray names;

            for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                names.add (f.getRelativePathFrom (folder));

            names.sort (true);
            return names.joinIntoString (", ");
        }

        voxlane_test::TemporaryFolder project;
        // Built from the folder above, so it must stay declared after it. It is not created here;
        // the save has to cope with that.
        juce::File deviceFolder = project.getChildFile ("Kettora");
    };

    void expectProgress (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // A failed ASSERT leaves this helper alone, not the test that called it, but it does keep
        // the loop below from reading past the end.
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-5f) << "at " << i;
    }
}

//==============================================================================
TEST_F (ConfigurationJobs, SaveCopiesTheSettingsThePadListAndItsSoundsIntoATimeNamedFolder)
{
    // Sizes and contents differ between the sounds, so one saved under another's name would be
    // noticed.
    writeBytes (card ("SOUNDPAD/bell.wav"), 3000, 1);
    writeBytes (card ("SOUNDPAD/horn.wav"), 5000, 2);
    writeBytes (card ("SOUNDPAD/other.wav"), 10, 3);
    ASSERT_TRUE (card ("kettora.sys").replaceWithText ("mixer settings"));

    // Counted for the progress, but only items are saved.
    auto list = padListText ({ { 1, "bell.wav" }, { 2, "horn.wav" } })
                  .replace ("</body>", "<note><fname>other.wav</fname></note></body>");
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list));

    SaveConfigThread job (*manager, deviceFolder);
    auto r = run (job);

    EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    ASSERT_EQ (deviceFolder.getNumberOfChildFiles (juce::File::findDirectories), 1);
    const auto saved = job.getSavedFolder();
    // The first 13 characters hold the date, hour and minute. The last two are checked by length
    // alone, because the clock goes on while the job runs.
    EXPECT_TRUE (saved.getFileName().startsWith ("20240506_1020")) << saved.getFileName();
    EXPECT_EQ (saved.getFileName().length(), 15);

    EXPECT_EQ (filesBelow (saved), "kettora.sys, SOUNDPAD/bell.wav, SOUNDPAD/horn.wav, SOUNDPAD/kettora.ppl");
    EXPECT_EQ (saved.getChildFile ("kettora.sys").loadFileAsString(), "mixer settings");
    // The pad list is copied as it is, including the note that is not an item, and not written
    // anew.
    EXPECT_EQ (saved.getChildFile ("SOUNDPAD/kettora.ppl").loadFileAsString(), list);
    EXPECT_EQ (bytesOf (saved.getChildFile ("SOUNDPAD/horn.wav")), bytesOf (card ("SOUNDPAD/horn.wav")));

    // The stretch from 0.3 to 0.8 is divided by the number of sound names. The note brings that to
    // three, so each step is 0.5 / 3 = 0.166667, even though two sounds are copied.
    expectProgress (r.progress, { 0.1f, 0.2f, 0.3f, 0.466667f, 0.633333f, 0.8f, 0.9f, 1.0f });

    // The mixer is asked to write its settings, and given five seconds, before
    // the card is asked for.
    const auto settingsAsked = sentAt (0x32), cardAsked = sentAt (0x23, 5);
    ASSERT_GE (settingsAsked, 0);
    ASSERT_GE (cardAsked, 0);
    EXPECT_GE (cardAsked - settingsAsked, 5000);
    // Saving changes nothing on the mixer, so the message that announces new settings must not be
    // sent.
    EXPECT_EQ (sentAt (0x33), -1);
    expectCardHandedBack();
}

TEST_F (ConfigurationJobs, ASavedConfigurationIsOnTheDiskBeforeItTakesItsName)
{
    writeBytes (card ("SOUNDPAD/bell.wav"), 3000, 1);
    ASSERT_TRUE (card ("kettora.sys").replaceWithText ("mixer settings"));
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (padListText ({ { 1, "bell.wav" } })));
    // The log watches this folder, so it is created before the log and the job.
    deviceFolder.createDirectory();
    voxlane_test::SyncLog log { deviceFolder };

    SaveConfigThread job (*manager, deviceFolder);
    auto r = run (job);
    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();

    // Every file of the folder was synced while the folder had no name yet;
    // then the folder that holds it was synced with the name in it.
    const auto saved = job.getSavedFolder();
    const auto syncs = log.getSyncs();
    juce::StringArray syncedBeforeTheName;
    size_t i = 0;

    // While the watched folder shows no visible entry, the contents of the files being synced are
    // collected. The loop ends at the first sync that finds an entry, and its index is used again
    // below.
    for (; i < syncs.size() && syncs[i].watched[0] == "[]"; ++i)
        if (! syncs[i].isFolder)
            syncedBeforeTheName.add (syncs[i].content);

    for (auto& f : saved.findChildFiles (juce::File::findFiles, true))
    {
        SCOPED_TRACE (f.getRelativePathFrom (saved));
        // Compared by content and not by path, since the files lay under another folder name when
        // they were synced.
        EXPECT_TRUE (syncedBeforeTheName.contains (voxlane_test::contentOf (f)));
    }

    // There has to be a sync after the name appeared; without one the name itself might be lost in
    // a power cut.
    ASSERT_LT (i, syncs.size());
    EXPECT_TRUE (syncs[i].isFolder);
    EXPECT_EQ (syncs[i].file, deviceFolder);
    EXPECT_EQ (syncs[i].watched[0], "[" + saved.getFileName() + "]");
}

TEST_F (ConfigurationJobs, SaveOutcomes)
{
    struct Case
    {
        const char* name;
        juce::String padList;           // empty: the card has none
        const char* message;
        const char* saved;
    };

    const Case cases[] = {
        { "no pad list",            {},                                              "",
          "kettora.sys" },
        { "a pad list without body", "<ppl><head/></ppl>",                           "Invalid file format 'Kettora.ppl'.",
          "" },
        { "a sound missing on the card", padListText ({ { 1, "gone.wav" }, { 2, "bell.wav" } }), "Failed to transfer audio file(s)",
          "" },
        { "a name leaving the folder", padListText ({ { 1, "../../../../escaped.wav" }, { 2, "bell.wav" } }),
          "The SD card names a sound with a path instead of a file name, which was not used: ../../../../escaped.wav",
          "" },
        { "the settings missing on the card", padListText ({ { 2, "bell.wav" } }), "Failed to transfer kettora.sys", "" },
    };

    int runs = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each run starts without a pad list and with the bell in place, whatever the run before
        // needed.
        card ("SOUNDPAD/kettora.ppl").deleteFile();
        writeBytes (card ("SOUNDPAD/bell.wav"), 300, 1);

        if (c.padList.isNotEmpty())
        {
            ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (c.padList));
        }

        // What a careless save would write outside the saved folder.
        writeBytes (project.getChildFile ("escaped.wav"), 5, 9);
        // From the SOUNDPAD folder of a saved configuration, four steps up lead to the project
        // folder. The two files differ in size, 5 and 7 bytes, so an overwritten one is recognised
        // below.
        writeBytes (card ("escaped.wav"), 7, 9);

        // The settings are not put back afterwards, so this case has to remain the last one.
        if (juce::String (c.name) == "the settings missing on the card")
            card ("kettora.sys").deleteFile();

        // A numbered folder per run keeps the counts below free of what earlier runs saved.
        const auto folder = deviceFolder.getChildFile (juce::String (++runs));
        SaveConfigThread job (*manager, folder);
        auto r = run (job);

        // A failed save leaves nothing that Load Config would take for a saved configuration.
        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (filesBelow (job.getSavedFolder()), c.saved);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
                   juce::String (c.message).isEmpty() ? 1 : 0);
        // The time in the folder's name changes from run to run, so it is cut out before
        // comparing. Unlike the count above, this listing includes hidden files.
        EXPECT_EQ (filesBelow (folder).replace (job.getSavedFolder().getFileName() + "/", ""), c.saved);
        EXPECT_EQ (bytesOf (project.getChildFile ("escaped.wav")).getSize(), 5u);

        // Nothing may appear in the project outside the device folder, apart from the file placed
        // there on purpose.
        for (auto& name : juce::StringArray::fromTokens (filesBelow (project.getFolder()), ",", {}))
            EXPECT_TRUE (name.trim() == "escaped.wav" || name.trim().startsWith ("Kettora/")) << name;

        expectCardHandedBack();
    }
}

//==============================================================================
namespace
{
    // Sets up a saved configuration with two sounds. The folder's path comes from the base
    // fixture, which is complete before this class's members are initialised.
    struct LoadConfiguration  : public ConfigurationJobs
    {
        LoadConfiguration()
        {
            saved.createDirectory();
            EXPECT_TRUE (saved.getChildFile ("kettora.sys").replaceWithText ("saved settings"));
            writeBytes (saved.getChildFile ("SOUNDPAD/bell.wav"), 3000, 1);
            writeBytes (saved.getChildFile ("SOUNDPAD/a b+%41.wav"), 4000, 2);
            // Same name as a saved sound but other contents, so the load has to overwrite it and
            // not skip it as already there.
            writeBytes (card ("SOUNDPAD/bell.wav"), 10, 5);
        }

        void savePadList (const juce::String& text)
        {
            ASSERT_TRUE (saved.getChildFile ("SOUNDPAD/kettora.ppl").replaceWithText (text));
        }

        juce::File saved = deviceFolder.getChildFile ("20240101_090000");
    };
}

TEST_F (LoadConfiguration, LoadWritesTheSoundsThePadListAndTheSettingsThenTellsTheMixer)
{
    // The second name contains a space, a plus and %41, which have to reach the card unchanged.
    const auto list = padListText ({ { 1, "bell.wav" }, { 2, "a b+%41.wav" } });
    savePadList (list);

    LoadConfigThread job (*manager, saved);
    auto r = run (job);

    EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    EXPECT_EQ (card ("kettora.sys").loadFileAsString(), "saved settings");
    EXPECT_EQ (card ("SOUNDPAD/kettora.ppl").loadFileAsString(), list);
    EXPECT_EQ (bytesOf (card ("SOUNDPAD/bell.wav")), bytesOf (saved.getChildFile ("SOUNDPAD/bell.wav")));
    EXPECT_EQ (bytesOf (card ("SOUNDPAD/a b+%41.wav")), bytesOf (saved.getChildFile ("SOUNDPAD/a b+%41.wav")));
    EXPECT_EQ (filesBelow (card ("SOUNDPAD")), "a b+%41.wav, bell.wav, kettora.ppl");

    // Two sounds share the stretch from 0.3 to 0.8, so each adds 0.25. The second 0.8 belongs to
    // the sequence and is a report of its own.
    expectProgress (r.progress, { 0.1f, 0.2f, 0.3f, 0.55f, 0.8f, 0.8f, 1.0f });

    // Told to take the new configuration once it holds the card again.
    const auto idleAsked = lastSentAt (0x23, 2), newSettings = sentAt (0x33);
    ASSERT_GE (idleAsked, 0);
    ASSERT_GE (newSettings, 0);
    // The mixer gets 800 ms to take the card back before it hears of the settings, and the job
    // then waits another 500 ms before it completes.
    EXPECT_GE (newSettings - idleAsked, 800);
    EXPECT_GE (r.completedMs - newSettings, 500);
    expectCardHandedBack();
}

TEST_F (LoadConfiguration, LoadOutcomes)
{
    struct Case
    {
        const char* name;
        juce::String padList;       // empty: the saved folder has none
        const char* message;
        const char* cardSounds;
        const char* cardSettings;
    };

    // A list without a body stops the load before the settings are written. A missing or refused
    // sound does not: the remaining sounds and the settings still go to the card, and the error is
    // reported at the end.
    const Case cases[] = {
        { "no pad list",                {},                                      "",
          "bell.wav, kettora.ppl",                               "saved settings" },
        { "a pad list without body",    "<ppl><head/></ppl>",                   "Invalid file format 'Kettora.ppl'.",
          "bell.wav, kettora.ppl",                               "settings" },
        { "a saved sound missing",      padListText ({ { 1, "gone.wav" }, { 2, "bell.wav" } }),  "Failed to transfer audio file(s)",
          "bell.wav, kettora.ppl",                               "saved settings" },
        { "a name leaving the folder",  padListText ({ { 1, "../../escaped.wav" }, { 2, "a b+%41.wav" } }),
          "The SD card names a sound with a path instead of a file name, which was not used: ../../escaped.wav",
          "a b+%41.wav, bell.wav, kettora.ppl",          "saved settings" },
    };

    // Two steps up from the saved SOUNDPAD folder lead here, so the refused name does point to a
    // real file that could have been copied.
    writeBytes (saved.getParentDirectory().getChildFile ("escaped.wav"), 5, 9);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts back what an earlier run may have changed, with contents that differ from the saved
        // ones, so a write can be told from no write.
        ASSERT_TRUE (card ("kettora.sys").replaceWithText ("settings"));
        ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText ("<ppl/>"));
        card ("SOUNDPAD/a b+%41.wav").deleteFile();
        saved.getChildFile ("SOUNDPAD/kettora.ppl").deleteFile();

        if (c.padList.isNotEmpty())
            savePadList (c.padList);

        // The first case succeeds and sends the message for new settings; left in the log, it
        // would be found again in the failing cases.
        mixer.clearLog();
        LoadConfigThread job (*manager, saved);
        auto r = run (job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (filesBelow (card ("SOUNDPAD")), c.cardSounds);
        EXPECT_EQ (card ("kettora.sys").loadFileAsString(), c.cardSettings);
        // The same two steps up from the card's SOUNDPAD folder would end beside the mount point,
        // on the computer's own disk.
        EXPECT_FALSE (mixer.getMountPoint().getSiblingFile ("escaped.wav").exists());
        EXPECT_EQ (sentAt (0x33) >= 0, juce::String (c.message).isEmpty());
        // A failed load sets the progress back to 0 at the end instead of leaving it where it
        // stopped.
        EXPECT_EQ (r.progress.back(), juce::String (c.message).isEmpty() ? 1.0f : 0.0f);
        expectCardHandedBack();
    }
}
