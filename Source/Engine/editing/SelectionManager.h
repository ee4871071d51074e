#pragma once

#include <juce_events/juce_events.h>
#include "SelectableList.h"

namespace tracktion_engine
{

class Engine;
class SelectableClass;

/** One selection of clips, tracks or other objects (see SelectableClass for
    which objects may be selected together).

    Objects that go (deleted, or removed from their edit) leave the selection at
    once. Every change is announced as an asynchronous change message.
    Message thread only.
*/
class SelectionManager  : public juce::ChangeBroadcaster,
                          private SelectableListener
{
public:
    explicit SelectionManager (Engine&);
    ~SelectionManager() override;

    Engine& engine;

    //==============================================================================
    int getNumObjectsSelected() const noexcept              { return selected.size(); }
    /** The object at an index of the selection, in the order it was selected, or nullptr. */
    Selectable* getSelectedObject (int index) const         { return selected[index]; }
    SelectableList getSelectedObjects() const               { return selected; }

    /** The class of the current selection, or nullptr when nothing is selected. */
    SelectableClass* getFirstSelectableClass() const;

    bool isSelected (const Selectable*) const;
    bool isSelected (const Selectable& s) const             { return isSelected (&s); }

    template <class ObjectType>
    juce::Array<ObjectType*> getItemsOfType() const         { return selected.getItemsOfType<ObjectType>(); }

    template <class ObjectType>
    ObjectType* getFirstItemOfType() const                  { return selected.getFirstOfType<ObjectType>(); }

    template <class ObjectType>
    bool containsType() const                               { return selected.containsType<ObjectType>(); }

    //==============================================================================
    /** Selects an object: added to the selection, or replacing it. An object of
        another class than those selected always replaces the selection. Objects
        that have already gone are ignored; nullptr without adding deselects all. */
    void select (Selectable*, bool addToSelection = false);
    void select (Selectable& s, bool addToSelection = false) { select (&s, addToSelection); }

    /** Replaces the selection with these objects (by the same rules, in order). */
    void select (const SelectableList&);

    void selectOnly (Selectable* s)                         { select (s, false); }
    void addToSelection (Selectable* s)                     { select (s, true); }
    void addToSelection (const SelectableList&);

    void deselect (Selectable*);
    void deselectAll();

private:
    SelectableList selected;

    void add (Selectable&);
    void selectableObjectChanged (Selectable*) override;
    void selectableObjectAboutToBeDeleted (Selectable*) override;

    JUCE_DECLARE_NON_COPYABLE (SelectionManager)
};

} // namespace tracktion_engine
