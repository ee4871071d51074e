/*
 * Exercises EditViewState, which keeps zoom, scroll offset and display switches in an
 * EDITVIEWSTATE child of the edit's state tree. Most tests build an edit, optionally add stored
 * properties, construct the view on top and then compare its cached values with the tree and the
 * undo manager. The order matters: stored properties must be in the tree before the view is
 * constructed, because repair of bad ranges is checked straight after construction. Later tests
 * use setVisibleRange to fix a known range and check the pixel mapping and tick marks derived from
 * it. The last two go through a project file on disk.
 */
#include "Engine/EditingFixture.h"
#include "Edit/Timeline/EditViewState.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"

#include <cmath>
#include <limits>

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    // NaN compares unequal to everything, itself included, so a NaN that slipped through a repair
    // would fail the EXPECT_EQ checks below.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // Must run before the EditViewState is constructed, so that the view finds this child instead
    // of adding its own. Passing nullptr as undo manager keeps the setup out of the undo history.
    // A ValueTree is a handle to shared data, so the returned tree also shows what the view writes
    // later.
    juce::ValueTree addStoredViewState (te::Edit& edit, const juce::NamedValueSet& properties)
    {
        juce::ValueTree v ("EDITVIEWSTATE");

        for (auto& p : properties)
            v.setProperty (p.name, p.value, nullptr);

        edit.state.appendChild (v, nullptr);
        return v;
    }
}

TEST (EditViewState, AnEditWithoutViewStateGetsOneWithoutAnUndoStepShowingTheFirstMinute)
{
    voxlane_test::EditingFixture f;
    f.startNewUndoStep();
    ASSERT_FALSE (f.edit->state.getChildWithName ("EDITVIEWSTATE").isValid());
    // Baseline taken inside a fresh transaction. Comparing the count after construction shows
    // whether adding the child was recorded as an undoable action.
    auto actionsBefore = f.edit->getUndoManager().getNumActionsInCurrentTransaction();

    EditViewState view (*f.edit, f.selection, nullptr);

    auto stored = f.edit->state.getChildWithName ("EDITVIEWSTATE");
    ASSERT_TRUE (stored.isValid());
    EXPECT_EQ (view.state, stored);
    EXPECT_EQ (stored.getNumProperties(), 0);   // defaults are read, not written
    EXPECT_EQ (f.edit->getUndoManager().getNumActionsInCurrentTransaction(), actionsBefore);

    EXPECT_EQ (view.viewX1.get(), 0.0);
    EXPECT_EQ (view.viewX2.get(), 60.0);
    EXPECT_EQ (view.viewY.get(), 0.0);
    EXPECT_TRUE (view.drawWaveforms.get());
    EXPECT_TRUE (view.showHeaders.get());
    EXPECT_TRUE (view.showFooters.get());
    EXPECT_TRUE (view.showWaveDevices.get());
    EXPECT_FALSE (view.showGlobalTrack.get());
    EXPECT_FALSE (view.showMarkerTrack.get());
    EXPECT_FALSE (view.showChordTrack.get());
    EXPECT_FALSE (view.showArrangerTrack.get());
    EXPECT_FALSE (view.showMidiDevices.get());
    EXPECT_FALSE (view.multiSelectMode.get());
    EXPECT_FALSE (view.timeStretchMode.get());
    EXPECT_EQ (view.showTrackEffectIndex.get(), -1);
    EXPECT_EQ (view.scrollRangeEnd, 0.0);
    EXPECT_TRUE (view.followsPlayhead);
    EXPECT_FALSE (view.followOnce);
}

TEST (EditViewState, StoredValuesAreReadUnderTheirFileNames)
{
    voxlane_test::EditingFixture f;
    juce::NamedValueSet stored;
    stored.set ("viewX1", 120.0);
    stored.set ("viewX2", 180.0);
    stored.set ("viewY", 14.0);
    // The key has to match character for character. With any other spelling the stored setting
    // would not be found and the switch would fall back to its default of false.
    stored.set ("MultiSelecthMode", true);
    stored.set ("TimeStretchMode", true);
    stored.set ("showArranger", true);
    stored.set ("drawWaveforms", false);
    stored.set ("showTrackEffectIndex", 3);
    auto v = addStoredViewState (*f.edit, stored);

    EditViewState view (*f.edit, f.selection, nullptr);

    EXPECT_EQ (view.state, v);
    EXPECT_EQ (view.viewX1.get(), 120.0);
    EXPECT_EQ (view.viewX2.get(), 180.0);
    EXPECT_EQ (view.viewY.get(), 14.0);
    EXPECT_TRUE (view.multiSelectMode.get());
    EXPECT_TRUE (view.timeStretchMode.get());
    EXPECT_TRUE (view.showArrangerTrack.get());
    EXPECT_FALSE (view.drawWaveforms.get());
    EXPECT_EQ (view.showTrackEffectIndex.get(), 3);

    // Writes land in the tree under the same names.
    view.multiSelectMode = false;
    view.showTrackEffectIndex = 5;
    // Reads through v, not through the view: v refers to the same node, so this proves that the
    // assignment reached the tree and not just the cached value.
    EXPECT_FALSE ((bool) v["MultiSelecthMode"]);
    EXPECT_EQ ((int) v["showTrackEffectIndex"], 5);
}

// Checks the repair done during construction. It must leave a finite range whose end lies after
// its start, add no undo action and not mark the edit as changed.
TEST (EditViewState, ARangeThatCannotBeShownIsRepairedOnLoad)
{
    struct Case
    {
        const char* name;
        // A void var, written {} in the table, means that the property is not stored at all, so
        // the default of 0, 60 or 0 applies to it.
        juce::var x1, x2, y;
        double expectedX1, expectedX2, expectedY;
    };

    // The expectations follow one order: first the start, then the end against the repaired start.
    // A start that isn't finite becomes 0, otherwise it is limited to 0..172800. An end that isn't
    // finite or doesn't lie after the start becomes start + 60. So 50..20 gives 50..110, while
    // -10..20 keeps its end and gives 0..20. For 1e300 the missing end defaults to 60, which lies
    // before 172800, hence 172860.
    const Case cases[] =
    {
        { "good range kept",       120.0, 180.0, 5.0,     120.0, 180.0, 5.0 },
        { "empty range",           30.0, 30.0, {},        30.0, 90.0, 0.0 },
        { "reversed range",        50.0, 20.0, {},        50.0, 110.0, 0.0 },
        { "only the end stored",   {}, -5.0, {},          0.0, 60.0, 0.0 },
        { "start not a number",    notANumber, 10.0, {},         0.0, 10.0, 0.0 },
        { "end not a number",      5.0, notANumber, {},          5.0, 65.0, 0.0 },
        { "infinities",            infinity, -infinity, -infinity,       0.0, 60.0, 0.0 },
        { "start before zero",     -10.0, 20.0, {},       0.0, 20.0, 0.0 },
        { "start beyond any clip", 1.0e300, {}, {},       172800.0, 172860.0, 0.0 },
        { "offset not a number",   0.0, 60.0, notANumber,        0.0, 60.0, 0.0 },
        { "texts from a file",     "nan", "-3", {},       0.0, 60.0, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        voxlane_test::EditingFixture f;
        juce::NamedValueSet stored;
        // Void entries are skipped rather than stored, so the view sees a missing property and not
        // one with an empty value.
        if (! c.x1.isVoid())  stored.set ("viewX1", c.x1);
        if (! c.x2.isVoid())  stored.set ("viewX2", c.x2);
        if (! c.y.isVoid())   stored.set ("viewY", c.y);
        addStoredViewState (*f.edit, stored);
        f.startNewUndoStep();
        auto actionsBefore = f.edit->getUndoManager().getNumActionsInCurrentTransaction();

        EditViewState view (*f.edit, f.selection, nullptr);

        EXPECT_EQ (view.viewX1.get(), c.expectedX1);
        EXPECT_EQ (view.viewX2.get(), c.expectedX2);
        EXPECT_EQ (view.viewY.get(), c.expectedY);
        EXPECT_EQ (f.edit->getUndoManager().getNumActionsInCurrentTransaction(), actionsBefore);
        // Merely opening a view must not make the edit look modified, even when its range had to
        // be repaired.
        EXPECT_FALSE (f.edit->hasChangedSinceSaved());

        // The repaired range must also be usable for drawing: one second after the start has to
        // land right of the left edge. With 60 s over 600 px that is x = 10.
        auto x = view.timeToX (c.expectedX1 + 1.0, 600);
        EXPECT_GT (x, 0);
    }
}

// The view's values are normally written without undo, so zooming doesn't fill the history. Time
// stretch mode is the exception, and only while setTimeStretchModeUndoable (true) is in force.
TEST (EditViewState, ZoomAndScrollWritesAreNoUndoStepsButSwitchingTimeStretchOnIs)
{
    voxlane_test::EditingFixture f;
    EditViewState view (*f.edit, f.selection, nullptr);
    f.startNewUndoStep();
    auto& um = f.edit->getUndoManager();
    auto actionsBefore = um.getNumActionsInCurrentTransaction();

    EXPECT_TRUE (view.setVisibleRange (10.0, 40.0));
    view.multiSelectMode = true;
    view.timeStretchMode = false;
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), actionsBefore);
    EXPECT_EQ (view.viewX1.get(), 10.0);
    EXPECT_EQ (view.viewX2.get(), 40.0);

    // Ranges that can't be shown are refused and leave the view as it was.
    const std::pair<double, double> refused[] = { { notANumber, 10.0 }, { 0.0, infinity }, { 20.0, 20.0 }, { 30.0, 5.0 } };

    // Unlike loading, which repairs a bad range, setVisibleRange returns false and changes
    // nothing. NaN..10 would become 0..10 on load, but here 10..40 has to survive.
    for (auto range : refused)
    {
        SCOPED_TRACE (juce::String (range.first) + " .. " + juce::String (range.second));
        EXPECT_FALSE (view.setVisibleRange (range.first, range.second));
        EXPECT_EQ (view.viewX1.get(), 10.0);
        EXPECT_EQ (view.viewX2.get(), 40.0);
    }

    // A new transaction separates the switch from the writes above, so that the single undo below
    // takes back the mode alone.
    f.startNewUndoStep();
    // Undo is turned on just for the one assignment and off again afterwards. Turning it off must
    // not lose the value or the recorded step, which the next two checks confirm.
    view.setTimeStretchModeUndoable (true);
    view.timeStretchMode = true;
    view.setTimeStretchModeUndoable (false);
    EXPECT_TRUE (view.timeStretchMode.get());
    ASSERT_TRUE (um.canUndo());

    f.edit->undo();
    EXPECT_FALSE (view.timeStretchMode.get());
    EXPECT_EQ (view.viewX1.get(), 10.0);   // the view didn't ride along with the undo

    // Bound without undo again: switching it now records nothing.
    f.startNewUndoStep();
    view.timeStretchMode = true;
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);
}

// Pins x = (time - x1) / (x2 - x1) * width, rounded. For 120..180 over 600 px, time 0 gives -120 /
// 60 * 600 = -1200, so times left of the view yield negative pixels. A width of 0 gives x 0. The
// last case works out at 1e17 px, which doesn't fit an int, and is held at 1 << 30.
TEST (EditViewState, TimesMapToPixelsOfTheVisibleRange)
{
    struct Case
    {
        double x1, x2;
        int width;
        double time;
        int expectedX;
    };

    // Halves round to even: 0.5 px -> 0, 1.5 px -> 2.
    const Case cases[] =
    {
        { 0.0, 60.0, 1000, 12.0, 200 },
        { 0.0, 60.0, 1000, 0.03, 0 },
        { 0.0, 60.0, 1000, 0.09, 2 },
        { 0.0, 60.0, 1000, 60.0, 1000 },
        { 0.0, 60.0, 1000, -6.0, -100 },
        { 120.0, 180.0, 600, 150.0, 300 },
        { 120.0, 180.0, 600, 0.0, -1200 },
        { 10.5, 11.0, 1000, 10.75, 500 },
        { 0.0, 60.0, 0, 30.0, 0 },
        { 0.0, 0.01, 1000, 1.0e12, 1 << 30 },    // far off screen stays far off screen
    };

    voxlane_test::EditingFixture f;
    EditViewState view (*f.edit, f.selection, nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x1) + ".." + juce::String (c.x2) + " width " + juce::String (c.width) + " t " + juce::String (c.time));
        ASSERT_TRUE (view.setVisibleRange (c.x1, c.x2));
        EXPECT_EQ (view.timeToX (c.time, c.width), c.expectedX);
    }

    // The inverse mapping isn't limited to the visible range: x = -600 lies one full width left of
    // 120 s and gives 60 s. One pixel of 600 is 0.1 s here.
    ASSERT_TRUE (view.setVisibleRange (120.0, 180.0));
    EXPECT_DOUBLE_EQ (view.xToTime (300, 600), 150.0);
    EXPECT_DOUBLE_EQ (view.xToTime (-600, 600), 60.0);
    EXPECT_DOUBLE_EQ (view.xToTime (1, 600), 120.1);
    // With no width there is nothing to divide by, so the left edge is returned.
    EXPECT_EQ (view.xToTime (100, 0), 120.0);
}

// The major step is the first one at least 100 px wide. Ticks start at the major tick at or before
// the left edge and stop before the right edge, which is why 0..60 s yields 60 ticks and not 61.
TEST (EditViewState, TicksFollowTheFirstMajorStepAtLeastAHundredPixelsWide)
{
    voxlane_test::EditingFixture f;
    EditViewState view (*f.edit, f.selection, nullptr);

    // 0..60 s over 1000 px: 5 s reach 83 px, 10 s reach 167 px.
    ASSERT_TRUE (view.setVisibleRange (0.0, 60.0));
    auto ticks = view.getTimeTicks (1000);
    ASSERT_EQ (ticks.size(), 60);

    for (int i = 0; i < 60; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ (ticks[i].time, (double) i);
        // lround rounds halves away from zero while the view rounds them to even. The two agree
        // here because i * 1000 / 60 has a fraction of 0, 1/3 or 2/3, so no half occurs.
        EXPECT_EQ (ticks[i].x, (int) std::lround (i * 1000.0 / 60.0));
        // Level 3 marks the major ticks every 10 s, level 2 the ones halfway between and level 1
        // the rest. Second 20 is level 3, 25 is level 2 and 26 is level 1.
        EXPECT_EQ (ticks[i].level, i % 10 == 0 ? 3 : (i % 5 == 0 ? 2 : 1));
        EXPECT_FALSE (ticks[i].withHundredths);
    }

    EXPECT_EQ (ticks[5].x, 83);
    EXPECT_EQ (ticks[10].x, 167);
    EXPECT_EQ (ticks[59].x, 983);

    struct Case
    {
        const char* name;
        double x1, x2;
        int width;
        int expectedCount;
        double expectedFirstTime, expectedSecondTime, expectedLastTime;
        int expectedFirstX;
        // Expected to be true in the cases whose major step is shorter than a second: 0.05 s and
        // 0.1 s.
        bool withHundredths;
    };

    // In the second case the major step is 10 s, so the ticks begin at 0 although the view begins
    // at 7.3. That first tick sits at -7.3 / 60 * 1000 = -121.7, rounded to -122, and seconds 0 to
    // 67 make 68 ticks.
    const Case cases[] =
    {
        // 0.05 s reach exactly 100 px.
        { "half a second",            10.5, 11.0, 1000, 100, 10.5, 10.505, 10.995, 0, true },
        // The major tick at or before the left edge comes first, far left.
        { "left edge between steps",  7.3, 67.3, 1000, 68, 0.0, 1.0, 67.0, -122, false },
        // No step reaches 100 px: one-second steps, every tick at x 0.
        { "no width",                 0.0, 60.0, 0, 600, 0.0, 0.1, 59.9, 0, false },
        // Ten seconds over 1000 px: the last tick stays below the right edge
        // (adding 0.1 s up a hundred times lands just below 10 s).
        { "tenths up to the edge",    0.0, 10.0, 1000, 100, 0.0, 0.1, 9.9, 0, false },
        { "tenths from three",        3.0, 4.0, 1000, 100, 3.0, 3.01, 3.99, 0, true },
        { "an hour",                  0.0, 3600.0, 1000, 60, 0.0, 60.0, 3540.0, 0, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (view.setVisibleRange (c.x1, c.x2));
        auto t = view.getTimeTicks (c.width);
        // Has to stop the test on a mismatch, since the checks below rely on there being at least
        // two ticks.
        ASSERT_EQ (t.size(), c.expectedCount);
        EXPECT_DOUBLE_EQ (t.getFirst().time, c.expectedFirstTime);
        EXPECT_DOUBLE_EQ (t[1].time, c.expectedSecondTime);
        EXPECT_DOUBLE_EQ (t.getLast().time, c.expectedLastTime);
        EXPECT_EQ (t.getFirst().x, c.expectedFirstX);
        // Counting starts on the major grid, so the first tick is a major one even when it lies
        // left of the view.
        EXPECT_EQ (t.getFirst().level, 3);
        EXPECT_EQ (t.getFirst().withHundredths, c.withHundredths);
    }
}

TEST (EditViewState, TickTimesAreComputedNotAccumulated)
{
    voxlane_test::EditingFixture f;
    EditViewState view (*f.edit, f.selection, nullptr);

    // Far into a long edit, millisecond ticks: adding 0.001 up a thousand times
    // onto 40000 drifts by some 3e-9 s; each tick must be within rounding of
    // its exact time.
    ASSERT_TRUE (view.setVisibleRange (40000.0, 40001.0));
    // One second over 10000 px makes 0.01 s exactly 100 px wide, the major step, with ticks every
    // 0.001 s between.
    auto ticks = view.getTimeTicks (10000);
    ASSERT_EQ (ticks.size(), 1000);

    for (int i = 0; i < ticks.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Neighbouring doubles near 40000 are about 7e-12 apart, so 1e-10 leaves room for a few
        // roundings yet is some thirty times smaller than the drift of a running sum.
        EXPECT_NEAR (ticks[i].time, 40000.0 + i / 1000.0, 1.0e-10);
    }
}

// Guards against a flood of ticks when the range is huge or the lane has hardly any width.
TEST (EditViewState, TheNumberOfTicksIsBoundedWhateverTheZoomAndWidth)
{
    struct Case
    {
        double x1, x2;
        int width;
        // Where the steps fit the zoom, ticks are about 10 px apart or more, so the limit is width
        // / 10 plus 20 for the lead-in before the left edge: 1920 gives 212 and 100000 gives
        // 10020. The other cases use a flat 1000.
        int maxCount;
    };

    const Case cases[] =
    {
        { 0.0, 1.0e12, 1920, 1000 },       // a range no step covers
        { 0.0, 500000.0, 100, 1000 },
        { 0.0, 122904.0, 1, 1000 },         // the widest zoom on a one-pixel lane
        { 0.0, 122904.0, 0, 1000 },
        { 0.0, 122904.0, 1920, 212 },       // otherwise about a tenth of the width, plus a step
        { 0.0, 0.197, 1920, 212 },          // the narrowest zoom
        { 0.0, 60.0, 100000, 10020 },
    };

    voxlane_test::EditingFixture f;
    EditViewState view (*f.edit, f.selection, nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x1) + ".." + juce::String (c.x2) + " width " + juce::String (c.width));
        ASSERT_TRUE (view.setVisibleRange (c.x1, c.x2));
        auto ticks = view.getTimeTicks (c.width);
        // Keeps the limit from being met by returning no ticks at all.
        EXPECT_GT (ticks.size(), 0);
        EXPECT_LE (ticks.size(), c.maxCount);
    }
}

// The inner block ends before the file is opened again, so the second view can only get its values
// from disk.
TEST (EditViewState, TheViewIsSavedWithTheProjectAndLoadedBack)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    juce::File file;

    {
        ProjectManager manager (&engine.get(), folder.getChildFile ("Recents.xml"));
        auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);
        ASSERT_NE (project, nullptr);
        file = project->getFile();

        te::SelectionManager selection (*engine);
        EditViewState view (*project->getEdit(), selection, nullptr);
        // Both numbers are exact in binary, so they can be compared with EXPECT_EQ after the trip
        // through text.
        ASSERT_TRUE (view.setVisibleRange (95.5, 125.25));
        view.multiSelectMode = true;
        view.showTrackEffectIndex = 4;
        ASSERT_TRUE (project->save());
        manager.closeProject();
    }

    // Looks at the raw text as well, because reading back alone would still pass if a property
    // name changed for both saving and loading. Existing project files depend on these names.
    auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("viewX1=\"95.5\"")) << text;
    EXPECT_TRUE (text.contains ("MultiSelecthMode=\"1\"")) << text;

    Project reopened (file, *engine);
    ASSERT_TRUE (reopened.isValid());
    te::SelectionManager selection (*engine);
    EditViewState view (*reopened.getEdit(), selection, nullptr);
    EXPECT_EQ (view.viewX1.get(), 95.5);
    EXPECT_EQ (view.viewX2.get(), 125.25);
    EXPECT_TRUE (view.multiSelectMode.get());
    EXPECT_EQ (view.showTrackEffectIndex.get(), 4);
    EXPECT_FALSE (reopened.hasChanged());
}

// Same repair as above, but with the bad value arriving as text from a project file. The end "nan"
// is replaced by 40 + 60 = 100.
TEST (EditViewState, AProjectFileWithAReversedRangeOpensShowingTheDefaultLength)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    juce::File file;

    {
        ProjectManager manager (&engine.get(), folder.getChildFile ("Recents.xml"));
        auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);
        ASSERT_NE (project, nullptr);
        file = project->getFile();
        manager.closeProject();
    }

    auto text = file.loadFileAsString();
    // Replacing text that isn't there would leave the file as it was, so the closing tag is
    // checked for first.
    ASSERT_TRUE (text.contains ("</EDIT>"));
    ASSERT_TRUE (file.replaceWithText (text.replace ("</EDIT>", "<EDITVIEWSTATE viewX1=\"40\" viewX2=\"nan\"/></EDIT>")));

    Project reopened (file, *engine);
    ASSERT_TRUE (reopened.isValid());
    te::SelectionManager selection (*engine);
    EditViewState view (*reopened.getEdit(), selection, nullptr);
    EXPECT_EQ (view.viewX1.get(), 40.0);
    EXPECT_EQ (view.viewX2.get(), 100.0);
    // Halfway through the repaired range: (70 - 40) / 60 * 600 = 300.
    EXPECT_EQ (view.timeToX (70.0, 600), 300);
}
