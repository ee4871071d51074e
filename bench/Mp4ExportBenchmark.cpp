// MP4 export benchmark: a generated stereo mix (by default 60 minutes at 48 kHz,
// 16 bit) and a picture written into an MP4 by the still-picture writer, at each
// of the export's three video sizes, with 192 kbit/s AAC.
//
//   Mp4ExportBenchmark [--minutes M] [--runs R] [--folder DIR] [--keep]
//
// Prints the median wall time of R runs (default 1) per size and the seconds
// it takes per minute of audio.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "Export/Jobs/PhotoVideoWriter.h"
#include "BenchmarkSupport.h"

namespace
{

using namespace voxlane_bench;

// parseBenchmarkArguments fills numRuns, folder and keep by these names, so they have to stay;
// only minutes belongs to this benchmark.
struct Settings
{
    double minutes = 60.0;
    int numRuns = 1;
    juce::File folder;
    bool keep = false;
};

// Text that isn't a number reads as 0 and becomes 0.1 minutes, so the mix is never empty. Unknown
// options are ignored. The folder returned is only a name so far; main() creates it.
Settings parse (const juce::StringArray& args)
{
    return parseBenchmarkArguments<Settings> (args, "voxlane-mp4-benchmark-", [] (Settings& s, const juce::String& option, auto&& next)
    {
        if (option == "--minutes")      s.minutes = juce::jmax (0.1, next().getDoubleValue());
    });
}

/** Speech-like material: two tones whose level moves, with a little noise. */
juce::File writeMix (const juce::File& file, double minutes)
{
    const double rate = 48000.0;
    // Sample frames per channel: 60 minutes give 172,800,000, which is why the count is 64-bit.
    const auto total = (juce::int64) (minutes * 60.0 * rate);
    std::unique_ptr<juce::FileOutputStream> out (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 2, 16, {}, 0));
    // The writer owns the stream from here and deletes it, so the unique_ptr must let go of it.
    out.release();

    juce::AudioBuffer<float> block (2, 48000);
    // The fixed seed gives the same noise on every launch, so timings compare like with like.
    juce::Random random (1);

    for (juce::int64 pos = 0; pos < total; pos += block.getNumSamples())
    {
        // The last block may be short: 0.125 minutes are 360,000 frames, seven full blocks and one
        // of 24,000.
        const auto n = (int) juce::jmin<juce::int64> (block.getNumSamples(), total - pos);

        for (int i = 0; i < n; ++i)
        {
            // Time counts from the start of the file, not of the block, so the tones run on
            // without a jump between blocks.
            const auto t = (double) (pos + i) / rate;
            // The level swings between 0.05 and 0.35 about every 4.8 seconds. The sum below peaks
            // under 0.35 * 1.5 + 0.005 = 0.53, so nothing clips at 16 bits.
            const auto level = 0.2 + 0.15 * std::sin (t * 1.3);
            const auto v = (float) (level * (std::sin (t * 2.0 * juce::MathConstants<double>::pi * 180.0)
                                             + 0.5 * std::sin (t * 2.0 * juce::MathConstants<double>::pi * 1250.0))
                                    + 0.01 * (random.nextFloat() - 0.5f));
            block.setSample (0, i, v);
            block.setSample (1, i, v * 0.9f);
        }

        writer->writeFromAudioSampleBuffer (block, 0, n);
    }

    // The writer is destroyed on return, which completes the WAV header before an export opens the
    // file.
    return file;
}

// The picture is 4:3, a shape that none of the three video sizes has.
juce::File writePicture (const juce::File& file)
{
    juce::Image picture (juce::Image::ARGB, 1600, 1200, true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0, 0, juce::Colours::orange, 1600, 1200, false));
    g.fillAll();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return file;
}

/** One export; the wall time in seconds, or a negative value when it failed. */
double exportOnce (const juce::File& audio, const juce::File& picture, const juce::File& output, int width, int height)
{
    // The members are plain, without locking: the wait below relies on writerFinished arriving on
    // the message thread, from the loop it runs.
    struct Listener  : public PhotoVideoWriter::Listener
    {
        void writerFinished (PhotoVideoWriter*, const juce::String& m) override    { message = m; done = true; }
        juce::String message;
        bool done = false;
    } listener;

    auto writer = PhotoVideoWriter::create();
    PhotoVideoWriter::Settings s;
    s.pictureFile = picture.getFullPathName();
    s.audioFile = audio.getFullPathName();
    s.outputFile = output.getFullPathName();
    s.width = width;
    s.height = height;
    // One bit per second for each pixel: 230,400 at 640 x 360, 921,600 at 1280 x 720.
    s.videoBitRate = width * height;
    s.audioBitRate = 192000;
    s.sampleRate = 48000.0;
    writer->setSettings (s);
    // Added before start(), so that even an immediate finish is heard.
    writer->addListener (&listener);

    const auto start = now();
    writer->start();

    // There is no timeout; only writerFinished ends the wait. Time is dispatched in 20 ms slices,
    // so the result can include roughly that much idle waiting.
    while (! listener.done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto elapsed = now() - start;
    writer->removeListener (&listener);

    // An empty message means success; any other text is the reason for the failure.
    if (listener.message.isNotEmpty())
    {
        std::printf ("  failed: %s\n", listener.message.toRawUTF8());
        return -1.0;
    }

    return elapsed;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const auto settings = parse (argumentsOf (argc, argv));
    settings.folder.createDirectory();

    std::printf ("MP4 export benchmark: %.1f minutes of 48 kHz stereo, 192 kbit/s AAC, %d run(s), in %s\n",
                 settings.minutes, settings.numRuns, settings.folder.getFullPathName().toRawUTF8());

    // The mix and picture are made once, outside the timing, and shared by every run at every
    // size.
    const auto audio = writeMix (settings.folder.getChildFile ("mix.wav"), settings.minutes);
    const auto picture = writePicture (settings.folder.getChildFile ("cover.png"));
    const auto output = settings.folder.getChildFile ("show.mp4");

    const struct { const char* name; int width, height; } sizes[] = {
        { "360p", 640, 360 }, { "480p", 720, 480 }, { "720p", 1280, 720 },
    };

    int status = 0;

    for (auto& size : sizes)
    {
        std::vector<double> times;

        for (int run = 0; run < settings.numRuns; ++run)
            times.push_back (exportOnce (audio, picture, output, size.width, size.height));

        const auto m = median (times);

        // A negative median sets the exit status, but the loop goes on to measure the remaining
        // sizes.
        if (m < 0.0)
        {
            status = 1;
            continue;
        }

        // Every run writes to the same path, so the size shown is that of the file the last run
        // left, in millions of bytes. A median of 90 s for 60 minutes prints as 1.500 s per
        // minute.
        std::printf ("  %s: median %.2f s, %.3f s per minute of audio, file %.1f MB\n", size.name, m,
                     m / settings.minutes, (double) output.getSize() / 1.0e6);
    }

    if (! settings.keep)
        settings.folder.deleteRecursively();

    return status;
}
