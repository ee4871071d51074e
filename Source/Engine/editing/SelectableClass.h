#pragma once

#include "SelectableList.h"

namespace tracktion_engine
{

/** A kind of selectable object, as far as selecting goes. Objects of different
    classes are never selected together: adding one to a selection holding
    another class replaces that selection.

    The program registers its classes with ClassInstance. Objects no registered
    class claims still get one: clips share one, tracks another, anything else
    a third, so the rule holds before (or without) any registration.
*/
class SelectableClass
{
public:
    SelectableClass();
    virtual ~SelectableClass();

    /** How a group of selected objects is described to the user. */
    virtual juce::String getDescriptionOfSelectedGroup (const SelectableList&);

    /** The class of an object: the first registered class that claims it, or a built-in one. */
    static SelectableClass* findClassFor (const Selectable&);
    static SelectableClass* findClassFor (const Selectable*);

    //==============================================================================
    /** A registration: lives as a static object, from static initialisation to exit. */
    struct ClassInstanceBase
    {
        ClassInstanceBase();
        virtual ~ClassInstanceBase();

        /** The registered class when it claims the object, else nullptr. */
        virtual SelectableClass* getClassForObject (const Selectable*) = 0;

        JUCE_DECLARE_NON_COPYABLE (ClassInstanceBase)
    };

    /** Registers one instance of ClassType for every object that is an ObjectType. */
    template <class ClassType, class ObjectType>
    struct ClassInstance  : public ClassInstanceBase
    {
        ClassInstance() = default;

        SelectableClass* getClassForObject (const Selectable* s) override
        {
            return dynamic_cast<const ObjectType*> (s) != nullptr ? &instance : nullptr;
        }

        ClassType instance;
    };

    JUCE_DECLARE_NON_COPYABLE (SelectableClass)
};

} // namespace tracktion_engine
