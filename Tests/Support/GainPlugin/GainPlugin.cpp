// A small real plugin for the tests, built as a VST3 with the framework's own
// plugin client: a stereo gain from -30 to +6 dB. Its editor is a slider on a
// plain background, its state is its two parameters. The second one switches
// the gain's unit between decibels and a factor; the plugin then tells the host
// that its parameter information changed, as a plugin does whenever an editor
// built for its old parameters has become stale.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

/** The gain in decibels, whose unit text follows the display switch. */
class GainParameter  : public juce::AudioParameterFloat
{
public:
    GainParameter()
        : juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain",
                                     juce::NormalisableRange<float> (-30.0f, 6.0f), 0.0f)
    {
    }

    juce::String getLabel() const override      { return showsFactor ? "x" : "dB"; }

    // The range's top of 6 dB reads "6.00" in decibels or "1.995" as a factor. The parameter's
    // value stays in decibels either way.
    juce::String getText (float normalised, int) const override
    {
        auto decibels = convertFrom0to1 (normalised);
        return showsFactor ? juce::String (juce::Decibels::decibelsToGain (decibels), 3)
                           : juce::String (decibels, 2);
    }

    // Set by the processor's listener and read by the text methods, which may run on another
    // thread, hence atomic.
    std::atomic<bool> showsFactor { false };
};

// Listens to its own "factor" parameter, so that a change made by the host and one made by
// setStateInformation both arrive in parameterValueChanged.
class GainProcessor  : public juce::AudioProcessor,
                       private juce::AudioProcessorParameter::Listener
{
public:
    GainProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        // The base class takes ownership of both parameters; the pointers kept here are for
        // access. The order of the calls sets the parameter indices: gain 0, factor 1.
        addParameter (gain = new GainParameter());
        addParameter (showFactor = new juce::AudioParameterBool (juce::ParameterID { "factor", 1 }, "Show Factor", false));
        showFactor->addListener (this);
    }

    ~GainProcessor() override
    {
        // The base class destroys the parameters after this destructor, so the listener leaves
        // while both sides still exist.
        showFactor->removeListener (this);
    }

    const juce::String getName() const override                 { return JucePlugin_Name; }
    bool acceptsMidi() const override                            { return false; }
    bool producesMidi() const override                           { return false; }
    double getTailLengthSeconds() const override                 { return 0.0; }
    int getNumPrograms() override                                { return 1; }
    int getCurrentProgram() override                             { return 0; }
    void setCurrentProgram (int) override                        {}
    const juce::String getProgramName (int) override             { return {}; }
    void changeProgramName (int, const juce::String&) override   {}

    // Input and output must match, since processBlock scales the channels in place: mono to stereo
    // is refused.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        auto out = layouts.getMainOutputChannelSet();
        return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
                && out == layouts.getMainInputChannelSet();
    }

    using juce::AudioProcessor::processBlock;

    void prepareToPlay (double, int) override   {}
    void releaseResources() override            {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The parameter is in decibels: 0 gives a factor of 1, -30 about 0.032.
        buffer.applyGain (juce::Decibels::decibelsToGain (gain->get()));
    }

    bool hasEditor() const override             { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        juce::XmlElement xml ("VOXLANETESTGAIN");
        // Written in plain decibels, not as the normalised value, so setStateInformation has to
        // convert it back.
        xml.setAttribute ("gain", (double) gain->get());
        xml.setAttribute ("factor", showFactor->get());
        copyXmlToBinary (xml, dest);
    }

    void setStateInformation (const void* data, int size) override
    {
        // Data that doesn't hold such XML leaves both parameters as they are; a missing attribute
        // falls back to 0 dB or decibel display.
        if (auto xml = getXmlFromBinary (data, size))
        {
            // The host's scale runs from 0 to 1: 0 dB becomes 30 / 36, about 0.833.
            gain->setValueNotifyingHost (gain->convertTo0to1 ((float) xml->getDoubleAttribute ("gain", 0.0)));
            // This also calls the listener, which brings the gain's unit text in line with the
            // restored switch.
            showFactor->setValueNotifyingHost (xml->getBoolAttribute ("factor", false) ? 1.0f : 0.0f);
        }
    }

    GainParameter* gain = nullptr;
    juce::AudioParameterBool* showFactor = nullptr;

private:
    void parameterValueChanged (int, float newValue) override
    {
        auto factor = newValue >= 0.5f;

        // The exchange stores the new state and returns the old one, so the host is told about a
        // real flip but not when the same value is set again.
        if (gain->showsFactor.exchange (factor) != factor)
            updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
    }

    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};

class GainEditor  : public juce::AudioProcessorEditor
{
public:
    explicit GainEditor (GainProcessor& p)
        : juce::AudioProcessorEditor (p),
          attachment (*p.gain, slider)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        addAndMakeVisible (slider);
        // Calls resized(), which places the slider, so it follows the slider's set-up.
        setSize (360, 120);
    }

    void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff204060)); }
    void resized() override                     { slider.setBounds (20, 40, 320, 40); }

private:
    juce::Slider slider;
    // Refers to the slider, so it is declared after it: made later and destroyed first.
    juce::SliderParameterAttachment attachment;
};

juce::AudioProcessorEditor* GainProcessor::createEditor()
{
    return new GainEditor (*this);
}

} // namespace

// The entry point through which the framework's plugin client makes an instance; the caller owns
// the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainProcessor();
}
