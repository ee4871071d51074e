/*
 * Exercises the EditOperations functions on small edits, from track flags and the selected time
 * range to mute, solo, mix states and input routing. The table-driven tests build a new fixture
 * for a row or reset the properties they share, so rows don't influence one another. The selected
 * range is stored in the edit's state; together with the current selection it determines the
 * target clips, and those decide whether copy, remove and delete are enabled. The later tests
 * capture a state, change it, restore it and compare. Saved input assignments live outside the
 * fixtures, so the tests that fill them empty them again at the end.
 */
#include "Project/EditOperationsFixture.h"
#include "Engine/PlaybackFixture.h"
#include "Engine/PluginFixture.h"

using namespace Brevane;
using voxlane_test::EditOperationsFixture;
namespace te = tracktion_engine;

TEST (EditOperations, TrackPropertiesAreWrittenWithoutUndoAndPositionsCountAudioTracksOnly)
{
    EditOperationsFixture f (2);
    // Opens a fresh transaction, so the action count checked below covers just the two setters.
    f.startNewUndoStep();

    EditOperations::setTrackStereo (f.track (1), true);
    EditOperations::setTrackAdditional (f.track (1), true);
    EXPECT_TRUE (EditOperations::isTrackStereo (f.track (1)));
    EXPECT_TRUE (EditOperations::isTrackAdditional (f.track (1)));
    EXPECT_FALSE (EditOperations::isTrackStereo (f.track (0)));
    EXPECT_FALSE (EditOperations::isTrackAdditional (f.track (0)));
    // The flag is checked as stored text as well, because that is the form a saved project holds.
    EXPECT_EQ (f.track (1).state["stereo"].toString(), "1");
    EXPECT_EQ (f.edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);

    // A folder between the tracks is not counted; the marker track and the folder are not audio tracks.
    f.edit->state.addChild (juce::ValueTree::fromXml (R"(<FOLDERTRACK id="900"><TRACK id="901"/></FOLDERTRACK>)"),
                            f.edit->state.indexOf (f.track (1).state), nullptr);
    // The list is flat, with a folder followed directly by its children: all[3] is the folder and
    // all[4] the track inside it.
    auto all = te::getAllTracks (*f.edit);
    ASSERT_TRUE (all[3]->isFolderTrack());

    EXPECT_EQ (EditOperations::getAudioTrackIndex (&f.track (0)), 0);
    EXPECT_EQ (EditOperations::getAudioTrackIndex (all[4]), 1);
    EXPECT_EQ (EditOperations::getAudioTrackIndex (&f.track (2)), 2);
    // -1 stands for "not an audio track" and is also the answer for a null pointer, so a caller
    // must check it before using the result as an index.
    EXPECT_EQ (EditOperations::getAudioTrackIndex (all[3]), -1);
    EXPECT_EQ (EditOperations::getAudioTrackIndex (f.edit->getMarkerTrack()), -1);
    EXPECT_EQ (EditOperations::getAudioTrackIndex (nullptr), -1);
}

TEST (EditOperations, SelectedRangeIsStoredInOrderFromZero)
{
    struct Case
    {
        double a, b;
        const char* stored;     // the two properties as the file holds them
        double start, end;
    };

    // Negative times are raised to 0 and the two ends are put in order. 5 and 2 are stored as 2
    // and 5; -3 and 4 become 0 and 4; -5 and -2 both become 0, which leaves an empty range. An
    // empty range elsewhere, such as 7.5 to 7.5, keeps its position.
    const Case cases[] =
    {
        { 5.0, 2.0, "2.0 5.0", 2.0, 5.0 },
        { -3.0, 4.0, "0.0 4.0", 0.0, 4.0 },
        { -5.0, -2.0, "0.0 0.0", 0.0, 0.0 },    // wholly before the start: no range
        { 7.5, 7.5, "7.5 7.5", 7.5, 7.5 },
        { 0.0, 0.0, "0.0 0.0", 0.0, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + ", " + juce::String (c.b));
        EditOperationsFixture f (1);
        f.startNewUndoStep();

        EditOperations::setSelectedRange (*f.edit, c.a, c.b);
        // Compares the stored text, so a change in how the numbers are written to the project
        // would show up here even if reading them back still gave the same range.
        EXPECT_EQ (f.edit->state["selected_range_start"].toString() + " " + f.edit->state["selected_range_end"].toString(), c.stored);
        EXPECT_EQ (EditOperations::getSelectedRange (*f.edit), te::EditTimeRange (c.start, c.end));
        EXPECT_EQ (f.edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);
    }
}

TEST (EditOperations, SelectedRangeReadsWhatTheFileHoldsAndFallsBackToTheWholeEdit)
{
    // The single clip runs from 3 to 12, yet the whole edit is expected as 0 to 12: it begins at
    // zero, not at the first clip.
    EditOperationsFixture f (1);
    f.clip (0, "A", 3.0, 12.0);

    struct Case
    {
        const char* start;
        const char* end;
        te::EditTimeRange range, rangeOrWholeEdit;
    };

    // Values that are not finite count as 0 before the ends are ordered: 1 and infinity become 1
    // and 0, then 0 to 1. An empty range such as 6 to 6 is returned as it is by getSelectedRange,
    // but getSelectedRangeOrWholeEdit replaces it with 0 to 12.
    const Case cases[] =
    {
        { nullptr, nullptr, { 0.0, 0.0 }, { 0.0, 12.0 } },
        { "4", "2", { 2.0, 4.0 }, { 2.0, 4.0 } },         // swapped in an older file
        { "6", "6", { 6.0, 6.0 }, { 0.0, 12.0 } },
        { "nan", "5", { 0.0, 5.0 }, { 0.0, 5.0 } },
        { "1", "inf", { 0.0, 1.0 }, { 0.0, 1.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.end));
        // The rows share one edit, so the previous row's values must go first; the first row
        // depends on both properties being absent.
        f.edit->state.removeProperty ("selected_range_start", nullptr);
        f.edit->state.removeProperty ("selected_range_end", nullptr);

        if (c.start != nullptr)
        {
            f.edit->state.setProperty ("selected_range_start", juce::String (c.start).getDoubleValue(), nullptr);
            f.edit->state.setProperty ("selected_range_end", juce::String (c.end).getDoubleValue(), nullptr);
        }

        // The special values are set directly, so these rows don't depend on how the text "nan" or
        // "inf" is parsed. A null start makes an empty juce::String, which matches neither word.
        if (juce::String (c.start) == "nan")
            f.edit->state.setProperty ("selected_range_start", std::numeric_limits<double>::quiet_NaN(), nullptr);

        if (juce::String (c.end) == "inf")
            f.edit->state.setProperty ("selected_range_end", std::numeric_limits<double>::infinity(), nullptr);

        EXPECT_EQ (EditOperations::getSelectedRange (*f.edit), c.range);
        EXPECT_EQ (EditOperations::getSelectedRangeOrWholeEdit (*f.edit), c.rangeOrWholeEdit);
    }

    EditOperations::setSelectedRange (*f.edit, 1.0, 2.0);
    EditOperations::clearSelectedRange (*f.edit);
    // A missing property also converts to 0.0, so these two checks hold whether clearing writes
    // zeros or removes the properties.
    EXPECT_EQ ((double) f.edit->state["selected_range_start"], 0.0);
    EXPECT_EQ ((double) f.edit->state["selected_range_end"], 0.0);
}

//==============================================================================
namespace
{
    /** T0: A 0-10, B 10-20, a MIDI clip M 2-4; T1: C 5-15; T2: D 20-30. */
    struct TargetFixture  : public EditOperationsFixture
    {
        // The times are chosen for their edges: B starts exactly where A ends, D starts exactly
        // where B ends, C lies across the border of A and B, and M lies wholly inside A. Many
        // expectations below rest on these relations, so moving one clip changes several tables.
        TargetFixture()
        {
            clip (0, "A", 0.0, 10.0);
            clip (0, "B", 10.0, 20.0);
            midiClip (0, "M", 2.0, 4.0);
            clip (1, "C", 5.0, 15.0);
            clip (2, "D", 20.0, 30.0);
        }
    };
}

// Candidates are the selected audio clips, the audio clips of selected tracks or, with nothing
// selected, those of the whole edit. A range then keeps the clips that overlap it; touching at an
// end is not enough. With T2 and T0 selected and the range 12 to 25, A ends at 10 and drops out,
// while B (10 to 20) and D (20 to 30) stay.
TEST (EditOperations, TargetClipsAndTheCommandsTheyEnable)
{
    struct Case
    {
        juce::StringArray selected;
        double rangeStart, rangeEnd;
        // Clip names joined by spaces in the order returned, so the order of the targets is
        // checked along with their number.
        const char* targets;
    };

    const Case cases[] =
    {
        { {}, 0.0, 0.0, "" },                       // nothing selected, no range: nothing to act on
        { {}, 12.0, 14.0, "B C" },
        { {}, 10.0, 10.0, "C" },                    // an empty range at 10 s: the clips strictly around it
        { {}, 20.0, 25.0, "D" },                    // B only touches the range
        { {}, 0.0, 40.0, "A B C D" },               // the MIDI clip is never a target
        { { "C", "A" }, 0.0, 0.0, "C A" },          // selection order
        { { "C", "A" }, 12.0, 14.0, "C" },
        { { "A" }, 10.0, 12.0, "" },                // touching at the end
        { { "M" }, 0.0, 0.0, "" },
        { { "T0" }, 0.0, 0.0, "A B" },
        { { "T2", "T0" }, 12.0, 25.0, "B D" },      // tracks in track order
        { { "T1" }, 20.0, 30.0, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.selected.joinIntoString (",") + " range " + juce::String (c.rangeStart) + "-" + juce::String (c.rangeEnd));
        TargetFixture f;
        f.select (c.selected);
        EditOperations::setSelectedRange (*f.edit, c.rangeStart, c.rangeEnd);

        auto targets = EditOperations::getTargetClips (*f.edit, f.selection);
        EXPECT_EQ (f.names (targets), c.targets);

        const bool any = juce::String (c.targets).isNotEmpty();
        EXPECT_EQ (EditOperations::canCopy (*f.edit, f.selection), any);
        EXPECT_EQ (EditOperations::canRemove (*f.edit, f.selection), any);
        EXPECT_EQ (EditOperations::canDelete (*f.edit, f.selection), any);
        // Having targets is not enough here, the range must also have a length. The empty range at
        // 10 s has C as a target, and a selection without a range has its clips, but both give
        // false.
        EXPECT_EQ (EditOperations::hasClipsInSelectedRange (*f.edit, f.selection), any && c.rangeEnd > c.rangeStart);
    }
}

TEST (EditOperations, ClipAndTrackSelectionQueries)
{
    TargetFixture f;

    // Clips keep the order in which they were selected, and the MIDI clip is dropped. Their tracks
    // come in track order, and Track 1 appears once although both M and A lie on it.
    f.select ({ "D", "C", "M", "A" });
    EXPECT_EQ (f.names (EditOperations::getSelectedAudioClips (f.selection)), "D C A");
    EXPECT_EQ (f.names (EditOperations::getTargetTracks (f.selection)), "Track 1 Track 2 Track 3");
    // Selecting clips does not count as selecting their tracks, and the same holds the other way
    // round further down, where selected tracks give no selected clips.
    EXPECT_TRUE (EditOperations::getSelectedAudioTracks (f.selection).isEmpty());

    f.select ({ "T2", "T0" });
    EXPECT_EQ (f.names (EditOperations::getSelectedAudioTracks (f.selection)), "Track 1 Track 3");
    EXPECT_EQ (f.names (EditOperations::getTargetTracks (f.selection)), "Track 1 Track 3");
    EXPECT_EQ (f.names (EditOperations::getClipsOfSelectedTracks (f.selection)), "A B D");
    EXPECT_TRUE (EditOperations::getSelectedAudioClips (f.selection).isEmpty());

    EXPECT_EQ (f.names (EditOperations::getAudioClipsOfTrack (f.track (0))), "A B");
    // A default range means no restriction here, so it returns the audio clips of the whole edit.
    EXPECT_EQ (f.names (EditOperations::getAudioClipsInRange (*f.edit, {})), "A B C D");
    // A ends at 10 and D starts at 20, so both merely touch the range and are left out; C overlaps
    // it from 10 to 15.
    EXPECT_EQ (f.names (EditOperations::getAudioClipsInRange (*f.edit, { 10.0, 20.0 })), "B C");

    // Selecting a track after a clip of it replaces the clip: each clip is a target once.
    f.select ({ "A" });
    f.selection.addToSelection (&f.track (0));
    EXPECT_EQ (f.names (EditOperations::getTargetClips (*f.edit, f.selection)), "A B");
}

TEST (EditOperations, PasteAndInsertNeedClipboardContentAndASelection)
{
    struct Case
    {
        bool content;
        juce::StringArray selected;
        bool enabled;
    };

    // Both conditions must hold, and a selected track serves as well as a selected clip. The rows
    // without content come before those that fill the clipboard, which is a shared instance and
    // not part of the edit.
    const Case cases[] =
    {
        { false, {}, false },
        { false, { "A" }, false },
        { true, {}, false },
        { true, { "A" }, true },
        { true, { "T2" }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.content ? "content, " : "empty, ") + c.selected.joinIntoString (","));
        TargetFixture f;
        f.select (c.selected);

        // The content holds no clips at all: the two queries ask whether the clipboard has
        // content, not what is in it.
        if (c.content)
            te::Clipboard::getInstance()->setContent (std::make_unique<te::Clipboard::Clips>());

        EXPECT_EQ (EditOperations::canPaste (*f.edit, f.selection), c.enabled);
        EXPECT_EQ (EditOperations::canInsert (*f.edit, f.selection), c.enabled);
    }
}

TEST (EditOperations, CombineNeedsTwoClipsOnOneTrack)
{
    struct Case
    {
        juce::StringArray selected;
        bool expected;
    };

    // Two clips must share a track; two clips spread over two tracks don't qualify. They need not
    // follow each other, since M lies inside A. An empty selection gives false and does not fall
    // back to the whole edit, where the first track alone has three clips.
    const Case cases[] =
    {
        { {}, false },
        { { "A", "B" }, true },
        { { "A", "C" }, false },        // one on each of two tracks
        { { "A", "M" }, true },         // clips of any kind count
        { { "T0" }, true },             // A, B and M
        { { "T1" }, false },
        { { "T1", "T2" }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.selected.joinIntoString (","));
        TargetFixture f;
        f.select (c.selected);
        EXPECT_EQ (EditOperations::canCombine (*f.edit, f.selection), c.expected);
    }
}

TEST (EditOperations, SplitNeedsThePlayPositionInsideAClipItWouldActOn)
{
    struct Case
    {
        juce::StringArray selected;
        double position;
        bool expected;
    };

    // The position must lie strictly inside a clip. At 20 s B has just ended, D is just starting
    // and C ended at 15, so there is nothing to split, whereas at 10 s C still runs from 5 to 15.
    // A selection narrows the search to its own clips or tracks, and the end of D at 30 s doesn't
    // count either.
    const Case cases[] =
    {
        { {}, 5.0, true },
        { {}, 10.0, true },             // C runs across 10 s
        { {}, 20.0, false },            // B ends and D starts exactly here
        { {}, 45.0, false },
        { { "A" }, 5.0, true },
        { { "A" }, 12.0, false },       // B and C hold 12 s, but they are not selected
        { { "M" }, 3.0, true },         // a selected clip of any kind
        { { "T1" }, 12.0, true },
        { { "T2" }, 12.0, false },
        { { "T2" }, 30.0, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.selected.joinIntoString (",") + " at " + juce::String (c.position));
        TargetFixture f;
        f.select (c.selected);
        f.setPlayPosition (c.position);
        EXPECT_EQ (EditOperations::canSplit (*f.edit, f.selection), c.expected);
    }

    // With nothing selected only audio clips count.
    EditOperationsFixture midiOnly (1);
    // A separate edit is needed because in TargetFixture the audio clip A covers the whole of M,
    // so a position inside M would be splittable through A.
    midiOnly.midiClip (0, "M", 2.0, 4.0);
    midiOnly.setPlayPosition (3.0);
    EXPECT_FALSE (EditOperations::canSplit (*midiOnly.edit, midiOnly.selection));
}

//==============================================================================
TEST (EditOperations, ExportTablesTakeChannelsFromThePosition)
{
    EditOperationsFixture f (12);
    f.clip (1, "one", 0.0, 1.0);
    f.clip (8, "eight", 0.0, 1.0);
    // The stereo flags are set to the opposite of the expected channel counts, to show that the
    // tables ignore them: track 1 is flagged stereo but gives 1 channel, and track 8 is flagged
    // mono but gives 2.
    EditOperations::setTrackStereo (f.track (1), true);
    EditOperations::setTrackStereo (f.track (8), false);

    // Writes a table as "index:channels" pairs with zero-based audio track indices, so "8:2" is
    // the ninth audio track with two channels.
    auto describe = [&] (const juce::Array<EditOperations::TrackChannels>& table)
    {
        juce::StringArray items;

        for (auto& e : table)
            items.add (juce::String (EditOperations::getAudioTrackIndex (e.track)) + ":" + juce::String (e.numChannels));

        return items.joinIntoString (" ");
    };

    EXPECT_EQ (describe (EditOperations::getTracksWithClips (*f.edit)), "1:1 8:2");

    struct Case
    {
        int numTracks, layout;
        const char* expected;
    };

    // In these tables tracks 0 to 3 take one channel and tracks 4 to 7 take two. Layout 0 lists
    // the first eight tracks and layout 1 leaves out 2, 3 and 6. The unknown layouts 2 and -1 give
    // an empty table. With five tracks, layout 1 stops after track 4.
    const Case cases[] =
    {
        { 12, 0, "0:1 1:1 2:1 3:1 4:2 5:2 6:2 7:2" },
        { 12, 1, "0:1 1:1 4:2 5:2 7:2" },
        { 12, 2, "" },
        { 12, -1, "" },
        { 5, 1, "0:1 1:1 4:2" },        // an edit with fewer tracks gives what it has
        { 0, 0, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numTracks) + " tracks, layout " + juce::String (c.layout));
        EditOperationsFixture g (c.numTracks);
        EXPECT_EQ (describe (EditOperations::getPolyFileTracks (*g.edit, c.layout)), c.expected);
        // These edits have no clips, so the clip-based table is empty while the layout tables
        // above are still filled: a layout doesn't depend on content.
        EXPECT_TRUE (EditOperations::getTracksWithClips (*g.edit).isEmpty());
    }
}

TEST (EditOperations, MuteAndSoloArePackedAndRestored)
{
    EditOperationsFixture f (4);
    f.track (0).setMute (true);
    f.track (1).setSolo (true);
    f.track (2).setMute (true);
    f.track (2).setSolo (true);

    auto states = EditOperations::getMuteAndSoloStates (*f.edit);
    // Mute sits in the low byte and solo in the high byte of the 16-bit value, one value per audio
    // track in order. The third track has both, 0x0001 + 0x0100 = 0x0101.
    EXPECT_EQ (states, juce::Array<juce::uint16> ({ 0x0001, 0x0100, 0x0101, 0x0000 }));

    EditOperations::resetMuteAndSolo (*f.edit);
    EXPECT_EQ (EditOperations::getMuteAndSoloStates (*f.edit), juce::Array<juce::uint16> ({ 0, 0, 0, 0 }));

    EditOperations::restoreMuteAndSolo (*f.edit, states);
    EXPECT_EQ (EditOperations::getMuteAndSoloStates (*f.edit), states);

    // Tracks beyond a shorter array are cleared.
    EditOperations::restoreMuteAndSolo (*f.edit, { 0x0100 });
    EXPECT_EQ (EditOperations::getMuteAndSoloStates (*f.edit), juce::Array<juce::uint16> ({ 0x0100, 0, 0, 0 }));
}

namespace
{
    /** Audio tracks with the test gain plugin after their default volume and meter. */
    struct MixFixture  : public EditOperationsFixture
    {
        // The plugin type must be registered with the engine before the loop, because addGain
        // creates the plugin by its type name.
        explicit MixFixture (int numTracks) : EditOperationsFixture (numTracks)
        {
            engine->getPluginManager().createBuiltInType<voxlane_test::TestGainPlugin>();

            for (int i = 0; i < numTracks; ++i)
                addGain (i);
        }

        // Index -1 appends, so the gain plugin comes after those already on the track. The
        // returned pointer doesn't own the plugin; the track's plugin list keeps it alive.
        te::Plugin* addGain (int trackIndex)
        {
            auto p = edit->getPluginCache().createNewPlugin (voxlane_test::TestGainPlugin::xmlTypeName, {});
            return track (trackIndex).pluginList->insertPlugin (p, -1, nullptr).get();
        }

        // This is the slider position, not decibels. The tests convert with exp ((dB - 6) / 20),
        // so 0 dB is exp (-0.3) = 0.7408182 and +3 dB is exp (-0.15) = 0.8607080.
        float fader (int trackIndex)        { return track (trackIndex).getVolumePlugin()->getSliderPos(); }

        // Gives one digit per plugin in list order: volume, meter, then the gain plugins. "110"
        // means that the gain plugin is off.
        juce::String enabledFlags (int trackIndex)
        {
            juce::String flags;

            for (auto* p : *track (trackIndex).pluginList)
                flags << (p->isEnabled() ? "1" : "0");

            return flags;
        }
    };
}

TEST (EditOperations, MixStatesArePreparedForARenderAndRestored)
{
    // The two tracks differ in every captured value: the first is muted, at +3 dB and has its gain
    // plugin on, the second is soloed, at 0 dB and has it off. A restore that mixed up the tracks
    // would therefore fail.
    MixFixture f (2);
    f.track (0).setMute (true);
    f.track (1).setSolo (true);
    f.track (0).getVolumePlugin()->setSliderPos (std::exp ((3.0f - 6.0f) / 20.0f));       // +3 dB
    (*f.track (1).pluginList)[2]->setEnabled (false);

    // The snapshot has to be taken before prepareTracksForRender, which overwrites the mute, solo,
    // fader and plugin settings it holds.
    auto states = EditOperations::captureTrackStates (*f.edit);
    ASSERT_EQ (states.size(), 2);
    EXPECT_TRUE (states[0].mute);
    EXPECT_FALSE (states[0].solo);
    EXPECT_NEAR (states[0].volumeDb, 3.0f, 1.0e-4f);
    EXPECT_NEAR (states[1].volumeDb, 0.0f, 1.0e-4f);
    EXPECT_EQ (states[0].pluginEnabled, juce::Array<bool> ({ true, true, true }));
    EXPECT_EQ (states[1].pluginEnabled, juce::Array<bool> ({ true, true, false }));

    EditOperations::prepareTracksForRender (*f.edit);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        // The false argument asks for the track's own setting, without mute or solo that reaches
        // it through other tracks.
        EXPECT_FALSE (f.track (i).isMuted (false));
        EXPECT_FALSE (f.track (i).isSolo (false));
        // The faders are put at 0 dB for the render: the first track moves down from +3 dB, the
        // second is already there.
        EXPECT_NEAR (f.fader (i), 0.7408182f, 1.0e-6f);
        EXPECT_EQ (f.enabledFlags (i), "110");      // volume and meter can't be disabled
    }

    // Preparing the tracks leaves the master volume plugin enabled.
    EXPECT_TRUE (f.edit->getMasterVolumePlugin()->isEnabled());

    EditOperations::restoreTrackStates (*f.edit, states);
    EXPECT_TRUE (f.track (0).isMuted (false));
    EXPECT_TRUE (f.track (1).isSolo (false));
    EXPECT_NEAR (f.fader (0), 0.8607080f, 1.0e-6f);
    EXPECT_NEAR (f.fader (1), 0.7408182f, 1.0e-6f);
    EXPECT_EQ (f.enabledFlags (0), "111");
    // The gain plugin was already off before the capture, so it has to stay off; switching
    // everything back on would give "111".
    EXPECT_EQ (f.enabledFlags (1), "110");

}

TEST (EditOperations, RestoreLeavesWhatTheSnapshotDoesNotHold)
{
    MixFixture f (1);
    // The snapshot holds one track with three plugin flags. What is added after it has no entry
    // there, and the restore must neither fail on it nor change it.
    auto states = EditOperations::captureTrackStates (*f.edit);
    EditOperations::prepareTracksForRender (*f.edit);

    // Added while the render ran: a plugin on the first track, a whole track after it.
    auto* added = f.addGain (0);
    f.edit->ensureNumberOfAudioTracks (2);
    f.addGain (1);
    f.track (1).setMute (true);
    f.track (1).getVolumePlugin()->setSliderPos (std::exp ((-6.0f - 6.0f) / 20.0f));
    // The XML is taken after the last change to the new track, so comparing it later covers all of
    // the track's stored properties at once, including mute and the fader at -6 dB.
    auto untouched = f.track (1).state.toXmlString();

    EditOperations::restoreTrackStates (*f.edit, states);
    // The first three flags come from the snapshot, which switches the original gain plugin back
    // on; the fourth belongs to the added plugin and was on already.
    EXPECT_EQ (f.enabledFlags (0), "1111");
    EXPECT_TRUE (added->isEnabled());
    // Unlike restoreMuteAndSolo, which clears tracks beyond its array, this restore leaves tracks
    // beyond the snapshot as they are.
    EXPECT_EQ (f.track (1).state.toXmlString(), untouched);
    EXPECT_TRUE (f.track (1).isMuted (false));
    EXPECT_EQ (f.enabledFlags (1), "111");
}

//==============================================================================
TEST (EditOperations, InputAssignmentsAreSavedAndRestoredAroundTheDevice)
{
    voxlane_test::PlaybackFixture f (4);

    // Without a playback context there are no inputs to save.
    EXPECT_TRUE (EditOperations::getInputAssignments (*f.edit).empty());

    // The context is fetched after the empty check above, which needs an edit that has none yet.
    auto& context = f.context();
    ASSERT_GE (context.getAllInputs().size(), 3);
    f.input (0).setTargetTrack (f.track (2), 0, false);
    f.input (0).setRecordingEnabled (f.track (2), true);
    f.input (1).setTargetTrack (f.track (0), 0, false);

    auto saved = EditOperations::getInputAssignments (*f.edit);
    // Every input gets an entry, routed or not. An input without a target has an invalid track ID,
    // as the third one shows.
    ASSERT_EQ ((int) saved.size(), context.getAllInputs().size());
    EXPECT_EQ (saved[0].deviceName, f.input (0).owner.getName());
    EXPECT_EQ (saved[0].track, f.track (2).itemID);
    EXPECT_TRUE (saved[0].armed);
    EXPECT_EQ (saved[1].deviceName, f.input (1).owner.getName());
    EXPECT_EQ (saved[1].track, f.track (0).itemID);
    EXPECT_FALSE (saved[1].armed);
    EXPECT_FALSE (saved[2].track.isValid());

    // The routing is lost while the device is away, and a track goes meanwhile.
    f.input (0).clearFromTracks();
    f.input (1).clearFromTracks();
    // Input 2 gets a live target while its saved entry is pointed at the track about to be
    // removed, so a restore that cleared inputs before looking up the saved track would be
    // noticed.
    f.input (2).setTargetTrack (f.track (3), 0, false);
    // Holding a reference keeps the track object alive after its state is removed, so that
    // isDetached can still be asked.
    te::Track::Ptr gone (&f.track (1));
    saved[2].track = f.track (1).itemID;
    saved[2].armed = true;
    f.edit->state.removeChild (f.track (1).state, nullptr);
    ASSERT_TRUE (gone->isDetached());

    // The reopened device may list its inputs in another order: names decide.
    std::reverse (saved.begin(), saved.end());
    // The list is a shared variable from which restoreInputAssignments takes its entries, so it
    // must be set before that call.
    EditOperations::savedInputAssignments = saved;
    EditOperations::restoreInputAssignments (*f.edit);
    // Tracks are found by item ID, not by position. With the second track gone, the former third
    // is now f.track (1) and the former fourth is f.track (2), and the saved routing still reaches
    // the right ones.
    EXPECT_EQ (f.input (0).getTargetTracks(), juce::Array<te::AudioTrack*> (&f.track (1)));     // once the third track
    EXPECT_TRUE (f.input (0).isRecordingEnabled (f.track (1)));
    EXPECT_EQ (f.input (1).getTargetTracks(), juce::Array<te::AudioTrack*> (&f.track (0)));
    EXPECT_FALSE (f.input (1).isRecordingEnabled (f.track (0)));
    EXPECT_EQ (f.input (2).getTargetTracks(), juce::Array<te::AudioTrack*> (&f.track (2)));     // left as it was
    // A saved track that no longer exists is passed over without a message to the user.
    EXPECT_TRUE (f.ui->warnings.isEmpty());
    EditOperations::savedInputAssignments.clear();
}

TEST (EditOperations, WhileRecordingTheRoutingStaysButTheArmingFollows)
{
    voxlane_test::PlaybackFixture f (2);
    // Input 0 ends up on the first track and armed, while input 1 is routed but not armed, so both
    // a refused change of track and an accepted change of arming can be seen.
    f.routeAndArm ({ 0 });
    f.input (1).setTargetTrack (f.track (1), 0, false);
    ASSERT_FALSE (f.input (1).isRecordingEnabled (f.track (1)));

    auto& transport = f.transport();
    transport.record (false);
    ASSERT_TRUE (transport.isRecording());

    // Saved as input 0 -> track 1 disarmed, input 1 -> track 1 armed.
    EditOperations::savedInputAssignments = { { f.input (0).owner.getName(), f.track (1).itemID, false },
                                              { f.input (1).owner.getName(), f.track (1).itemID, true } };
    EditOperations::restoreInputAssignments (*f.edit);

    // The two saved entries give the message twice, although input 1 is already on the track saved
    // for it.
    EXPECT_EQ (f.ui->warnings, juce::StringArray ({ "Can't change tracks whilst recording is active",
                                                    "Can't change tracks whilst recording is active" }));
    EXPECT_EQ (f.input (0).getTargetTracks(), juce::Array<te::AudioTrack*> (&f.track (0)));
    EXPECT_EQ (f.input (1).getTargetTracks(), juce::Array<te::AudioTrack*> (&f.track (1)));
    // Arming is applied even though the routing was refused: input 1 was disarmed before the
    // restore and is armed now, on the track it kept.
    EXPECT_TRUE (f.input (1).isRecordingEnabled (f.track (1)));

    // The first argument discards what was recorded, so the test leaves no new clip behind.
    transport.stop (true, false);
    EditOperations::savedInputAssignments.clear();
}
