#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace Brevane
{

/** The choices of one combo of the export dialog: a value of the export record
    and the label shown for it. A combo's item id is the entry's index plus one. */
template <typename Value>
struct ExportOptionList
{
    struct Entry
    {
        Value value;
        juce::String label;
    };

    std::vector<Entry> entries;

    /** The item id of the first entry holding exactly this value; 0 for none. */
    int idForValue (Value v) const
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].value == v)
                return (int) i + 1;

        return 0;
    }

    /** The entry of an item id, or nullptr for 0 and ids out of range. */
    const Entry* entryForId (int id) const
    {
        return juce::isPositiveAndNotGreaterThan (id, (int) entries.size()) && id > 0 ? &entries[(size_t) id - 1] : nullptr;
    }
};

// Units and model names read the same in every language: the labels are shown
// as written.
const ExportOptionList<double>& getSampleRateOptions();
const ExportOptionList<int>& getBitDepthOptions();
const ExportOptionList<int>& getMp3BitRateOptions();
const ExportOptionList<int>& getMp4AudioBitRateOptions();
const ExportOptionList<int>& getVideoSizeOptions();
const ExportOptionList<int>& getPolyFileFormatOptions();

} // namespace Brevane
