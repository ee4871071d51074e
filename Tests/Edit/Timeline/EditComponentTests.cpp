/*
 * Drives the timeline, its lanes, playhead and scroll bar over small edits and checks the view
 * range, pixel bounds, layout counts and painted pictures. Timeline fills an edit, builds the
 * component on it and runs the message loop until the rows stand; a test then changes the edit,
 * the view or the transport and compares. Rows and layouts are deferred, so messages must be
 * pumped before they are checked, whereas a synchronous slider or scroll bar notification changes
 * the view at once. Two tests do without Timeline and use bare lanes or the static bounds
 * function.
 */
#include "Engine/EditingFixture.h"
#include "Engine/PlaybackFixture.h"
#include "Edit/Timeline/EditComponent.h"
#include "Edit/Timeline/TrackComponent.h"
#include "Edit/Timeline/TrackHeaderComponent.h"
#include "Edit/Timeline/ClipComponent.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

#include <cmath>

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    // 368 px of headers + 1000 px of lanes + the 20-px vertical scroll bar.
    constexpr int timelineWidth = 1388;

    /** A timeline on a small edit, sized and past its first asynchronous update
        (rows built, zoom slider settled). */
    struct Timeline
    {
        // prepare runs before the component exists, because a stored view range and the clips that
        // bound it are read while the timeline opens. Added later, they would be a change to a
        // running timeline instead.
        explicit Timeline (int numTracks = 3, std::function<void (te::Edit&)> prepare = {})
            : f (numTracks)
        {
            if (prepare)
                prepare (*f.edit);

            timeline = std::make_unique<EditComponent> (*f.edit, f.selection);
            timeline->setSize (timelineWidth, 600);
            settle();
        }

        void settle()
        {
            // The result is not checked: if no rows appear within 2 s the test goes on and fails
            // on its own expectations. The further 50 ms let messages posted during the build
            // arrive.
            voxlane_test::pumpMessagesUntil ([this] { return timeline->getTrackComponents().size() > 0; }, 2000);
            voxlane_test::pumpMessagesFor (50);
        }

        EditViewState& view() const     { return timeline->getEditViewState(); }

        // Declared before the timeline so that it is destroyed after it: the component is built on
        // this edit and selection and must not outlive them.
        voxlane_test::EditingFixture f;
        std::unique_ptr<EditComponent> timeline;
    };

    // Adds the child that the view range is restored from, without an undo manager. Call it from
    // prepare: the range has to be in the edit before the EditComponent is built.
    void storeView (te::Edit& edit, double x1, double x2)
    {
        juce::ValueTree v ("EDITVIEWSTATE");
        v.setProperty ("viewX1", x1, nullptr);
        v.setProperty ("viewX2", x2, nullptr);
        edit.state.appendChild (v, nullptr);
    }

    // Puts the clip on the first track. Nothing here writes the named file, so these clips serve
    // for their times and bounds and not for a waveform.
    void addClipFrom (te::Edit& edit, double start, double length)
    {
        auto* track = te::getAudioTracks (edit)[0];
        juce::ValueTree v (te::IDs::AUDIOCLIP);
        v.setProperty (te::IDs::name, "take", nullptr);
        v.setProperty (te::IDs::source, "Podcast/take.wav", nullptr);
        v.setProperty (te::IDs::start, start, nullptr);
        v.setProperty (te::IDs::length, length, nullptr);
        track->insertClipWithState (v);
    }

    /** Runs the message loop until every region's waveform is loaded (10 s at most). */
    bool waveformsLoaded (EditComponent& timeline)
    {
        return voxlane_test::pumpMessagesUntil ([&]
        {
            // The reference cast throws on a region that is not audio. With no regions the loop
            // body does not run and the answer is true at once, so check the number of regions
            // first where it matters.
            for (auto* c : timeline.getClipComponents())
                if (auto* thumb = dynamic_cast<AudioClipComponent&> (*c).getThumbnail(); thumb == nullptr || thumb->isOutOfDate())
                    return false;

            return true;
        }, 10000);
    }

    /** The timeline painted into an image of its size. */
    juce::Image snapshot (EditComponent& timeline)
    {
        juce::Image image (juce::Image::ARGB, timeline.getWidth(), timeline.getHeight(), true);
        juce::Graphics g (image);
        timeline.paintEntireComponent (g, true);
        return image;
    }
}

TEST (EditComponent, ANewEditShowsTheFirstMinuteWithTheZoomAtZero)
{
    Timeline t;
    EXPECT_EQ (t.view().viewX1.get(), 0.0);
    EXPECT_EQ (t.view().viewX2.get(), 60.0);
    // Zoom 0 stands for 60 s, and each step up divides the visible length by 1.1, so 1 shows
    // 54.545 s and -1 shows 66 s.
    EXPECT_EQ (t.timeline->getZoomSlider().getValue(), 0.0);
    EXPECT_EQ (t.timeline->getVisibleLength(), 60.0);
}

TEST (EditComponent, ASavedRangeOpensOnTheNearestZoomStep)
{
    // 60 / 30 = 1.1^7.27: the slider snaps to 7, and its notification sets the length.
    Timeline t (3, [] (te::Edit& edit) { addClipFrom (edit, 0.0, 200.0); storeView (edit, 0.0, 30.0); });
    EXPECT_EQ (t.timeline->getZoomSlider().getValue(), 7.0);
    EXPECT_NEAR (t.timeline->getVisibleLength(), 30.789, 0.001);
    EXPECT_EQ (t.view().viewX1.get(), 0.0);
    EXPECT_NEAR (t.view().viewX2.get(), 30.789, 0.001);
}

TEST (EditComponent, ZoomKeepsAVisiblePlayheadInPlaceElseTheCentre)
{
    struct Case
    {
        const char* name;
        double position;
        bool in;
        double expectedX1, expectedLength;
    };

    // From 0..60 s on 1000 px; one step in shows 60 / 1.1 = 54.545 s, one out 66 s.
    const Case cases[] =
    {
        { "playhead at 12 s, in",     12.0,  true,  12.0 - 200 * (60.0 / 1.1) / 1000.0, 60.0 / 1.1 },
        { "playhead outside, in",     100.0, true,  (60.0 - 60.0 / 1.1) / 2.0, 60.0 / 1.1 },
        { "playhead outside, out",    100.0, false, 0.0, 66.0 },     // the centre would move left of 0
        { "playhead at 0, in",        0.0,   true,  0.0, 60.0 / 1.1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The playhead at 12 s stands at pixel 200 of 1000. After a step in, 200 px are worth
        // 10.909 s, so the view starts at 12 - 10.909 = 1.091 s. With the playhead outside, the
        // centre at 30 s holds: zooming in starts at 30 - 27.273 = 2.727 s, and zooming out would
        // start at 30 - 33 = -3 s, so it is held at 0.
        Timeline t (3, [] (te::Edit& edit) { addClipFrom (edit, 0.0, 300.0); });
        t.f.edit->getTransport().setCurrentPosition (c.position);
        auto pixelBefore = t.view().timeToX (c.position, 1000);
        // A fresh undo step makes the later count of 0 mean that zooming itself recorded nothing.
        t.f.startNewUndoStep();

        if (c.in)
            t.timeline->zoomIn();
        else
            t.timeline->zoomOut();

        voxlane_test::pumpMessagesFor (50);

        EXPECT_NEAR (t.view().viewX1.get(), c.expectedX1, 1.0e-9);
        EXPECT_NEAR (t.view().viewX2.get() - t.view().viewX1.get(), c.expectedLength, 1.0e-9);
        EXPECT_EQ (t.f.edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);

        if (c.position < 60.0)
        {
            EXPECT_EQ (t.view().timeToX (c.position, 1000), pixelBefore);
        }
    }
}

TEST (EditComponent, TheZoomStopsAtItsEnds)
{
    Timeline t (1, [] (te::Edit& edit) { addClipFrom (edit, 0.0, 300000.0); });
    auto& slider = t.timeline->getZoomSlider();

    // 60 is the top of the slider and -80 the bottom. The order counts: the loop leaves the slider
    // at -80, which the length check after it relies on, 60 x 1.1^80 being about 122904 s. The
    // clip of 300000 s is longer than that.
    for (auto [start, in] : { std::pair { 60.0, true }, { -80.0, false } })
    {
        SCOPED_TRACE (start);
        slider.setValue (start, juce::sendNotificationSync);
        auto x1 = t.view().viewX1.get(), x2 = t.view().viewX2.get();

        if (in)
            t.timeline->zoomIn();
        else
            t.timeline->zoomOut();

        voxlane_test::pumpMessagesFor (50);
        EXPECT_EQ (slider.getValue(), start);
        EXPECT_EQ (t.view().viewX1.get(), x1);
        EXPECT_EQ (t.view().viewX2.get(), x2);
    }

    EXPECT_NEAR (t.timeline->getVisibleLength(), 122904.0, 1.0);
}

TEST (EditComponent, ZoomingWithLanesNoPixelsWideChangesNothing)
{
    Timeline t (3, [] (te::Edit& edit) { addClipFrom (edit, 0.0, 300.0); });
    t.f.edit->getTransport().setCurrentPosition (12.0);

    // 388 px or less leaves the lanes, ruler and playhead 0 pixels wide.
    t.timeline->setSize (388, 600);
    voxlane_test::pumpMessagesFor (50);
    ASSERT_EQ (t.timeline->getPlayhead().getWidth(), 0);

    t.timeline->zoomIn();
    voxlane_test::pumpMessagesFor (50);

    // Time per pixel has no finite value at a width of 0, so a zoom that used it would put
    // infinity or NaN into the view. The search through the XML covers the edit's state too, where
    // such a value would be saved with the project.
    EXPECT_TRUE (std::isfinite (t.view().viewX1.get()));
    EXPECT_TRUE (std::isfinite (t.view().viewX2.get()));
    EXPECT_EQ (t.view().viewX1.get(), 0.0);
    EXPECT_EQ (t.view().viewX2.get(), 60.0);
    EXPECT_EQ (t.timeline->getZoomSlider().getValue(), 0.0);
    EXPECT_FALSE (t.f.edit->state.toXmlString().containsIgnoreCase ("nan"));

    // Widened again, the zoom works as before.
    t.timeline->setSize (timelineWidth, 600);
    t.timeline->zoomIn();
    voxlane_test::pumpMessagesFor (50);
    EXPECT_EQ (t.view().timeToX (12.0, 1000), 200);
    EXPECT_NEAR (t.view().viewX2.get() - t.view().viewX1.get(), 60.0 / 1.1, 1.0e-9);
}

TEST (EditComponent, TheScrollBarCoversTheEditAndMovesTheView)
{
    {
        SCOPED_TRACE ("empty edit");
        // The stored 120..180 s lies beyond an edit that ends at 0, so the view is moved back to
        // the start with its length of 60 s kept.
        Timeline t (2, [] (te::Edit& edit) { storeView (edit, 120.0, 180.0); });
        EXPECT_EQ (t.view().scrollRangeEnd, 0.0);
        EXPECT_EQ (t.timeline->getScrollBar().getMaximumRangeLimit(), 0.0);
        EXPECT_EQ (t.view().viewX1.get(), 0.0);
        EXPECT_EQ (t.view().viewX2.get(), 60.0);
    }

    Timeline t (2, [] (te::Edit& edit) { addClipFrom (edit, 10.0, 290.0); });
    EXPECT_EQ (t.view().scrollRangeEnd, 300.0);
    EXPECT_EQ (t.timeline->getScrollBar().getMaximumRangeLimit(), 300.0);
    t.f.startNewUndoStep();

    t.timeline->getScrollBar().setCurrentRangeStart (100.0, juce::sendNotificationSync);
    EXPECT_EQ (t.view().viewX1.get(), 100.0);
    EXPECT_EQ (t.view().viewX2.get(), 160.0);
    EXPECT_EQ (t.f.edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);

    // The end of the range never shrinks: deleting the clip leaves it.
    te::getAudioTracks (*t.f.edit)[0]->state.removeAllChildren (nullptr);
    t.timeline->updateScrollBarRange();
    EXPECT_EQ (t.view().scrollRangeEnd, 300.0);
}

TEST (EditComponent, RowsStackUnderTheRulerWithCollapsedTracksThinner)
{
    Timeline t (3);
    auto headers = t.timeline->getTrackHeaders();
    auto lanes = t.timeline->getTrackComponents();
    ASSERT_EQ (lanes.size(), 3);   // the edit's tempo and marker tracks get no rows
    ASSERT_EQ (headers.size(), 3);

    const juce::Rectangle<int> expanded[] = { { 368, 0, 1000, 73 }, { 368, 73, 1000, 73 }, { 368, 146, 1000, 73 } };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (lanes[i]->getBounds(), expanded[i]);
        EXPECT_EQ (headers[i]->getBounds(), expanded[i].withX (0).withWidth (368));
    }

    EXPECT_EQ (t.timeline->getTimebar().getBounds(), juce::Rectangle<int> (368, 0, 1000, 28));
    EXPECT_EQ (t.timeline->getPlayhead().getBounds(), juce::Rectangle<int> (368, 0, 1000, 580));
    EXPECT_EQ (t.timeline->getViewport().getBounds(), juce::Rectangle<int> (0, 28, 1388, 552));
    // The heights add up to 600: 28 for the ruler, 552 for the viewport and 20 for this bar. The
    // bar stops 200 px short of the right edge, at 1388 - 200 = 1188.
    EXPECT_EQ (t.timeline->getScrollBar().getBounds(), juce::Rectangle<int> (0, 580, 1188, 20));

    auto numBuilds = t.timeline->getNumBuilds();
    // Collapsing changes a row's height but not the set of rows, so it must lay out again without
    // raising the build count. The third lane moves up to 73 + 30 = 103 and the content shrinks to
    // 73 + 30 + 73 = 176.
    te::getAudioTracks (*t.f.edit)[1]->hidden = true;
    voxlane_test::pumpMessagesFor (50);

    lanes = t.timeline->getTrackComponents();
    EXPECT_EQ (lanes[1]->getBounds(), juce::Rectangle<int> (368, 73, 1000, 30));
    EXPECT_EQ (lanes[2]->getBounds(), juce::Rectangle<int> (368, 103, 1000, 73));
    EXPECT_EQ (t.timeline->getNumBuilds(), numBuilds);
    EXPECT_EQ (t.timeline->getViewport().getViewedComponent()->getHeight(), 176);

    // The marker track gets a row once the view state shows it.
    t.view().showMarkerTrack = true;
    t.f.edit->state.appendChild (juce::ValueTree (te::IDs::TRACK), nullptr);   // any track change rebuilds
    voxlane_test::pumpMessagesFor (50);
    // Three tracks from the start, the marker track and the one just appended.
    EXPECT_EQ (t.timeline->getTrackComponents().size(), 5);
}

TEST (EditComponent, ABurstOfEditChangesCostsOneDeferredLayout)
{
    Timeline t (2, [] (te::Edit& edit)
    {
        // The regions cover 0..2 s, 3..5 s and so on up to 57..59 s, so after a move by 1 s the
        // last one still ends inside the 60 s view.
        for (int i = 0; i < 20; ++i)
            addClipFrom (edit, i * 3.0, 2.0);
    });

    auto* lane = t.timeline->getTrackComponents()[0];
    ASSERT_EQ (lane->getClipComponents().size(), 20);
    auto layouts = t.timeline->getNumLayouts();
    auto builds = t.timeline->getNumBuilds();

    // An edit operation moving every region by a second.
    for (auto* clip : te::getAudioTracks (*t.f.edit)[0]->getClips())
        clip->state.setProperty (te::IDs::start, clip->getPosition().getStart() + 1.0, nullptr);

    EXPECT_EQ (t.timeline->getNumLayouts(), layouts);   // nothing yet: it is deferred
    voxlane_test::pumpMessagesFor (50);
    EXPECT_EQ (t.timeline->getNumLayouts(), layouts + 1);
    EXPECT_EQ (t.timeline->getNumBuilds(), builds);

    // The lane placed its regions from the new positions: 0..60 s over 1000 px.
    EXPECT_EQ (lane->getClipComponents()[0]->getBounds(), juce::Rectangle<int> (17, 6, 33, 61));
    // The two edges are rounded, not the width: 58 s is 966.67, so 967, and 60 s is 1000, which
    // leaves 33.
    EXPECT_EQ (lane->getClipComponents()[19]->getBounds(), juce::Rectangle<int> (967, 6, 33, 61));

    {
        SCOPED_TRACE ("a zoom and a scroll");
        layouts = t.timeline->getNumLayouts();
        t.timeline->getZoomSlider().setValue (1.0, juce::sendNotificationSync);
        t.timeline->getScrollBar().setCurrentRangeStart (5.0, juce::sendNotificationSync);
        t.timeline->getScrollBar().setCurrentRangeStart (6.0, juce::sendNotificationSync);
        voxlane_test::pumpMessagesFor (50);
        EXPECT_EQ (t.timeline->getNumLayouts(), layouts + 1);
    }

    {
        SCOPED_TRACE ("adding a region lays out, without rebuilding the rows");
        layouts = t.timeline->getNumLayouts();
        addClipFrom (*t.f.edit, 70.0, 2.0);
        voxlane_test::pumpMessagesFor (50);
        EXPECT_EQ (t.timeline->getNumLayouts(), layouts + 1);
        EXPECT_EQ (t.timeline->getNumBuilds(), builds);
        // lane is still the pointer fetched at the start, which holds because the rows have not
        // been rebuilt since. The next block rebuilds them and so does not use it.
        EXPECT_EQ (lane->getClipComponents().size(), 21);
    }

    {
        SCOPED_TRACE ("adding tracks rebuilds the rows once");
        t.f.edit->ensureNumberOfAudioTracks (5);
        voxlane_test::pumpMessagesFor (50);
        EXPECT_EQ (t.timeline->getNumBuilds(), builds + 1);
        EXPECT_EQ (t.timeline->getTrackComponents().size(), 5);
    }
}

TEST (EditComponent, RegionsSitInTheirLaneByTime)
{
    struct Case
    {
        double x1, x2, start, end;
        bool collapsed;
        juce::Rectangle<int> expected;
    };

    // At 1000 px for 60 s, 12 s is pixel 200 and 18 s is pixel 300. In the third row 4 s lies 6 s
    // before the view, which gives -100: the bounds are not cut at the lane's edge. In the last,
    // 0.03 s is half a pixel, so a very short region can end up with no width. A full lane of 73
    // px leaves 6 px above and below the region; a collapsed one of 30 px leaves 10.
    const Case cases[] =
    {
        { 0.0, 60.0, 12.0, 18.0, false, { 200, 6, 100, 61 } },
        { 0.0, 60.0, 12.0, 18.0, true,  { 200, 10, 100, 10 } },
        { 10.0, 70.0, 4.0, 16.0, false, { -100, 6, 200, 61 } },     // starts left of the view
        { 0.0, 60.0, 0.0, 0.03, false,  { 0, 6, 0, 61 } },          // half a pixel rounds to even
    };

    voxlane_test::EditingFixture f;
    EditViewState view (*f.edit, f.selection, nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end) + (c.collapsed ? " collapsed" : ""));
        ASSERT_TRUE (view.setVisibleRange (c.x1, c.x2));
        EXPECT_EQ (TrackComponent::getClipBounds (view, c.start, c.end, 1000, c.collapsed ? 30 : 73, c.collapsed), c.expected);
    }
}

TEST (EditComponent, ThePlayheadFollowsTheTransportOnlyWhileItPlays)
{
    Timeline t (1, [] (te::Edit& edit) { addClipFrom (edit, 0.0, 600.0); });
    auto& playhead = t.timeline->getPlayhead();
    auto& transport = t.f.edit->getTransport();

    // Stopped, nothing polls; the line still moves with the position, the view and its size.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! playhead.isFollowingTransport(); }));
    transport.setCurrentPosition (30.0);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return playhead.getPlayheadX() == 500; }));
    EXPECT_FALSE (playhead.isFollowingTransport());

    // No messages are pumped here or after the resize, so the line has to move within the call: 30
    // s of 120 s is a quarter, pixel 250 of 1000 and then 125 of 500.
    ASSERT_TRUE (t.view().setVisibleRange (0.0, 120.0));
    EXPECT_EQ (playhead.getPlayheadX(), 250);

    playhead.setSize (500, playhead.getHeight());
    EXPECT_EQ (playhead.getPlayheadX(), 125);
    EXPECT_FALSE (playhead.isFollowingTransport());

    // Playing, it follows; stopped again, it rests.
    transport.play (false);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return playhead.isFollowingTransport(); }));
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return playhead.getPlayheadX() > 125; }));
    transport.stop (false, false);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! playhead.isFollowingTransport(); }));
    EXPECT_EQ (playhead.getPlayheadX(), t.view().timeToX (transport.getCurrentPosition(), playhead.getWidth()));
}

TEST (EditComponent, ThePlayheadTurnsAPageWhenFollowing)
{
    Timeline t (1, [] (te::Edit& edit) { addClipFrom (edit, 0.0, 600.0); });
    auto& playhead = t.timeline->getPlayhead();
    auto& transport = t.f.edit->getTransport();

    // Stopped: no following...
    transport.setCurrentPosition (100.0);
    // update is called by hand, since nothing polls while the transport is stopped. 100 s is
    // 1666.7 px, past the 1000 px of the lane, and still the view stays put.
    playhead.update();
    EXPECT_EQ (t.view().viewX1.get(), 0.0);
    EXPECT_EQ (playhead.getPlayheadX(), 1667);

    // ...except once after a skip: 5 % of the visible length left of the playhead.
    t.view().followOnce = true;
    playhead.update();
    EXPECT_DOUBLE_EQ (t.view().viewX1.get(), 97.0);
    EXPECT_DOUBLE_EQ (t.view().viewX2.get(), 157.0);
    EXPECT_DOUBLE_EQ (t.view().scrollRangeEnd, 600.0);   // the edit is longer than 100 + 57
    EXPECT_FALSE (t.view().followOnce);

    // Near the start the page starts at 0.
    transport.setCurrentPosition (1.0);
    // The last update cleared the flag, so it has to be set again. The page would start at 1 - 3 =
    // -2 s and is held at 0.
    t.view().followOnce = true;
    playhead.update();
    EXPECT_EQ (t.view().viewX1.get(), 0.0);
    EXPECT_EQ (t.view().viewX2.get(), 60.0);
}

TEST (EditComponent, ALaneShowsTheTakeItsTrackIsRecordingUntilItStops)
{
    voxlane_test::PlaybackFixture f (2);
    f.routeAndArm ({ 0 });
    te::SelectionManager selection (*f.engine);
    EditViewState view (*f.edit, selection, nullptr);
    // Bare lanes without an EditComponent around them. They are built on the view, and the view on
    // the edit and the selection, so they are declared last and destroyed first.
    TrackComponent recorded (view, &f.track (0)), other (view, &f.track (1));
    recorded.setSize (1000, 73);
    other.setSize (1000, 73);
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (recorded.getRecordingClipComponent(), nullptr);

    f.transport().record (false);
    ASSERT_TRUE (f.transport().isRecording());
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return recorded.getRecordingClipComponent() != nullptr; }));
    EXPECT_EQ (other.getRecordingClipComponent(), nullptr);
    ASSERT_TRUE (f.waitForDeviceTime (0.3));

    // The first false keeps the recording; discarding it would leave the lane without the region
    // awaited below.
    f.transport().stop (false, false);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return recorded.getRecordingClipComponent() == nullptr; }));

    // The take became a region of the lane.
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return recorded.getClipComponents().size() == 1; }));
}

TEST (EditComponent, ALaneDrawsItsRegionsAsTheyDrawThemselves)
{
    // The lanes gather their regions' bodies and waveforms and draw them together;
    // a region that paints clipped is left to paint itself. Both ways must give
    // the same pixels, gathered or not: touching regions, a gap, one narrower
    // than its rounded ends, a selected one, one in level mode, a collapsed track.
    voxlane_test::TemporaryFolder folder;
    auto mono = voxlane_test::writeSineWav (folder.getChildFile ("mono.wav"), { 48000.0, 1, 16, 8.0 }, 0.7, 0.9f);
    auto stereo = voxlane_test::writeSineWav (folder.getChildFile ("stereo.wav"), { 44100.0, 2, 16, 8.0 }, 1.3, 0.8f);
    te::Clip::Ptr selected, levelled;

    Timeline t (3, [&] (te::Edit& edit)
    {
        auto tracks = te::getAudioTracks (edit);
        tracks[0]->insertWaveClip ("a", mono, { { 1.0, 3.0 }, 0.0 }, false);
        tracks[0]->insertWaveClip ("b", mono, { { 3.0, 4.0 }, 2.0 }, false);     // touches a
        tracks[0]->insertWaveClip ("c", mono, { { 4.1, 4.4 }, 0.5 }, false);     // 5 px
        selected = tracks[0]->insertWaveClip ("d", mono, { { 6.0, 9.0 }, 1.0 }, false).get();
        tracks[1]->insertWaveClip ("e", stereo, { { 0.5, 5.5 }, 0.0 }, false);
        levelled = tracks[1]->insertWaveClip ("f", stereo, { { 5.5, 7.5 }, 1.0 }, false).get();
        tracks[2]->insertWaveClip ("g", mono, { { 2.0, 6.0 }, 0.0 }, false);
        tracks[2]->hidden = true;
        // Pan -0.5 gives the two channels different gains, 1.5 and 0.5 times, so a mix-up of
        // channels in one of the two ways of drawing would show.
        dynamic_cast<te::AudioClipBase&> (*levelled).setPan (-0.5f);
        storeView (edit, 0.0, 10.0);
    });

    auto regions = t.timeline->getClipComponents();
    ASSERT_EQ (regions.size(), 7);
    ASSERT_TRUE (waveformsLoaded (*t.timeline));

    t.f.selection.selectOnly (selected.get());

    for (auto* c : regions)
        if (&c->getClip() == levelled.get())
            c->enterLevelMode();

    t.f.selection.addToSelection (selected.get());
    voxlane_test::pumpMessagesFor (50);

    auto redrawn = [&]
    {
        // The lanes keep what they drew: each picture draws them again.
        t.timeline->repaintLanes();
        return snapshot (*t.timeline);
    };

    // 30 s across 1000 px draws from the stored levels; 2 s reads the file.
    for (auto seconds : { 30.0, 2.0 })
    {
        SCOPED_TRACE (juce::String (seconds) + " s in view");
        ASSERT_TRUE (t.view().setVisibleRange (0.5, 0.5 + seconds));
        voxlane_test::pumpMessagesFor (50);

        // Set to true the lane gathers the regions, set to false each paints itself. The rest of
        // the state is the same for both pictures, so a difference can come only from the way of
        // drawing.
        for (auto* c : regions)
            c->setPaintingIsUnclipped (true);

        auto gathered = redrawn();

        for (auto* c : regions)
            c->setPaintingIsUnclipped (false);

        auto byThemselves = redrawn();
        int different = 0, waveform = 0;

        for (int y = 0; y < gathered.getHeight(); ++y)
        {
            for (int x = 0; x < gathered.getWidth(); ++x)
            {
                different += gathered.getPixelAt (x, y) != byThemselves.getPixelAt (x, y) ? 1 : 0;

                // Counts bright pixels below the ruler and right of the headers, where their
                // labels cannot add to the sum. Without this count two equally empty pictures
                // would pass.
                if (x >= EditComponent::headerWidth && y >= EditComponent::rulerHeight)
                    waveform += gathered.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
            }
        }

        EXPECT_EQ (different, 0);
        EXPECT_GT (waveform, 1000) << "the waveforms are drawn";
    }
}

TEST (EditComponent, ALaneThatKeepsWhatItDrewRedrawsEveryChangeOfItsLook)
{
    // The lanes keep what they drew and draw again only what is repainted. After
    // each change, however it was made, a timeline that has painted before must
    // look as a new one does.
    voxlane_test::TemporaryFolder folder;
    auto mono = voxlane_test::writeSineWav (folder.getChildFile ("mono.wav"), { 48000.0, 1, 16, 8.0 }, 0.7, 0.9f);
    te::Clip::Ptr a, b;

    Timeline t (2, [&] (te::Edit& edit)
    {
        auto tracks = te::getAudioTracks (edit);
        a = tracks[0]->insertWaveClip ("a", mono, { { 1.0, 4.0 }, 0.0 }, false).get();
        b = tracks[1]->insertWaveClip ("b", mono, { { 2.0, 6.0 }, 1.0 }, false).get();
        // 4 s snaps to zoom 28, which shows 60 / 1.1^28 = 4.16 s. Scrolled by 0.7 s the view ends
        // at 4.86 s, inside the edit's 6 s.
        storeView (edit, 0.0, 4.0);      // the edit is longer, so the view can scroll
    });

    auto& audioA = dynamic_cast<te::AudioClipBase&> (*a);
    auto& audioB = dynamic_cast<te::AudioClipBase&> (*b);
    auto* trackB = te::getAudioTracks (*t.f.edit)[1];

    ASSERT_TRUE (waveformsLoaded (*t.timeline));
    // This first picture fills what the lanes keep; without it the first change would have nothing
    // stale to expose.
    snapshot (*t.timeline);

    struct Change { const char* name; std::function<void()> make; };
    // The changes add up and their order counts: undo takes back the fade-in set just before it,
    // showing waveforms follows hiding them, and the first region is removed after the last change
    // made to it. The counted pointers a and b hold the clips, so audioA stays valid after the
    // removal.
    const Change changes[] =
    {
        { "a region selected",          [&] { t.f.selection.selectOnly (a.get()); } },
        { "a track selected",           [&] { t.f.selection.selectOnly (trackB); } },
        { "a fade-in set",              [&] { audioA.setFadeIn (1.0); } },
        { "the fade-in undone",         [&] { t.f.edit->getUndoManager().undo(); } },
        { "a level set",                [&] { audioB.setGainDB (-20.0f); } },
        { "the view scrolled",          [&] { auto x1 = t.view().viewX1.get(), x2 = t.view().viewX2.get();
                                              t.view().setVisibleRange (x1 + 0.7, x2 + 0.7); } },
        { "waveforms hidden",           [&] { t.view().drawWaveforms = false; } },
        { "waveforms shown",            [&] { t.view().drawWaveforms = true; } },
        { "a region removed",           [&] { a->removeFromParentTrack(); } },
        { "a track collapsed",          [&] { trackB->hidden = true; } },
    };

    for (auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        change.make();
        voxlane_test::pumpMessagesFor (50);
        // Taken before the second timeline is built, so that building it cannot cause the repaint
        // being tested.
        auto kept = snapshot (*t.timeline);

        // Built on the same edit and selection, so it shows the same state but has nothing kept
        // from before. It loads its own thumbnails, which is why the waveforms are awaited again.
        EditComponent fresh (*t.f.edit, t.f.selection);
        fresh.setSize (t.timeline->getWidth(), t.timeline->getHeight());
        voxlane_test::pumpMessagesUntil ([&] { return fresh.getTrackComponents().size() > 0; }, 2000);
        voxlane_test::pumpMessagesFor (50);
        ASSERT_TRUE (waveformsLoaded (fresh));
        auto expected = snapshot (fresh);

        int different = 0;

        for (int y = 0; y < kept.getHeight(); ++y)
            for (int x = 0; x < kept.getWidth(); ++x)
                different += kept.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (different, 0);
    }
}
