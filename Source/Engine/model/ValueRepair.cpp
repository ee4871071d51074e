/*
 * Walks an edit's tree, or part of one, and puts stored numbers back within limits held in tables
 * per element type. The recursive entry point picks the tables, applies them to the element and
 * then goes down to its children. Changes can be recorded in a log that is later turned into
 * readable text. Elements without a table keep their values, but their children are still visited.
 */
#include "ValueRepair.h"
#include "Edit.h"
#include "TempoSequence.h"
#include "Engine/core/IDs.h"
#include "Engine/model/clips/AudioClipBase.h"

namespace tracktion_engine
{

static juce::String describeElement (const juce::ValueTree& v)
{
    auto text = v.getType().toString();

    if (v.hasProperty (IDs::name))
        text << " \"" << v[IDs::name].toString() << "\"";

    if (v.hasProperty (IDs::id))
        text << " (id " << v[IDs::id].toString() << ")";

    return text;
}

void ValueRepairLog::add (const juce::ValueTree& element, const juce::Identifier& property,
                          const juce::var& was, const juce::var& now)
{
    repairs.push_back ({ describeElement (element), property.toString(), was.toString(), now.toString() });
}

juce::String ValueRepairLog::describe (int maxLines) const
{
    juce::StringArray lines;

    for (auto& r : repairs)
    {
        if (lines.size() >= maxLines)
        {
            // The count is put in after translation, so a translated text can place it anywhere.
            // With 12 repairs and maxLines 10, ten lines are followed by one for the remaining 2.
            lines.add (TRANS("and XNUMX more").replace ("XNUMX", juce::String (size() - maxLines)));
            break;
        }

        lines.add (r.element + ": " + r.property + " " + r.was + " -> " + r.now);
    }

    return lines.joinIntoString ("\n");
}

//==============================================================================
namespace
{
    struct Rule
    {
        juce::Identifier property;
        double min, max, fallback;
        bool mustBePositive = false;    // zero or less means nothing: the fallback
    };

    using Rules = std::vector<Rule>;

    constexpr double maxLength = Edit::maximumLength;
    // Beats reached at the longest edit length under the fastest tempo, so a beat position within
    // that length is not cut at a slower one. At 300 bpm each second holds 5 beats.
    constexpr double maxBeats = Edit::maximumLength * TempoSequence::maximumBpm / 60.0;

    const Rules& editRules()
    {
        static const Rules rules { { IDs::fadeIn, 0.0, maxLength, 0.0 },
                                   { IDs::fadeOut, 0.0, maxLength, 0.0 } };
        return rules;
    }

    const Rules& transportRules()
    {
        // The fallbacks of the two loop points differ: if both are non-finite, the loop spans 0 to
        // maxLength instead of collapsing to nothing.
        static const Rules rules { { IDs::position, 0.0, maxLength, 0.0 },
                                   { IDs::loopPoint1, 0.0, maxLength, 0.0 },
                                   { IDs::loopPoint2, 0.0, maxLength, maxLength } };
        return rules;
    }

    const Rules& tempoRules()
    {
        static const Rules rules { { IDs::bpm, TempoSequence::minimumBpm, TempoSequence::maximumBpm, TempoSequence::defaultBpm, true },
                                   { IDs::startBeat, 0.0, maxBeats, 0.0 } };
        return rules;
    }

    const Rules& timeSigRules()
    {
        static const Rules rules { { IDs::numerator, 1.0, 64.0, 4.0, true },
                                   { IDs::denominator, 1.0, 64.0, 4.0, true },
                                   { IDs::startBeat, 0.0, maxBeats, 0.0 } };
        return rules;
    }

    const Rules& clipRules()
    {
        // A negative offset is kept: it plays as silence before the source.
        static const Rules rules { { IDs::start, 0.0, maxLength, 0.0 },
                                   { IDs::length, 0.0, maxLength, 0.0 },
                                   { IDs::offset, -maxLength, maxLength, 0.0 } };
        return rules;
    }

    const Rules& audioClipRules()
    {
        static const Rules rules { { IDs::speed, AudioClipBase::minimumSpeedRatio, AudioClipBase::maximumSpeedRatio, 1.0, true },
                                   { IDs::gain, AudioClipBase::minimumGainDb, AudioClipBase::maximumGainDb, 0.0 },
                                   { IDs::pan, -1.0, 1.0, 0.0 },
                                   { IDs::fadeIn, 0.0, maxLength, 0.0 },
                                   { IDs::fadeOut, 0.0, maxLength, 0.0 },
                                   { IDs::loopLength, 0.0, maxLength, 0.0 },
                                   { IDs::pitchChange, -AudioClipBase::maximumPitchChange, AudioClipBase::maximumPitchChange, 0.0 } };
        return rules;
    }

    const Rules& noteRules()
    {
        static const Rules rules { { IDs::p, 0.0, 127.0, 60.0 },
                                   { IDs::v, 0.0, 127.0, 100.0 },
                                   { IDs::b, 0.0, maxBeats, 0.0 },
                                   { IDs::l, 0.0, maxBeats, 0.0 } };
        return rules;
    }

    const Rules& automationPointRules()
    {
        // A point's value is its parameter's: only finiteness is known here.
        static const Rules rules { { IDs::t, 0.0, maxLength, 0.0 },
                                   { IDs::v, -1.0e9, 1.0e9, 0.0 },
                                   { IDs::c, -1.0, 1.0, 0.0 } };
        return rules;
    }

    void apply (juce::ValueTree& v, const Rules& rules, ValueRepairLog* log)
    {
        for (auto& rule : rules)
        {
            // An absent property stays absent, so the reader's own default keeps applying.
            auto* stored = v.getPropertyPointer (rule.property);

            if (stored == nullptr)
                continue;

            // Low values can go two ways: a speed of 0 takes the fallback 1.0, whereas 0.001 is
            // raised to the minimum 0.01. An infinity takes the fallback, not the nearest limit.
            auto value = static_cast<double> (*stored);
            auto repaired = (! std::isfinite (value) || (rule.mustBePositive && value <= 0.0))
                              ? rule.fallback
                              : juce::jlimit (rule.min, rule.max, value);

            // NaN compares unequal to everything, so a NaN never leaves the loop body here and
            // goes on to be rewritten.
            if (repaired == value)
                continue;

            // The old value is copied first because the pointer leads into the tree, where the
            // next line overwrites it.
            auto was = *stored;
            v.setProperty (rule.property, repaired, nullptr);

            if (log != nullptr)
                log->add (v, rule.property, was, repaired);
        }
    }

    // Clip types are not listed because the caller tests for them first; nullptr means this
    // element itself has nothing to check.
    const Rules* rulesFor (const juce::ValueTree& v)
    {
        if (v.hasType (IDs::EDIT))              return &editRules();
        if (v.hasType (IDs::TRANSPORT))         return &transportRules();
        if (v.hasType (IDs::TEMPO))             return &tempoRules();
        if (v.hasType (IDs::TIMESIG))           return &timeSigRules();
        if (v.hasType (IDs::NOTE))              return &noteRules();
        if (v.hasType (IDs::POINT))             return &automationPointRules();
        return nullptr;
    }
}

void repairStoredValues (juce::ValueTree& v, ValueRepairLog* log)
{
    if (Clip::isClipState (v))
    {
        apply (v, clipRules(), log);

        // Audio clips need both tables: start, length and offset come from the general clip rules,
        // the audio settings from this one.
        if (v.hasType (IDs::AUDIOCLIP))
            apply (v, audioClipRules(), log);
    }
    else if (auto* rules = rulesFor (v))
    {
        apply (v, *rules, log);
    }

    // A ValueTree is a handle to shared data, so repairs made through the copied child reach the
    // real tree. Only properties change during the walk, which leaves the list of children intact.
    for (auto child : v)
        repairStoredValues (child, log);
}

} // namespace tracktion_engine
