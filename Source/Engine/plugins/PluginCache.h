#pragma once

#include "Plugin.h"

namespace tracktion_engine
{

class Edit;

/** Makes the plugin objects of one edit and keeps one object per PLUGIN state.

    A new plugin waits here until its state is put into a list (which then finds
    the same object); a plugin whose state leaves the edit is detached and
    forgotten, so a state brought back by undo gets a fresh object. Objects held
    by nothing but the cache are dropped now and then.

    Which class a state gets: "vst" → ExternalPlugin, a type registered with the
    engine's PluginManager → that type, anything else → UnknownPlugin, which
    keeps the state untouched and passes audio through.
*/
class PluginCache  : private juce::Timer
{
public:
    explicit PluginCache (Edit&);
    ~PluginCache() override;

    /** A new plugin of that type: a new PLUGIN state with a new id, enabled, not in
        any list yet. For "vst" the description says which plugin to load. Returns
        nullptr for a type the engine can't make or an external plugin that fails
        to load. */
    Plugin::Ptr createNewPlugin (const juce::String& type, const juce::PluginDescription&);

    /** The object for a PLUGIN state, made when there is none yet. */
    Plugin::Ptr getPluginFor (const juce::ValueTree& pluginState);

    /** The object for a PLUGIN state if one exists; never makes one. */
    Plugin::Ptr findPluginFor (const juce::ValueTree& pluginState) const;
    Plugin::Ptr findPluginFor (EditItemID) const;

    /** A new object of the plugin's type on a copy of its state as it is now, for
        a render: processing it leaves the plugin itself (and its playback) alone,
        so renders may run side by side. The copy is not in the cache, belongs to
        no list, follows no later change and never reports one. Message thread. */
    Plugin::Ptr createCopyForRender (Plugin&);

    /** Every object alive in the cache. */
    Plugin::Array getPlugins() const                { return activePlugins; }

    /** Called by plugin lists when a plugin's state has left the edit. */
    void pluginLeftEdit (Plugin&);

    Edit& edit;

    static constexpr int unusedPluginCheckIntervalMs = 1000;

private:
    Plugin::Array activePlugins;

    Plugin::Ptr createPluginFor (const juce::ValueTree&, bool isNew);
    Plugin::Ptr createObjectOfType (const juce::ValueTree&, bool isNew);
    void dropUnusedPlugins();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (PluginCache)
};

} // namespace tracktion_engine
