#pragma once

#include <juce_events/juce_events.h>

namespace tracktion_engine
{

class Selectable;

/** Told when a selectable object changes or is about to go. */
class SelectableListener
{
public:
    virtual ~SelectableListener() = default;
    virtual void selectableObjectChanged (Selectable*) = 0;
    virtual void selectableObjectAboutToBeDeleted (Selectable*) = 0;
};

/** Anything the user can select: tracks, clips, plugins. */
class Selectable
{
public:
    Selectable();
    virtual ~Selectable();

    virtual juce::String getSelectableDescription() = 0;

    /** Tells the listeners (asynchronously on the message thread) that this object changed. */
    virtual void changed();

    /** Tells every listener, at once, that this object is going; selections drop it. */
    void notifyListenersOfDeletion();

    /** True once the object has said it is going: it can't be selected any more. */
    bool hasNotifiedListenersOfDeletion() const noexcept    { return notifiedDeletion; }

    void addSelectableListener (SelectableListener*);
    void removeSelectableListener (SelectableListener*);

    /** A weak pointer, for holders that must notice the object going. */
    using WeakRef = juce::WeakReference<Selectable>;

private:
    struct ChangeNotifier;
    std::unique_ptr<ChangeNotifier> changeNotifier;
    juce::ListenerList<SelectableListener> selectableListeners;
    bool notifiedDeletion = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Selectable)
    JUCE_DECLARE_NON_COPYABLE (Selectable)
};

} // namespace tracktion_engine
