/*
 * Fills the built-in effect editor with the rows that suit its plugin. addRowsFor() finds the
 * plugin's type and calls the matching helper, which pairs descriptor texts with the plugin's
 * parameters or stored values and adds the rows in display order. Most rows are sliders; the
 * equaliser and pitch shifter also get a command button, and the low-pass filter a selector. Row
 * order matters beyond looks, since the pitch shifter later replaces its slider by index.
 */
#include "BuiltinEffectRows.h"
#include "NoiseGatePlugin.h"

namespace Brevane
{

namespace
{
    using Row = BuiltinPluginEditor::SliderRow;
    using namespace tracktion_engine;

    // Passed as the band colour of rows that are not tinted.
    const juce::Colour none = juce::Colours::transparentBlack;

    void addNoiseGateRows (BuiltinPluginEditor& editor, NoiseGatePlugin& gate)
    {
        // The text gives one range for the plugin's value and one for the display. Here 0.0003~0.2
        // stands beside 0.3~200 msec, so the parameter is in seconds and a value of 0.1 reads as
        // 100.0.
        static const ParameterRowFormat attack  { "\tGate Attack Time;msec\t0~1;N0.1\texp!0~1!0.0003~0.2\texp!0~1!0.3~200!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat release { "\tGate Release Time;msec\t0~1;N0.1\texp!0~1!0.01~0.3\texp!0~1!10~300!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat threshold { "\tThreshold;dB\t0~1;N-40\tlin!0~1!-90~0\tlin!0~1!-90~0!%.2f,x!%f,x", 0 };

        editor.addRow (new Row (none, attack, gate.gateAttackParam));
        editor.addRow (new Row (none, release, gate.gateReleaseParam));
        editor.addRow (new Row (none, threshold, gate.thresholdParam));
    }

    void addCompressorRows (BuiltinPluginEditor& editor, CompressorPlugin& p)
    {
        // The parameter is a linear gain while the display is in decibels: a gain of 0.01 is -40
        // dB and 1 is 0 dB. The default is written as a formula, 10^(-6/20), about 0.5 or -6 dB.
        static const ParameterRowFormat threshold { "\tThreshold;dB\t0~1;N10^(-6/20)\texp!0~1!0.01~1\tlin!0~1!-40~0!%.2f,x!%f,x", 0 };
        // The stored value is the inverse of the ratio shown: 0.5 reads as 2.00:1, 0.01 as
        // 100.00:1, and 0 has its own point, INF:1.
        static const ParameterRowFormat ratio { "\tRatio\t0~1;N0.5\tpt!0!0; exp!0~1!0.01~0.95\tpt!0!INF:1; exp!0~1!0.01~0.95!%.2f:1,1/x!%f,1/x", 0 };
        static const ParameterRowFormat attack { "\tAttack;msec\t0~1;N100\texp!0~1!0.3~200\texp!0~1!0.3~200!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat release { "\tRelease;msec\t0~1;N100\texp!0~1!10~300\texp!0~1!10~300!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat output { "\tOutput gain;dB\t0~1;N0\tlin!0~1!-10~24\tlin!0~1!-10~24!%.2f,x!%f,x", 0 };

        editor.addRow (new Row (none, threshold, p.thresholdGain));
        editor.addRow (new Row (none, ratio, p.ratio));
        editor.addRow (new Row (none, attack, p.attackMs));
        editor.addRow (new Row (none, release, p.releaseMs));
        editor.addRow (new Row (none, output, p.outputDb));
    }

    void addEqualiserRows (BuiltinPluginEditor& editor, EqualiserPlugin& p)
    {
        // Entries pair with params[] by index, so both arrays must keep the same order and length.
        // The frequency rows have a step of 1; the gain and Q rows have 0.
        static const ParameterRowFormat formats[] =
        {
            { "\tLow-shelf freq;Hz\t0~1;N80\texp!0~1!20~20000\texp!0~1!20~20000!%.0f,x!%f,x", 1 },
            { "\tLow-shelf gain;dB\t0~1;N0\tlin!0~1!-20~20\tlin!0~1!-20~20!%.2f,x!%f,x", 0 },
            { "\tLow-shelf Q\t0~1;N0.5\tlin!0~1!0.1~4\tlin!0~1!0.1~4!%.2f,x!%f,x", 0 },
            { "\tMid freq 1;Hz\t0~1;N3000\texp!0~1!20~20000\texp!0~1!20~20000!%.0f,x!%f,x", 1 },
            { "\tMid gain 1;dB\t0~1;N0\tlin!0~1!-20~20\tlin!0~1!-20~20!%.2f,x!%f,x", 0 },
            { "\tMid Q 1\t0~1;N0.5\tlin!0~1!0.1~4\tlin!0~1!0.1~4!%.2f,x!%f,x", 0 },
            { "\tMid freq 2;Hz\t0~1;N5000\texp!0~1!20~20000\texp!0~1!20~20000!%.0f,x!%f,x", 1 },
            { "\tMid gain 2;dB\t0~1;N0\tlin!0~1!-20~20\tlin!0~1!-20~20!%.2f,x!%f,x", 0 },
            { "\tMid Q 2\t0~1;N0.5\tlin!0~1!0.1~4\tlin!0~1!0.1~4!%.2f,x!%f,x", 0 },
            { "\tHigh-shelf freq;Hz\t0~1;N17000\texp!0~1!20~20000\texp!0~1!20~20000!%.0f,x!%f,x", 1 },
            { "\tHigh-shelf gain;dB\t0~1;N0\tlin!0~1!-20~20\tlin!0~1!-20~20!%.2f,x!%f,x", 0 },
            { "\tHigh-shelf Q\t0~1;N0.5\tlin!0~1!0.1~4\tlin!0~1!0.1~4!%.2f,x!%f,x", 0 },
        };

        AutomatableParameter::Ptr params[] = { p.loFreq, p.loGain, p.loQ, p.midFreq1, p.midGain1, p.midQ1,
                                               p.midFreq2, p.midGain2, p.midQ2, p.hiFreq, p.hiGain, p.hiQ };

        for (int i = 0; i < 12; ++i)
        {
            // Tints the second and fourth groups of three, indices 3 to 5 and 9 to 11, so that
            // neighbouring bands stand apart. Index 4, the first mid gain, is tinted; index 6 is
            // not.
            const bool tinted = (i >= 3 && i < 6) || i >= 9;
            editor.addRow (new Row (tinted ? BuiltinEffectRows::getTint() : none, formats[i], params[i]));
        }

        auto* eq = &p;
        editor.addRow (new BuiltinPluginEditor::CommandRow (none, TRANS("GAIN RESET"), [eq]
        {
            // Resets the four band gains only, so frequencies and Q keep their settings. It writes
            // the stored values, not the parameters.
            for (auto* gain : { &eq->loGainValue, &eq->midGain1Value, &eq->midGain2Value, &eq->hiGainValue })
                *gain = 0.0f;
        }));
    }

    void addReverbRows (BuiltinPluginEditor& editor, ReverbPlugin& p)
    {
        // Steps are in the plugin's units: room size moves by 0.1, which is one whole number on
        // its 1~11 display, so 0.3 reads as 4. Wet and dry levels reach 0 dB at 1/3 and 1/2 rather
        // than at 1; a thousandth of that is -60 dB, and zero shows as -INF.
        static const ParameterRowFormat formats[] =
        {
            { "\tRoom Size\t0~1;N0.3\tlin!0~1!0~1\tlin!0~1!1~11!%.0f,x!%f,x", 0.1 },
            { "\tDamping;%\t0~1;N0.5\tlin!0~1!0~1\tlin!0~1!0~100!%.0f,x!%f,x", 0.01 },
            { "\tWet Level;dB\t0~1;N1/3\tpt!0!0; exp!0~1!0.001/3~1/3\tpt!0!-INF; lin!0~1!-60~0!%.2f,x!%f,x", 0 },
            { "\tDry Level;dB\t0~1;N1/2\tpt!0!0; exp!0~1!0.001/2~1/2\tpt!0!-INF; lin!0~1!-60~0!%.2f,x!%f,x", 0 },
            { "\tWidth;%\t0~1;N1\tlin!0~1!0~1\tlin!0~1!0~100!%.0f,x!%f,x", 0.01 },
        };

        // Must follow the order of formats[], and the loop's literal 5 must match both arrays.
        AutomatableParameter::Ptr params[] = { p.roomSize, p.damping, p.wetLevel, p.dryLevel, p.width };

        for (int i = 0; i < 5; ++i)
            editor.addRow (new Row (none, formats[i], params[i]));
    }

    void addDelayRows (BuiltinPluginEditor& editor, DelayPlugin& p)
    {
        static const ParameterRowFormat feedback { "\tFeedback;dB\t0~1;N-6\tlin!0~1!-30~0\tlin!0~1!-30~0!%.2f,x!%f,x", 0 };
        static const ParameterRowFormat time { "\tTime;msec\t0~1;N150\tlin!0~1!1~1000\tlin!0~1!1~1000!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat mix { "\tMix;%\t0~1;N0.3\tlin!0~1!0~1\tlin!0~1!0~100!%.0f,x!%f,x", 0.01 };

        editor.addRow (new Row (none, feedback, p.feedbackDb));
        // The delay time is bound to the plugin's stored value by address, whereas feedback and
        // mix are bound to automatable parameters.
        editor.addRow (new Row (none, time, &p.lengthMs));
        editor.addRow (new Row (none, mix, p.mixProportion));
    }

    void addChorusRows (BuiltinPluginEditor& editor, ChorusPlugin& p)
    {
        static const ParameterRowFormat depth { "\tDepth;msec\t0~1;N3\texp!0~1!0.1~20\texp!0~1!0.1~20!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat speed { "\tSpeed;Hz\t0~1;N1\texp!0~1!0.1~10\texp!0~1!0.1~10!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat width { "\tWidth;%\t0~1;N0.5\tlin!0~1!0~1\tlin!0~1!0~100!%.0f,x!%f,x", 0.01 };
        static const ParameterRowFormat amount { "\tAmount(Wet);%\t0~1;N0.5\tlin!0~1!0~1\tlin!0~1!0~100!%.0f,x!%f,x", 0.01 };

        // These rows receive addresses of values inside the plugin, so the plugin has to live for
        // as long as they are used.
        editor.addRow (new Row (none, depth, &p.depthMs.value));
        editor.addRow (new Row (none, speed, &p.speedHz.value));
        editor.addRow (new Row (none, width, &p.width.value));
        editor.addRow (new Row (none, amount, &p.mixProportion.value));
    }

    void addPhaserRows (BuiltinPluginEditor& editor, PhaserPlugin& p)
    {
        static const ParameterRowFormat speed { "\tSpeed;Hz\t0~1;N0.4\tpt!0!0; exp!0~1!0.1-%epsf~16\tpt!0!0.0; exp!0~1!0.1-%epsf~16!%.1f,x!%f,x", 0 };
        static const ParameterRowFormat depth { "\tDepth;Oct\t0~1;N5\tlin!0~1!0.1~7\tlin!0~1!0.1~7!%.1f,x!%f,x", 0 };
        // Feedback stops at 0.99, shown as 99 %, so the value never reaches full feedback from
        // this row.
        static const ParameterRowFormat feedback { "\tFeedback;%\t0~1;N0.7\tlin!0~1!0~0.99\tlin!0~1!0~99!%.1f,x!%f,x", 0 };

        editor.addRow (new Row (none, speed, &p.rate.value));
        editor.addRow (new Row (none, depth, &p.depth.value));
        editor.addRow (new Row (none, feedback, &p.feedback.value));
    }

    void addPitchShiftRows (BuiltinPluginEditor& editor, PitchShiftPlugin& p)
    {
        // Both formats cover -24~24 semitones. The first shows two decimals and has no step; the
        // chromatic one shows whole numbers and steps by 1. They must be static because the click
        // handler uses them after this function has returned.
        static const ParameterRowFormat pitch { "\tPitch;Semitones\t0~1;N0\tlin!0~1!-24~24\tlin!0~1!-24~24!%.2f,x!%f,x", 0 };
        static const ParameterRowFormat chromatic { "\tPitch;Semitones\t0~1;N0\tlin!0~1!-24~24\tlin!0~1!-24~24!%.0f,x!%f,x", 1 };

        // The pitch slider has to be the first row added, as the click handler replaces row 0.
        editor.addRow (new Row (none, pitch, p.semitones));

        auto* shifter = &p;
        auto* ed = &editor;
        // The row is created with an empty command because the handler needs the address of the
        // row's own button, which exists only afterwards.
        auto* command = new BuiltinPluginEditor::CommandRow (none, TRANS("Chromatic"), {});
        auto* button = &command->button;

        button->onClick = [shifter, ed, button]
        {
            // The handler flips the toggle state itself, so the button must not also toggle on a
            // click.
            const bool on = ! button->getToggleState();
            button->setToggleState (on, juce::dontSendNotification);

            auto& format = on ? chromatic : pitch;
            ed->replaceRow (0, new Row (none, format, &shifter->semitonesValue));

            // Turning chromatic on moves the current pitch to a whole semitone, for example 3.4 to
            // 3. Turning it off has a step of 0, so the pitch stays where it is and the earlier
            // fraction is not restored.
            if (format.step > 0.0)
                shifter->semitonesValue = (float) Row::roundToStep (shifter->semitonesValue.get(), format.step);

            // Lays the editor out again so that the replacement row gets its bounds.
            ed->resized();
        };

        editor.addRow (command);
    }

    void addLowPassRows (BuiltinPluginEditor& editor, LowPassPlugin& p)
    {
        static const ParameterRowFormat frequency { "\tFrequency;Hz\t0~1;N100\texp!0~1!10~22000\texp!0~1!10~22000!%.0f,x!%f,x", 1 };
        static const ParameterRowFormat mode { "\tLPF/HPF\t0~1;1\tenum!0~1!0,1\tenum!0~1!LPF,HPF", 0 };

        editor.addRow (new Row (none, frequency, p.frequency));
        // The stored names must keep the order of the labels in the descriptor: LPF goes with
        // lowpass and HPF with highpass.
        editor.addRow (new BuiltinPluginEditor::SelectorRow (none, mode, { "lowpass", "highpass" }, &p.mode));
    }
}

juce::Colour BuiltinEffectRows::getTint()
{
    // An alpha of 16 out of 255 makes this a faint blue wash of about 6 %. The casts select the
    // constructor that takes red, green, blue and alpha, as JUCE also has one taking hue,
    // saturation and brightness.
    return juce::Colour ((juce::uint8) 44, (juce::uint8) 100, (juce::uint8) 138, (juce::uint8) 16);
}

bool BuiltinEffectRows::addRowsFor (BuiltinPluginEditor& editor)
{
    auto& plugin = editor.plugin;

    // The first matching type wins and ends the search. A new effect needs both a helper and a
    // branch here, or the editor is told that it has no rows.
    if (auto* p = dynamic_cast<NoiseGatePlugin*> (&plugin))      { addNoiseGateRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<CompressorPlugin*> (&plugin))     { addCompressorRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<EqualiserPlugin*> (&plugin))      { addEqualiserRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<ReverbPlugin*> (&plugin))         { addReverbRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<DelayPlugin*> (&plugin))          { addDelayRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<ChorusPlugin*> (&plugin))         { addChorusRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<PhaserPlugin*> (&plugin))         { addPhaserRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<PitchShiftPlugin*> (&plugin))     { addPitchShiftRows (editor, *p); return true; }
    if (auto* p = dynamic_cast<LowPassPlugin*> (&plugin))        { addLowPassRows (editor, *p); return true; }

    return false;
}

} // namespace Brevane
