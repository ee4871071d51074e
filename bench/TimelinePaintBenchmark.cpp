// Timeline paint benchmark: the timeline of an edit of 12 tracks with 200 regions
// each, waveforms shown, painted at 1920 x 1080 into an image, as the screen
// repaints it. By default every region is in view (the worst case: 2400 regions
// on screen, a few pixels each); --view S shows the first S seconds of a longer
// edit instead, as while editing.
//
//   TimelinePaintBenchmark [--tracks N] [--regions R] [--view SECONDS] [--runs R] [--keep] [--image FILE.png]
//
// --image writes the painted timeline to a PNG, to compare what is drawn before
// and after a change to the painting code.
// Prints the median and the 95th percentile of the paint time, for a repaint of
// the unchanged timeline and for the first paint after every lane changed. The
// target: a repaint's median under 4 ms (a quarter of a 60 Hz frame).

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/Timeline/ClipComponent.h"
#include "Edit/Timeline/EditComponent.h"
#include "Engine/tracktion_engine.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "BenchmarkEngine.h"
#include "BenchmarkSupport.h"

namespace
{

using namespace tracktion_engine;
using namespace voxlane_bench;

struct Settings
{
    int numTracks = 12;
    int numRegions = 200;
    double viewSeconds = 0.0;       // 0: the whole edit
    int numRuns = 100;
    bool keep = false;
    juce::File image;
};

Settings parseArguments (const juce::StringArray& args)
{
    Settings s;

    for (int i = 0; i < args.size(); ++i)
    {
        auto next = [&] { return args[++i]; };

        if (args[i] == "--tracks")          s.numTracks = juce::jmax (1, next().getIntValue());
        else if (args[i] == "--regions")    s.numRegions = juce::jmax (1, next().getIntValue());
        else if (args[i] == "--view")       s.viewSeconds = juce::jmax (0.0, next().getDoubleValue());
        else if (args[i] == "--runs")       s.numRuns = juce::jmax (1, next().getIntValue());
        else if (args[i] == "--keep")       s.keep = true;
        else if (args[i] == "--image")      s.image = juce::File::getCurrentWorkingDirectory().getChildFile (next());
    }

    return s;
}

/** Speech-like bursts, mono, 22.05 kHz. */
juce::File writeSource (const juce::File& file, double seconds)
{
    const int n = (int) (seconds * 22050.0);
    juce::AudioBuffer<float> buffer (1, n);

    for (int i = 0; i < n; ++i)
    {
        auto t = i / 22050.0;
        auto envelope = std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * t * 0.9)), 3.0) * 0.6;
        buffer.setSample (0, i, (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t)));
    }

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;

    if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (file.createOutputStream().release(),
                                                                                     22050.0, 1, 16, {}, 0)))
        writer->writeFromAudioSampleBuffer (buffer, 0, n);

    return file;
}

double percentile (std::vector<double> values, double p)
{
    std::sort (values.begin(), values.end());
    auto index = (size_t) std::ceil (p * (double) values.size()) - 1;
    return values[juce::jlimit ((size_t) 0, values.size() - 1, index)];
}

juce::String ms (double seconds)     { return juce::String (seconds * 1000.0, 2) + " ms"; }

int run (const Settings& settings)
{
    auto folder = newTemporaryFolder ("voxlane-timeline-benchmark-");
    int result = 0;

    {
        Brevane::BrevaneLookAndFeel lookAndFeel;
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

        auto enginePtr = createBenchmarkEngine ("Voxlane Timeline Benchmark", folder.getChildFile ("settings"));
        auto& engine = *enginePtr;

        // Regions 0.5 s long, 0.1 s apart, each showing another part of one source.
        constexpr double regionLength = 0.5, regionStep = 0.6, sourceLength = 30.0;
        auto source = writeSource (folder.getChildFile ("Podcast/take.wav"), sourceLength);
        auto editLength = settings.numRegions * regionStep;
        auto view = settings.viewSeconds > 0.0 ? settings.viewSeconds : editLength;

        auto edit = std::make_unique<Edit> (Edit::Options { engine, {}, ProjectItemID (0, 1) });
        edit->ensureNumberOfAudioTracks (settings.numTracks);
        juce::ValueTree viewState ("EDITVIEWSTATE");
        viewState.setProperty ("viewX1", 0.0, nullptr);
        viewState.setProperty ("viewX2", view, nullptr);
        edit->state.appendChild (viewState, nullptr);

        for (auto* track : getAudioTracks (*edit))
        {
            for (int i = 0; i < settings.numRegions; ++i)
            {
                juce::ValueTree v (IDs::AUDIOCLIP);
                v.setProperty (IDs::name, "take " + juce::String (i + 1), nullptr);
                v.setProperty (IDs::source, source.getFullPathName(), nullptr);
                v.setProperty (IDs::start, i * regionStep, nullptr);
                v.setProperty (IDs::length, regionLength, nullptr);
                v.setProperty (IDs::offset, std::fmod (i * 1.3, sourceLength - regionLength), nullptr);
                track->insertClipWithState (v);
            }
        }

        SelectionManager selection (engine);
        Brevane::EditComponent timeline (*edit, selection);
        timeline.setSize (1920, 1080);

        auto* mm = juce::MessageManager::getInstance();
        auto expected = settings.numTracks * settings.numRegions;
        auto waitUntil = [&] (std::function<bool()> ready, int timeoutMs)
        {
            auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (! ready() && juce::Time::getMillisecondCounter() < end)
                mm->runDispatchLoopUntil (5);

            return ready();
        };

        auto thumbnailsReady = [&]
        {
            auto clips = timeline.getClipComponents();

            if (clips.size() != expected)
                return false;

            for (auto* c : clips)
                if (auto* a = dynamic_cast<Brevane::AudioClipComponent*> (c); a == nullptr || a->getThumbnail() == nullptr
                                                                                 || a->getThumbnail()->isOutOfDate())
                    return false;

            return true;
        };

        if (! waitUntil (thumbnailsReady, 120000))
        {
            std::cout << "the regions or their waveforms did not appear" << std::endl;
            result = 1;
        }
        else
        {
            selection.selectOnly (getAudioTracks (*edit)[0]->getClips()[2].get());
            mm->runDispatchLoopUntil (50);

            int shown = 0;
            for (auto* c : timeline.getClipComponents())
                if (c->getRight() > 0 && c->getX() < timeline.getPlayhead().getWidth() && c->getWidth() > 0)
                    ++shown;

            juce::Image image (juce::Image::ARGB, 1920, 1080, true);

            // Each lane keeps what it drew, so a repaint of an unchanged timeline (the
            // playhead passing, a dialog closing over it) copies the lanes; after a
            // change (a zoom, a scroll) every lane draws its regions again.
            auto measure = [&] (bool changed)
            {
                std::vector<double> times;

                for (int run = -5; run < settings.numRuns; ++run)
                {
                    if (changed)
                        timeline.repaintLanes();

                    auto start = now();
                    {
                        juce::Graphics g (image);
                        timeline.paintEntireComponent (g, true);
                    }
                    auto elapsed = now() - start;

                    if (run >= 0)
                        times.push_back (elapsed);
                }

                return times;
            };

            auto times = measure (false);
            auto med = median (times);
            std::cout << "Timeline paint, " << settings.numTracks << " tracks x " << settings.numRegions
                      << " regions, " << shown << " on screen, view " << juce::String (timeline.getEditViewState().getVisibleLength(), 1)
                      << " s, 1920 x 1080, waveforms " << (timeline.getEditViewState().drawWaveforms.get() ? "shown" : "hidden")
                      << ", " << settings.numRuns << " runs" << std::endl
                      << "  repaint: median " << ms (med) << "  95th percentile " << ms (percentile (times, 0.95))
                      << "  (target median < 4 ms: " << (med < 0.004 ? "met" : "missed") << ")" << std::endl;

            auto changed = measure (true);
            std::cout << "  after a change to every lane: median " << ms (median (changed))
                      << "  95th percentile " << ms (percentile (changed, 0.95)) << std::endl;

            if (settings.image != juce::File())
            {
                // One paint into a clear image: the timed ones paint over each other.
                juce::Image once (juce::Image::ARGB, 1920, 1080, true);
                timeline.repaintLanes();
                {
                    juce::Graphics g (once);
                    timeline.paintEntireComponent (g, true);
                }

                settings.image.deleteFile();
                juce::FileOutputStream out (settings.image);
                juce::PNGImageFormat png;

                if (! (out.openedOk() && png.writeImageToStream (once, out)))
                    std::cout << "could not write " << settings.image.getFullPathName() << std::endl;
            }

            // What the regions cost: the same paint with them hidden.
            for (auto* c : timeline.getClipComponents())
                c->setVisible (false);

            auto without = measure (true);
            std::cout << "  without the regions, every lane drawn again: median " << ms (median (without))
                      << "  95th percentile " << ms (percentile (without, 0.95)) << std::endl;
        }

        timeline.setVisible (false);
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        ApplicationSettings::deleteInstance();
    }

    if (! settings.keep)
        folder.deleteRecursively();

    return result;
}

} // namespace

int main (int argc, char* argv[])
{
    return runBenchmark (argc, argv, [] (const juce::StringArray& args) { return run (parseArguments (args)); });
}
