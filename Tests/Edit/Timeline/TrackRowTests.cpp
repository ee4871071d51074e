/*
 * Opens a default project in an edit panel, calls the handlers of lanes, track headers, ruler and
 * playhead directly, and compares what the edit's model then holds with tables of expected values.
 * RowFixture supplies the project and looks up rows by index from 0, so lane (8) belongs to track
 * 9. Control runs from a component's handler into the tracks, transport or markers; where the way
 * back to the buttons and sliders goes through the message queue, a test must call pumpRows before
 * it reads them. Rows of a case table share one edit, so each loop either resets the state first
 * or builds on the previous row on purpose.
 */
#include "Edit/EditPanelFixture.h"

#include "App/EngineHelpers.h"
#include "Edit/Timeline/TrackComponent.h"
#include "Edit/Timeline/TrackHeaderComponent.h"
#include "Edit/Timeline/TimebarComponent.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Project/EditOperations.h"

using namespace Brevane;
using voxlane_test::EditPanelFixture;
namespace te = tracktion_engine;

namespace
{
    /** The opened default project: tracks 1-4 mono, 5-12 stereo, 9-12 additional and collapsed. */
    struct RowFixture  : public EditPanelFixture
    {
        // The pump after opening lets queued messages run, so that a test starts with rows that
        // have settled.
        RowFixture()
        {
            project = open (createProject ("Rows"));
            pumpRows();
        }

        void pumpRows()     { voxlane_test::pumpMessagesFor (30); }

        // The index is used for the lane, the header and tracks() alike, and the tests rely on the
        // three lists being in the same order.
        TrackComponent* lane (int i)            { return panel->getEditComponent()->getTrackComponents()[i]; }
        TrackHeaderComponent* header (int i)    { return panel->getEditComponent()->getTrackHeaders()[i]; }

        juce::StringArray warnings()
        {
            // The list comes back as a copy and keeps growing over a test. A caller who wants the
            // messages of one action must note the size before it and drop that many from the
            // front.
            return dynamic_cast<voxlane_test::QuietUIBehaviour&> (engine->getUIBehaviour()).messages;
        }

        juce::Array<double> clipStarts (int track)
        {
            juce::Array<double> starts;

            for (auto* c : tracks()[track]->getClips())
                starts.add (c->getPosition().getStart());

            return starts;
        }

        // As a member of the derived fixture, this reference is released before the members of
        // EditPanelFixture are destroyed.
        std::shared_ptr<Project> project;
    };
}

//==============================================================================
TEST_F (RowFixture, FilesDroppedOnALaneSpreadOverTheFollowingTracksSelectedAndTrimmingOlderRegions)
{
    // The old region covers 0 to 6 s on the second track, so the file dropped near 2 s falls
    // inside it. The selection is emptied afterwards because being selected is what tells the new
    // clips from the old ones further down.
    auto& sm = *panel->selectionManager;
    EditOperations::insertAudioFileAsClip (edit(), sm, tracks()[1], wav ("old.wav", 6.0), 0.0, false);
    sm.deselectAll();

    auto* l = lane (0);
    // The drop is given a pixel, not a time. The expected start is therefore what x converts back
    // to, which may differ slightly from 2.0 if the conversion to a pixel rounds.
    auto x = panel->getEditComponent()->getEditViewState().timeToX (2.0, l->getWidth());
    auto time = panel->getEditComponent()->getEditViewState().xToTime (x, l->getWidth());

    ASSERT_TRUE (l->isInterestedInFileDrag ({ wav ("a.wav", 1.0).getFullPathName() }));
    // Three files on lane 0 should take tracks 0, 1 and 2 in the order of the list, all starting
    // at the same x.
    l->filesDropped ({ wav ("a.wav", 1.0).getFullPathName(), wav ("b.wav", 1.0).getFullPathName(),
                       wav ("c.wav", 1.0).getFullPathName() }, x, 5);

    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        te::Clip* newest = nullptr;

        for (auto* c : tracks()[t]->getClips())
            if (sm.isSelected (c))
                newest = c;

        // This has to be an ASSERT: the lines below dereference the pointer, and it stays null
        // when the track holds no selected clip.
        ASSERT_NE (newest, nullptr);
        EXPECT_NEAR (newest->getPosition().getStart(), time, 1.0e-9);
        EXPECT_NEAR (newest->getPosition().getLength(), 1.0, 1.0e-6);
        EXPECT_TRUE (sm.isSelected (newest));
        // The name is built from the track index: 'a' + 1 gives "b.wav" for the second track. The
        // file has to exist in the project's podcast folder, not just in the place it was dropped
        // from.
        EXPECT_TRUE (project->getPodcastFolder().getChildFile (juce::String::charToString ((juce::juce_wchar) ('a' + t)) + ".wav").existsAsFile());
    }

    // Exactly the three new clips are selected, so neither remaining piece of the old region may
    // be part of the selection.
    EXPECT_EQ (sm.getNumObjectsSelected(), 3);

    // The old region of track 2 keeps what lies outside the new one only.
    juce::Array<te::Clip*> older;

    for (auto* c : tracks()[1]->getClips())
        if (! sm.isSelected (c))
            older.add (c);

    // A 1 s clip placed at about 2 s cuts the 6 s region into two pieces, about 0 to 2 and 3 to 6.
    // Had the old region merely been shortened at one end, there would be one piece here.
    ASSERT_EQ (older.size(), 2);
    EXPECT_NEAR (older[0]->getPosition().getEnd(), time, 1.0e-6);
    EXPECT_NEAR (older[1]->getPosition().getStart(), time + 1.0, 1.0e-6);
    EXPECT_TRUE (tracks()[3]->getClips().isEmpty());
}

TEST_F (RowFixture, DropsFindTheirTracksOrAreRefused)
{
    auto a = wav ("a.wav", 1.0).getFullPathName();
    auto b = wav ("b.wav", 1.0).getFullPathName();
    auto stereo = wav ("st.wav", 1.0, 2).getFullPathName();
    // It has the extension of an audio file but text inside, so it can be dropped like the others
    // and fails when it is read.
    auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio at all");

    struct Case
    {
        const char* situation;
        int dropTrack;
        juce::StringArray files;
        juce::Array<int> clipsPerTrack;     // of all 12, after the drop
        bool warned;                        // about stereo on mono
        int stereoTrack = -1;               // a track made stereo for the case
        int dropTrackChannels = 0;          // of the region on the drop track, when not 0
    };

    // Indices 0 to 3 are mono and 4 to 11 stereo. With { stereo, stereo } on track 1 made stereo,
    // the first file would fit but the second would meet mono track 2, so neither goes in. With {
    // broken, stereo } on track 3, counting the broken file would move the stereo one to track 4,
    // where it would be accepted; the expected refusal shows that it is checked against track 3.
    const Case cases[] =
    {
        { "two files on the last track: one goes in", 11, { a, b }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, false },
        { "an unusable first file: the second lands on the drop track", 2, { broken.getFullPathName(), b },
          { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false },
        { "a stereo file on a mono track: nothing", 1, { stereo }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true },
        { "a stereo file that would spread onto a mono track: nothing", 1, { stereo, stereo }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true, 1 },
        // The file that can't be read takes no track: the next one is checked against the track it lands on.
        { "an unusable file, then a stereo file that would land on the mono drop track: nothing", 3, { broken.getFullPathName(), stereo },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true },
        { "an unusable file, then a mono file: it lands on the mono drop track in mono", 3, { broken.getFullPathName(), a },
          { 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 }, false, -1, 1 },
        { "stereo and mono on stereo tracks", 4, { stereo, a }, { 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0 }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.situation);

        // Clips are cleared before a case and not after it, so the counts belong to one drop and
        // the clips of the last case are still there for the check below the loop.
        for (auto* t : tracks())
            for (auto* clip : t->getClips())
                clip->removeFromParentTrack();

        // This runs for every case, also to turn track 1 back to mono after the one that needs it
        // in stereo. A stereoTrack other than 1 has no effect.
        EditOperations::setTrackStereo (*tracks()[1], c.stereoTrack == 1);
        auto before = warnings().size();
        lane (c.dropTrack)->filesDropped (c.files, 100, 5);

        juce::Array<int> counts;

        for (auto* t : tracks())
            counts.add (t->getClips().size());

        // Comparing the counts of all tracks at once also catches a clip that landed on a track
        // the case doesn't mention.
        EXPECT_EQ (counts, c.clipsPerTrack);

        if (c.dropTrackChannels != 0)
        {
            auto* placed = dynamic_cast<te::WaveAudioClip*> (tracks()[c.dropTrack]->getClips().getFirst().get());
            // If nothing was placed, or not a wave clip, the count becomes 0 and the comparison
            // fails without a null pointer being followed.
            EXPECT_EQ (placed != nullptr ? placed->getAudioFile().getNumChannels() : 0, c.dropTrackChannels);
        }

        auto all = warnings();
        // Messages from earlier cases are cut off first; otherwise one warning about stereo files
        // would count for all the cases after it.
        all.removeRange (0, before);
        EXPECT_EQ (all.contains ("Stereo files cannot be inserted / pasted into Mono tracks."), c.warned);
    }

    // The mono file on a stereo track was brought in with two channels.
    auto* clip = dynamic_cast<te::WaveAudioClip*> (tracks()[5]->getClips().getFirst().get());
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getAudioFile().getNumChannels(), 2);
}

TEST_F (RowFixture, ACollapsedRowRefusesDrops)
{
    auto file = wav ("a.wav", 1.0).getFullPathName();
    EXPECT_TRUE (lane (0)->isInterestedInFileDrag ({ file }));
    EXPECT_FALSE (lane (8)->isInterestedInFileDrag ({ file }));     // additional tracks start collapsed
    // The same expanded row that takes the wave file turns down the text file, so the answer
    // depends on the file as well as on the row.
    EXPECT_FALSE (lane (0)->isInterestedInFileDrag ({ folder.getChildFile ("notes.txt").getFullPathName() }));
}

//==============================================================================
TEST_F (RowFixture, SoloAndMuteFollowEachOther)
{
    struct Step
    {
        const char* action;
        std::function<void()> run;
        juce::String solo, muteLit;     // per track 1-4, "1" on
    };

    // The steps continue from one another and can't be reordered. While some track is soloed, the
    // lit mute buttons are the exact opposite of the solos: "0100" goes with "1011". That is why
    // clicking the lit mute of 3 solos it in the second step, while in the fourth, with 3 soloed,
    // the same click leaves no solo and a single real mute, "0010".
    const Step steps[] =
    {
        { "solo 2",           [this] { header (1)->soloClicked(); }, "0100", "1011" },
        { "mute 3 solos it",  [this] { header (2)->muteClicked(); }, "0110", "1001" },
        { "solo 2 again",     [this] { header (1)->soloClicked(); }, "0010", "1101" },
        { "mute the soloed 3 unsolos and mutes it", [this] { header (2)->muteClicked(); }, "0000", "0010" },
        { "solo the muted 3 unmutes it", [this] { header (2)->soloClicked(); }, "0010", "1101" },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.action);
        s.run();
        pumpRows();

        juce::String solo, lit;

        for (int i = 0; i < 4; ++i)
        {
            // With false, isSolo reports a track's own solo and leaves out solo that reaches it
            // indirectly through other tracks.
            solo << (tracks()[i]->isSolo (false) ? "1" : "0");
            lit << (header (i)->getMuteButton().getToggleState() ? "1" : "0");
            EXPECT_EQ (header (i)->getSoloButton().getToggleState(), tracks()[i]->isSolo (false));
        }

        EXPECT_EQ (solo, s.solo);
        EXPECT_EQ (lit, s.muteLit);
    }
}

TEST_F (RowFixture, ArmingNeedsAnInputAndNoRecording)
{
    auto* h = header (0);
    auto* track = tracks()[0];
    ASSERT_TRUE (isTrackArmed (*track));        // armed by the attachment
    EXPECT_TRUE (h->getArmButton().getToggleState());

    h->armClicked();
    EXPECT_FALSE (isTrackArmed (*track));
    EXPECT_FALSE (h->getArmButton().getToggleState());

    // A track no input feeds: a warning and no change.
    auto* extra = edit().insertNewAudioTrack ("Extra").get();
    pumpRows();
    auto* extraHeader = panel->getEditComponent()->getTrackHeaders().getLast();
    // The last header is assumed to be that of the new track; this confirms it before the click is
    // made on it.
    ASSERT_EQ (extraHeader->track.get(), extra);
    extraHeader->armClicked();
    // The whole list is compared, so this also shows that disarming the first track above raised
    // no message.
    EXPECT_EQ (warnings().joinIntoString ("|"), "Please choose input source first.");
    EXPECT_FALSE (isTrackArmed (*extra));
}

TEST_F (RowFixture, NamesCollapseChannelButtonsAndTheInputButtonFollowTheTrack)
{
    auto* h = header (0);

    // With sendNotificationSync the label's listeners run inside the call, so the track's name can
    // be read without pumping.
    h->getNameLabel().setText (juce::String::repeatedString ("x", 70), juce::sendNotificationSync);
    EXPECT_EQ (tracks()[0]->getName(), juce::String::repeatedString ("x", 64));

    // Collapsing is one undoable step.
    edit().getUndoManager().beginNewTransaction();
    // triggerClick only posts the click, so nothing has changed until the pump. The transaction
    // begun before it keeps the renaming above out of the undo that follows.
    h->getCollapseButton().triggerClick();
    pumpRows();
    EXPECT_TRUE (tracks()[0]->hidden.get());
    EXPECT_EQ (h->getCollapseButton().getButtonText(), "+");
    EXPECT_EQ (h->getHeight(), 30);
    edit().getUndoManager().beginNewTransaction();
    edit().undo();
    pumpRows();
    EXPECT_FALSE (tracks()[0]->hidden.get());
    EXPECT_EQ (h->getHeight(), 73);

    // Mono/Stereo: only an empty additional track offers the choice.
    EXPECT_EQ (h->getChannelLabel().getText(), "Mono");
    EXPECT_FALSE (h->getChannelButton().isVisible());
    EXPECT_EQ (header (4)->getChannelLabel().getText(), "Stereo");
    EXPECT_TRUE (header (8)->getChannelButton().isVisible());
    // Track index 8 is one of the additional tracks and offered the choice while it was empty. One
    // clip is enough to take the choice away.
    EditOperations::insertAudioFileAsClip (edit(), *panel->selectionManager, tracks()[8], wav ("s.wav", 1.0, 2), 0.0, false);
    pumpRows();
    EXPECT_FALSE (header (8)->getChannelButton().isVisible());

    // The Input button is not offered with the mixer as the audio device.
    EXPECT_TRUE (h->getInputButton().isVisible());
    // The override is static and so shared by every header and later test. The check in between is
    // an EXPECT, which doesn't leave the test, so the line that clears the override is reached
    // even after a failure.
    TrackHeaderComponent::inputDeviceNameOverride = [] { return juce::String ("Kettora Prime USB Audio"); };
    // Assigning the function notifies nobody; the header has to be told to look at the device name
    // again.
    h->refreshChannelAndInputControls();
    EXPECT_FALSE (h->getInputButton().isVisible());
    TrackHeaderComponent::inputDeviceNameOverride = nullptr;
    h->refreshChannelAndInputControls();
    EXPECT_TRUE (h->getInputButton().isVisible());
}

TEST_F (RowFixture, TheFaderMovesTheTracksVolumeAndFollowsIt)
{
    auto* h = header (0);
    auto* volume = tracks()[0]->getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    EXPECT_NEAR (h->getVolumeSlider().getValue(), volume->volume.get(), 0.001);

    h->getVolumeSlider().setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (volume->volume.get(), 0.25, 0.0001);

    // From slider to plugin the change is immediate, but from plugin to slider it is read after a
    // pump. Both sides use the same scale here, with no conversion to decibels.
    volume->volume = 0.5f;
    pumpRows();
    EXPECT_NEAR (h->getVolumeSlider().getValue(), 0.5, 0.001);
}

//==============================================================================
namespace
{
    // Builds an event whose press and current time are practically the same and whose flag for
    // having been dragged is false, even for a drag. A handler tested with it has to recognise a
    // drag by the distance between down and now.
    juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> down, juce::Point<float> now, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), now, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false };
    }
}

TEST_F (RowFixture, TheRulerSelectsOnADragAndMovesThePlayheadOnAClick)
{
    auto& ruler = panel->getEditComponent()->getTimebar();
    auto& evs = panel->getEditComponent()->getEditViewState();
    evs.setVisibleRange (0.0, 60.0);
    ruler.setSize (600, 28);    // 10 px a second
    auto& transport = edit().getTransport();

    struct Case
    {
        const char* gesture;
        float downX, upX;
        bool rightButton;
        double rangeStart, rangeEnd, position;
    };

    // At 10 px a second, 100 to 102 px is 10.0 to 10.2 s. One pixel less counts as a click: the
    // range is emptied and the playhead goes to 30.1 s, taken from the release at 301 px and not
    // from the press at 300.
    const Case cases[] =
    {
        { "a drag of 2 px selects",            100.0f, 102.0f, false, 10.0, 10.2, 5.0 },
        { "a drag leftwards selects in order", 300.0f, 200.0f, false, 20.0, 30.0, 5.0 },
        { "1 px is a click",                   300.0f, 301.0f, false, 0.0, 0.0, 30.1 },
        { "a right click changes nothing",     400.0f, 400.0f, true,  20.0, 30.0, 5.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.gesture);
        // A known range and position are set for every case, so that what a gesture leaves alone
        // can be checked as well as what it changes.
        EditOperations::setSelectedRange (edit(), 20.0, 30.0);
        transport.setCurrentPosition (5.0);

        auto mods = c.rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        ruler.mouseDown (mouseEvent (ruler, { c.downX, 5.0f }, { c.downX, 5.0f }, mods));
        // The press starts the long-press timer in all cases, the right button included, and it
        // must have stopped once the button is up.
        EXPECT_TRUE (ruler.getLongPressWatcher().isTimerRunning());
        ruler.mouseDrag (mouseEvent (ruler, { c.downX, 5.0f }, { c.upX, 5.0f }, mods));
        ruler.mouseUp (mouseEvent (ruler, { c.downX, 5.0f }, { c.upX, 5.0f }, mods));
        EXPECT_FALSE (ruler.getLongPressWatcher().isTimerRunning());

        auto range = EditOperations::getSelectedRange (edit());
        EXPECT_NEAR (range.getStart(), c.rangeStart, 1.0e-9);
        EXPECT_NEAR (range.getEnd(), c.rangeEnd, 1.0e-9);
        EXPECT_NEAR (transport.getCurrentPosition(), c.position, 1.0e-9);
    }
}

TEST_F (RowFixture, AHeldPressRemovesTheMarkerWithinReach)
{
    auto& ruler = panel->getEditComponent()->getTimebar();
    auto& evs = panel->getEditComponent()->getEditViewState();
    evs.setVisibleRange (0.0, 60.0);
    ruler.setSize (600, 28);

    auto* markers = edit().getMarkerTrack();

    if (markers == nullptr)
        GTEST_SKIP() << "the edit has no marker track";

    markers->insertNewClip (te::TrackItem::Type::marker, "A", { 10.0, 11.0 }, nullptr);
    markers->insertNewClip (te::TrackItem::Type::marker, "B", { 20.0, 21.0 }, nullptr);
    // Closes the transaction with the two insertions, so that the undo at the end brings back the
    // removed marker and doesn't take away the added ones.
    edit().getUndoManager().beginNewTransaction();
    ASSERT_EQ (markers->getClips().size(), 2);

    // The markers start at 10 and 20 s, which is 100 and 200 px. A reach of 6 px is inside the
    // limit and 7 px is outside.
    EXPECT_FALSE (ruler.removeMarkerNear (107));        // 7 px away: out of reach
    EXPECT_TRUE (ruler.removeMarkerNear (206));         // 6 px away
    ASSERT_EQ (markers->getClips().size(), 1);
    EXPECT_EQ (markers->getClips()[0]->getPosition().getStart(), 10.0);

    edit().getUndoManager().beginNewTransaction();
    edit().undo();
    EXPECT_EQ (markers->getClips().size(), 2);
}

TEST_F (RowFixture, ThePlayheadDraggedPastTheStartStopsAtZero)
{
    auto& playhead = panel->getEditComponent()->getPlayhead();
    auto& evs = panel->getEditComponent()->getEditViewState();
    evs.setVisibleRange (0.0, 60.0);
    playhead.setSize (600, 300);
    auto& transport = edit().getTransport();

    struct Case { float x; double position; };
    // -50 px would be -5 s and is held at 0. The next position, 5 px, must give 0.5 s at once: the
    // time is worked out from x itself, so the distance dragged beyond the start doesn't have to
    // be made up first.
    const Case cases[] = { { 150.0f, 15.0 }, { -50.0f, 0.0 }, { 5.0f, 0.5 } };

    // One press spans all the cases, as in a single drag that goes right, then past the left edge
    // and back.
    playhead.mouseDown (mouseEvent (playhead, { 0.0f, 10.0f }, { 0.0f, 10.0f }));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        playhead.mouseDrag (mouseEvent (playhead, { 0.0f, 10.0f }, { c.x, 10.0f }));
        EXPECT_NEAR (transport.getCurrentPosition(), c.position, 1.0e-9);
    }

    playhead.mouseUp (mouseEvent (playhead, { 0.0f, 10.0f }, { 5.0f, 10.0f }));
}
