// Synthesises the default sound-pad set of Assets/Sounds/DefaultSounds: one
// short sound per pad of the first bank, 44.1 kHz 16-bit mono WAV, and the pad
// list "kettora.ppl" that assigns them, in the mixer's own layout. The sounds
// are made here from sines, noise and envelopes, so the set is the program's own.
//
// Usage: DefaultSoundsGenerator <assets folder>   (writes Sounds/DefaultSounds)

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
// Used for the time step, the WAV header and the low-pass in whoosh, so the three agree.
constexpr double sampleRate = 44100.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

using Synth = std::function<double (double t, juce::Random&)>;

struct Sound
{
    const char* file;
    const char* colour;
    const char* playMethod;
    double seconds;
    // Called once per sample with t rising from exactly 0. Applause and whoosh keep state between
    // calls and depend on that order.
    Synth synth;
};

double sine (double frequency, double t)      { return std::sin (twoPi * frequency * t); }

double bell (double t, juce::Random&)
{
    // Inharmonic partials, the higher ones dying away first.
    const double partials[][3] = { { 523.0, 1.0, 1.6 }, { 1310.0, 0.5, 3.0 }, { 1960.0, 0.3, 5.0 }, { 2870.0, 0.2, 7.0 } };
    double v = 0;

    // Each row holds a frequency in Hz, a level and a decay rate per second.
    for (auto& p : partials)
        v += p[1] * std::exp (-p[2] * t) * sine (p[0], t);

    // The levels add up to 2.0, so the factor 0.5 keeps the sum within full scale. The ramp
    // reaches 1 after 2.5 ms and avoids a click at the start.
    return 0.5 * v * std::min (1.0, t * 400.0);
}

double chime (double t, juce::Random&)
{
    // Three notes rising, each ringing on.
    const double notes[] = { 784.0, 988.0, 1175.0 };
    double v = 0;

    for (int i = 0; i < 3; ++i)
    {
        // The notes start at 0, 0.18 and 0.36 s. Each runs on its own clock, so its phase and
        // envelope begin at zero.
        const double start = 0.18 * i, local = t - start;

        if (local >= 0)
            v += std::exp (-3.0 * local) * (sine (notes[i], local) + 0.3 * sine (notes[i] * 2.0, local)) * std::min (1.0, local * 300.0);
    }

    return 0.35 * v;
}

double applause (double t, juce::Random& random)
{
    // Many claps: short noise bursts at random moments, swelling and fading.
    static double nextClap = 0, clapStart = -1;

    // The static values outlive a rendering. Without this reset a second one would begin with
    // clapStart ahead of t, and the decay below would turn into growth.
    if (t == 0)
        nextClap = 0, clapStart = -1;

    if (t >= nextClap)
    {
        clapStart = t;
        // The next clap follows 4 to 24 ms later.
        nextClap = t + 0.004 + 0.02 * random.nextDouble();
    }

    const double clap = std::exp (-(t - clapStart) * 180.0);
    // Rises over the first third of a second and falls over the last half second. The 2.0 is this
    // sound's length in the table below, so change both together.
    const double swell = std::min (1.0, t * 3.0) * std::min (1.0, (2.0 - t) * 2.0);
    return 0.6 * swell * clap * (random.nextDouble() * 2.0 - 1.0);
}

// The phase is the integral of a frequency of 55 + 120 * exp (-25 t) Hz, so the pitch drops
// smoothly from 175 Hz towards 55 Hz. The noise decays ten times as fast as the tone and is heard
// only as the attack.
double drum (double t, juce::Random& random)
{
    // A falling pitch over a short crack of noise.
    const double phase = twoPi * (55.0 * t + (120.0 / 25.0) * (1.0 - std::exp (-25.0 * t)));
    return 0.8 * std::exp (-6.0 * t) * std::sin (phase) + 0.3 * std::exp (-60.0 * t) * (random.nextDouble() * 2.0 - 1.0);
}

// Both edges last 5 ms. The 1.0 the end fade counts down from is the length given in the table.
double bleep (double t, juce::Random&)
{
    // The tone that covers a word, with soft edges.
    return 0.5 * sine (1000.0, t) * std::min (1.0, t * 200.0) * std::min (1.0, (1.0 - t) * 200.0);
}

double buzzer (double t, juce::Random&)
{
    const double square = sine (180.0, t) >= 0 ? 1.0 : -1.0;
    // Here too the end fade is tied to the table's length, 0.8 s.
    return 0.25 * square * std::min (1.0, t * 200.0) * std::min (1.0, (0.8 - t) * 200.0);
}

double whoosh (double t, juce::Random& random)
{
    // Noise through a one-pole low-pass whose corner sweeps up and down.
    static double state = 0;

    if (t == 0)
        state = 0;

    // The corner goes from 200 Hz up to 4200 Hz at 0.6 s and back by 1.2 s, the sound's length.
    // The same half sine shapes the volume, so both ends are silent.
    const double corner = 200.0 + 4000.0 * std::sin (juce::MathConstants<double>::pi * t / 1.2);
    const double a = std::exp (-twoPi * corner / sampleRate);
    state = (1.0 - a) * (random.nextDouble() * 2.0 - 1.0) + a * state;
    return 1.5 * state * std::sin (juce::MathConstants<double>::pi * t / 1.2);
}

double fanfare (double t, juce::Random&)
{
    // A major arpeggio of bright, slightly buzzy notes.
    const double notes[] = { 523.25, 659.25, 783.99, 1046.5 };
    // Each note lasts 0.15 s: t = 0.32 gives note 2 with 0.02 s elapsed. The limit of 3 holds the
    // last note to the end.
    const int i = std::min (3, (int) (t / 0.15));
    const double local = t - 0.15 * i;
    double v = 0;

    for (int h = 1; h <= 5; ++h)
        v += sine (notes[i] * h, local) / h;

    // The first three notes fade out in the 5 ms before the next begins, so the change of pitch
    // does not click; the last one rings out.
    return 0.3 * v * std::min (1.0, local * 300.0) * (i < 3 ? std::min (1.0, (0.15 - local) * 200.0) : std::exp (-2.0 * local));
}

// The order here is the pad order: padList numbers the entries from A001. The number of entries
// must match the item count written in its head.
const Sound sounds[] = {
    { "Bell.wav",     "color_yellow",  "method_play", 2.0, bell },
    { "Chime.wav",    "color_orange",  "method_play", 1.8, chime },
    { "Applause.wav", "color_red",     "method_play", 2.0, applause },
    { "Drum.wav",     "color_blue",    "method_play", 0.8, drum },
    { "Bleep.wav",    "color_lime",    "method_touch",   1.0, bleep },
    { "Buzzer.wav",   "color_green",   "method_play", 0.8, buzzer },
    { "Whoosh.wav",   "color_pink",    "method_play", 1.2, whoosh },
    { "Fanfare.wav",  "color_skyblue", "method_play", 1.5, fanfare },
};

bool writeSound (const juce::File& file, const Sound& sound)
{
    const int numSamples = (int) (sound.seconds * sampleRate);
    juce::AudioBuffer<float> buffer (1, numSamples);
    // A fixed seed, started afresh for each sound, gives the same noise on every run and keeps a
    // change to one sound from altering another.
    juce::Random random (0x5eed);

    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, (float) juce::jlimit (-1.0, 1.0, sound.synth (i / sampleRate, random)));

    // A juce::FileOutputStream continues at the end of an existing file, so the old one has to go
    // first.
    file.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (file);

    if (! out->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sampleRate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream only once it has been created. Releasing earlier would leak the
    // stream on failure; not releasing would delete it twice.
    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

juce::String padList()
{
    const juce::String nl ("\r\n");
    juce::String text = "<ppl>" + nl + "  <head>" + nl
        + "    <language>UTF-8</language>" + nl + "    <version>1.0</version>" + nl
        + "    <date>2024-01-01</date>" + nl + "    <time>00:00:00</time>" + nl
        + "    <items>8</items>" + nl + "    <title></title>" + nl + "    <marker>DULM</marker>" + nl
        + "    <product></product>" + nl + "  </head>" + nl + "  <body>" + nl;

    int number = 0;

    for (auto& s : sounds)
    {
        ++number;
        text << "    <item>" << nl
             << "      <outnumber>A" << juce::String (number).paddedLeft ('0', 3) << "</outnumber>" << nl
             << "      <fname>" << s.file << "</fname>" << nl
             << "      <sname/>" << nl
             << "      <_06color>" << s.colour << "</_06color>" << nl
             << "      <_06volume>0.0</_06volume>" << nl
             << "      <_06playmethod>" << s.playMethod << "</_06playmethod>" << nl
             << "      <_06advanced></_06advanced>" << nl
             << "      <comment>Bank1_" << number << "</comment>" << nl
             << "    </item>" << nl;
    }

    return text + "  </body>" + nl + "</ppl>" + nl;
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: DefaultSoundsGenerator <assets folder>" << std::endl;
        return 1;
    }

    const auto folder = juce::File (juce::String (argv[1])).getChildFile ("Sounds/DefaultSounds");

    if (! folder.createDirectory())
        return 1;

    for (auto& s : sounds)
    {
        if (! writeSound (folder.getChildFile (s.file), s))
        {
            std::cerr << "Cannot write " << s.file << std::endl;
            return 1;
        }
    }

    // Written last, so the list appears only once all its sounds exist. The arguments ask for
    // plain UTF-8 without a byte order mark and leave the text's own CR LF line ends alone.
    return folder.getChildFile ("kettora.ppl").replaceWithText (padList(), false, false, nullptr) ? 0 : 1;
}
