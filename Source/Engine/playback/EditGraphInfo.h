#pragma once

// What an EditGraph holds, shared by the graph's builder and its Player.

#include "EditGraph.h"
#include "Engine/audio_files/AudioFile.h"
#include "Engine/plugins/Plugin.h"
#include "TimeStretchProxy.h"
#include "Engine/model/tracks/Track.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"

namespace tracktion_engine
{

/** One clip as the graph plays it. Edit time t reads the file at
    (t - start + readOffset) * readSpeed seconds. */
struct EditGraph::ClipInfo
{
    explicit ClipInfo (const AudioFile& f) : file (f) {}

    AudioFile file;                 // the source, or the clip's proxy
    double start = 0.0, end = 0.0;  // edit seconds
    double readOffset = 0.0, readSpeed = 1.0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    double fadeIn = 0.0, fadeOut = 0.0;

    // Set when the file is a proxy the render still has to make.
    bool proxyToMake = false;
    TimeStretchProxy::Params proxyParams;
};

struct EditGraph::TrackInfo
{
    Track::Ptr track;
    std::vector<ClipInfo> clips;
    Plugin::Array plugins;          // in list order, without the volume plugin and meters
    VolumeAndPanPlugin::Ptr volume;
    Plugin::Array meters;
    bool honourMuteAndSolo = true;
};

struct EditGraph::MasterInfo
{
    bool enabled = true;
    Plugin::Array plugins;
    VolumeAndPanPlugin::Ptr volume;
    double fadeIn = 0.0, fadeOut = 0.0;
};

} // namespace tracktion_engine
