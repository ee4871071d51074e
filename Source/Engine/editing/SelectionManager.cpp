/*
 * Keeps an ordered list of weakly held objects and stays registered as a listener with each one
 * while it is listed. Additions go through the checks in the pointer form of select() and end in
 * add(); removals unregister as well. Change messages are asynchronous, so several steps in one
 * turn can arrive as a single callback.
 */
#include "SelectionManager.h"
#include "SelectableClass.h"

namespace tracktion_engine
{

SelectionManager::SelectionManager (Engine& e)
    : engine (e)
{
}

SelectionManager::~SelectionManager()
{
    for (auto* s : selected)
        if (s != nullptr)
            s->removeSelectableListener (this);
}

SelectableClass* SelectionManager::getFirstSelectableClass() const
{
    return SelectableClass::findClassFor (selected.getFirst());
}

bool SelectionManager::isSelected (const Selectable* s) const
{
    return s != nullptr && selected.contains (s);
}

void SelectionManager::add (Selectable& s)
{
    if (selected.addIfNotAlreadyThere (&s))
    {
        s.addSelectableListener (this);
        sendChangeMessage();
    }
}

void SelectionManager::select (Selectable* s, bool addToSelection)
{
    if (s == nullptr)
    {
        if (! addToSelection)
            deselectAll();

        return;
    }

    // An object that has gone would never tell us when it is deleted.
    if (s->hasNotifiedListenersOfDeletion())
        return;

    if (addToSelection)
    {
        if (isSelected (s))
            return;

        // With two objects of one class selected, adding one of another class empties the list
        // first and leaves only the newcomer.
        if (selected.isNotEmpty() && SelectableClass::findClassFor (s) != getFirstSelectableClass())
            deselectAll();
    }
    else
    {
        if (selected.size() == 1 && isSelected (s))
            return;

        deselectAll();
    }

    add (*s);
}

void SelectionManager::select (const SelectableList& list)
{
    deselectAll();
    addToSelection (list);
}

void SelectionManager::addToSelection (const SelectableList& list)
{
    for (auto* s : list)
        if (s != nullptr)
            select (s, true);
}

void SelectionManager::deselect (Selectable* s)
{
    if (! isSelected (s))
        return;

    selected.removeObject (s);
    s->removeSelectableListener (this);
    sendChangeMessage();
}

void SelectionManager::deselectAll()
{
    if (selected.isEmpty())
        return;

    // The copy still tells whom to unregister from once the list itself is empty.
    auto old = selected;
    selected.clear();

    for (auto* s : old)
        if (s != nullptr)
            s->removeSelectableListener (this);

    sendChangeMessage();
}

void SelectionManager::selectableObjectChanged (Selectable* s)
{
    if (isSelected (s))
        sendChangeMessage();
}

void SelectionManager::selectableObjectAboutToBeDeleted (Selectable* s)
{
    // Unlisted on notice rather than when the weak reference clears, because a null entry would
    // still count in size().
    selected.removeObject (s);
    s->removeSelectableListener (this);
    sendChangeMessage();
}

} // namespace tracktion_engine
