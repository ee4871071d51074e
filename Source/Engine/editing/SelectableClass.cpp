/*
 * Works out which selection class an object belongs to and words the description of a group.
 * Registration objects add themselves to a shared list when built and leave it when destroyed; the
 * lookup asks them in that order and falls back to three built-in classes.
 */
#include "SelectableClass.h"
#include "Engine/model/clips/Clip.h"
#include "Engine/model/tracks/Track.h"

namespace tracktion_engine
{

// Registrations are made during static initialisation, possibly before this
// file's own statics exist, so the list is created on first use.
static std::vector<SelectableClass::ClassInstanceBase*>& getRegisteredClasses()
{
    static std::vector<SelectableClass::ClassInstanceBase*> classes;
    return classes;
}

SelectableClass::ClassInstanceBase::ClassInstanceBase()
{
    getRegisteredClasses().push_back (this);
}

SelectableClass::ClassInstanceBase::~ClassInstanceBase()
{
    auto& classes = getRegisteredClasses();
    classes.erase (std::remove (classes.begin(), classes.end(), this), classes.end());
}

//==============================================================================
SelectableClass::SelectableClass() = default;
SelectableClass::~SelectableClass() = default;

juce::String SelectableClass::getDescriptionOfSelectedGroup (const SelectableList& selected)
{
    // A single entry whose pointer is null falls through to the count text.
    if (selected.size() == 1)
        if (auto* s = selected.getFirst())
            return s->getSelectableDescription();

    return juce::String (selected.size()) + " " + TRANS ("Objects");
}

SelectableClass* SelectableClass::findClassFor (const Selectable& s)
{
    return findClassFor (&s);
}

SelectableClass* SelectableClass::findClassFor (const Selectable* s)
{
    if (s == nullptr)
        return nullptr;

    // The first claim wins, so registration order decides between overlapping classes.
    for (auto* registration : getRegisteredClasses())
        if (auto* c = registration->getClassForObject (s))
            return c;

    // Being static, these keep the same address on each call, so callers can compare pointers to
    // tell classes apart.
    static SelectableClass clipClass, trackClass, otherClass;

    if (dynamic_cast<const Clip*> (s) != nullptr)   return &clipClass;
    if (dynamic_cast<const Track*> (s) != nullptr)  return &trackClass;
    return &otherClass;
}

} // namespace tracktion_engine
