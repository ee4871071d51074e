/*
 * Checks which SelectableClass the engine finds for clips and tracks, and how that choice shapes a
 * selection. The two registration objects each own an instance, and the first test compares
 * pointers with those instances. The second test relies on that mapping: clips share one class and
 * tracks another, and adding an object of the other class replaces the selection.
 */
#include "Engine/EditingFixture.h"
#include "Edit/Timeline/SelectableClasses.h"

using namespace Brevane;
namespace te = tracktion_engine;

TEST (SelectableClasses, ClipsAndTracksEachHaveTheProgramsClass)
{
    voxlane_test::EditingFixture f (1);
    auto& wave = f.addClip (f.track(), 0.0, 5.0);
    auto* midi = f.track().insertNewClip (te::TrackItem::Type::midi, "notes", { 6.0, 8.0 }, nullptr);
    ASSERT_NE (midi, nullptr);

    // The folder is made by adding its XML to the edit's state. The edit creates the track object
    // for it, which is then looked up by its tree.
    f.edit->state.appendChild (juce::ValueTree::fromXml (R"(<FOLDERTRACK id="900"><TRACK id="901"/></FOLDERTRACK>)"), nullptr);
    auto* folder = f.edit->findTrackForState (f.edit->state.getChildWithName ("FOLDERTRACK"));
    ASSERT_NE (folder, nullptr);
    ASSERT_TRUE (folder->isFolderTrack());

    struct Case
    {
        const char* name;
        te::Selectable* object;
        te::SelectableClass* expected;
    };

    const Case cases[] =
    {
        { "wave clip", &wave, &selectableClipClassRegistration.instance },
        { "MIDI clip", midi, &selectableClipClassRegistration.instance },
        { "audio track", &f.track(), &selectableTrackClassRegistration.instance },
        { "folder track", folder, &selectableTrackClassRegistration.instance },
        { "marker track", f.edit->getMarkerTrack(), &selectableTrackClassRegistration.instance },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (te::SelectableClass::findClassFor (c.object), c.expected);
    }

    // A plugin is neither: the registrations don't claim it.
    auto* volume = f.track().getVolumePlugin();
    // Asks the registrations directly instead of going through findClassFor. They must answer
    // nullptr for foreign objects and for a null pointer.
    EXPECT_EQ (selectableClipClassRegistration.getClassForObject (volume), nullptr);
    EXPECT_EQ (selectableTrackClassRegistration.getClassForObject (volume), nullptr);
    EXPECT_EQ (selectableTrackClassRegistration.getClassForObject (nullptr), nullptr);
}

TEST (SelectableClasses, ASelectionHoldsClipsOrTracksNeverBoth)
{
    voxlane_test::EditingFixture f (2);
    auto& a = f.addClip (f.track (0), 0.0, 5.0);
    auto& b = f.addClip (f.track (0), 6.0, 8.0);
    auto& c = f.addClip (f.track (1), 0.0, 5.0);

    f.selection.select (&f.track (0));
    f.selection.addToSelection (&f.track (1));
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 2);

    // Ctrl-clicking a clip with tracks selected leaves only the clip.
    f.selection.addToSelection (&a);
    EXPECT_EQ (f.selection.getSelectedObjects(), te::SelectableList ({ &a }));

    f.selection.addToSelection (&b);
    f.selection.addToSelection (&c);
    // Clips from different tracks may be selected together, and the list keeps the order in which
    // they were added.
    EXPECT_EQ (f.selection.getSelectedObjects(), te::SelectableList ({ &a, &b, &c }));

    // The other direction: one track added to three clips leaves just the track.
    f.selection.addToSelection (&f.track (1));
    EXPECT_EQ (f.selection.getSelectedObjects(), te::SelectableList ({ &f.track (1) }));
}
