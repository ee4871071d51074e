/*
 * Checks the edit model against the ValueTree it is built on: trees are parsed from XML, an Edit
 * is attached, and tracks and clips are read or changed through their objects or directly in the
 * tree. Because the edit works on the caller's tree instead of a copy, a test can compare that
 * tree as text before and after loading, undo or destruction. Objects follow the tree, so undoing
 * a removal makes new ones and leaves old ones detached. Undo tests open a new transaction before
 * the change they measure, or clear the history first.
 */
#include <gtest/gtest.h>

#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/model/tracks/FolderTrack.h"
#include "Engine/model/tracks/MarkerTrack.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

using namespace tracktion_engine;

namespace
{
    // A project as the program writes it, with elements and properties the engine
    // doesn't know (they must survive untouched).
    const char* fixtureEdit = R"(<EDIT projectID="0_123456" appVersion="Voxlane 1.1.0" selected_range_start="1.5" selected_range_end="4.0" endToEnd="1" recordPunchInOut="1" fadeIn="0" fadeOut="2">
  <TRANSPORT position="3.5" looping="0" loopPoint1="0" loopPoint2="172800"/>
  <MASTERVOLUME><PLUGIN type="volume" id="2" volume="0.7408182" pan="0"/></MASTERVOLUME>
  <MASTERPLUGINS/>
  <TEMPOSEQUENCE><TEMPO startBeat="0" bpm="120"/><TIMESIG numerator="4" denominator="4" startBeat="0"/></TEMPOSEQUENCE>
  <INPUTDEVICES><INPUTDEVICE name="Input 1"><INPUTDEVICEDESTINATION targetTrack="7" targetIndex="0" armed="1"/></INPUTDEVICE></INPUTDEVICES>
  <EDITVIEWSTATE viewX1="0" viewX2="60"/>
  <TEMPOTRACK id="3" name="Tempo"/>
  <MARKERTRACK id="4" name="Markers"><MARKERCLIP id="20" name="New Marker" start="12.5" length="1e-05"/></MARKERTRACK>
  <TRACK id="7" name="Mic1" mute="0" solo="0" soloIsolate="0" hidden="0" colour="" stereo="1" additional="0">
    <AUDIOCLIP id="30" name="take" source="Podcast/take.wav" start="10" length="8" offset="2" speed="1" elastiqueMode="0" gain="0" pan="0" fadeIn="0" fadeOut="0" loopLength="0"/>
    <PLUGIN type="volume" id="8" volume="0.7408182" pan="0"/>
    <PLUGIN type="level" id="9"/>
    <UNKNOWNTHING someone="else"/>
  </TRACK>
  <FOLDERTRACK id="50" name="Folder"><TRACK id="51" name="Inner"><AUDIOCLIP id="52" name="inner" source="/abs/inner.wav" start="30" length="5" offset="0"/></TRACK></FOLDERTRACK>
  <TRACK id="60" name="Mic2"/>
</EDIT>)";

    // Attributes become string properties, which is why later lookups compare ids with text such
    // as "1". XML that can't be parsed gives an invalid tree.
    juce::ValueTree parseTree (const char* xml)
    {
        return juce::ValueTree::fromXml (xml);
    }

    // Comparing text makes the order of children and properties count, and shows a value rewritten
    // in another form, such as 10 turned into 10.0.
    juce::String xmlOf (const juce::ValueTree& v)
    {
        return v.toXmlString();
    }

    // The ProjectItemID is used only when the state has no projectID of its own: an empty EDIT
    // ends up with "0_1", while the fixture keeps "0_123456". The engine has to outlive the edit,
    // so tests declare it first.
    std::unique_ptr<Edit> makeEdit (Engine& engine, juce::ValueTree state = {})
    {
        return std::make_unique<Edit> (Edit::Options { engine, state, ProjectItemID (0, 1) });
    }

    // Lists direct children only, in tree order, so a track inside a folder doesn't show up.
    juce::StringArray childTypes (const juce::ValueTree& v)
    {
        juce::StringArray types;

        for (auto child : v)
            types.add (child.getType().toString());

        return types;
    }
}

TEST (Edit, LoadingAndSavingAProjectKeepsItsTreeExactly)
{
    voxlane_test::TestEngine engine;
    auto state = parseTree (fixtureEdit);
    ASSERT_TRUE (state.isValid());
    auto before = xmlOf (state);

    // The edit and this test hold the same tree, so anything written while loading would show in
    // the comparison below.
    auto edit = makeEdit (*engine, state);
    EXPECT_EQ (xmlOf (edit->state), before);

    // The model sees what the file holds.
    auto tracks = getAllTracks (*edit);
    // The list goes depth first: tempo, marker, Mic1, Folder, Inner, Mic2. Inner comes right after
    // its folder, before the next top-level track.
    ASSERT_EQ (tracks.size(), 6);
    EXPECT_TRUE (tracks[0]->isTempoTrack());
    EXPECT_TRUE (tracks[1]->isMarkerTrack());
    EXPECT_EQ (tracks[2]->getName(), "Mic1");
    EXPECT_TRUE (tracks[3]->isFolderTrack());
    EXPECT_EQ (tracks[4]->getName(), "Inner");
    // The clip inside the folder ends last, at 30 + 5 s; the one on Mic1 ends at 10 + 8.
    EXPECT_EQ (edit->getLength(), 35.0);
    EXPECT_EQ (edit->masterFadeOut.get(), 2.0);
    EXPECT_EQ (edit->getProjectItemID().toString(), "0_123456");

    // Tearing down the edit must not write to the tree either, since the caller may go on using
    // it.
    edit.reset();
    EXPECT_EQ (xmlOf (state), before);
}

TEST (Edit, ANewEditAddsOnlyTheEngineElementsWithoutUndoOrChange)
{
    voxlane_test::TestEngine engine;
    juce::ValueTree state ("EDIT");
    auto edit = makeEdit (*engine, state);

    // The order is part of the check: the global tracks come last, and no audio track is created.
    EXPECT_EQ (childTypes (state), juce::StringArray ({ "TRANSPORT", "MASTERVOLUME", "MASTERPLUGINS", "TEMPOSEQUENCE",
                                                        "INPUTDEVICES", "TEMPOTRACK", "MARKERTRACK" }));
    EXPECT_EQ (state.getChildWithName ("MASTERVOLUME").getChild (0)["type"].toString(), "volume");
    EXPECT_EQ ((float) state.getChildWithName ("MASTERVOLUME").getChild (0)["volume"], 0.7408182f);
    EXPECT_EQ (state["projectID"].toString(), "0_1");

    // Change tracking works through the message loop, so without this wait the checks below could
    // pass before a late change was noticed.
    voxlane_test::pumpMessagesFor (20);
    EXPECT_FALSE (edit->getUndoManager().canUndo());
    EXPECT_FALSE (edit->hasChangedSinceSaved());
    EXPECT_NE (edit->getMarkerTrack(), nullptr);
    EXPECT_EQ (edit->getLength(), 0.0);
}

TEST (Edit, AnOldFileGetsItsMissingGlobalTracksBeforeItsTracks)
{
    voxlane_test::TestEngine engine;
    auto state = parseTree (R"(<EDIT><TRACK id="5" name="A"/><TRACK name="B"/></EDIT>)");
    auto edit = makeEdit (*engine, state);

    auto types = childTypes (state);
    // Exact distances from the first TRACK prove that tempo and marker were inserted in front of
    // it, in that order, and not appended.
    EXPECT_EQ (types.indexOf ("TEMPOTRACK"), types.indexOf ("TRACK") - 2);
    EXPECT_EQ (types.indexOf ("MARKERTRACK"), types.indexOf ("TRACK") - 1);

    // Ids: kept where present, the next free ones where missing.
    auto b = state.getChild (types.size() - 1);
    // A missing id would read as 0 and fail here. Ids handed out must lie above the highest one
    // present, 5, and must also differ between the elements that receive them.
    EXPECT_GT ((int) b["id"], 5);
    EXPECT_NE (b["id"], state.getChildWithName ("TEMPOTRACK")["id"]);
}

TEST (Edit, TwoEditsOnOneTreeAndDestroyingOneLeavesTheTree)
{
    voxlane_test::TestEngine engine;
    auto state = parseTree (fixtureEdit);
    auto before = xmlOf (state);

    auto first = makeEdit (*engine, state);
    auto second = makeEdit (*engine, state);
    // The second edit is still attached when the first goes, so the first may only drop its own
    // objects and listeners, not touch the shared tree.
    first.reset();

    EXPECT_EQ (xmlOf (state), before);
    // Mic1, Inner and Mic2: tracks in folders count too.
    EXPECT_EQ (getAudioTracks (*second).size(), 3);
}

TEST (Edit, LengthIsTheLatestClipEndOfAnyClipTrack)
{
    struct Case { const char* name; const char* xml; double length; };
    // A marker clip counts with its tiny length, 40 + 0.00001. In the nested case the clip in the
    // folder ends at 10 + 5 = 15 and beats the top-level one, which ends at 1 + 2 = 3.
    const Case cases[] = {
        { "no clips",     R"(<EDIT><TRACK id="1"/></EDIT>)", 0.0 },
        { "marker only",  R"(<EDIT><MARKERTRACK id="1"><MARKERCLIP id="2" start="40" length="0.00001"/></MARKERTRACK></EDIT>)", 40.00001 },
        { "nested",       R"(<EDIT><TRACK id="1"><AUDIOCLIP id="2" start="1" length="2"/></TRACK><FOLDERTRACK id="3"><TRACK id="4"><AUDIOCLIP id="5" start="10" length="5"/></TRACK></FOLDERTRACK></EDIT>)", 15.0 },
    };

    voxlane_test::TestEngine engine;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto edit = makeEdit (*engine, parseTree (c.xml));
        // DOUBLE_EQ allows for rounding in the last bits when start and length are added.
        EXPECT_DOUBLE_EQ (edit->getLength(), c.length);
    }
}

TEST (Track, IndicesNumbersAndSiblingsFollowTheDocumentOrder)
{
    voxlane_test::TestEngine engine;
    auto edit = makeEdit (*engine, parseTree (fixtureEdit));

    auto* mic1 = edit->findTrackForID (EditItemID::fromRawID (7));
    auto* folder = edit->findTrackForID (EditItemID::fromRawID (50));
    auto* inner = edit->findTrackForID (EditItemID::fromRawID (51));
    auto* mic2 = edit->findTrackForID (EditItemID::fromRawID (60));
    // The table below dereferences these pointers in its loop, so a failed lookup has to end the
    // test here.
    ASSERT_TRUE (mic1 && folder && inner && mic2);

    struct Case { Track* track; int index; int audioNumber; };
    // The index counts every track from 0, the audio number only audio tracks from 1. Inner is
    // therefore index 4 but audio track 2. The folder's 0 is not compared, because the cast below
    // fails for it.
    const Case cases[] = { { mic1, 2, 1 }, { folder, 3, 0 }, { inner, 4, 2 }, { mic2, 5, 3 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.track->getName().toStdString());
        EXPECT_EQ (c.track->getIndexInEditTrackList(), c.index);

        if (auto* at = dynamic_cast<AudioTrack*> (c.track))
        {
            EXPECT_EQ (at->getAudioTrackNumber(), c.audioNumber);
        }
    }

    EXPECT_EQ (inner->getParentTrack(), folder);
    EXPECT_EQ (mic1->getParentTrack(), nullptr);
    // With false the offset walks the flat list of all tracks; with true it stays among children
    // of the same parent. Two steps from Mic1 thus reach Inner in the first case and Mic2 in the
    // second. Running off either list gives null.
    EXPECT_EQ (mic1->getSiblingTrack (1, false), folder);
    EXPECT_EQ (mic1->getSiblingTrack (2, false), inner);
    EXPECT_EQ (mic1->getSiblingTrack (2, true), mic2);
    EXPECT_EQ (inner->getSiblingTrack (1, true), nullptr);
    EXPECT_EQ (mic2->getSiblingTrack (1, false), nullptr);
    EXPECT_EQ (mic1->getSiblingTrack (-2, false)->isTempoTrack(), true);
}

TEST (Track, NamesKeepSixtyFourCharactersAndAudibilityFollowsMuteAndSolo)
{
    voxlane_test::TestEngine engine;
    auto edit = makeEdit (*engine);
    edit->ensureNumberOfAudioTracks (3);
    auto tracks = getAudioTracks (*edit);
    ASSERT_EQ (tracks.size(), 3);

    tracks[0]->setName (juce::String::repeatedString ("x", 70));
    EXPECT_EQ (tracks[0]->getName().length(), 64);

    struct Case { bool mute[3]; bool solo[3]; bool isolate[3]; bool audible[3]; };
    // In order: nothing set; a solo silences the others; solo isolate keeps a track audible beside
    // a solo; mute beats solo on the same track; a plain mute affects just its own track.
    const Case cases[] = {
        { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 } },
        { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 } },
        { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 1 } },
        { { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } },
        { { 0, 1, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 1 } },
    };

    for (auto& c : cases)
    {
        // All flags are set before any result is read, because a solo on one track changes whether
        // the others are audible. Setting every flag each time also wipes out the previous case.
        for (int i = 0; i < 3; ++i)
        {
            tracks[i]->setMute (c.mute[i]);
            tracks[i]->setSolo (c.solo[i]);
            tracks[i]->setSoloIsolate (c.isolate[i]);
        }

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (tracks[i]->isAudible(), c.audible[i]) << "track " << i;
    }
}

TEST (Clip, StartsAreClampedAndFadesAreScaledToTheClip)
{
    voxlane_test::TestEngine engine;
    auto edit = makeEdit (*engine, parseTree (fixtureEdit));
    auto* track = dynamic_cast<AudioTrack*> (edit->findTrackForID (EditItemID::fromRawID (60)));
    ASSERT_NE (track, nullptr);

    auto clip = track->insertWaveClip ("c", {}, { { 10.0, 20.0 }, 0.0 }, false);
    ASSERT_NE (clip, nullptr);

    struct StartCase { double requested, expected; };
    // 48 hours are 48 * 3600 = 172800 s. The limit applies to the start alone: the clip keeps its
    // 10 s even when it begins at the very end.
    for (auto c : { StartCase { -1.0, 0.0 }, StartCase { 200000.0, 172800.0 }, StartCase { 5.0, 5.0 } })   // 48 hours at most
    {
        clip->setStart (c.requested, false, true);
        EXPECT_EQ (clip->getPosition().getStart(), c.expected);
        EXPECT_EQ (clip->getPosition().getLength(), 10.0);
    }

    struct FadeCase { double in, out, effectiveIn, effectiveOut; };
    // When both fades together exceed the 10 s clip, each is multiplied by 10 / (in + out): 6 and
    // 6 become 5 and 5, 8 and 4 become about 6.67 and 3.33. A single 20 s fade shrinks to the
    // clip's length and a negative one counts as 0.
    const FadeCase fades[] = {
        { 1.0, 2.0, 1.0, 2.0 },
        { 6.0, 6.0, 5.0, 5.0 },
        { 20.0, 0.0, 10.0, 0.0 },
        { 8.0, 4.0, 10.0 * 8.0 / 12.0, 10.0 * 4.0 / 12.0 },
        { -1.0, 0.0, 0.0, 0.0 },
    };

    for (auto& f : fades)
    {
        // Scaling must happen on reading, not on writing. The third case sets a fade-in of 20
        // while the 6 s fade-out of the second is still there; had it been shortened against that
        // leftover, it couldn't come out as 10 afterwards.
        clip->setFadeIn (f.in);
        clip->setFadeOut (f.out);
        EXPECT_DOUBLE_EQ (clip->getFadeIn(), f.effectiveIn);
        EXPECT_DOUBLE_EQ (clip->getFadeOut(), f.effectiveOut);
    }
}

TEST (Edit, UndoOfAClipAddAndRemoveRestoresTheTree)
{
    voxlane_test::TestEngine engine;
    auto edit = makeEdit (*engine, parseTree (fixtureEdit));
    auto& um = edit->getUndoManager();
    auto* track = dynamic_cast<ClipTrack*> (edit->findTrackForID (EditItemID::fromRawID (7)));
    ASSERT_NE (track, nullptr);

    auto original = xmlOf (edit->state);
    // Opens a step of its own, so that one undo takes back exactly the insert.
    um.beginNewTransaction();
    auto added = track->insertWaveClip ("new", juce::File ("/tmp/new.wav"), { { 30.0, 31.0 }, 0.0 }, false);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (track->getClips().size(), 2);

    edit->undo();
    EXPECT_EQ (xmlOf (edit->state), original);
    EXPECT_EQ (track->getClips().size(), 1);
    // The object obtained before the undo doesn't dangle in the track: it reports itself detached
    // and has no track.
    EXPECT_TRUE (added->isDetached());
    EXPECT_EQ (added->getTrack(), nullptr);

    edit->redo();
    EXPECT_EQ (track->getClips().size(), 2);

    // Separates the removal from the redone insert; otherwise a single undo might take back both
    // and the count below would not be 2.
    um.beginNewTransaction();
    auto withNew = xmlOf (edit->state);
    // Clips are sorted by start, so the first is "take" at 10 s and not the new one at 30 s.
    track->getClips().getFirst()->removeFromParentTrack();
    EXPECT_EQ (track->getClips().size(), 1);

    edit->undo();
    EXPECT_EQ (xmlOf (edit->state), withNew);
    EXPECT_EQ (track->getClips().size(), 2);
    EXPECT_EQ (track->getClips().getFirst()->getName(), "take");
}

TEST (Edit, UndoStepsAreGroupedByTheTransactionTimer)
{
    struct Case
    {
        const char* name;
        bool flushBetween, mouseHeld, inhibitorHeld;
        int expectedSteps;
    };

    // Running out the timer closes a step only when nothing holds it open. The last two rows flush
    // between the changes as well, yet stay at one step because the mouse or the inhibitor blocks
    // the split.
    const Case cases[] = {
        { "changes in quick succession", false, false, false, 1 },
        { "changes with the timer run out between", true, false, false, 2 },
        { "mouse held through both", true, true, false, 1 },
        { "inhibitor held through both", true, false, true, 1 },
    };

    voxlane_test::TestEngine engine;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto edit = makeEdit (*engine);
        edit->ensureNumberOfAudioTracks (1);
        // Creating the track must not count as a step, and the undo loop below must stop at the
        // default name instead of removing the track.
        edit->getUndoManager().clearUndoHistory();
        auto* track = getAudioTracks (*edit).getFirst();

        bool mouseDown = c.mouseHeld;
        edit->isMouseButtonDown = [&] { return mouseDown; };
        // Declared after the edit, so it goes first even if the test leaves early; it was built on
        // a reference to that edit.
        std::unique_ptr<Edit::UndoTransactionInhibitor> inhibitor;

        if (c.inhibitorHeld)
            inhibitor = std::make_unique<Edit::UndoTransactionInhibitor> (*edit);

        track->setName ("first");

        if (c.flushBetween)
            edit->flushUndoTransactionTimer();

        track->setName ("second");
        // Both holds are released before the final flush, so that the open step can close in every
        // case.
        inhibitor.reset();
        mouseDown = false;
        edit->flushUndoTransactionTimer();

        int steps = 0;

        // Undoing until nothing is left counts the steps, and the name check afterwards shows that
        // they covered both changes.
        while (edit->getUndoManager().canUndo())
        {
            edit->undo();
            ++steps;
        }

        EXPECT_EQ (steps, c.expectedSteps);
        EXPECT_EQ (track->getName(), "Track 1");
    }
}

TEST (Edit, ChangedStatusCountsOnlyWhatCanBeUndone)
{
    voxlane_test::TestEngine engine;
    auto edit = makeEdit (*engine, parseTree (fixtureEdit));
    auto* track = dynamic_cast<AudioTrack*> (edit->findTrackForID (EditItemID::fromRawID (7)));

    // Writes while attaching, then the history cleared in the same turn: still unchanged.
    track->setName ("renamed while opening");
    // The order matters: the history is emptied before any message is handled, so when the change
    // is looked at there is nothing to undo and the edit counts as unchanged.
    edit->getUndoManager().clearUndoHistory();
    voxlane_test::pumpMessagesFor (20);
    EXPECT_FALSE (edit->hasChangedSinceSaved());

    // A property written without undo never marks the edit.
    track->state.setProperty ("stereo", false, nullptr);
    voxlane_test::pumpMessagesFor (20);
    EXPECT_FALSE (edit->hasChangedSinceSaved());

    // One clip move does.
    track->getClips().getFirst()->setStart (11.0, false, true);
    voxlane_test::pumpMessagesFor (20);
    EXPECT_TRUE (edit->hasChangedSinceSaved());

    // Resetting and marking take effect at once, so neither needs the message loop.
    edit->resetChangedStatus();
    EXPECT_FALSE (edit->hasChangedSinceSaved());

    edit->markAsChanged();
    EXPECT_TRUE (edit->hasChangedSinceSaved());
}

//==============================================================================
namespace
{
    /** Clip names in object order: the clips share a start, so getClips() (stable on tree order) shows it. */
    juce::String clipNames (const ClipTrack& track)
    {
        juce::StringArray names;

        for (auto* c : track.getClips())
            names.add (c->getName());

        return names.joinIntoString (" ");
    }

    // Equal starts leave tree order as the only thing that can order the clips. The properties are
    // set without an undo manager, so building a clip adds nothing to the history.
    juce::ValueTree sameStartClip (const juce::String& name)
    {
        juce::ValueTree v (IDs::AUDIOCLIP);
        v.setProperty (IDs::name, name, nullptr);
        v.setProperty (IDs::start, 5.0, nullptr);
        v.setProperty (IDs::length, 1.0, nullptr);
        return v;
    }
}

TEST (ClipTrack, ClipObjectsFollowTreeOrderThroughInsertsUndoAndMoves)
{
    voxlane_test::TestEngine engine;
    auto state = parseTree (R"(<EDIT><TRACK id="1"/><TRACK id="2"/></EDIT>)");
    auto first = state.getChildWithProperty (IDs::id, "1");

    // Clips on both sides of a plugin, as files have them.
    for (int i = 0; i < 8; ++i)
        first.appendChild (sameStartClip ("c" + juce::String (i)), nullptr);

    juce::ValueTree plugin (IDs::PLUGIN);
    plugin.setProperty (IDs::type, "volume", nullptr);
    // The tree now reads c0 c1 c2 plugin c3 to c7, so from c3 on a clip's tree index is one higher
    // than its place among the clips.
    first.addChild (plugin, 3, nullptr);

    auto edit = makeEdit (*engine, state);
    auto& um = edit->getUndoManager();
    auto* track = dynamic_cast<ClipTrack*> (edit->findTrackForID (EditItemID::fromRawID (1)));
    auto* other = dynamic_cast<ClipTrack*> (edit->findTrackForID (EditItemID::fromRawID (2)));
    ASSERT_TRUE (track != nullptr && other != nullptr);

    const juce::String loaded = "c0 c1 c2 c3 c4 c5 c6 c7";
    EXPECT_EQ (clipNames (*track), loaded);

    // Each state must lead to its own object, also behind the plugin, where the two indices
    // differ.
    for (auto child : first)
    {
        if (Clip::isClipState (child))
        {
            EXPECT_EQ (track->findClipForState (child)->getName(), child[IDs::name].toString());
        }
    }

    struct Step { const char* name; std::function<void()> change; const char* afterChange; const char* onOther; };
    // Insert positions are tree indices. At 5 the new clip lands between c3 (index 4) and c4;
    // ignoring the plugin would put it after c4. Moving child 0 to 6 takes c0 past the plugin and
    // c1 to c5, which leaves c6 and c7 behind it.
    const Step steps[] = {
        { "insert after the plugin", [&] { track->insertClipWithState (sameStartClip ("new"), 5); },
          "c0 c1 c2 c3 new c4 c5 c6 c7", "" },
        { "insert first",            [&] { track->insertClipWithState (sameStartClip ("new"), 0); },
          "new c0 c1 c2 c3 c4 c5 c6 c7", "" },
        { "append",                  [&] { track->insertClipWithState (sameStartClip ("new")); },
          "c0 c1 c2 c3 c4 c5 c6 c7 new", "" },
        { "remove one",              [&] { track->getClips()[5]->removeFromParentTrack(); },
          "c0 c1 c2 c3 c4 c6 c7", "" },
        { "move to another track",   [&] { track->getClips()[2]->moveToTrack (*other); },
          "c0 c1 c3 c4 c5 c6 c7", "c2" },
        { "move within the tree",    [&] { first.moveChild (0, 6, &um); },
          "c1 c2 c3 c4 c5 c0 c6 c7", "" },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        // Closes the previous step, so that the single undo below reverts this change and no more.
        um.beginNewTransaction();
        s.change();
        EXPECT_EQ (clipNames (*track), s.afterChange);
        EXPECT_EQ (clipNames (*other), s.onOther);

        edit->undo();
        EXPECT_EQ (clipNames (*track), loaded);
        EXPECT_EQ (clipNames (*other), "");

        edit->redo();
        EXPECT_EQ (clipNames (*track), s.afterChange);
        // Returns to the loaded order, since each step's expected result starts from there.
        edit->undo();
    }
}

TEST (Edit, DeeplyNestedFoldersKeepOrderAudibilityAndUndo)
{
    // Forty folders, each holding an audio track and the next folder.
    juce::String xml = "<EDIT>";

    // The folder tags stay open, so each round nests inside the one before: folder 1000 + i holds
    // track 2000 + i and then folder 1001 + i. The next loop closes all forty.
    for (int i = 0; i < 40; ++i)
        xml << "<FOLDERTRACK id=\"" << (1000 + i) << "\"><TRACK id=\"" << (2000 + i) << "\" name=\"T" << i << "\"/>";

    for (int i = 0; i < 40; ++i)
        xml << "</FOLDERTRACK>";

    xml << "</EDIT>";

    voxlane_test::TestEngine engine;
    auto edit = makeEdit (*engine, parseTree (xml.toRawUTF8()));
    auto audio = getAudioTracks (*edit);
    ASSERT_EQ (audio.size(), 40);

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (audio[i]->getName(), "T" + juce::String (i));

    // Folder 1010 is the eleventh, so it contains T10 to T39, while T9 sits one level above it.
    // That makes T9 and T39 the probes for either side of its border.
    auto* outer = edit->findTrackForID (EditItemID::fromRawID (1010));
    auto* innermost = edit->findTrackForID (EditItemID::fromRawID (2039));
    ASSERT_TRUE (outer != nullptr && innermost != nullptr);
    EXPECT_EQ (innermost->getParentTrack(), edit->findTrackForID (EditItemID::fromRawID (1039)));
    // Two global tracks come first, then forty pairs of folder and track. T39 is the last of those
    // 80 entries, so its index is 2 + 79 = 81.
    EXPECT_EQ (innermost->getIndexInEditTrackList(), 2 + 79);

    // A folder's mute and solo reach every track below it, and no further up.
    outer->setMute (true);
    EXPECT_FALSE (innermost->isAudible());
    EXPECT_TRUE (audio[9]->isAudible());
    // The mute has to go before the solo is tried, as a mute wins over a solo.
    outer->setMute (false);
    outer->setSolo (true);
    EXPECT_TRUE (innermost->isAudible());
    EXPECT_FALSE (audio[9]->isAudible());
    outer->setSolo (false);
    EXPECT_TRUE (audio[9]->isAudible());

    // Taking a folder out takes everything below it; undo brings new objects back.
    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    // Keeps a handle on the tree node itself, because the folder's track object is given up by the
    // edit during the removal.
    auto outerState = outer->state;
    Track::Ptr keptInnermost (innermost);      // to look at once the edit has let go of it
    outerState.getParent().removeChild (outerState, &um);
    // T0 to T9 remain: 40 less the 30 at or below folder 1010. The list is fetched again because
    // audio still holds the tracks from before.
    EXPECT_EQ (getAudioTracks (*edit).size(), 10);
    EXPECT_TRUE (innermost->isDetached());
    EXPECT_EQ (edit->findTrackForID (EditItemID::fromRawID (2039)), nullptr);

    edit->undo();
    ASSERT_EQ (getAudioTracks (*edit).size(), 40);
    auto* back = edit->findTrackForID (EditItemID::fromRawID (2039));
    ASSERT_NE (back, nullptr);
    // The comparison means something only because keptInnermost holds the old object: freed memory
    // could otherwise be reused for the new one at the same address.
    EXPECT_NE (back, innermost);
    EXPECT_EQ (back->getIndexInEditTrackList(), 2 + 79);

    // A state given a new id is still found for its state, and by the new id.
    back->state.setProperty (IDs::id, "777", nullptr);
    EXPECT_EQ (edit->findTrackForState (back->state), back);
    EXPECT_EQ (back->getParentTrack(), edit->findTrackForID (EditItemID::fromRawID (1039)));
}
