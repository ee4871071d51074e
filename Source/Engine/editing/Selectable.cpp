/*
 * Sends an object's news to its listeners along two routes: changes are gathered by an async
 * updater and delivered later on the message thread, while the deletion call goes out at once and
 * is not repeated.
 */
#include "Selectable.h"

namespace tracktion_engine
{

struct Selectable::ChangeNotifier  : public juce::AsyncUpdater
{
    explicit ChangeNotifier (Selectable& s) : owner (s) {}

    void handleAsyncUpdate() override
    {
        owner.selectableListeners.call ([this] (SelectableListener& l) { l.selectableObjectChanged (&owner); });
    }

    Selectable& owner;
};

Selectable::Selectable()
    : changeNotifier (std::make_unique<ChangeNotifier> (*this))
{
}

Selectable::~Selectable()
{
    // Subclasses should have called notifyListenersOfDeletion(); doing it here still keeps selections safe.
    if (! notifiedDeletion)
        notifyListenersOfDeletion();

    masterReference.clear();
}

void Selectable::changed()
{
    changeNotifier->triggerAsyncUpdate();
}

void Selectable::notifyListenersOfDeletion()
{
    if (notifiedDeletion)
        return;

    // Set before the listeners are called, so a listener that leads back here finds the work done.
    notifiedDeletion = true;
    // Drops a change still waiting, so it can't arrive after the deletion call.
    changeNotifier->cancelPendingUpdate();
    selectableListeners.call ([this] (SelectableListener& l) { l.selectableObjectAboutToBeDeleted (this); });
}

void Selectable::addSelectableListener (SelectableListener* l)
{
    selectableListeners.add (l);
}

void Selectable::removeSelectableListener (SelectableListener* l)
{
    selectableListeners.remove (l);
}

} // namespace tracktion_engine
