/*
 * Converts between the pair of numbers and its "12_345" text form, and draws new ids at random.
 */
#include "ProjectItemID.h"

namespace tracktion_engine
{

ProjectItemID::ProjectItemID (int p, int i) noexcept
    : projectID (p), itemID (i)
{
}

ProjectItemID::ProjectItemID (const juce::String& text)
{
    auto t = text.trim();

    // Text without an underscore leaves both parts 0, which isValid() reports as false.
    if (t.containsChar ('_'))
    {
        projectID = t.upToFirstOccurrenceOf ("_", false, false).getIntValue();
        itemID = t.fromFirstOccurrenceOf ("_", false, false).getIntValue();
    }
}

ProjectItemID ProjectItemID::createNewID (int projectID)
{
    auto& random = juce::Random::getSystemRandom();
    int item = 0;

    // nextInt() can return 0, the mark of an invalid id, so 0 is drawn again.
    while (item == 0)
        item = random.nextInt (std::numeric_limits<int>::max());

    return { projectID, item };
}

juce::String ProjectItemID::toString() const
{
    return juce::String (projectID) + "_" + juce::String (itemID);
}

} // namespace tracktion_engine
