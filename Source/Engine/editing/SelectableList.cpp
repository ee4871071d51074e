/*
 * Keeps an ordered list of pointers to selectable objects. Null is refused on the way in, while
 * duplicates are kept out only by addIfNotAlreadyThere, since add and addArray let them through.
 */
#include "SelectableList.h"

namespace tracktion_engine
{

SelectableList::SelectableList (std::initializer_list<Selectable*> objects)
{
    for (auto* o : objects)
        add (o);
}

int SelectableList::indexOf (const Selectable* s) const
{
    // A null is never found, even where an entry's pointer reads null.
    if (s == nullptr)
        return -1;

    for (int i = 0; i < items.size(); ++i)
        if (items.getReference (i).get() == s)
            return i;

    return -1;
}

void SelectableList::add (Selectable* s)
{
    if (s != nullptr)
        items.add (s);
}

bool SelectableList::addIfNotAlreadyThere (Selectable* s)
{
    if (s == nullptr || contains (s))
        return false;

    items.add (s);
    return true;
}

void SelectableList::addArray (const SelectableList& other)
{
    for (auto* s : other)
        add (s);
}

void SelectableList::remove (int index)
{
    items.remove (index);
}

void SelectableList::removeObject (const Selectable* s)
{
    // Runs backwards because a removal shifts the later entries down; duplicates of the object all
    // go.
    for (int i = items.size(); --i >= 0;)
        if (items.getReference (i).get() == s)
            items.remove (i);
}

bool SelectableList::operator== (const SelectableList& other) const
{
    if (size() != other.size())
        return false;

    // Order counts: a, b differs from b, a.
    for (int i = 0; i < size(); ++i)
        if (operator[] (i) != other[i])
            return false;

    return true;
}

} // namespace tracktion_engine
