/*
 * Turns decibel readings into a bar that jumps up and falls back gradually, a marker for a held
 * peak and a light for overload. setLevel does the timing and stores the state, and paint draws
 * from that state alone, so nothing moves between calls. The colours are rendered once into a
 * small strip, which is stretched to the bar with the transform that resized works out.
 */
#include "LevelBarGraph.h"

namespace
{
    constexpr int stripWidth = 128, stripHeight = 8;
    const juce::Colour unlitColour (0xffd2d2d2);
    const juce::Colour overColour (0xfff03030);
}

LevelBarGraph::LevelBarGraph()
    : gradient (juce::Image::RGB, stripWidth, stripHeight, false)
{
    juce::Graphics g (gradient);
    juce::ColourGradient fill (juce::Colour (0xff8122ff), 0.0f, 0.0f,
                               juce::Colour (0xff27caff), (float) stripWidth, 0.0f, false);
    fill.addColour (0.4, juce::Colour (0xff7789ff));
    g.setGradientFill (fill);
    g.fillAll();
}

LevelBarGraph::~LevelBarGraph() = default;

void LevelBarGraph::setClock (std::function<double()> secondsNow)
{
    clock = std::move (secondsNow);
}

double LevelBarGraph::now() const
{
    if (clock != nullptr)
        return clock();

    return juce::Time::getMillisecondCounter() * 0.001;
}

void LevelBarGraph::setRange (double minimumDb, double maximumDb)
{
    minimum = minimumDb;
    maximum = maximumDb;
    level = peakLevel = minimum;
    repaint();
}

void LevelBarGraph::setOverThreshold (double thresholdDb)
{
    overThreshold = thresholdDb;
}

void LevelBarGraph::setLevel (double x)
{
    auto t = now();
    auto previous = level;
    double newLevel;

    if (x > level)
    {
        newLevel = x;
    }
    else
    {
        // A fall covers the whole range in fallTime: with -60 to 0 dB and 1 second, 0.25 s lowers
        // the bar by 15 dB. From -10 with a reading of -40 it therefore stops at -25.
        auto fallen = level - (t - lastUpdate) * (maximum - minimum) / fallTime;
        newLevel = juce::jmax (fallen, x < minimum ? minimum : x);
    }

    lastUpdate = t;
    auto changed = newLevel != level;
    level = newLevel;

    // Compared with the level before this call, since level may already have risen to x.
    if (x >= previous || t - peakTime > holdTime)
    {
        peakLevel = x;
        peakTime = t;
        changed = true;
    }

    if (x >= overThreshold)
    {
        overTime = t;
        over = true;
        repaint();
    }
    else if (t - overTime > holdTime)
    {
        over = false;
        overTime = t;
        repaint();
    }
    else if (changed)
    {
        repaint();
    }
}

double LevelBarGraph::fractionOf (double levelDb) const
{
    // An empty range would divide by zero, so it and a reversed one read as 0.
    if (maximum <= minimum)
        return 0.0;

    return juce::jlimit (0.0, 1.0, (levelDb - minimum) / (maximum - minimum));
}

int LevelBarGraph::getBarWidth() const
{
    return getWidth() - juce::jmin (overIndicatorWidth, getWidth());
}

void LevelBarGraph::paint (juce::Graphics& g)
{
    auto w = getWidth(), h = getHeight();
    auto indicatorWidth = juce::jmin (overIndicatorWidth, w);
    auto barW = w - indicatorWidth;

    if (indicatorWidth > 0 && h > 0)
    {
        g.setColour (over ? overColour : unlitColour);
        g.fillRect (barW, 0, indicatorWidth, h);
    }

    if (barW <= 0 || h <= 0)
        return;

    g.setColour (unlitColour);
    g.fillRect (0, 0, barW, h);

    // At -15 dB in -60 to 0 the fraction is 0.75, so 96 of the 128 columns are drawn. Cutting the
    // strip before scaling it keeps each colour at a fixed place on the bar.
    auto litColumns = juce::roundToInt (stripWidth * fractionOf (level));

    if (litColumns > 0)
        g.drawImageTransformed (gradient.getClippedImage ({ 0, 0, litColumns, stripHeight }), imageTransform);

    if (peakLevel > level)
    {
        auto p = juce::roundToInt (barW * fractionOf (peakLevel));

        juce::Graphics::ScopedSaveState state (g);

        // Drawing the whole strip through a 2 pixel clip gives the marker the colour that belongs
        // to its position.
        if (g.reduceClipRegion (p - 2, 0, 2, h))
            g.drawImageTransformed (gradient, imageTransform);
    }
}

void LevelBarGraph::resized()
{
    auto barW = juce::jmax (0, getBarWidth());
    imageTransform = juce::AffineTransform::scale ((float) barW / (float) stripWidth,
                                                   (float) juce::jmax (0, getHeight()) / (float) stripHeight);
}
