/*
 * Drives the input and channel mode menus of a track header without showing them: tests build a
 * menu and read its items, or pass a result id straight to the handler. The fixture opens a
 * project with three audio tracks, where input i feeds track i, and describes the routing as one
 * string through layout(). Bubbles that would pop up are collected in a list instead. Some routing
 * and recording changes finish through the message loop, so those tests pump messages before they
 * check.
 */
#include "Edit/EditPanelFixture.h"
#include "Edit/Timeline/TrackHeaderComponent.h"
#include "Edit/Timeline/TrackInputMenus.h"
#include "App/EngineHelpers.h"
#include "Project/EditOperations.h"

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    struct TrackInputMenusTest  : public voxlane_test::EditPanelFixture
    {
        std::vector<juce::String> bubbles;

        void SetUp() override
        {
            ASSERT_NE (open (createProject ("Show")), nullptr);
            // Index 2 makes sure that tracks 0 to 2 exist, which the tests address by number.
            ASSERT_NE (getOrInsertAudioTrackAt (edit(), 2), nullptr);
            // A new project routes every input to its own track; three are enough here.
            for (int i = 3; i < inputs().size(); ++i)
                inputs()[i]->clearFromTracks();

            // The override captures this and outlives the test unless it is cleared, hence the
            // reset in TearDown.
            TrackInputMenus::bubbleOverride = [this] (juce::Component&, const juce::String& text) { bubbles.push_back (text); };
        }

        void TearDown() override
        {
            TrackInputMenus::bubbleOverride = nullptr;
        }

        TrackHeaderComponent& header (int i)
        {
            panel->getEditComponent()->resized();
            return *panel->getEditComponent()->getTrackHeaders()[i];
        }

        // Fetched anew on each call, because pairing two channels merges two entries into one and
        // shifts the indexes of those behind it.
        juce::Array<te::InputDeviceInstance*> inputs()    { return TrackInputMenus::getPhysicalInputs (edit()); }

        /** Each physical input as its device channels, ">n" for the audio track it feeds first. */
        juce::String layout()
        {
            juce::StringArray parts;

            for (auto* input : inputs())
            {
                auto text = channelsOf (*input);

                if (auto* t = input->getTargetTracks().getFirst())
                    text << ">" << EditOperations::getAudioTrackIndex (t);

                parts.add (text);
            }

            return parts.joinIntoString (" ");
        }

        /** The ticked item ids of a menu. */
        static juce::String ticks (const juce::PopupMenu& menu)
        {
            juce::StringArray ids;

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().isTicked)
                    ids.add (juce::String (it.getItem().itemID));

            return ids.joinIntoString (",");
        }
    };
}

TEST_F (TrackInputMenusTest, InputMenuListsTheInputsAndTicksTheTracksOwn)
{
    auto menu = TrackInputMenus::buildInputMenu (*tracks()[1], true, "Null Audio Device");

    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? juce::String ("-") : juce::String (it.getItem().itemID) + ":" + it.getItem().text);

    // The monitoring item, a separator and twelve inputs. Input ids are the index plus one, since
    // a PopupMenu reports 0 when it is dismissed.
    ASSERT_EQ (items.size(), 14);
    EXPECT_EQ (items[0], "1000:Input Monitoring");
    EXPECT_EQ (items[1], "-");
    EXPECT_EQ (items[2], "1:" + inputs()[0]->owner.getName() + "  (Null Audio Device)");
    EXPECT_EQ (items[13].upToFirstOccurrenceOf (":", false, false), "12");
    EXPECT_EQ (ticks (menu), "2");

    // Without the inputs shown and with nothing routed there is nothing to offer.
    inputs()[1]->clearFromTracks();
    // The monitoring item is offered only to a track that has an input, so both parts of the menu
    // are missing here.
    EXPECT_TRUE (TrackInputMenus::buildInputMenu (*tracks()[1], false, "Null Audio Device").getNumItems() == 0);
}

TEST_F (TrackInputMenusTest, InputMenuResultsRouteAndPairByTheTracksMode)
{
    struct Case
    {
        const char* name;
        int track;
        bool stereo;
        int result;
        const char* expected;
    };

    // After opening, input i feeds track i (all mono on this device).
    const Case cases[] =
    {
        { "another mono input moves the track to it", 0, false, 4,
          "0 1>1 2>2 3>0 4 5 6 7 8 9 10 11" },
        { "the ticked input unassigns it", 1, false, 2,
          "0>0 1 2>2 3 4 5 6 7 8 9 10 11" },
        { "input 2 for a stereo track pairs it from input 1", 2, true, 2,
          "0+1>2 2 3 4 5 6 7 8 9 10 11" },
        { "input 5 for a stereo track pairs 5 with 6", 0, true, 5,
          "0 1>1 2>2 3 4+5>0 6 7 8 9 10 11" },
        { "dismissed", 0, false, 0,
          "0>0 1>1 2>2 3 4 5 6 7 8 9 10 11" },
        { "not an input's number", 0, false, 100,
          "0>0 1>1 2>2 3 4 5 6 7 8 9 10 11" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Pairs are split before any routing, so that inputs()[t] below is again the single
        // channel t.
        for (auto* input : inputs())
            if (auto* wave = dynamic_cast<te::WaveInputDevice*> (&input->owner); wave != nullptr && wave->isStereoPair())
                wave->setStereoPair (false);

        for (auto* input : inputs())
            input->clearFromTracks();

        for (int t = 0; t < 3; ++t)
        {
            inputs()[t]->setTargetTrack (*tracks()[t], 0, false);
            EditOperations::setTrackStereo (*tracks()[t], false);
        }

        armTrack (*tracks()[c.track], true);
        ASSERT_EQ (layout(), "0>0 1>1 2>2 3 4 5 6 7 8 9 10 11");

        // Set after the layout check, so the pairing that follows comes from handling the menu
        // result.
        EditOperations::setTrackStereo (*tracks()[c.track], c.stereo);
        TrackInputMenus::handleInputMenuResult (header (c.track), *tracks()[c.track], c.result);

        EXPECT_EQ (layout(), c.expected);
    }

    EXPECT_TRUE (bubbles.empty());
}

TEST_F (TrackInputMenusTest, ChoosingTheTickedInputDisarmsTheTrack)
{
    armTrack (*tracks()[1], true);
    ASSERT_TRUE (isTrackArmed (*tracks()[1]));

    TrackInputMenus::handleInputMenuResult (header (1), *tracks()[1], 2);

    EXPECT_FALSE (isTrackArmed (*tracks()[1]));
    EXPECT_FALSE (trackHasInput (*tracks()[1]));
    // Nothing is ticked any more, neither an input nor monitoring.
    EXPECT_EQ (ticks (TrackInputMenus::buildInputMenu (*tracks()[1], true, "x")), "");
}

TEST_F (TrackInputMenusTest, MonitoringItemSwitchesTheTracksInput)
{
    auto before = isInputMonitoringEnabled (*tracks()[0]);
    TrackInputMenus::handleInputMenuResult (header (0), *tracks()[0], 1000);
    EXPECT_EQ (isInputMonitoringEnabled (*tracks()[0]), ! before);
    EXPECT_EQ (ticks (TrackInputMenus::buildInputMenu (*tracks()[0], false, "x")), before ? "" : "1000");
}

// Here 1000 means mono and 1001 stereo, whereas 1000 is the monitoring item in the input menu. A
// result must therefore go to the handler of the menu it came from.
TEST_F (TrackInputMenusTest, ChannelModeChangeRepairsTheInputAndKeepsMonitoring)
{
    enableInputMonitoring (*tracks()[1], true);

    EXPECT_EQ (ticks (TrackInputMenus::buildChannelModeMenu (*tracks()[1])), "1000");

    TrackInputMenus::handleChannelModeResult (header (1), *tracks()[1], 1001);
    EXPECT_TRUE (EditOperations::isTrackStereo (*tracks()[1]));
    // The input is changed through the message loop, so the new layout is awaited for up to three
    // seconds. Track 1 gets the pair 0+1, and track 0 loses its input.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return layout().startsWith ("0+1>1"); }, 3000)) << layout();

    EXPECT_EQ (layout(), "0+1>1 2>2 3 4 5 6 7 8 9 10 11");
    EXPECT_TRUE (isInputMonitoringEnabled (*tracks()[1]));
    EXPECT_EQ (ticks (TrackInputMenus::buildChannelModeMenu (*tracks()[1])), "1001");

    TrackInputMenus::handleChannelModeResult (header (1), *tracks()[1], 1000);
    // Back in mono the track stays on the pair's first channel, 0, and not on the channel 1 it
    // started with. The trailing space makes sure that channel 1 is single and feeds no track.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return layout().startsWith ("0>1 1 "); }, 3000)) << layout();
    EXPECT_FALSE (EditOperations::isTrackStereo (*tracks()[1]));
    EXPECT_TRUE (isInputMonitoringEnabled (*tracks()[1]));
}

TEST_F (TrackInputMenusTest, AStereoInputAfterAPairIsFoundByItsChannelNotItsPlace)
{
    // Track 0 holds the pair 0+1; choosing the fourth channel (menu item 3) for stereo
    // track 2 makes the pair 2+3, which sits at the place channel 4 held before.
    TrackInputMenus::rerouteInputForChannelMode (*tracks()[0], true, false);
    // The pair takes up index 0, so indexes 1 and 2 are now channels 2 and 3.
    inputs()[1]->clearFromTracks();
    inputs()[2]->clearFromTracks();
    ASSERT_EQ (layout(), "0+1>0 2 3 4 5 6 7 8 9 10 11");

    EditOperations::setTrackStereo (*tracks()[2], true);
    // Result 3 is index 2, which is channel 3 at this point, and its pair is 2+3. Once that pair
    // exists it sits at index 1 and index 2 holds channel 4, so looking up the old index again
    // would route the wrong input.
    TrackInputMenus::handleInputMenuResult (header (2), *tracks()[2], 3);

    EXPECT_EQ (layout(), "0+1>0 2+3>2 4 5 6 7 8 9 10 11");
}

TEST_F (TrackInputMenusTest, WhileRecordingEveryResultOnlyShowsTheBubble)
{
    armTrack (*tracks()[0], true);
    edit().getTransport().record (false);
    // Recording doesn't count as running until messages have been handled. Without the wait the
    // handlers could still see a stopped transport and change the routing.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return edit().getTransport().isRecording(); }, 3000));
    auto before = layout();

    // Even 0, a dismissed menu, shows the bubble: three results here and one channel mode result
    // make the four expected below.
    for (int result : { 0, 1000, 4 })
        TrackInputMenus::handleInputMenuResult (header (0), *tracks()[0], result);

    TrackInputMenus::handleChannelModeResult (header (0), *tracks()[0], 1001);
    // Gives a change that was merely postponed time to show up before the layout is compared.
    voxlane_test::pumpMessagesFor (100);

    EXPECT_EQ (bubbles.size(), 4u);
    EXPECT_EQ (bubbles.back(), "This operation cannot be performed during recording.");
    EXPECT_FALSE (EditOperations::isTrackStereo (*tracks()[0]));
    EXPECT_EQ (layout(), before);

    edit().getTransport().stop (false, false);
}
