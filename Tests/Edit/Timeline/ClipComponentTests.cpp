// Mouse gestures on regions, made of synthesized events on the components of
// a small timeline (see ClipFixture.h: 10 px a second, lanes 73 px high).

#include "ClipFixture.h"
#include "Edit/Timeline/ClipPainting.h"
#include "Edit/Timeline/EditComponent.h"
#include "Project/ProgressableJob.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;
namespace ops = Brevane::EditOperations;

namespace
{
    // Gives the position among the audio tracks, counted from 0, so that a test can compare it
    // with a lane number.
    int indexOfTrack (const te::Clip& clip)     { return ops::getAudioTrackIndex (clip.getTrack()); }
}

TEST (ClipComponent, MovesARegionToTheTrackBelowAsOneUndoStep)
{
    ClipFixture f (3);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& timeline = f.show();
    // Closes the undo step that holds the setup. Without it, undoing the gesture could also take
    // back the added clip, and the XML would not match the state saved below.
    f.startNewUndoStep();
    const auto before = f.xml();

    // Grab the upper half and drag 50 px right and one lane down.
    Gesture g (timeline, f.componentFor (clip), ClipFixture::at (12.0, 0, 10));
    // The press was 2 s into the region and that distance is kept, so a drop at 17 s puts the
    // start at 15 s. Lane 1 is the second track.
    g.dragAndRelease (ClipFixture::at (17.0, 1, 10));

    EXPECT_EQ (indexOfTrack (clip), 1);
    EXPECT_NEAR (clip.getPosition().getStart(), 15.0, 1.0e-9);
    EXPECT_NEAR (clip.getPosition().getLength(), 4.0, 1.0e-9);
    EXPECT_TRUE (f.selection.isSelected (clip));

    f.expectUndoRestores (before);
}

TEST (ClipComponent, DragOfOnePixelIsNoMoveAndAStraightDropKeepsTheTime)
{
    ClipFixture f (3);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& timeline = f.show();

    // Straight down two lanes: no horizontal movement while dragging, the
    // region lands on the third track at the same time.
    Gesture g (timeline, f.componentFor (clip), ClipFixture::at (12.0, 0, 10));
    g.drag (ClipFixture::at (12.0, 1, 10));
    // The start at 10 s is drawn at x 100, at 10 px a second. A purely vertical drag must leave it
    // there even while the pointer is over another lane.
    EXPECT_EQ (f.componentFor (clip).getX(), 100);
    g.dragAndRelease (ClipFixture::at (12.0, 2, 20));

    EXPECT_EQ (indexOfTrack (clip), 2);
    EXPECT_NEAR (clip.getPosition().getStart(), 10.0, 1.0e-9);
}

TEST (ClipComponent, ReleasedBelowTheLastTrackLandsOnTheLastTrack)
{
    ClipFixture f (3);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& timeline = f.show();

    Gesture g (timeline, f.componentFor (clip), ClipFixture::at (12.0, 0, 10));
    // Lane 5 does not exist with three tracks, so the drop is held to index 2. The time still
    // follows the pointer: 8 s to the right takes the start from 10 s to 18 s.
    g.dragAndRelease (ClipFixture::at (20.0, 5, 10));

    EXPECT_EQ (indexOfTrack (clip), 2);
    EXPECT_NEAR (clip.getPosition().getStart(), 18.0, 1.0e-9);
}

TEST (ClipComponent, RefusesAStereoRegionOnAMonoTrack)
{
    ClipFixture f (2);
    ops::setTrackStereo (f.track (0), true);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& timeline = f.show();
    f.startNewUndoStep();
    const auto before = f.xml();

    Gesture g (timeline, f.componentFor (clip), ClipFixture::at (12.0, 0, 10));
    g.dragAndRelease (ClipFixture::at (20.0, 1, 10));

    // A refused drop has to give exactly one warning and one rebuild, and must leave the edit as
    // it was. The horizontal part of the drag is dropped too: the start stays at 10 s although the
    // pointer moved 8 s.
    EXPECT_EQ (f.ui->warnings, juce::StringArray ("Stereo regions cannot be moved to Mono tracks."));
    EXPECT_EQ (timeline.rebuilds, 1);
    EXPECT_EQ (indexOfTrack (clip), 0);
    EXPECT_NEAR (clip.getPosition().getStart(), 10.0, 1.0e-9);
    EXPECT_EQ (f.xml(), before);

    // The rebuilt rows show the region where it is.
    EXPECT_EQ (f.componentFor (clip).getParentComponent(), timeline.lanes[0]);
    EXPECT_EQ (f.componentFor (clip).getX(), 100);
}

TEST (ClipComponent, MovesSnapToThePlayheadAndStopAtZero)
{
    ClipFixture f (1);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& timeline = f.show();
    f.edit->getTransport().setCurrentPosition (30.0);

    struct Case { const char* name; double dropAt; double expectedStart; };

    // Snapping works at less than 10 px, or 1 s here. A drop at 31.1 would start the region at
    // 29.1, 9 px before the playhead, so it snaps to 30; a drop at 31.0 gives 29.0, 10 px away,
    // and stays. A drop at 28.9 would end it at 30.9, so the end snaps to 30 and the start becomes
    // 26.
    const Case cases[] =
    {
        { "start 9 px before the playhead",  31.1, 30.0 },
        { "start 10 px before the playhead", 31.0, 29.0 },
        { "end 9 px after the playhead",     28.9, 26.0 },
        { "left of zero",                     1.0,  0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts the region back directly in the model. The components must then be laid out again,
        // or the press at 12 s would meet the region where the previous case left it.
        clip.setStart (10.0, false, true);
        timeline.layOut();

        // Pressed 2 s into the region: unsnapped, it would start 2 s before the drop point.
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (12.0, 0, 10));
        g.dragAndRelease (ClipFixture::at (c.dropAt, 0, 10));

        EXPECT_NEAR (clip.getPosition().getStart(), c.expectedStart, 1.0e-9);
        EXPECT_NEAR (clip.getPosition().getLength(), 4.0, 1.0e-9);
    }
}

TEST (ClipComponent, TrimsStopAtTheSourceAndKeepALength)
{
    ClipFixture f (1);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0, 2.0);
    auto& timeline = f.show();

    struct Case { const char* name; double pressAt; double dropAt; double start, end, offset; };

    // The offset moves with the start, so the sound stays at its place in time. With 2 s of source
    // before the region, the start can go back from 10 s to 8 s at most, where the offset reaches
    // 0. Trimming past the opposite edge leaves 0.01 s: the start stops at 13.99, and the offset
    // becomes 2 + 3.99 = 5.99.
    const Case cases[] =
    {
        { "end 5 s later",                    13.9, 18.9, 10.0, 19.0, 2.0 },
        { "end far before the start",         13.9,  2.0, 10.0, 10.01, 2.0 },
        { "start 1 s earlier",                10.1,  9.1,  9.0, 14.0, 1.0 },
        { "start before the source begins",   10.1,  1.1,  8.0, 14.0, 0.0 },
        { "start far past the end",           10.1, 40.0, 13.99, 14.0, 5.99 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from 10 s to 14 s at offset 2, so one trim does not build on another.
        te::ClipPosition original;
        original.time = { 10.0, 14.0 };
        original.offset = 2.0;
        clip.setPosition (original);
        timeline.layOut();

        // Both press points are 1 px inside an edge and in the lower half of the lane, which makes
        // the gesture a trim and not a move.
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (c.pressAt, 0, 50));
        g.dragAndRelease (ClipFixture::at (c.dropAt, 0, 50));

        EXPECT_NEAR (clip.getPosition().getStart(), c.start, 1.0e-9);
        EXPECT_NEAR (clip.getPosition().getEnd(), c.end, 1.0e-9);
        EXPECT_NEAR (clip.getPosition().getOffset(), c.offset, 1.0e-9);
    }
}

TEST (ClipComponent, TimeStretchKeepsASpeedThatCanPlay)
{
    ClipFixture f (1);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& audio = dynamic_cast<te::AudioClipBase&> (clip);
    auto& timeline = f.show();
    f.view.timeStretchMode = true;

    // 40 px wide, dragged 40 px right: twice as long at half the speed, and only
    // the width changes until the release.
    {
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (13.9, 0, 50));
        g.drag (ClipFixture::at (17.9, 0, 50));
        // During the drag the component alone is wider, 80 px for 8 s, while the clip keeps its 4
        // s. The new speed and length are written on release.
        EXPECT_EQ (f.componentFor (clip).getWidth(), 80);
        EXPECT_NEAR (clip.getPosition().getLength(), 4.0, 1.0e-9);
        g.release (ClipFixture::at (17.9, 0, 50));
    }

    EXPECT_NEAR (audio.getSpeedRatio(), 0.5, 1.0e-9);
    EXPECT_NEAR (clip.getPosition().getLength(), 8.0, 1.0e-9);
    EXPECT_EQ (audio.getTimeStretchMode(), te::TimeStretcher::soundtouchBetter);

    // Dragged far left past the start: the region keeps a pixel's worth and a
    // finite, positive speed.
    timeline.layOut();
    {
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (17.9, 0, 50));
        g.dragAndRelease (ClipFixture::at (0.5, 0, 50));
    }

    EXPECT_TRUE (std::isfinite (audio.getSpeedRatio()));
    // The 8 s region is 80 px wide and stops at 1 px, or 0.1 s. It is then 80 times shorter, so
    // its speed of 0.5 becomes 40. Without that lower limit the length could reach zero and the
    // speed would no longer be finite.
    EXPECT_NEAR (audio.getSpeedRatio(), 0.5 * 80.0, 1.0e-9);
    EXPECT_NEAR (clip.getPosition().getLength(), 0.1, 1.0e-9);
}

TEST (ClipComponent, PressingAJoinBandCombinesTheTwoRegions)
{
    struct Case { const char* name; double gap; bool joins; };

    // The gap limit is 0.05 s and includes that value. One step above it, the same pixel is an
    // ordinary left edge, and pressing it combines nothing.
    const Case cases[] =
    {
        { "0.05 s apart", 0.05, true },
        { "0.06 s apart", 0.06, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClipFixture f (1);
        auto& first = f.addClip (f.track (0), 10.0, 5.0);
        auto& second = f.addClip (f.track (0), 15.0 + c.gap, 5.0);
        auto& timeline = f.show();
        auto& component = f.componentFor (second);

        EXPECT_EQ (component.getZoneAt (1, 50), c.joins ? ClipComponent::Zone::leftJoin : ClipComponent::Zone::leftEdge);

        // The gesture takes its point in the timeline's coordinates, so the component's position
        // is added to the spot 1 px in and 50 px down.
        Gesture g (timeline, component, component.getPosition() + juce::Point<int> (1, 50));
        g.release (g.down);

        if (c.joins)
        {
            ASSERT_EQ (timeline.combined.size(), 1);
            ASSERT_EQ (timeline.combined[0].size(), 2);
            // The pressed region comes first in the list and its neighbour second, although the
            // neighbour is earlier in time.
            EXPECT_EQ (timeline.combined[0][0].get(), &second);
            EXPECT_EQ (timeline.combined[0][1].get(), &first);
        }
        else
        {
            EXPECT_TRUE (timeline.combined.isEmpty());
        }
    }
}

TEST (ClipComponent, PressingAJoinBandOnTheTimelineGivesOneRegionAsOneUndoStep)
{
    ClipFixture f (1);
    TemporaryFolder folder;
    auto projectFile = folder.getChildFile ("Show/Show.vxp");
    ASSERT_TRUE (projectFile.create());
    // Tells the edit where its project file is, since this edit was not opened from one. The
    // sources below are written to the Podcast folder beside that file.
    f.edit->editFileRetriever = [projectFile] { return projectFile; };

    auto source = [&] (const char* name, float value)
    {
        return writeConstantWav (folder.getChildFile (juce::String ("Show/Podcast/") + name + ".wav"), { 48000.0, 1, 24, 6.0 }, value);
    };

    // The two sources have different constant levels, so a sample of the joined file shows which
    // region it came from.
    auto first = f.track (0).insertWaveClip ("host", source ("host", 0.25f), { { 10.0, 15.0 }, 0.0 }, false);
    auto second = f.track (0).insertWaveClip ("guest", source ("guest", -0.5f), { { 15.0, 20.0 }, 0.0 }, false);
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // 1000 px of lanes for the first minute.
    EditComponent timeline (*f.edit, f.selection);
    timeline.setSize (1388, 600);
    // The timeline builds its clip components as messages are handled, so they have to be waited
    // for before one can be pressed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return timeline.getClipComponents().size() == 2; }, 5000));
    f.startNewUndoStep();
    const auto before = f.xml();

    ClipComponent* pressed = nullptr;

    for (auto* c : timeline.getClipComponents())
        if (&c->getClip() == second.get())
            pressed = c;

    ASSERT_NE (pressed, nullptr);
    ASSERT_EQ (pressed->getZoneAt (1, 50), ClipComponent::Zone::leftJoin);

    // Here the component is also the reference for the coordinates, so the point is local to it
    // and needs no offset.
    Gesture g (*pressed, *pressed, { 1, 50 });
    g.release (g.down);
    // Releases the test's own references, so that they do not keep the two original clips alive
    // once the join has replaced them.
    first = nullptr;
    second = nullptr;

    // Waits for the render job to be gone as well as for the single clip, because either could
    // come first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.track (0).getClips().size() == 1 && ops::currentRenderJob == nullptr; }, 30000));
    pumpMessagesFor (100);

    auto* joined = dynamic_cast<te::AudioClipBase*> (f.track (0).getClips()[0].get());
    ASSERT_NE (joined, nullptr);
    EXPECT_NEAR (joined->getPosition().getStart(), 10.0, 1.0e-9);
    EXPECT_NEAR (joined->getPosition().getEnd(), 20.0, 1.0e-9);

    auto samples = readWav (joined->getCurrentSourceFile());
    // Ten seconds at 48 kHz are 480000 samples, with the seam at 240000. Sample 1000 therefore
    // lies in the first region and sample 479000 in the second.
    ASSERT_EQ (samples.getNumSamples(), 480000);
    EXPECT_NEAR (samples.getSample (0, 1000), 0.25f, 1.0e-6f);
    EXPECT_NEAR (samples.getSample (0, 479000), -0.5f, 1.0e-6f);

    f.expectUndoRestores (before);
}

TEST (ClipComponent, RegionsOfOneFileShareAWaveformAndAStretchedOneShowsItsCopyOnceMade)
{
    ClipFixture f (2);
    TemporaryFolder folder;
    auto file = writeSineWav (folder.getChildFile ("take.wav"), { 48000.0, 1, 24, 2.0 }, 440.0, 0.5f);
    auto a = f.track (0).insertWaveClip ("a", file, { { 0.0, 1.0 }, 0.0 }, false);
    auto b = f.track (1).insertWaveClip ("b", file, { { 5.0, 6.0 }, 1.0 }, false);
    auto stretched = f.track (0).insertWaveClip ("c", file, { { 10.0, 12.0 }, 0.0 }, false);
    ASSERT_TRUE (a != nullptr && b != nullptr && stretched != nullptr);
    stretched->setSpeedRatio (0.5);
    stretched->setTimeStretchMode (te::TimeStretcher::soundtouchBetter);
    // A stretched clip plays from a rendered copy. Deleting a copy that may already exist makes
    // the region start out showing its source.
    auto proxy = te::TimeStretchProxy::getProxyFileForClip (*stretched);
    ASSERT_NE (proxy, juce::File());
    proxy.deleteFile();

    f.show();
    // Finds the component again on each call, so the wait below sees the waveform the region shows
    // at that moment.
    auto thumbnailOf = [&f] (const te::Clip& clip) { return dynamic_cast<AudioClipComponent&> (f.componentFor (clip)).getThumbnail(); };
    ASSERT_NE (thumbnailOf (*a), nullptr);
    EXPECT_EQ (thumbnailOf (*a), thumbnailOf (*b)) << "one waveform for one file";
    EXPECT_EQ (thumbnailOf (*stretched)->getFile().getFile(), file) << "the source until the copy exists";

    // The copy is made while the timeline shows the region: its waveform follows without a rebuild.
    ASSERT_TRUE (te::ProxyRenderJob::startIfNeeded (*f.engine, te::TimeStretchProxy::Params::forClip (*stretched)));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return thumbnailOf (*stretched)->getFile().getFile() == proxy; }, 30000));
    EXPECT_EQ (thumbnailOf (*a)->getFile().getFile(), file);
    // No rebuild may have happened, which shows that the existing component changed its waveform
    // by itself.
    EXPECT_EQ (f.timeline->rebuilds, 0);
    proxy.deleteFile();
}

TEST (ClipComponent, ARegionShorterThanTheJoinToleranceIsNeverJoinedWithItself)
{
    ClipFixture f (1);
    // At 0.03 s the region's own end lies within the 0.05 s tolerance of its start. A search that
    // compared times alone would find the region itself as its neighbour.
    auto& shortClip = f.addClip (f.track (0), 0.2, 0.03);
    f.view.setVisibleRange (0.0, 0.6);     // 1000 px a second: the region is 30 px wide
    auto& timeline = f.show();
    auto& component = f.componentFor (shortClip);
    ASSERT_EQ (component.getWidth(), 30);

    EXPECT_EQ (component.findJoinedNeighbour (true, 0.05), nullptr);
    EXPECT_EQ (component.findJoinedNeighbour (false, 0.05), nullptr);
    EXPECT_EQ (component.getZoneAt (1, 50), ClipComponent::Zone::leftEdge);

    Gesture g (timeline, component, component.getPosition() + juce::Point<int> (1, 50));
    g.release (g.down);
    EXPECT_TRUE (timeline.combined.isEmpty());
}

TEST (ClipComponent, CtrlClickTogglesAndAPlainClickKeepsAMultipleSelection)
{
    ClipFixture f (1);
    auto& a = f.addClip (f.track (0), 10.0, 4.0);
    auto& b = f.addClip (f.track (0), 20.0, 4.0);
    auto& timeline = f.show();
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

    // Presses 1 s into the region in its upper half and releases on the same point, so the gesture
    // is a click and not a drag.
    auto click = [&] (te::Clip& clip, juce::ModifierKeys mods)
    {
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (clip.getPosition().getStart() + 1.0, 0, 10), mods);
        g.release (g.down);
    };

    click (a, {});
    EXPECT_TRUE (f.selection.isSelected (a));

    click (b, ctrl);
    EXPECT_TRUE (f.selection.isSelected (a));
    EXPECT_TRUE (f.selection.isSelected (b));

    click (a, {});     // a plain click on a selected region keeps both
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 2);

    click (b, ctrl);   // a second Ctrl-click takes it off
    EXPECT_TRUE (f.selection.isSelected (a));
    EXPECT_FALSE (f.selection.isSelected (b));

    f.view.multiSelectMode = true;
    click (a, {});     // in multi-select mode a plain click toggles too
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 0);
}

TEST (ClipComponent, ARangeMarkedOnARegionOutlivesAClickOnAnotherAndBoundsWhatCopyAndDeleteTake)
{
    ClipFixture f (1);
    auto& a = f.addClip (f.track (0), 10.0, 10.0, 0.0, "A");
    auto& b = f.addClip (f.track (0), 30.0, 10.0, 0.0, "B");
    auto& timeline = f.show();

    auto click = [&] (te::Clip& clip)
    {
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (clip.getPosition().getStart() + 1.0, 0, 10));
        g.release (g.down);
    };

    // Dragging across the lower half of a region marks a range.
    Gesture (timeline, f.componentFor (a), ClipFixture::at (12.0, 0, 50)).dragAndRelease (ClipFixture::at (15.0, 0, 50));
    auto range = EditOperations::getSelectedRange (*f.edit);
    EXPECT_NEAR (range.getStart(), 12.0, 1.0e-9);
    EXPECT_NEAR (range.getEnd(), 15.0, 1.0e-9);

    // A click on a region selects it and leaves the range; only the ruler clears
    // it. The range bounds what the commands take, and none of it lies in B.
    click (b);
    EXPECT_TRUE (f.selection.isSelected (b));
    EXPECT_FALSE (f.selection.isSelected (a));
    EXPECT_FALSE (EditOperations::getSelectedRange (*f.edit).isEmpty());
    // B is selected but the range lies in A, so the two have nothing in common and both commands
    // are unavailable. Selecting A again below makes them available.
    EXPECT_FALSE (EditOperations::canCopy (*f.edit, f.selection));
    EXPECT_FALSE (EditOperations::canDelete (*f.edit, f.selection));

    click (a);
    ASSERT_TRUE (EditOperations::canDelete (*f.edit, f.selection));
    EXPECT_TRUE (EditOperations::canCopy (*f.edit, f.selection));
    EditOperations::deleteSelectedRange (*f.edit, f.selection, false, false);
    // Each span is start, end and source offset. A splits around the range, and its right part
    // starts at 15 s with offset 5 to keep its sound in place. B stays at 30 s, so the gap is not
    // closed.
    ClipFixture::expectSpans (f.track (0), { { 10.0, 12.0, 0.0 }, { 15.0, 20.0, 5.0 }, { 30.0, 40.0, 0.0 } });
}

TEST (ClipComponent, LongPressAndRightClickEnterLevelMode)
{
    ClipFixture f (1);
    auto& a = f.addClip (f.track (0), 10.0, 4.0);
    auto& b = f.addClip (f.track (0), 20.0, 4.0);
    auto& timeline = f.show();
    auto& ca = f.componentFor (a);
    auto& cb = f.componentFor (b);

    {
        Gesture g (timeline, ca, ClipFixture::at (11.0, 0, 50));
        EXPECT_TRUE (ca.getLongPressWatcher().isTimerRunning());
        g.drag (ClipFixture::at (11.0, 0, 51));     // one pixel cancels it
        EXPECT_FALSE (ca.getLongPressWatcher().isTimerRunning());
        g.release (ClipFixture::at (11.0, 0, 51));
    }

    EXPECT_FALSE (ca.levelMode);

    {
        Gesture g (timeline, ca, ClipFixture::at (11.0, 0, 50));
        // Calls the timer callback directly instead of waiting for it, so the long press does not
        // depend on real time.
        ca.getLongPressWatcher().timerCallback();   // the second has passed
        EXPECT_FALSE (ca.getLongPressWatcher().isTimerRunning());
        g.release (g.down);
    }

    EXPECT_TRUE (ca.levelMode);

    // A right click on the other region moves level mode there and selects it only.
    f.selection.addToSelection (&a);
    // The checks follow the press with no release in between: a right click moves level mode as
    // soon as the button goes down.
    Gesture rightClick (timeline, cb, ClipFixture::at (21.0, 0, 50), {}, true);
    EXPECT_FALSE (ca.levelMode);
    EXPECT_TRUE (cb.levelMode);
    EXPECT_EQ (f.selection.getSelectedObjects().size(), 1);
    EXPECT_TRUE (f.selection.isSelected (b));
}

TEST (ClipComponent, LevelHandleSetsTheGainFromTopToBottom)
{
    ClipFixture f (1);
    auto& clip = f.addClip (f.track (0), 10.0, 20.0);
    auto& audio = dynamic_cast<te::AudioClipBase&> (clip);
    auto& timeline = f.show();
    auto& c = f.componentFor (clip);
    c.enterLevelMode();

    // 0 dB sits at 26 % of the 73 px: y 19 (round (73 * (1 - exp (-0.3)))).
    EXPECT_EQ (c.getZoneBounds (ClipComponent::Zone::levelLine), juce::Rectangle<int> (0, 16, 200, 7));

    struct Case { int dropY; float expectedDb; };
    // Above the top edge the gain holds at 6 dB, and from the bottom edge down it holds at -100
    // dB, so a pointer outside the region cannot push it further.
    const Case cases[] = { { -30, 6.0f }, { 0, 6.0f }, { 73, -100.0f }, { 200, -100.0f } };

    for (auto& k : cases)
    {
        SCOPED_TRACE (k.dropY);
        // Brings the line back to y 19, where the next press expects it; after the previous case
        // it lies at the top or the bottom.
        audio.setGainDB (0.0f);
        Gesture g (timeline, c, ClipFixture::at (20.0, 0, 19));
        g.dragAndRelease (ClipFixture::at (20.0, 0, k.dropY));
        EXPECT_NEAR (audio.getGainDB(), k.expectedDb, 1.0e-4);
    }
}

TEST (ClipComponent, FadeHandlesFollowThePointer)
{
    ClipFixture f (1);
    auto& clip = f.addClip (f.track (0), 10.0, 20.0);
    auto& audio = dynamic_cast<te::AudioClipBase&> (clip);
    auto& timeline = f.show();
    f.startNewUndoStep();
    const auto before = f.xml();

    {
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (10.2, 0, 5));
        g.dragAndRelease (ClipFixture::at (15.0, 0, 30));
    }

    // The fade ends where the pointer is, not where the movement alone would put it: from a press
    // at 10.2 s the drag covers 4.8 s, yet the fade is 15 - 10 = 5 s. The vertical movement has no
    // effect.
    EXPECT_NEAR (audio.getFadeIn(), 5.0, 1.0e-9);
    EXPECT_EQ (f.componentFor (clip).getZoneBounds (ClipComponent::Zone::fadeInHandle), juce::Rectangle<int> (50, 0, 10, 10));

    {
        Gesture g (timeline, f.componentFor (clip), ClipFixture::at (29.5, 0, 5));
        g.dragAndRelease (ClipFixture::at (27.0, 0, 30));
    }

    // Measured back from the region's end: 30 - 27 = 3 s, although the pointer moved just 2.5 s.
    EXPECT_NEAR (audio.getFadeOut(), 3.0, 1.0e-9);

    // Each gesture is one undo step.
    f.edit->undo();
    EXPECT_NEAR (audio.getFadeOut(), 0.0, 1.0e-9);
    EXPECT_NEAR (audio.getFadeIn(), 5.0, 1.0e-9);
    f.edit->undo();
    EXPECT_EQ (f.xml(), before);
}

TEST (ClipComponent, LevelLineIsPaintedWhereTheZoneIs)
{
    ClipFixture f (1);
    auto& clip = f.addClip (f.track (0), 10.0, 20.0);
    dynamic_cast<te::AudioClipBase&> (clip).setGainDB (-6.0f);
    f.show();
    auto& c = f.componentFor (clip);
    c.enterLevelMode();

    // -6 dB: y = round (73 * (1 - exp (-0.6))) = 33.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }

    const auto body = ClipPainting::getBodyColour (1);
    // The 7 px zone is centred on y 33 and covers 30 to 36. Its first and last rows must be
    // painted, and the rows just outside, 29 and 37, must show the plain body.
    EXPECT_EQ (image.getPixelAt (20, 29), body);
    EXPECT_NE (image.getPixelAt (20, 30), body);
    EXPECT_NE (image.getPixelAt (20, 36), body);
    EXPECT_EQ (image.getPixelAt (20, 37), body);

    // In level mode a selected region shows no frame.
    EXPECT_TRUE (f.selection.isSelected (clip));
    EXPECT_EQ (image.getPixelAt (3, 50), body);
}

TEST (ClipComponent, AMonoRegionMovesOntoAStereoTrackAndCutsWhatItCovers)
{
    ClipFixture f (2);
    ops::setTrackStereo (f.track (1), true);
    auto& clip = f.addClip (f.track (0), 10.0, 4.0);
    auto& under = f.addClip (f.track (1), 14.0, 6.0);
    auto& timeline = f.show();

    // Dropped 2 s later on the stereo track, over the start of the region there.
    Gesture g (timeline, f.componentFor (clip), ClipFixture::at (11.0, 0, 10));
    // The press was 1 s into the region, so the drop at 13 s gives 12 s to 16 s. The region on the
    // stereo track ran from 14 s to 20 s and loses the covered 2 s, so it now starts at 16 s with
    // its end unchanged.
    g.dragAndRelease (ClipFixture::at (13.0, 1, 10));

    EXPECT_TRUE (f.ui->warnings.isEmpty());
    EXPECT_EQ (indexOfTrack (clip), 1);
    EXPECT_NEAR (clip.getPosition().getStart(), 12.0, 1.0e-9);
    EXPECT_EQ (indexOfTrack (under), 1);
    EXPECT_NEAR (under.getPosition().getStart(), 16.0, 1.0e-9);
    EXPECT_NEAR (under.getPosition().getEnd(), 20.0, 1.0e-9);
}
