#include "NoiseGatePlugin.h"

NoiseGatePlugin::NoiseGatePlugin (tracktion_engine::PluginCreationInfo info)
    : tracktion_engine::Plugin (info)
{
}

NoiseGatePlugin::~NoiseGatePlugin() = default;
