// The built-in editor's rows for every effect, off the desktop: sizes, what a
// double-click returns to and shows, steps, tints, selectors and the two
// command rows, and that a slider writes the plugin value it is bound to.

#include "Engine/PluginFixture.h"
#include "Effects/BuiltinEffectRows.h"
#include "Effects/BuiltinPluginEditor.h"
#include "Effects/NoiseGatePlugin.h"
#include "Support/MessagePump.h"

using namespace Brevane;
using namespace tracktion_engine;
using voxlane_test::PluginFixture;

namespace
{
    struct EditorFixture  : public PluginFixture
    {
        // The type has to be registered before create ("noisegate") can find it. The base fixture
        // is constructed first, so the engine already exists here.
        EditorFixture()     { engine->getPluginManager().createBuiltInType<NoiseGatePlugin>(); }

        // Unlike create alone, this puts the plugin at the front of the plugin list. It is used
        // where a parameter change is to be undone through the edit.
        Plugin::Ptr insert (const char* type)
        {
            auto p = create (type);
            plugins().insertPlugin (p, 0, nullptr);
            return p;
        }
    };

    using SliderRow = BuiltinPluginEditor::SliderRow;
    using SelectorRow = BuiltinPluginEditor::SelectorRow;
    using CommandRow = BuiltinPluginEditor::CommandRow;

    // The index counts all rows from the top, whatever their kind, and must be that of a slider:
    // row 12 of the equaliser, for example, is a command row.
    SliderRow& sliderRow (BuiltinPluginEditor& e, int i)
    {
        auto* row = dynamic_cast<SliderRow*> (e.getRow (i));
        EXPECT_NE (row, nullptr) << "row " << i;
        return *row;
    }

    // Stands in for the mouse gesture by setting the value the slider would return to. The
    // synchronous notification means that the plugin has been written when this returns.
    void doubleClick (SliderRow& row)
    {
        row.slider.setValue (row.slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
    }

    // The slider's value is a position from 0 to 1; its own text function turns that into the
    // units the user reads.
    juce::String shown (SliderRow& row)    { return row.slider.getTextFromValue (row.slider.getValue()); }

    // Reads the plugin's side of the binding, in the parameter's own units and not as a slider
    // position. The id must exist, as the result is used without a check.
    float paramValue (Plugin& p, const char* id)     { return p.getAutomatableParameterByID (id)->getCurrentValue(); }
}

TEST (BuiltinPluginEditor, SizeFollowsTheNumberOfRows)
{
    struct Case { const char* type; int rows; int height; };
    // The heights follow 70 + 32 * (rows - 1): 20 above, 30 for a row, 2 between rows and 20
    // below. Three rows give 134 and thirteen give 454.
    const Case cases[] =
    {
        { "volume", 1, 70 }, { "noisegate", 3, 134 }, { "compressor", 5, 198 }, { "4bandEq", 13, 454 },
        { "reverb", 5, 198 }, { "delay", 3, 134 }, { "chorus", 4, 166 }, { "phaser", 3, 134 },
        { "pitchShifter", 2, 102 }, { "lowpass", 2, 102 },
    };

    EditorFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto p = f.create (c.type);
        ASSERT_NE (p, nullptr);
        BuiltinPluginEditor editor (*p);
        EXPECT_EQ (editor.getNumRows(), c.rows);
        EXPECT_EQ (editor.getWidth(), 600);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_FALSE (editor.allowWindowResizing());
        EXPECT_NE (editor.getBoundsConstrainer(), nullptr);

        // Without any row the index below would be -1, so the test stops here in that case.
        ASSERT_GT (editor.getNumRows(), 0);
        auto bounds = editor.getRow (editor.getNumRows() - 1)->getBounds();
        EXPECT_EQ (bounds.getX(), 20);
        // Checking the last row covers the spacing of those above it: with 5 rows it starts at 20
        // + 32 * 4 = 148.
        EXPECT_EQ (bounds.getY(), 20 + 32 * (c.rows - 1));
        EXPECT_EQ (bounds.getHeight(), 30);
    }

    auto volume = f.create ("volume");
    BuiltinPluginEditor editor (*volume);
    // An effect without controls of its own still gets one row, a plain label and not a slider
    // row.
    auto* label = dynamic_cast<juce::Label*> (editor.getRow (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), juce::String ("no editor available"));
}

TEST (BuiltinPluginEditor, EveryRowReturnsToItsDefaultAndShowsIt)
{
    // Each row is first moved away, then double-clicked: the text it shows and
    // the value it writes to the plugin.
    struct Case { const char* type; int row; const char* label; double defaultPosition; const char* text;
                  const char* boundID; double boundValue; };
    // Position, text and stored value can be three different numbers. The compressor's threshold
    // shows -6 dB but stores the gain 10^(-6/20) = 0.501187, and its ratio stores 0.5 for 2:1. The
    // same "100.0 msec" is 0.1 in the gate and 100.0 in the compressor. Equaliser frequencies are
    // logarithmic from 20 Hz over a factor of 1000, so 80 Hz sits at log (4) / log (1000) =
    // 0.2007.
    const Case cases[] =
    {
        { "noisegate", 0, "Gate Attack Time", 0.8934, "100.0 msec", "gateattack", 0.1 },
        { "noisegate", 1, "Gate Release Time", 0.6770, "100.0 msec", "gaterelease", 0.1 },
        { "noisegate", 2, "Threshold", 0.5556, "-40.00 dB", "threshold", -40.0 },
        { "compressor", 0, "Threshold", 0.85, "-6.00 dB", "threshold", 0.501187 },
        { "compressor", 1, "Ratio", 0.8591, "2.00:1", "ratio", 0.5 },
        { "compressor", 2, "Attack", 0.8934, "100.0 msec", "attack", 100.0 },
        { "compressor", 3, "Release", 0.6770, "100.0 msec", "release", 100.0 },
        { "compressor", 4, "Output gain", 0.2941, "0.00 dB", "outputDb", 0.0 },
        { "4bandEq", 0, "Low-shelf freq", 0.2007, "80 Hz", "loFreq", 80.0 },
        { "4bandEq", 1, "Low-shelf gain", 0.5, "0.00 dB", "loGain", 0.0 },
        { "4bandEq", 2, "Low-shelf Q", 0.1026, "0.50", "loQ", 0.5 },
        { "4bandEq", 3, "Mid freq 1", 0.7254, "3000 Hz", "midFreq1", 3000.0 },
        { "4bandEq", 6, "Mid freq 2", 0.7993, "5000 Hz", "midFreq2", 5000.0 },
        { "4bandEq", 9, "High-shelf freq", 0.9765, "17000 Hz", "hiFreq", 17000.0 },
        { "4bandEq", 11, "High-shelf Q", 0.1026, "0.50", "hiQ", 0.5 },
        { "reverb", 0, "Room Size", 0.3, "4", "roomSize", 0.3 },
        { "reverb", 1, "Damping", 0.5, "50 %", "damping", 0.5 },
        { "reverb", 2, "Wet Level", 1.0, "0.00 dB", "wet", 1.0 / 3.0 },
        { "reverb", 3, "Dry Level", 1.0, "0.00 dB", "dry", 0.5 },
        { "reverb", 4, "Width", 1.0, "100 %", "width", 1.0 },
        { "delay", 0, "Feedback", 0.8, "-6.00 dB", "feedback", -6.0 },
        { "delay", 2, "Mix", 0.3, "30 %", "mix", 0.3 },
        { "pitchShifter", 0, "Pitch", 0.5, "0.00 Semitones", "semitones", 0.0 },
        { "lowpass", 0, "Frequency", 0.2992, "100 Hz", "frequency", 100.0 },
    };

    EditorFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " row " + juce::String (c.row));
        auto p = f.create (c.type);
        BuiltinPluginEditor editor (*p);
        auto& row = sliderRow (editor, c.row);
        EXPECT_EQ (row.label.getText(), juce::String (c.label));

        // None of the defaults is at 0.05. The slider must really move, because setting a value it
        // already has sends no notification and the plugin would not be written.
        row.slider.setValue (0.05, juce::sendNotificationSync);
        doubleClick (row);

        EXPECT_NEAR (row.slider.getValue(), c.defaultPosition, 1.0e-3);
        EXPECT_EQ (shown (row), juce::String (c.text));
        // The tolerance grows with the value, and the fixed 1.0e-5 keeps it above zero for the
        // rows whose default is 0.
        EXPECT_NEAR (paramValue (*p, c.boundID), c.boundValue, std::abs (c.boundValue) * 1.0e-4 + 1.0e-5);
    }
}

TEST (BuiltinPluginEditor, RowsBoundToStateValuesReturnToTheirDefaults)
{
    EditorFixture f;

    auto chorus = f.create ("chorus");
    auto& ch = dynamic_cast<ChorusPlugin&> (*chorus);
    BuiltinPluginEditor chorusEditor (*chorus);

    struct Case { int row; const char* text; juce::CachedValue<float>* value; float expected; };
    // These rows are checked through the cached state values of the plugin and not by parameter
    // id. The pointers lead into the chorus, which has to outlive the table.
    const Case cases[] =
    {
        { 0, "3.0 msec", &ch.depthMs.value, 3.0f },
        { 1, "1.0 Hz", &ch.speedHz.value, 1.0f },
        { 2, "50 %", &ch.width.value, 0.5f },
        { 3, "50 %", &ch.mixProportion.value, 0.5f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        auto& row = sliderRow (chorusEditor, c.row);
        row.slider.setValue (0.9, juce::sendNotificationSync);
        // Makes sure the move reached the plugin; without it, a slider that writes nothing would
        // still pass the check for the default.
        EXPECT_NE (c.value->get(), c.expected);
        doubleClick (row);
        EXPECT_EQ (shown (row), juce::String (c.text));
        EXPECT_NEAR (c.value->get(), c.expected, 1.0e-4f);
    }

    EXPECT_EQ (sliderRow (chorusEditor, 3).label.getText(), juce::String ("Amount(Wet)"));

    auto phaser = f.create ("phaser");
    auto& ph = dynamic_cast<PhaserPlugin&> (*phaser);
    BuiltinPluginEditor phaserEditor (*phaser);
    auto& speed = sliderRow (phaserEditor, 0);

    speed.slider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (shown (speed), juce::String ("0.0 Hz"));
    EXPECT_EQ (ph.rate.value.get(), 0.0f);
    // The speed has a gap at the bottom: position 0 stores exactly 0, while the smallest step
    // above it already stores about 0.1 Hz. Nothing between the two can be reached from the
    // slider.
    speed.slider.setValue (1.0e-6, juce::sendNotificationSync);
    EXPECT_NEAR (ph.rate.value.get(), 0.1f - 1.1920929e-07f, 1.0e-5f);
    doubleClick (speed);
    EXPECT_NEAR (ph.rate.value.get(), 0.4f, 1.0e-4f);

    auto& depth = sliderRow (phaserEditor, 1);
    doubleClick (depth);
    EXPECT_EQ (shown (depth), juce::String ("5.0 Oct"));
    auto& feedback = sliderRow (phaserEditor, 2);
    doubleClick (feedback);
    EXPECT_EQ (shown (feedback), juce::String ("70.0 %"));
    EXPECT_NEAR (ph.feedback.value.get(), 0.7f, 1.0e-5f);

    // The delay time is a whole number of milliseconds.
    auto delay = f.create ("delay");
    BuiltinPluginEditor delayEditor (*delay);
    auto& time = sliderRow (delayEditor, 1);
    doubleClick (time);
    EXPECT_EQ (shown (time), juce::String ("150.0 msec"));
    time.slider.setValue (0.3333, juce::sendNotificationSync);   // 333.97 ms
    // The value is rounded to the nearest millisecond; cutting off the fraction would have given
    // 333.
    EXPECT_EQ (dynamic_cast<DelayPlugin&> (*delay).lengthMs.get(), 334);
}

TEST (BuiltinPluginEditor, EndTextsStepsAndTypedValues)
{
    EditorFixture f;

    auto reverb = f.create ("reverb");
    BuiltinPluginEditor reverbEditor (*reverb);
    auto& wet = sliderRow (reverbEditor, 2);
    wet.slider.setValue (0.0, juce::sendNotificationSync);
    // The lowest position is not just a very low level: it stores exactly 0 and has a text of its
    // own.
    EXPECT_EQ (shown (wet), juce::String ("-INF dB"));
    EXPECT_EQ (paramValue (*reverb, "wet"), 0.0f);
    // Moves the slider away from 0, so the result below can't simply be its present position.
    // Typed text is accepted in lower case and without the unit, and getValueFromText returns a
    // position without setting it.
    wet.slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (wet.slider.getValueFromText ("-inf"), 0.0, 1.0e-9);

    // Steps: room size by 0.1 (shown 1 … 11), damping and width by 0.01.
    auto& room = sliderRow (reverbEditor, 0);
    // 0.34 and 0.36 lie on either side of the middle between two steps and go to 0.3 and 0.4,
    // which shows rounding to the nearest step.
    room.slider.setValue (0.34, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (paramValue (*reverb, "roomSize"), 0.3f);
    room.slider.setValue (0.36, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (paramValue (*reverb, "roomSize"), 0.4f);
    // The end of the drag is called by hand, as no mouse is involved. It puts the slider on the
    // stored 0.4 in place of the 0.36 it was moved to, and the text follows as 1 + 10 * 0.4 = 5.
    room.slider.onDragEnd();
    EXPECT_NEAR (room.slider.getValue(), 0.4, 1.0e-6);
    EXPECT_EQ (shown (room), juce::String ("5"));
    room.slider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (shown (room), juce::String ("1"));
    room.slider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (shown (room), juce::String ("11"));

    auto& damping = sliderRow (reverbEditor, 1);
    damping.slider.setValue (0.456, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (paramValue (*reverb, "damping"), 0.46f);

    // The compressor's ratio at 0 is a limiter.
    auto compressor = f.create ("compressor");
    BuiltinPluginEditor compressorEditor (*compressor);
    auto& ratio = sliderRow (compressorEditor, 1);
    ratio.slider.setValue (0.0, juce::sendNotificationSync);
    // The ratio is stored as its inverse, so 0 has no finite number to show and gets this text.
    EXPECT_EQ (shown (ratio), juce::String ("INF:1"));
    EXPECT_EQ (paramValue (*compressor, "ratio"), 0.0f);

    // A stepped drag lands on a whole hertz and the slider shows where.
    auto eq = f.create ("4bandEq");
    BuiltinPluginEditor eqEditor (*eq);
    auto& low = sliderRow (eqEditor, 0);
    low.slider.setValue (0.3, juce::sendNotificationSync);                  // 159.24 Hz
    EXPECT_EQ (paramValue (*eq, "loFreq"), 159.0f);
    low.slider.onDragEnd();
    // The expected position is worked back from the stored 159 Hz on the scale from 20 Hz to 20
    // kHz, about 0.3001, and is no longer the 0.3 that was set.
    EXPECT_NEAR (low.slider.getValue(), std::log (159.0 / 20.0) / std::log (1000.0), 1.0e-5);

    // Typing: out of range goes to the end, unreadable text to the default.
    auto& gain = sliderRow (eqEditor, 1);
    // The gain runs evenly from -20 to 20 dB. So 10 becomes (10 + 20) / 40 = 0.75, 35 and -99 end
    // at 1 and 0, and a word falls back to 0.5, the position of 0 dB.
    EXPECT_EQ (gain.slider.getValueFromText ("35"), 1.0);
    EXPECT_EQ (gain.slider.getValueFromText ("-99 dB"), 0.0);
    EXPECT_EQ (gain.slider.getValueFromText ("loud"), 0.5);
    EXPECT_NEAR (gain.slider.getValueFromText ("10"), 0.75, 1.0e-6);
}

TEST (BuiltinPluginEditor, ChangesMadeElsewhereMoveTheSliders)
{
    EditorFixture f;
    auto chorus = f.create ("chorus");
    BuiltinPluginEditor editor (*chorus);
    auto& width = sliderRow (editor, 2);

    dynamic_cast<ChorusPlugin&> (*chorus).width.value = 0.25f;
    // There is no pump before this check: a change to the state value has to move the slider
    // during the assignment itself.
    EXPECT_NEAR (width.slider.getValue(), 0.25, 1.0e-6);

    // This one goes into the edit's plugin list, since its parameter change is taken back below
    // with the edit's undo manager.
    auto compressor = f.insert ("compressor");
    BuiltinPluginEditor compressorEditor (*compressor);
    auto& output = sliderRow (compressorEditor, 4);
    compressor->getAutomatableParameterByID ("outputDb")->setParameter (7.0f, juce::sendNotification);
    voxlane_test::pumpMessagesFor (50);
    // The output gain spans 34 dB from -10 to 24, so 7 dB is (7 + 10) / 34 = 0.5. The undo returns
    // it to 0 dB, which is 10 / 34.
    EXPECT_NEAR (output.slider.getValue(), 0.5, 1.0e-5);

    f.edit->getUndoManager().undo();
    voxlane_test::pumpMessagesFor (50);
    EXPECT_NEAR (output.slider.getValue(), 10.0 / 34.0, 1.0e-5);
}

TEST (BuiltinPluginEditor, EqualiserTintsAndGainReset)
{
    EditorFixture f;
    auto eq = f.create ("4bandEq");
    auto& equaliser = dynamic_cast<EqualiserPlugin&> (*eq);
    BuiltinPluginEditor editor (*eq);

    // Rows paint their tint, or nothing at all.
    const bool tinted[] = { false, false, false, true, true, true, false, false, false, true, true, true, false };

    for (int i = 0; i < 13; ++i)
    {
        SCOPED_TRACE (i);
        auto* row = editor.getRow (i);
        // The image starts out fully transparent, so an alpha of 0 in the middle means that the
        // row painted nothing there. Calling paint directly leaves out the child components, which
        // would otherwise cover the tint.
        juce::Image image (juce::Image::ARGB, row->getWidth(), row->getHeight(), true);
        juce::Graphics g (image);
        row->paint (g);
        auto pixel = image.getPixelAt (row->getWidth() / 2, row->getHeight() / 2);
        EXPECT_EQ (pixel.getAlpha(), tinted[i] ? 16 : 0);
    }

    for (auto* gain : { &equaliser.loGainValue, &equaliser.midGain1Value, &equaliser.midGain2Value, &equaliser.hiGainValue })
        *gain = 5.0f;

    // A value that is not a gain, set away from the reset's reach: it has to be 2 afterwards
    // still, or the button would be resetting more than the gains.
    equaliser.midQ1Value = 2.0f;

    auto* reset = dynamic_cast<CommandRow*> (editor.getRow (12));
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (reset->button.getButtonText(), juce::String ("GAIN RESET"));
    reset->button.triggerClick();
    // The click is posted as a message, so the gains are unchanged until the queue has run.
    voxlane_test::pumpMessagesFor (20);

    for (auto* id : { "loGain", "midGain1", "midGain2", "hiGain" })
        EXPECT_EQ (paramValue (*eq, id), 0.0f) << id;

    EXPECT_EQ (paramValue (*eq, "midQ1"), 2.0f);
    // Row 4 is the gain of the first mid band. The slider has to follow the reset to the middle, 0
    // dB, and not just the parameter.
    EXPECT_NEAR (sliderRow (editor, 4).slider.getValue(), 0.5, 1.0e-6);
}

TEST (BuiltinPluginEditor, FilterModeSelector)
{
    EditorFixture f;
    auto p = f.create ("lowpass");
    auto& filter = dynamic_cast<LowPassPlugin&> (*p);
    BuiltinPluginEditor editor (*p);
    auto* selector = dynamic_cast<SelectorRow*> (editor.getRow (1));
    ASSERT_NE (selector, nullptr);
    ASSERT_EQ (selector->buttons.size(), 2);
    EXPECT_EQ (selector->label.getText(), juce::String ("LPF/HPF"));
    EXPECT_EQ (selector->buttons[0]->getButtonText(), juce::String ("LPF"));
    EXPECT_EQ (selector->buttons[1]->getButtonText(), juce::String ("HPF"));
    EXPECT_TRUE (selector->buttons[0]->getToggleState());

    selector->buttons[1]->triggerClick();
    voxlane_test::pumpMessagesFor (20);
    // The button's text and the stored mode are different strings; the plugin gets "highpass", not
    // "HPF".
    EXPECT_EQ (filter.mode.get(), juce::String ("highpass"));
    EXPECT_FALSE (selector->buttons[0]->getToggleState());
    EXPECT_TRUE (selector->buttons[1]->getToggleState());

    // The mode is written straight into the state, without undo, and the buttons follow with no
    // pump. Capitals are accepted as the same mode.
    p->state.setProperty ("mode", "LOWPASS", nullptr);
    EXPECT_TRUE (selector->buttons[0]->getToggleState());
    EXPECT_FALSE (selector->buttons[1]->getToggleState());

    // A mode that neither button stands for leaves both off with index -1, so the editor doesn't
    // claim a choice the plugin doesn't have.
    p->state.setProperty ("mode", "bandpass", nullptr);
    EXPECT_FALSE (selector->buttons[0]->getToggleState());
    EXPECT_FALSE (selector->buttons[1]->getToggleState());
    EXPECT_EQ (selector->getSelectedIndex(), -1);

    // A new editor for a stored unknown mode also shows nothing chosen.
    BuiltinPluginEditor again (*p);
    auto* selectorAgain = dynamic_cast<SelectorRow*> (again.getRow (1));
    EXPECT_FALSE (selectorAgain->buttons[0]->getToggleState());
    EXPECT_FALSE (selectorAgain->buttons[1]->getToggleState());
}

TEST (BuiltinPluginEditor, ChromaticRoundsThePitchToWholeSemitones)
{
    EditorFixture f;
    auto p = f.create ("pitchShifter");
    auto& shifter = dynamic_cast<PitchShiftPlugin&> (*p);
    // Set before the editor exists, so the slider has to pick up the fractional pitch when it is
    // built.
    shifter.semitonesValue = 2.4f;
    BuiltinPluginEditor editor (*p);
    EXPECT_EQ (shown (sliderRow (editor, 0)), juce::String ("2.40 Semitones"));

    auto* command = dynamic_cast<CommandRow*> (editor.getRow (1));
    ASSERT_NE (command, nullptr);
    EXPECT_FALSE (command->button.getToggleState());

    command->button.triggerClick();
    voxlane_test::pumpMessagesFor (20);
    EXPECT_TRUE (command->button.getToggleState());
    // Switching the command on rounds the pitch already stored, 2.4 to 2, and also changes the
    // text from two decimals to none.
    EXPECT_EQ (shifter.semitonesValue.get(), 2.0f);
    EXPECT_EQ (shown (sliderRow (editor, 0)), juce::String ("2 Semitones"));
    // The row is looked up again after the click and not kept as a reference, so these checks also
    // hold if the click replaces it. It must stand where the first row was, at the same height and
    // visible.
    EXPECT_EQ (sliderRow (editor, 0).getY(), 20);
    EXPECT_EQ (sliderRow (editor, 0).getHeight(), 30);
    EXPECT_TRUE (sliderRow (editor, 0).isVisible());

    // Stepped: a drag to 3.3 semitones stores 3.
    sliderRow (editor, 0).slider.setValue (0.5 + 3.3 / 48.0, juce::sendNotificationSync);
    // The pitch spans 48 semitones with 0 in the middle, so 0.5 + 3.3 / 48 stands for 3.3.
    EXPECT_EQ (shifter.semitonesValue.get(), 3.0f);

    // A pitch set from outside keeps its fraction even while the command is on. The click then
    // switches it off, which must leave -2.5 as it is and bring the decimals back.
    shifter.semitonesValue = -2.5f;
    command->button.triggerClick();
    voxlane_test::pumpMessagesFor (20);
    EXPECT_FALSE (command->button.getToggleState());
    EXPECT_EQ (shifter.semitonesValue.get(), -2.5f);
    EXPECT_EQ (shown (sliderRow (editor, 0)), juce::String ("-2.50 Semitones"));

    // The third click switches rounding on again, now with a negative half to show which way it
    // goes.
    command->button.triggerClick();
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (shifter.semitonesValue.get(), -3.0f);   // halves away from zero
}
