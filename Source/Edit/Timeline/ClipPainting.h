#pragma once

#include "Engine/tracktion_engine.h"

/** How regions draw: the body and frame colours by track, the selection frame
    with the fade handles, the level band of level mode and the waveform's gains
    and time range. Components pass their size and values in, so each piece can
    be drawn into a plain image. */
namespace Brevane::ClipPainting
{

/** By the 1-based number of the region's audio track; tracks 9 and later share the last colour. */
juce::Colour getBodyColour (int audioTrackNumber);
juce::Colour getFrameColour (int audioTrackNumber);

const juce::Colour waveformColour { 0xe6ffffff };
const juce::Colour levelBandColour { 0x80044a78 };
const juce::Colour recordingBodyColour { 0x80ff0000 };
const juce::Colour recordingWaveformColour { 0x80000000 };

/** Fills the region's shape in the context's current colour. */
void drawBody (juce::Graphics&, int width, int height);

/** The same shape in the given colour, drawn from cached ends where they look
    the same as the path fill: thousands of regions are painted at once. */
void drawBody (juce::Graphics&, int width, int height, juce::Colour);

/** The bodies and waveforms of a lane's regions, gathered and drawn together:
    each region drawn by itself costs the renderer a setup per body corner and per
    waveform, and a lane may show hundreds. Draws the same pixels as drawBody()
    and the thumbnail's drawing would, region by region: regions that overlap
    what is gathered, or lie in another row, are drawn after it (flush() first),
    and what cannot be gathered the caller draws itself after a flush(). */
class RegionBatch
{
public:
    /** For the lane g draws into, at its origin. */
    explicit RegionBatch (juce::Graphics&);
    ~RegionBatch();

    /** False where drawBody() would not draw from its cached ends: then the
        region is to be drawn by itself. */
    bool canAddBody (juce::Rectangle<int> bounds, juce::Colour) const;

    /** Gathers a body (in lane coordinates), drawing what is gathered first if
        the body overlaps it or lies in another row. */
    void addBody (juce::Rectangle<int> bounds, juce::Colour);

    /** Waveform columns, in lane x and y from the top of the bodies' row, drawn
        in waveformColour after the bodies. Add them after their body. */
    void addWaveformColumns (const juce::RectangleList<float>&);

    /** A list to collect one region's columns in before they are known to be wanted. */
    juce::RectangleList<float>& getScratch() noexcept             { scratch.clear(); return scratch; }

    /** The clip bounds of the lane, as taken at the start. */
    juce::Rectangle<int> getClipBounds() const noexcept            { return clipBounds; }

    void flush();

private:
    juce::Graphics& g;
    const juce::Rectangle<int> clipBounds;
    const bool unscaled;
    juce::Colour colour;
    int rowY = 0, rowHeight = 0, pendingRight = 0;
    int cornersLeft = 0, cornersRight = 0;
    bool pending = false, cornersPending = false;
    std::vector<juce::Rectangle<int>> fills;
    juce::Image topStrip, bottomStrip;
    juce::RectangleList<float> waveform, scratch;

    void addEnd (juce::Image& strip, const juce::Image& end, int x);

    JUCE_DECLARE_NON_COPYABLE (RegionBatch)
};

/** The white frame inside the frame in the track's colour, and the two fade
    handles, each with its line down to the region's bottom corner. */
void drawSelection (juce::Graphics&, int width, int height, juce::Colour frame,
                    juce::Rectangle<int> fadeInHandle, juce::Rectangle<int> fadeOutHandle);

/** The band of the level line across the region and the handle in its middle. */
void drawLevelBand (juce::Graphics&, int width, int levelY, const juce::Image& handle);

//==============================================================================
struct ChannelGains
{
    float left = 1.0f, right = 1.0f;
};

/** The clip's gain split by its pan; a mono waveform ignores the pan. */
ChannelGains getChannelGains (float gainDb, float pan, int numThumbnailChannels);

/** The part of the waveform's file to draw for the clip-relative times tl .. tr:
    the times themselves for a stretched copy, else the source times. Nothing
    (an empty range) for a looped clip playing its source: its waveform
    doesn't repeat. */
tracktion_engine::EditTimeRange getWaveformTimeRange (bool usesStretchedCopy, bool looping, double tl, double tr,
                                                       double offset, double speedRatio);

/** Calls fn (area, channel, gain) for each channel drawChannels() draws, with
    the part of the area it is drawn in. */
template <typename Fn>
void forEachShownChannel (int numChannels, juce::Rectangle<int> area, bool useLeft, bool useRight,
                          float leftGain, float rightGain, Fn&& fn)
{
    if (useLeft && useRight && numChannels > 1)
    {
        auto top = area.removeFromTop (area.getHeight() / 2);
        fn (top, 0, leftGain);
        fn (area, 1, rightGain);
    }
    else if (useLeft)
    {
        fn (area, 0, leftGain);
    }
    else if (useRight)
    {
        fn (area, 1, rightGain);
    }
}

/** Draws one or two channels of a waveform stacked in the area: both halves
    when both channels are active and the file has two. */
template <typename Thumbnail>
void drawChannels (juce::Graphics& g, Thumbnail& thumbnail, juce::Rectangle<int> area,
                   tracktion_engine::EditTimeRange time, bool useLeft, bool useRight,
                   float leftGain, float rightGain)
{
    forEachShownChannel (thumbnail.getNumChannels(), area, useLeft, useRight, leftGain, rightGain,
                         [&] (juce::Rectangle<int> channelArea, int channel, float gain)
                         {
                             thumbnail.drawChannel (g, channelArea, false, time, channel, gain);
                         });
}

} // namespace Brevane::ClipPainting
