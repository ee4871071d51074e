#include "ClipPainting.h"
#include <cstring>
#include <map>

namespace Brevane::ClipPainting
{

namespace
{
    constexpr juce::uint32 bodyColours[]  { 0xff80a6d0, 0xff498bcd, 0xff30916f, 0xff7cb67c, 0xffceae4d,
                                            0xffd67400, 0xffd34c5f, 0xffe29abe, 0xffb375b3 };
    constexpr juce::uint32 frameColours[] { 0xff0071bc, 0xff1f60a1, 0xff005336, 0xff2f7b2f, 0xffa5872c,
                                            0xff854700, 0xff7e0010, 0xffb44e81, 0xff803980 };

    int colourIndex (int audioTrackNumber)
    {
        return juce::jlimit (0, 8, audioTrackNumber - 1);
    }

    constexpr int maxWaveformColumns = 48;
    constexpr float cornerSize = 5.0f;
    constexpr int corner = 5;

    /** The rounded ends of a body in one colour, drawn once by the path fill so
        they match it pixel for pixel (a path fill costs as much as the whole
        body's height): the four corners of a body at least two corners wide,
        the top and bottom ends (topLeft, bottomLeft) of a narrower one. */
    struct BodyEnds
    {
        juce::Image topLeft, topRight, bottomLeft, bottomRight;
    };

    const BodyEnds& getBodyEnds (juce::Colour colour, int width)
    {
        // Painting happens on the message thread only; a narrow body's ends depend
        // on its width, so there are at most ten entries a colour.
        static std::map<std::pair<juce::uint32, int>, BodyEnds> cache;

        const int w = juce::jmin (width, 2 * corner);
        auto& ends = cache[{ colour.getARGB(), w }];

        if (! ends.topLeft.isValid())
        {
            juce::Image sheet (juce::Image::ARGB, w, 2 * corner, true);

            {
                juce::Graphics g (sheet);
                g.setColour (colour);
                g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) (2 * corner), cornerSize);
            }

            auto part = [&sheet] (int x, int y, int pw) { return sheet.getClippedImage ({ x, y, pw, corner }).createCopy(); };

            if (w < 2 * corner)
            {
                ends.topLeft = part (0, 0, w);
                ends.bottomLeft = part (0, corner, w);
            }
            else
            {
                ends.topLeft = part (0, 0, corner);
                ends.topRight = part (corner, 0, corner);
                ends.bottomLeft = part (0, corner, corner);
                ends.bottomRight = part (corner, corner, corner);
            }
        }

        return ends;
    }

    void drawHandle (juce::Graphics& g, juce::Rectangle<int> r, juce::Point<float> bodyCorner,
                     juce::Point<float> handleCorner, juce::Colour frame)
    {
        g.setColour (frame);
        g.drawLine ({ bodyCorner, handleCorner }, 1.5f);
        g.setColour (juce::Colours::white);
        g.fillRect (r);
        g.setColour (frame);
        g.drawRect (r, 1);
        g.drawRect (r.reduced (1), 1);
    }
}

juce::Colour getBodyColour (int n)      { return juce::Colour (bodyColours[colourIndex (n)]); }
juce::Colour getFrameColour (int n)     { return juce::Colour (frameColours[colourIndex (n)]); }

void drawBody (juce::Graphics& g, int width, int height)
{
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void drawBody (juce::Graphics& g, int width, int height, juce::Colour colour)
{
    g.setColour (colour);

    if (width <= 0 || height <= 0)
        return;

    // Ends drawn at another scale would be resampled; a translucent colour would
    // count its alpha twice; a body this low has its corners clipped by its height.
    if (height < 2 * corner || ! colour.isOpaque()
         || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        drawBody (g, width, height);
        return;
    }

    auto& ends = getBodyEnds (colour, width);
    g.fillRect (0, corner, width, height - 2 * corner);

    if (width < 2 * corner)
    {
        g.drawImageAt (ends.topLeft, 0, 0);
        g.drawImageAt (ends.bottomLeft, 0, height - corner);
        return;
    }

    g.fillRect (corner, 0, width - 2 * corner, corner);
    g.fillRect (corner, height - corner, width - 2 * corner, corner);
    g.drawImageAt (ends.topLeft, 0, 0);
    g.drawImageAt (ends.topRight, width - corner, 0);
    g.drawImageAt (ends.bottomLeft, 0, height - corner);
    g.drawImageAt (ends.bottomRight, width - corner, height - corner);
}

//==============================================================================
RegionBatch::RegionBatch (juce::Graphics& context)
    : g (context), clipBounds (context.getClipBounds()),
      unscaled (context.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
{
}

RegionBatch::~RegionBatch()
{
    flush();
}

bool RegionBatch::canAddBody (juce::Rectangle<int> bounds, juce::Colour c) const
{
    // The same conditions as drawBody()'s for drawing from the cached ends.
    return unscaled && c.isOpaque() && bounds.getWidth() > 0 && bounds.getHeight() >= 2 * corner;
}

void RegionBatch::addBody (juce::Rectangle<int> r, juce::Colour c)
{
    jassert (canAddBody (r, c));

    // A body touching one gathered could make the renderer join their waveforms'
    // neighbouring columns into one run, blended a little differently.
    if (pending && (c != colour || r.getY() != rowY || r.getHeight() != rowHeight || r.getX() <= pendingRight))
        flush();

    if (! pending)
    {
        pending = true;
        colour = c;
        rowY = r.getY();
        rowHeight = r.getHeight();
        pendingRight = r.getRight();
    }

    pendingRight = juce::jmax (pendingRight, r.getRight());

    const int x = r.getX(), y = r.getY(), width = r.getWidth(), height = r.getHeight();
    auto& ends = getBodyEnds (c, width);
    fills.push_back ({ x, y + corner, width, height - 2 * corner });

    if (width < 2 * corner)
    {
        addEnd (topStrip, ends.topLeft, x);
        addEnd (bottomStrip, ends.bottomLeft, x);
        return;
    }

    fills.push_back ({ x + corner, y, width - 2 * corner, corner });
    fills.push_back ({ x + corner, y + height - corner, width - 2 * corner, corner });
    addEnd (topStrip, ends.topLeft, x);
    addEnd (topStrip, ends.topRight, x + width - corner);
    addEnd (bottomStrip, ends.bottomLeft, x);
    addEnd (bottomStrip, ends.bottomRight, x + width - corner);
}

void RegionBatch::addEnd (juce::Image& strip, const juce::Image& end, int x)
{
    // The ends are copied into a strip the width of the clip bounds, drawn once:
    // its clear pixels leave what is under them exactly as it was.
    if (! strip.isValid())
        strip = juce::Image (juce::Image::ARGB, juce::jmax (1, clipBounds.getWidth()), corner, true);

    const int left = juce::jmax (x, clipBounds.getX()), right = juce::jmin (x + end.getWidth(), clipBounds.getRight());

    if (right <= left)
        return;

    cornersLeft = cornersPending ? juce::jmin (cornersLeft, left) : left;
    cornersRight = cornersPending ? juce::jmax (cornersRight, right) : right;
    cornersPending = true;
    juce::Image::BitmapData src (end, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (strip, juce::Image::BitmapData::writeOnly);

    for (int row = 0; row < juce::jmin (corner, end.getHeight()); ++row)
        std::memcpy (dst.getPixelPointer (left - clipBounds.getX(), row), src.getPixelPointer (left - x, row),
                     (size_t) ((right - left) * src.pixelStride));
}

void RegionBatch::addWaveformColumns (const juce::RectangleList<float>& columns)
{
    jassert (pending);

    for (auto& r : columns)
        waveform.addWithoutMerging (r);

    // The renderer sorts the edges of each row of a fill: a few regions' columns
    // at a time cost far less than a whole lane's.
    if (waveform.getNumRectangles() >= maxWaveformColumns)
        flush();
}

void RegionBatch::flush()
{
    if (! pending)
        return;

    g.setColour (colour);

    for (auto& r : fills)
        g.fillRect (r);

    if (cornersPending)
    {
        // Only the part of the strips the ends were copied to.
        const juce::Rectangle<int> used (cornersLeft - clipBounds.getX(), 0, cornersRight - cornersLeft, corner);

        for (auto* strip : { &topStrip, &bottomStrip })
        {
            if (strip->isValid())
            {
                g.drawImageAt (strip->getClippedImage (used), cornersLeft,
                               strip == &topStrip ? rowY : rowY + rowHeight - corner);
                strip->clear (used);
            }
        }
    }

    if (! waveform.isEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({ 0, rowY });
        g.setColour (waveformColour);
        g.fillRectList (waveform);
    }

    fills.clear();
    waveform.clear();
    pending = cornersPending = false;
    pendingRight = 0;
}

void drawSelection (juce::Graphics& g, int w, int h, juce::Colour frame,
                    juce::Rectangle<int> fadeIn, juce::Rectangle<int> fadeOut)
{
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (2.5f, 2.5f,
                            (float) juce::jmax (0, juce::jmax (0, w - 1) - 4),
                            (float) juce::jmax (0, juce::jmax (0, h - 1) - 4), 4.0f, 5.0f);

    g.setColour (frame);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2), 4.0f, 2.0f);

    if (! fadeIn.isEmpty())
        drawHandle (g, fadeIn, { 0.0f, (float) h }, fadeIn.getTopLeft().toFloat(), frame);

    if (! fadeOut.isEmpty())
        drawHandle (g, fadeOut, { (float) w, (float) h }, fadeOut.getTopRight().toFloat(), frame);
}

void drawLevelBand (juce::Graphics& g, int width, int levelY, const juce::Image& handle)
{
    g.setColour (levelBandColour);
    g.fillRect (0, levelY - 3, width, 7);

    if (handle.isValid())
    {
        g.setColour (juce::Colours::white);
        g.drawImage (handle, juce::Rectangle<int> ((width - 24) / 2, levelY - 10, 24, 20).toFloat(),
                     juce::RectanglePlacement::stretchToFit);
    }
}

ChannelGains getChannelGains (float gainDb, float pan, int numThumbnailChannels)
{
    auto gain = std::pow (10.0f, gainDb / 20.0f);
    auto p = numThumbnailChannels == 1 ? 0.0f : pan;
    return { gain - p * gain, gain + p * gain };
}

tracktion_engine::EditTimeRange getWaveformTimeRange (bool usesStretchedCopy, bool looping, double tl, double tr,
                                                       double offset, double speedRatio)
{
    if (usesStretchedCopy)
        return { tl, tr };

    if (looping)
        return {};

    return { (tl + offset) * speedRatio, (tr + offset) * speedRatio };
}

} // namespace Brevane::ClipPainting
