#pragma once

#include "Selectable.h"
#include <initializer_list>

namespace tracktion_engine
{

/** An ordered list of selectable objects, such as a selection or what an
    operation should act on.

    Entries are held weakly: an object deleted while the list is kept (say, a
    remembered selection across an edit that removes clips) reads back as
    nullptr instead of dangling. Iterating yields Selectable pointers, which
    may therefore be null.
*/
class SelectableList
{
public:
    SelectableList() = default;
    SelectableList (std::initializer_list<Selectable*>);

    template <class ObjectType>
    explicit SelectableList (const juce::Array<ObjectType*>& objects)
    {
        for (auto* o : objects)
            add (o);
    }

    int size() const noexcept                           { return items.size(); }
    bool isEmpty() const noexcept                       { return items.isEmpty(); }
    bool isNotEmpty() const noexcept                    { return ! isEmpty(); }

    /** The object at an index, or nullptr when out of range or gone. */
    Selectable* operator[] (int index) const            { return items[index].get(); }
    Selectable* getFirst() const                        { return operator[] (0); }

    int indexOf (const Selectable*) const;
    bool contains (const Selectable* s) const           { return indexOf (s) >= 0; }

    /** Appends an object; nullptr is ignored. */
    void add (Selectable*);
    /** Appends an object unless it is already in the list; returns true if it was added. */
    bool addIfNotAlreadyThere (Selectable*);
    void addArray (const SelectableList&);
    void remove (int index);
    void removeObject (const Selectable*);
    void clear()                                        { items.clear(); }

    /** The objects of that type, in list order (gone ones skipped). */
    template <class ObjectType>
    juce::Array<ObjectType*> getItemsOfType() const
    {
        juce::Array<ObjectType*> result;

        for (auto* s : *this)
            if (auto* o = dynamic_cast<ObjectType*> (s))
                result.add (o);

        return result;
    }

    template <class ObjectType>
    ObjectType* getFirstOfType() const
    {
        for (auto* s : *this)
            if (auto* o = dynamic_cast<ObjectType*> (s))
                return o;

        return nullptr;
    }

    template <class ObjectType>
    bool containsType() const                           { return getFirstOfType<ObjectType>() != nullptr; }

    bool operator== (const SelectableList&) const;
    bool operator!= (const SelectableList& other) const { return ! operator== (other); }

    //==============================================================================
    struct Iterator
    {
        Selectable* operator*() const                   { return ref->get(); }
        Iterator& operator++()                          { ++ref; return *this; }
        bool operator!= (const Iterator& other) const   { return ref != other.ref; }

        const Selectable::WeakRef* ref;
    };

    Iterator begin() const                              { return { items.begin() }; }
    Iterator end() const                                { return { items.end() }; }

private:
    juce::Array<Selectable::WeakRef> items;
};

} // namespace tracktion_engine
