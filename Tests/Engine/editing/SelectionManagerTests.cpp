#include "Engine/EditingFixture.h"
#include "Support/MessagePump.h"

using namespace tracktion_engine;
using voxlane_test::EditingFixture;

namespace
{
    // Classes as the program registers them: one for clips, one for tracks.
    struct ProgramClipClass   : public SelectableClass {};
    struct ProgramTrackClass  : public SelectableClass {};

    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
        int count = 0;
    };
}

TEST (SelectionManager, ObjectsOfAnotherClassReplaceTheSelection)
{
    // The rule must hold with the built-in classes and with registered ones.
    for (bool registered : { false, true })
    {
        SCOPED_TRACE (registered ? "registered classes" : "built-in classes");
        std::unique_ptr<SelectableClass::ClassInstance<ProgramClipClass, Clip>> clipClass;
        std::unique_ptr<SelectableClass::ClassInstance<ProgramTrackClass, Track>> trackClass;

        if (registered)
        {
            clipClass = std::make_unique<SelectableClass::ClassInstance<ProgramClipClass, Clip>>();
            trackClass = std::make_unique<SelectableClass::ClassInstance<ProgramTrackClass, Track>>();
        }

        EditingFixture f (2);
        auto& a = f.addClip (f.track (0), 0.0, 5.0);
        auto& b = f.addClip (f.track (1), 0.0, 5.0);
        auto& marker = *f.edit->getMarkerTrack()->insertNewClip (TrackItem::Type::marker, "m", { 1.0, 2.0 }, nullptr);

        if (registered)
        {
            EXPECT_EQ (SelectableClass::findClassFor (a), &clipClass->instance);
            EXPECT_EQ (SelectableClass::findClassFor (f.track (0)), &trackClass->instance);
        }

        f.selection.select (&f.track (0));
        f.selection.select (&f.track (1), true);
        EXPECT_EQ (f.selection.getNumObjectsSelected(), 2);

        // A clip added to selected tracks leaves only the clip.
        f.selection.addToSelection (&a);
        EXPECT_EQ (f.selection.getSelectedObjects(), (SelectableList { &a }));

        // Clips of any kind share one class, so they accumulate, in order.
        f.selection.addToSelection (&marker);
        f.selection.addToSelection (&b);
        f.selection.addToSelection (&a);
        EXPECT_EQ (f.selection.getSelectedObjects(), (SelectableList { &a, &marker, &b }));
        EXPECT_EQ (f.selection.getItemsOfType<AudioClipBase>().size(), 2);
        EXPECT_FALSE (f.selection.containsType<Track>());

        // And a track replaces them.
        f.selection.addToSelection (&f.track (1));
        EXPECT_EQ (f.selection.getSelectedObjects(), (SelectableList { &f.track (1) }));

        // Selecting without adding replaces whatever the class.
        f.selection.select (&b);
        f.selection.select (&a);
        EXPECT_EQ (f.selection.getSelectedObjects(), (SelectableList { &a }));

        f.selection.deselect (&a);
        EXPECT_EQ (f.selection.getNumObjectsSelected(), 0);
    }
}

TEST (SelectionManager, ObjectsThatGoLeaveTheSelection)
{
    EditingFixture f (2);
    auto& a = f.addClip (f.track (0), 0.0, 5.0);
    auto& b = f.addClip (f.track (0), 10.0, 5.0);
    Clip::Ptr keptA (&a);

    f.selection.select (SelectableList { &a, &b });
    auto remembered = f.selection.getSelectedObjects();
    f.startNewUndoStep();

    // Removal detaches the clip (it stays alive here) and drops it at once.
    a.removeFromParentTrack();
    EXPECT_EQ (f.selection.getSelectedObjects(), (SelectableList { &b }));

    // Undo brings the clip back as a new object: the old one stays out.
    f.edit->undo();
    f.expectSpans (f.track (0), { { 0.0, 5.0, 0.0 }, { 10.0, 15.0, 0.0 } });
    f.selection.select (keptA.get());
    EXPECT_FALSE (f.selection.isSelected (keptA.get()));

    // A remembered selection survives the deletion of what it held.
    b.removeFromParentTrack();
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 0);
    EXPECT_EQ (remembered[1], nullptr);
    f.selection.select (remembered);
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 0);

    // Tracks go the same way, and everything goes with the edit.
    f.selection.select (&f.track (1));
    f.edit->state.removeChild (f.track (1).state, nullptr);
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 0);

    f.selection.select (&f.track (0));
    f.edit.reset();
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 0);
}

TEST (SelectionManager, AnnouncesChangesAsynchronously)
{
    EditingFixture f;
    ChangeCounter counter;
    f.selection.addChangeListener (&counter);

    f.selection.select (&f.track());
    EXPECT_EQ (counter.count, 0);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return counter.count > 0; }));

    // Selecting what is already the selection changes nothing.
    counter.count = 0;
    f.selection.select (&f.track());
    f.selection.addToSelection (&f.track());
    voxlane_test::pumpMessagesFor (50);
    EXPECT_EQ (counter.count, 0);

    f.selection.deselectAll();
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return counter.count > 0; }));
    f.selection.removeChangeListener (&counter);
}
