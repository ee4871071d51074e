/*
 * Exercises the helper functions that stand between the app and the tracktion engine: tracks,
 * inputs, arming, monitoring, playback and two dialogs. Most tests are tables of cases. A case
 * sets up an edit or a routing, calls the helper, then reads the result back from the engine's own
 * objects, so a helper isn't checked only against another helper. Routing, arming and monitoring
 * live in the fixture, which is why the input tests build a new one for each case. The dialog
 * tests pass in a callback that stands in for the window.
 */
#include <gtest/gtest.h>

#include "App/EngineHelpers.h"
#include "Engine/PlaybackFixture.h"
#include "Support/TestEngine.h"

using namespace Brevane;
namespace te = tracktion_engine;

// The index is zero-based over audio tracks only. If it lies past the end, tracks are added until
// it exists: one track and index 3 means three more, four in all. An existing index adds nothing,
// and a negative one gives a null track and leaves the edit alone.
TEST (EngineHelpers, GetOrInsertAudioTrackAtCountsAudioTracksInEditOrder)
{
    voxlane_test::TestEngine engine;

    // expectedTracks is the count after the call. A null expectedName means no track is expected
    // back.
    struct Case { const char* what; const char* edit; int index; int expectedTracks; const char* expectedName; };
    const Case cases[] = {
        { "no tracks",         "<EDIT/>",                                                      0, 1,  "Track 1" },
        { "appends three",     R"(<EDIT><TRACK id="1" name="A"/></EDIT>)",                     3, 4,  "Track 4" },
        { "exists already",    R"(<EDIT><TRACK id="1" name="A"/><TRACK id="2" name="B"/></EDIT>)", 1, 2, "B" },
        // Tracks inside a folder count, in the edit's order; the folder itself doesn't.
        { "inside a folder",   R"(<EDIT><TRACK id="1" name="A"/><FOLDERTRACK id="2" name="F"><TRACK id="3" name="Inner"/></FOLDERTRACK><TRACK id="4" name="C"/></EDIT>)",
                                1, 3, "Inner" },
        { "after a folder",    R"(<EDIT><TRACK id="1" name="A"/><FOLDERTRACK id="2" name="F"><TRACK id="3" name="Inner"/></FOLDERTRACK><TRACK id="4" name="C"/></EDIT>)",
                                2, 3, "C" },
        { "negative index",    R"(<EDIT><TRACK id="1" name="A"/></EDIT>)",                     -1, 1, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The XML is the edit's whole content, so "<EDIT/>" really starts with no audio track and
        // the one found afterwards was made by the helper.
        te::Edit edit ({ *engine, juce::ValueTree::fromXml (c.edit), {} });

        auto* track = getOrInsertAudioTrackAt (edit, c.index);

        // Checked before the null branch, so that the negative index is also shown to add no
        // track.
        EXPECT_EQ (te::getAudioTracks (edit).size(), c.expectedTracks);

        if (c.expectedName == nullptr)
        {
            EXPECT_EQ (track, nullptr);
            // The checks that follow use the track, and the negative index has none.
            continue;
        }

        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->getName(), c.expectedName);
        // Comparing pointers shows that it is the very track at that place in the edit, not
        // another one of the same name.
        EXPECT_EQ (track, te::getAudioTracks (edit)[c.index]);
    }

    // Twelve tracks: the fourth is returned and none added.
    te::Edit twelve ({ *engine, {}, {} });
    twelve.ensureNumberOfAudioTracks (12);
    // Fetched before the call, so the comparison can tell the existing track from a replacement.
    auto* fourth = te::getAudioTracks (twelve)[3];
    EXPECT_EQ (getOrInsertAudioTrackAt (twelve, 3), fourth);
    EXPECT_EQ (te::getAudioTracks (twelve).size(), 12);
}

//==============================================================================
namespace
{
    // The tests use inputs and tracks numbered 0 to 2. An input "feeds" a track when one of its
    // destinations names that track with index 0.
    struct InputFixture  : public voxlane_test::PlaybackFixture
    {
        InputFixture() : PlaybackFixture (3) {}

        // Monitoring is switched on the device, while arming is kept per destination and goes
        // through the input instance. That is why the tests reach for both.
        te::InputDevice& device (int index) const     { return input (index).owner; }

        /** A further destination on an input, beside those setTargetTrack made. */
        void addDestination (int inputIndex, te::AudioTrack& t, int targetIndex, bool armed) const
        {
            // The destination goes straight into the input's state tree. Its properties are set
            // before it is appended, so anything listening to the tree meets a complete
            // destination. The null undo manager keeps the change out of the undo history.
            juce::ValueTree d (te::IDs::INPUTDEVICEDESTINATION);
            d.setProperty (te::IDs::targetTrack, t.itemID.toVar(), nullptr);
            d.setProperty (te::IDs::targetIndex, targetIndex, nullptr);
            d.setProperty (te::IDs::armed, armed, nullptr);
            input (inputIndex).state.appendChild (d, nullptr);
        }
    };
}

// The track is routed, armed and monitored before the context is freed, so the negative answers
// can come only from the missing context and not from a missing setup.
TEST (EngineHelpers, WithoutAPlaybackContextNoTrackHasAnInput)
{
    InputFixture f;
    f.input (0).setTargetTrack (f.track (0), 0, false);
    f.input (0).setRecordingEnabled (f.track (0), true);
    f.device (0).setEndToEnd (true);
    f.transport().freePlaybackContext();

    EXPECT_EQ (getInputInstanceForTrack (f.track (0)), nullptr);
    EXPECT_FALSE (trackHasInput (f.track (0)));
    EXPECT_FALSE (isTrackArmed (f.track (0)));
    EXPECT_FALSE (isInputMonitoringEnabled (f.track (0)));

    // With no context there is no input to act on, so both calls must do nothing. Asking for "off"
    // matters: the device was switched on above and must still be on afterwards.
    enableInputMonitoring (f.track (0), false);
    armTrack (f.track (0), false);
    EXPECT_TRUE (f.device (0).isEndToEndEnabled());
}

TEST (EngineHelpers, OnlyDestinationsWithIndexZeroConnectAnInputToATrack)
{
    // route is run on a fresh fixture. expectedInput is the number of the input that should be
    // found, or -1 for none.
    struct Case { const char* what; std::function<void (InputFixture&)> route; int expectedInput; };
    // In "first of two in order" input 2 is routed before input 1, yet input 1 is expected: the
    // order of the inputs decides, not the order of routing. In "second destination" input 1 goes
    // to track 2 first and to track 0 second, so looking at an input's first destination alone
    // would miss it.
    const Case cases[] = {
        { "nothing routed",           [] (InputFixture&) {},                                                -1 },
        { "index 1 only",             [] (InputFixture& f) { f.input (1).setTargetTrack (f.track (0), 1, false); }, -1 },
        { "another track",            [] (InputFixture& f) { f.input (1).setTargetTrack (f.track (2), 0, false); }, -1 },
        { "index 0",                  [] (InputFixture& f) { f.input (1).setTargetTrack (f.track (0), 0, false); }, 1 },
        { "first of two in order",    [] (InputFixture& f) { f.input (2).setTargetTrack (f.track (0), 0, false);
                                                             f.input (1).setTargetTrack (f.track (0), 0, false); }, 1 },
        { "index 1 before index 0",   [] (InputFixture& f) { f.input (0).setTargetTrack (f.track (0), 1, false);
                                                             f.input (2).setTargetTrack (f.track (0), 0, false); }, 2 },
        { "second destination",       [] (InputFixture& f) { f.input (1).setTargetTrack (f.track (2), 0, false);
                                                             f.addDestination (1, f.track (0), 0, false); }, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InputFixture f;
        c.route (f);

        // The address can be taken only now, as the inputs belong to this case's fixture.
        auto* expected = c.expectedInput >= 0 ? &f.input (c.expectedInput) : nullptr;
        EXPECT_EQ (getInputInstanceForTrack (f.track (0)), expected);
        EXPECT_EQ (trackHasInput (f.track (0)), expected != nullptr);
    }
}

// Two questions are asked in turn: which input is the first to feed the track at index 0, and
// whether one of that input's destinations on the track is armed. Index 1 therefore counts for the
// second question but not for the first, which is why "armed at index 1" is true and "armed but
// index 1 only" is false.
TEST (EngineHelpers, ArmingFollowsTheFirstInputFeedingTheTrack)
{
    struct Case { const char* what; std::function<void (InputFixture&)> route; bool armed; };
    const Case cases[] = {
        { "fed, not armed",           [] (InputFixture& f) { f.input (0).setTargetTrack (f.track (0), 0, false); }, false },
        { "fed and armed",            [] (InputFixture& f) { f.input (0).setTargetTrack (f.track (0), 0, false);
                                                             f.input (0).setRecordingEnabled (f.track (0), true); }, true },
        // An armed destination of the first input counts whatever its index.
        { "armed at index 1",         [] (InputFixture& f) { f.input (0).setTargetTrack (f.track (0), 0, false);
                                                             f.addDestination (0, f.track (0), 1, true); }, true },
        // Only the first input feeding the track is asked.
        { "second input armed",       [] (InputFixture& f) { f.input (0).setTargetTrack (f.track (0), 0, false);
                                                             f.input (1).setTargetTrack (f.track (0), 0, false);
                                                             f.input (1).setRecordingEnabled (f.track (0), true); }, false },
        { "armed but index 1 only",   [] (InputFixture& f) { f.input (0).setTargetTrack (f.track (0), 1, false);
                                                             f.input (0).setRecordingEnabled (f.track (0), true); }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InputFixture f;
        c.route (f);
        EXPECT_EQ (isTrackArmed (f.track (0)), c.armed);
    }
}

TEST (EngineHelpers, ArmTrackArmsEveryInputFeedingTheTrackAndNoOther)
{
    InputFixture f;
    f.input (0).setTargetTrack (f.track (0), 0, false);
    f.input (1).setTargetTrack (f.track (0), 0, false);
    // The control: index 1 doesn't feed the track, so arming must pass this input by.
    f.input (2).setTargetTrack (f.track (0), 1, false);

    armTrack (f.track (0), true);

    EXPECT_TRUE (isTrackArmed (f.track (0)));
    EXPECT_TRUE (f.input (0).isRecordingEnabled (f.track (0)));
    EXPECT_TRUE (f.input (1).isRecordingEnabled (f.track (0)));
    EXPECT_FALSE (f.input (2).isRecordingEnabled (f.track (0)));

    armTrack (f.track (0), false);

    // This asks only the first input, so a second input left armed would go unnoticed here. Each
    // input is therefore also checked by itself.
    EXPECT_FALSE (isTrackArmed (f.track (0)));
    EXPECT_FALSE (f.input (0).isRecordingEnabled (f.track (0)));
    EXPECT_FALSE (f.input (1).isRecordingEnabled (f.track (0)));
}

namespace
{
    /** Counts monitoring changes of a device. */
    struct MonitoringLog
    {
        void note (te::InputDevice& d)      { states.push_back (d.isEndToEndEnabled()); }
        std::vector<bool> states;
    };
}

// The first feeding input decides whether anything happens. If it already has the wanted state,
// nothing is touched, even when another input differs: with input 0 off and input 1 on, asking for
// "off" leaves input 1 on. If it differs, each input feeding at index 0 is set to the wanted
// state.
TEST (EngineHelpers, MonitoringIsSwitchedForEveryInputFeedingTheTrackOnlyWhenItDiffers)
{
    struct Case
    {
        const char* what;
        bool start0, start1, start2;    // the three inputs' monitoring before
        bool on;
        bool end0, end1, end2;
    };

    // Inputs 0 and 1 feed track 0 (0 first); input 2 feeds it at index 1 only.
    const Case cases[] = {
        { "off, switched on",             false, false, false, true,   true,  true,  false },
        { "already on: nothing",          true,  false, false, true,   true,  false, false },
        { "on, switched off",             true,  true,  true,  false,  false, false, true  },
        { "already off: nothing",         false, true,  true,  false,  false, true,  true  },
        // The inputs disagreed: all end up as asked, not flipped apart.
        { "disagreeing, switched on",     false, true,  false, true,   true,  true,  false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InputFixture f;
        f.input (0).setTargetTrack (f.track (0), 0, false);
        f.input (1).setTargetTrack (f.track (0), 0, false);
        f.input (2).setTargetTrack (f.track (0), 1, false);
        f.device (0).setEndToEnd (c.start0);
        f.device (1).setEndToEnd (c.start1);
        f.device (2).setEndToEnd (c.start2);

        // Input 0 speaks for the track. In the "disagreeing" case the answer is false although
        // input 1 is being monitored.
        EXPECT_EQ (isInputMonitoringEnabled (f.track (0)), c.start0);

        enableInputMonitoring (f.track (0), c.on);

        EXPECT_EQ (f.device (0).isEndToEndEnabled(), c.end0);
        EXPECT_EQ (f.device (1).isEndToEndEnabled(), c.end1);
        EXPECT_EQ (f.device (2).isEndToEndEnabled(), c.end2);
        EXPECT_EQ (isInputMonitoringEnabled (f.track (0)), c.end0);
    }
}

// The track is armed throughout, so this also shows that togglePlay starts plain playback: the
// first start and stop leave no clip behind.
TEST (EngineHelpers, TogglePlayTwiceStopsAgainAndKeepsTheTake)
{
    InputFixture f;
    f.routeAndArm ({ 0 });
    auto& transport = f.transport();

    togglePlay (*f.edit);
    EXPECT_TRUE (transport.isPlaying());
    togglePlay (*f.edit);
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_TRUE (f.track (0).getClips().isEmpty());

    // A running take ends with the same stop and lands on its track.
    transport.record (false);
    // The rest is about a running take and means nothing without one, so the test ends here if
    // recording didn't start.
    ASSERT_TRUE (transport.isRecording());
    // Asked for while the take is running, then looked up on disk after the stop to show that the
    // recording was kept.
    auto takeFile = f.input (0).getRecordingFile();
    // The wait is in the device's time, which is what the clip's length is compared with below:
    // 0.5 s, give or take 0.1.
    ASSERT_TRUE (f.waitForDeviceTime (0.5));

    togglePlay (*f.edit);

    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (transport.isRecording());
    ASSERT_EQ (f.track (0).getClips().size(), 1);
    EXPECT_TRUE (takeFile.existsAsFile());
    EXPECT_NEAR (f.track (0).getClips()[0]->getPosition().getLength(), 0.5, 0.1);

    // Stopping keeps the playback context (the inputs stay live for monitoring).
    EXPECT_NE (transport.getCurrentPlaybackContext(), nullptr);
}

//==============================================================================
namespace
{
    /** Property storage that keeps the load/save folders it is given. */
    struct FolderStorage  : public voxlane_test::TestPropertyStorage
    {
        using TestPropertyStorage::TestPropertyStorage;

        juce::File getDefaultLoadSaveDirectory (const juce::String& label) override
        {
            // A label that was never stored gives an empty File. Using find rather than operator[]
            // keeps the lookup from adding an entry.
            auto f = folders.find (label);
            return f != folders.end() ? f->second : juce::File();
        }

        void setDefaultLoadSaveDirectory (const juce::String& label, const juce::File& newFolder) override
        {
            folders[label] = newFolder;
            // The count tells "not stored" from "stored again with the same folder", which the map
            // alone can't show.
            ++numSets;
        }

        // Tests may write here directly to prepare a folder; that doesn't raise numSets.
        std::map<juce::String, juce::File> folders;
        int numSets = 0;
    };

    // An engine whose property storage the test can look into and prepare.
    struct ChooserFixture
    {
        ChooserFixture()
        {
            // The settings are one instance for the whole process. Dropping it first keeps one
            // left by an earlier test from being used with this engine.
            te::ApplicationSettings::deleteInstance();
            auto s = std::make_unique<FolderStorage> (settings.getFolder());
            // Taken before ownership moves to the engine. The pointer is good only as long as the
            // engine lives.
            storage = s.get();
            engine = std::make_unique<te::Engine> (std::move (s), nullptr, std::make_unique<voxlane_test::TestEngineBehaviour>());
        }

        ~ChooserFixture()
        {
            // The engine goes first, then the settings instance. Both are gone before the
            // temporary folders, which are members and are destroyed after this body.
            engine.reset();
            te::ApplicationSettings::deleteInstance();
        }

        voxlane_test::TemporaryFolder settings, files;
        FolderStorage* storage = nullptr;
        std::unique_ptr<te::Engine> engine;
    };
}

// The helper hands its setup to the given chooser, and the chooser answers with a file. The answer
// always reaches the caller, but only an existing file changes the stored folder, to the folder
// that file is in.
TEST (EngineHelpers, BrowseForAudioFileStartsInTheStoredFolderAndKeepsItOnlyForAChosenFile)
{
    ChooserFixture f;
    auto start = f.files.getChildFile ("Start");
    auto other = f.files.getChildFile ("Elsewhere");
    start.createDirectory();
    other.createDirectory();
    auto chosenFile = other.getChildFile ("Take.wav");
    // Written so that the file exists; the text shows that its content plays no part in the
    // choice.
    chosenFile.replaceWithText ("x");

    struct Case { const char* what; juce::File answer; juce::File storedAfter; };
    const Case cases[] = {
        { "cancelled",       juce::File(), start },
        { "a folder",        other,        start },
        { "a file",          chosenFile,   other },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set again for each case, since choosing a file changes it. The label has to be the one
        // the helper itself uses.
        f.storage->folders["pitchAndTimeExample"] = start;
        f.storage->numSets = 0;

        FileChooserSetup asked;
        int calls = 0;
        // A start value that no case answers with. A cancel delivers an empty File, so an empty
        // start value couldn't show that the callback had run.
        juce::File received { "/not/called" };

        browseForAudioFile (*f.engine, [&] (const juce::File& file) { ++calls; received = file; },
                            [&] (const FileChooserSetup& setup, std::function<void (const juce::File&)> onChosen)
                            {
                                asked = setup;
                                // Answers on the spot, so the calls and the stored folder are
                                // final once browseForAudioFile returns.
                                onChosen (c.answer);
                            });

        EXPECT_EQ (asked.title, "Select audio file");
        EXPECT_EQ (asked.startFolder, start);
        EXPECT_EQ (asked.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

        // Split at ";" so that a whole pattern has to match, not part of a longer one.
        for (auto pattern : { "*.wav", "*.aiff", "*.flac", "*.ogg", "*.mp3" })
            EXPECT_TRUE (juce::StringArray::fromTokens (asked.patterns, ";", {}).contains (pattern)) << pattern;

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (received, c.answer);
        EXPECT_EQ (f.storage->folders["pitchAndTimeExample"], c.storedAfter);
        // Where the folder is to stay, it must not be written at all, not even with the same
        // value.
        EXPECT_EQ (f.storage->numSets, c.storedAfter == start ? 0 : 1);
    }
}

// The callback takes ownership of the component in place of a window, so the content can be
// examined without a display of its own.
TEST (EngineHelpers, AudioDeviceSettingsShowTheDeviceSelectorUnderItsTitle)
{
    voxlane_test::TestEngine engine;
    juce::String title;
    // Declared after the engine and so destroyed before it: the selector keeps a reference to the
    // device manager it works on.
    std::unique_ptr<juce::Component> content;

    showAudioDeviceSettings (*engine, [&] (const juce::String& t, std::unique_ptr<juce::Component> c)
    {
        title = t;
        content = std::move (c);
    });

    EXPECT_EQ (title, "Audio Interface");
    // Also fails for a missing component, as the cast of a null pointer is null. The size checks
    // below depend on it.
    ASSERT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (content.get()), nullptr);
    // The selector fits its height to the controls it shows.
    EXPECT_EQ (content->getWidth(), 400);
    EXPECT_GT (content->getHeight(), 0);
}
