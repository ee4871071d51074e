/*
 * Funnels the six ValueTree callbacks into one pure virtual method, for code that must know that a
 * tree changed but not how. The arguments are dropped, so a subclass has to look at the tree
 * itself. Each event makes its own call, so a batch of edits calls valueTreeChanged repeatedly.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion_engine
{

/** A ValueTree listener whose every callback ends in valueTreeChanged(). */
class ValueTreeAllEventListener  : public juce::ValueTree::Listener
{
public:
    virtual void valueTreeChanged() = 0;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { valueTreeChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { valueTreeChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { valueTreeChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                { valueTreeChanged(); }
    void valueTreeParentChanged (juce::ValueTree&) override                              { valueTreeChanged(); }
    void valueTreeRedirected (juce::ValueTree&) override                                 { valueTreeChanged(); }
};

} // namespace tracktion_engine
