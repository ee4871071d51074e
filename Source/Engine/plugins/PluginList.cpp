/*
 * Mirrors the PLUGIN children of one parent state as an array of plugin objects. Inserting only
 * changes the tree; the listener callbacks then run rebuild, which also serves undo and redo, so
 * the array has one way to follow the state. Objects come from the edit's PluginCache and go back
 * to it through pluginLeftEdit. Nothing can be inserted before initialise or after detach.
 */
#include "PluginList.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/EngineBehaviour.h"
#include "Engine/core/IDs.h"
#include "PluginCache.h"
#include "Engine/editing/SelectionManager.h"

namespace tracktion_engine
{

PluginList::PluginList (Edit& e) : edit (e) {}

PluginList::~PluginList()
{
    // A list still attached here belongs to an owner that went without detaching:
    // let go of the tree but leave the plugins to the cache.
    state.removeListener (this);
}

void PluginList::initialise (const juce::ValueTree& parentState)
{
    jassert (! state.isValid());

    state = parentState;

    if (state.isValid())
    {
        // Listening starts after the assignment, so that raises no callback and the first rebuild
        // is called by hand.
        state.addListener (this);
        rebuild();
    }
}

void PluginList::detach()
{
    // Listening ends first, because assigning to a tree that still has listeners calls
    // valueTreeRedirected and so rebuild.
    state.removeListener (this);
    state = {};

    auto old = plugins;
    plugins.clear();

    for (auto* p : old)
        releasePlugin (*p);
}

void PluginList::releasePlugin (Plugin& p)
{
    edit.getPluginCache().pluginLeftEdit (p);
}

//==============================================================================
int PluginList::getMaximumNumberOfPlugins() const
{
    return edit.engine.getEngineBehaviour().getMaxPluginsOnTrack();
}

bool PluginList::canAddPlugin() const
{
    return state.isValid() && plugins.size() < getMaximumNumberOfPlugins();
}

// Turns a plugin index into a child index. With children clip, A, clip, B, clip, where A and B are
// plugins, index 1 gives 3, and index 2 gives 4, just after B. With no plugins the result is -1,
// which addChild takes as the end.
int PluginList::getTreeIndexForInsertion (int pluginIndex) const
{
    int numPluginsSeen = 0, lastPluginTreeIndex = -1;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        if (state.getChild (i).hasType (IDs::PLUGIN))
        {
            if (numPluginsSeen++ == pluginIndex)
                return i;

            lastPluginTreeIndex = i;
        }
    }

    // Appending goes right after the last plugin, so the plugins stay together.
    return lastPluginTreeIndex < 0 ? -1 : lastPluginTreeIndex + 1;
}

Plugin::Ptr PluginList::insertPlugin (const juce::ValueTree& pluginState, int index)
{
    if (! pluginState.hasType (IDs::PLUGIN) || pluginState.getParent().isValid() || ! canAddPlugin())
        return {};

    // A second handle on the same node, so an id written here also shows in the caller's state. It
    // is written without undo: undoing the insertion removes the child but leaves its id.
    auto v = pluginState;

    if (! EditItemID::fromID (v).isValid())
        edit.createNewItemID().writeID (v, nullptr);

    // The listener runs inside this call, so plugins already holds the new object when the loop
    // below looks for it.
    state.addChild (v, getTreeIndexForInsertion (index < 0 ? plugins.size() : index), &edit.getUndoManager());

    for (auto* p : plugins)
        if (p->state == v)
            return p;

    return {};
}

Plugin::Ptr PluginList::insertPlugin (const Plugin::Ptr& plugin, int index, SelectionManager* selectionManager)
{
    if (plugin == nullptr || &plugin->edit != &edit)
        return {};

    // Passing only the state still yields the same object, since rebuild asks the cache, which
    // knows it by that state.
    auto inserted = insertPlugin (plugin->state, index);

    if (inserted != nullptr && selectionManager != nullptr)
        selectionManager->selectOnly (inserted.get());

    return inserted;
}

//==============================================================================
void PluginList::rebuild()
{
    Plugin::Array newList;

    for (auto child : state)
    {
        if (! child.hasType (IDs::PLUGIN))
            continue;

        // Objects already in the list are reused, so a reorder from A, B to B, A releases nothing.
        Plugin::Ptr p;

        for (auto* existing : plugins)
            if (existing->state == child)
                p = existing;

        if (p == nullptr)
            p = edit.getPluginCache().getPluginFor (child);

        if (p != nullptr)
            newList.add (p);
    }

    // The old array keeps removed plugins alive until they are released, and the new one is in
    // place before that starts.
    auto old = plugins;
    plugins = newList;

    for (auto* p : old)
        if (! plugins.contains (p))
            releasePlugin (*p);
}

void PluginList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A listener on a tree also hears of changes deeper down, such as children added inside a
    // plugin's own state; those don't alter the list.
    if (parent == state && child.hasType (IDs::PLUGIN))
        rebuild();
}

void PluginList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == state && child.hasType (IDs::PLUGIN))
        rebuild();
}

void PluginList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent == state)
        rebuild();
}

void PluginList::valueTreeRedirected (juce::ValueTree&)
{
    rebuild();
}

} // namespace tracktion_engine
