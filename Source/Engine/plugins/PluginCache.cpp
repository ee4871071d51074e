/*
 * Makes plugin objects from PLUGIN states and holds a counted reference to the ones in use by the
 * edit. A lookup compares states first, and only a miss builds an object, which starts listening
 * to its state before it joins activePlugins. Objects leave through pluginLeftEdit, through the
 * sweep that the timer and createNewPlugin run, or when the cache is destroyed, and are detached
 * from the edit each time. Render copies are built the same way but never enter activePlugins.
 */
#include "PluginCache.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "ExternalPlugin.h"
#include "Engine/core/IDs.h"
#include "PluginManager.h"
#include "UnknownPlugin.h"

namespace tracktion_engine
{

PluginCache::PluginCache (Edit& e) : edit (e)
{
    startTimer (unusedPluginCheckIntervalMs);
}

PluginCache::~PluginCache()
{
    stopTimer();

    // The copy holds the references while the cache is already empty, so a lookup made during a
    // detach finds nothing.
    auto old = activePlugins;
    activePlugins.clear();

    for (auto* p : old)
        p->detachFromEdit();
}

//==============================================================================
Plugin::Ptr PluginCache::createNewPlugin (const juce::String& type, const juce::PluginDescription& description)
{
    JUCE_ASSERT_MESSAGE_THREAD
    dropUnusedPlugins();

    auto isExternal = type == ExternalPlugin::xmlTypeName;

    // Without this check createObjectOfType would answer an unregistered type with an
    // UnknownPlugin, which suits a loaded state but not a request for a new plugin.
    if (! isExternal && edit.engine.getPluginManager().findBuiltInType (type) == nullptr)
        return {};

    juce::ValueTree v (IDs::PLUGIN);
    v.setProperty (IDs::type, type, nullptr);
    edit.createNewItemID().writeID (v, nullptr);
    v.setProperty (IDs::enabled, true, nullptr);

    if (isExternal)
        ExternalPlugin::writeDescription (v, description);

    auto p = createPluginFor (v, true);

    if (isExternal)
    {
        auto* external = dynamic_cast<ExternalPlugin*> (p.get());

        if (external == nullptr || external->getAudioPluginInstance() == nullptr)
        {
            // createPluginFor has already put the object in activePlugins, so a failed load must
            // take it out again.
            pluginLeftEdit (*p);
            return {};
        }
    }

    return p;
}

Plugin::Ptr PluginCache::getPluginFor (const juce::ValueTree& v)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! v.hasType (IDs::PLUGIN))
        return {};

    if (auto p = findPluginFor (v))
        return p;

    return createPluginFor (v, false);
}

Plugin::Ptr PluginCache::findPluginFor (const juce::ValueTree& v) const
{
    // ValueTree's == asks whether both handles share the same underlying node, so a copy with
    // equal properties doesn't match.
    for (auto* p : activePlugins)
        if (p->state == v)
            return p;

    return {};
}

Plugin::Ptr PluginCache::findPluginFor (EditItemID id) const
{
    for (auto* p : activePlugins)
        if (p->itemID == id)
            return p;

    return {};
}

Plugin::Ptr PluginCache::createPluginFor (const juce::ValueTree& v, bool isNew)
{
    auto p = createObjectOfType (v, isNew);
    p->startListeningToState();
    activePlugins.add (p);
    return p;
}

Plugin::Ptr PluginCache::createCopyForRender (Plugin& original)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto p = createObjectOfType (original.createStateCopy(), false);

    // Detached before it listens: nobody changes its state, and nothing it does
    // (an external plugin reporting a parameter) may count as a change of the edit.
    p->detachFromEdit();
    p->startListeningToState();
    return p;
}

Plugin::Ptr PluginCache::createObjectOfType (const juce::ValueTree& v, bool isNew)
{
    auto type = v[IDs::type].toString();
    PluginCreationInfo info (edit, v, isNew);
    Plugin::Ptr p;

    if (type == ExternalPlugin::xmlTypeName)
        p = new ExternalPlugin (info);
    else if (auto* builtIn = edit.engine.getPluginManager().findBuiltInType (type))
        p = builtIn->create (info);

    // Also catches a built-in type whose create returned nullptr, so callers can use the result
    // without a null check.
    if (p == nullptr)
        p = new UnknownPlugin (info);

    return p;
}

//==============================================================================
void PluginCache::pluginLeftEdit (Plugin& p)
{
    // The array may hold the last reference; without this one, p could be deleted before
    // detachFromEdit runs.
    Plugin::Ptr keepAlive (&p);
    activePlugins.removeObject (&p);
    p.detachFromEdit();
}

void PluginCache::dropUnusedPlugins()
{
    // Counting down keeps the remaining indices valid after a removal.
    for (int i = activePlugins.size(); --i >= 0;)
    {
        // A count of 1 is the array's own reference, so whoever creates a plugin must hold its Ptr
        // until a list takes it.
        if (activePlugins.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
        {
            auto p = activePlugins.removeAndReturn (i);
            p->detachFromEdit();
        }
    }
}

void PluginCache::timerCallback()
{
    dropUnusedPlugins();
}

} // namespace tracktion_engine
