/*
 * Checks one plugin parameter from three sides: its own value, the plugin's value and the property
 * in the plugin's ValueTree. A fixture inserts a test gain plugin into an edit and records what
 * the threshold parameter tells its listener. The tests then change the parameter, the tree or the
 * undo history and compare the sides with the recorded callbacks. Direct sets are clamped and may
 * be silent, while changes arriving through the tree are taken as they are and reported.
 */
#include "Engine/PluginFixture.h"

using namespace tracktion_engine;
using voxlane_test::PluginFixture;
using voxlane_test::TestGainPlugin;

namespace
{
    // Keeps the two callbacks in separate lists, in order of arrival, because tree changes are
    // expected to trigger only currentValueChanged.
    struct RecordingListener  : public AutomatableParameter::Listener
    {
        void currentValueChanged (AutomatableParameter&, float v) override   { currentValues.push_back (v); }
        void parameterChanged (AutomatableParameter&, float v) override       { parameterValues.push_back (v); }

        std::vector<float> currentValues, parameterValues;
    };

    struct ParameterFixture  : public PluginFixture
    {
        ParameterFixture()
        {
            gain = dynamic_cast<TestGainPlugin*> (plugins().insertPlugin (create ("testgain"), -1, nullptr).get());
            jassert (gain != nullptr);
            // Closes the transaction holding the insertion, so a later undo takes back just the
            // parameter change and the plugin stays in place.
            edit->getUndoManager().beginNewTransaction();
            gain->thresholdParam->addListener (&listener);
        }

        ~ParameterFixture()
        {
            // The listener member is destroyed before the plugin reference, so it has to be
            // detached here while both exist.
            gain->thresholdParam->removeListener (&listener);
        }

        // A missing property also reads as 0, which is a valid threshold, so absence has to be
        // tested with hasProperty.
        float thresholdProperty() const     { return static_cast<float> (gain->state["threshold"]); }

        juce::ReferenceCountedObjectPtr<TestGainPlugin> gain;  // outlives a reload, detached
        RecordingListener listener;
    };
}

TEST (AutomatableParameter, SetParameterClampsAndWritesTheTreeWithoutNotifyingWhenAsked)
{
    struct Case { float value, expected; };
    // The range is -90 to 0: -120 is raised to -90, 10 is lowered to 0, and -40.5 passes
    // unchanged.
    const Case cases[] = {
        { -120.0f, -90.0f },
        { -40.5f,  -40.5f },
        { 10.0f,   0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ParameterFixture f;
        auto& param = *f.gain->thresholdParam;

        param.setParameter (c.value, juce::dontSendNotification);
        EXPECT_EQ (param.getCurrentValue(), c.expected);
        EXPECT_EQ (f.gain->thresholdValue.get(), c.expected);
        EXPECT_EQ (f.thresholdProperty(), c.expected);
        EXPECT_TRUE (f.listener.currentValues.empty());
        EXPECT_TRUE (f.listener.parameterValues.empty());

        // Written through the undo manager: undo brings the default back and says so.
        f.edit->undo();
        EXPECT_FALSE (f.gain->state.hasProperty ("threshold"));
        EXPECT_EQ (param.getCurrentValue(), -40.0f);
        // Undo is reported exactly once, although the set it reverts was silent.
        EXPECT_EQ (f.listener.currentValues, std::vector<float> { -40.0f });
    }
}

TEST (AutomatableParameter, ListenersHearSetsWithNotificationOnce)
{
    ParameterFixture f;
    auto& param = *f.gain->thresholdParam;

    param.setParameter (-20.0f, juce::sendNotification);
    EXPECT_EQ (f.listener.parameterValues, std::vector<float> { -20.0f });
    EXPECT_EQ (f.listener.currentValues, std::vector<float> { -20.0f });
    EXPECT_EQ (f.thresholdProperty(), -20.0f);

    param.setNormalisedParameter (0.5f, juce::sendNotification);
    // Halfway through the range of -90 to 0: -90 + 0.5 * 90 = -45.
    EXPECT_EQ (param.getCurrentValue(), -45.0f);
    EXPECT_FLOAT_EQ (param.getCurrentNormalisedValue(), 0.5f);
    EXPECT_EQ (f.listener.currentValues.size(), 2u);
}

TEST (AutomatableParameter, APropertyChangeUpdatesTheParameter)
{
    ParameterFixture f;
    auto& param = *f.gain->thresholdParam;

    struct Case { const char* what; std::function<void (juce::ValueTree&)> change; float expected; };
    // The rows share one fixture and run in order. Each must end on a value different from the one
    // before, or the listener would hear nothing.
    const Case cases[] = {
        // What an editor or a loaded file writes is taken as it is, even outside the range.
        { "set",     [] (juce::ValueTree& v) { v.setProperty ("threshold", -12.0f, nullptr); }, -12.0f },
        { "outside", [] (juce::ValueTree& v) { v.setProperty ("threshold", 6.0f, nullptr); },    6.0f },
        { "removed", [] (juce::ValueTree& v) { v.removeProperty ("threshold", nullptr); },       -40.0f },
        { "text",    [] (juce::ValueTree& v) { v.setProperty ("threshold", "-33.5", nullptr); }, -33.5f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.listener.currentValues.clear();
        c.change (f.gain->state);
        EXPECT_EQ (param.getCurrentValue(), c.expected);
        EXPECT_EQ (f.listener.currentValues, std::vector<float> { c.expected });
        EXPECT_TRUE (f.listener.parameterValues.empty());
    }

    // Taking the attached value again when nothing changed says nothing.
    f.listener.currentValues.clear();
    param.updateFromAttachedValue();
    EXPECT_TRUE (f.listener.currentValues.empty());
}

TEST (AutomatableParameter, TextConvertersComeFromThePlugin)
{
    ParameterFixture f;
    auto& param = *f.gain->thresholdParam;

    EXPECT_EQ (param.valueToString (-12.5f), "-12.50 dB");
    EXPECT_EQ (param.stringToValue ("-7.25 dB"), -7.25f);
    EXPECT_EQ (param.getParameterName(), "Threshold");
    EXPECT_EQ (param.getValueRange().end, 0.0f);
    EXPECT_EQ (f.gain->getAutomatableParameterByID ("gain"), f.gain->gainParam);
    EXPECT_EQ (f.gain->getAutomatableParameterByID ("nothing"), nullptr);
    EXPECT_EQ (f.gain->getAutomatableParameters().size(), 2);
}

TEST (AutomatableParameter, ItsCurveLivesInAnAutomationCurveChildOfThePlugin)
{
    ParameterFixture f;
    auto& threshold = *f.gain->thresholdParam;
    // Asking for the curve doesn't create its element; getOrCreateCurve below does.
    EXPECT_FALSE (threshold.getCurve().state.isValid());
    EXPECT_FALSE (threshold.hasAutomationPoints());

    auto& curve = threshold.getOrCreateCurve();
    curve.addPoint (1.0, -40.0f, 0.0f);
    curve.addPoint (3.0, -20.0f, 0.0f);
    curve.addPoint (5.0, -10.0f, 0.0f);
    EXPECT_TRUE (threshold.hasAutomationPoints());
    EXPECT_FALSE (f.gain->gainParam->hasAutomationPoints());

    auto curveState = f.gain->state.getChildWithName (IDs::AUTOMATIONCURVE);
    EXPECT_EQ (curveState[IDs::paramID].toString(), "threshold");
    EXPECT_EQ (curveState.getNumChildren(), 3);

    f.saveAndReload();
    // The reload builds new plugin objects, so the earlier references can't show what was restored
    // and the plugin is looked up again.
    auto* reloaded = dynamic_cast<TestGainPlugin*> (f.plugins()[2]);
    ASSERT_NE (reloaded, nullptr);
    auto& reloadedCurve = reloaded->thresholdParam->getCurve();
    ASSERT_EQ (reloadedCurve.getNumPoints(), 3);

    // Only the point at 3.0 lies between 2.0 and 4.0, so the point at 5.0 moves down to index 1.
    reloadedCurve.removePointsInRegion ({ 2.0, 4.0 });
    EXPECT_EQ (reloadedCurve.getNumPoints(), 2);
    EXPECT_EQ (reloadedCurve.getPointTime (1), 5.0);

    // The curve follows its element, undo included.
    f.edit->getUndoManager().beginNewTransaction();
    reloaded->state.removeChild (reloadedCurve.state, &f.edit->getUndoManager());
    EXPECT_FALSE (reloaded->thresholdParam->getCurve().state.isValid());
    f.edit->undo();
    EXPECT_EQ (reloaded->thresholdParam->getCurve().getNumPoints(), 2);
}
