#pragma once

#include "Track.h"

namespace tracktion_engine
{

// Rows that are kept in the edit and shown, but carry nothing this program plays.

class TempoTrack  : public Track
{
public:
    TempoTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}
    bool isTempoTrack() const override          { return true; }
};

class ChordTrack  : public Track
{
public:
    ChordTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}
    bool isChordTrack() const override          { return true; }
};

class ArrangerTrack  : public Track
{
public:
    ArrangerTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}
    bool isArrangerTrack() const override       { return true; }
};

class AutomationTrack  : public Track
{
public:
    AutomationTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}
    bool isAutomationTrack() const override     { return true; }
};

} // namespace tracktion_engine
