/*
 * Keeps a plugin's enabled flag in its state tree, on by default and written without undo.
 */
#include "Plugin.h"

namespace tracktion_engine
{

Plugin::Plugin (PluginCreationInfo info)
    : edit (info.edit), state (info.state), itemID (EditItemID::fromID (info.state))
{
    enabled.referTo (state, "enabled", nullptr, true);
}

Plugin::~Plugin() = default;

void Plugin::setEnabled (bool shouldBeEnabled)
{
    // Enabling always works; disabling is ignored when canBeDisabled() is false.
    if (shouldBeEnabled || canBeDisabled())
        enabled = shouldBeEnabled;
}

Plugin::WindowState::WindowState (Plugin& p, Engine& e)
    : PluginWindowState (e), plugin (p)
{
}

} // namespace tracktion_engine
