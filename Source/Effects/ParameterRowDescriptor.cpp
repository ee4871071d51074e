/*
 * Turns one tab-separated text row into a parameter description and converts between normalised
 * positions, values, display texts and item indices. parse fills two chains of converters, one for
 * values and one for texts. Each conversion asks its chain in order, takes the first converter
 * that accepts the input, and otherwise falls back to a default. The order of the row's parts
 * therefore decides which converter wins.
 */
#include "ParameterRowDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include "DescriptorExpression.h"

#include <cctype>
#include <stdexcept>

namespace
{
    // A missing field reads as empty, so a short row still parses.
    std::string field (const std::vector<std::string>& fields, size_t index)
    {
        return index < fields.size() ? fields[index] : std::string();
    }

    // Ignores case in the text only; the prefix itself must be lower case.
    bool hasPrefix (const std::string& text, const char* prefix)
    {
        size_t i = 0;

        for (; prefix[i] != 0; ++i)
            if (i >= text.size() || std::tolower ((unsigned char) text[i]) != prefix[i])
                return false;

        return true;
    }

    template <typename Converter, typename Pt, typename Enum, typename Exp, typename Lin>
    void buildChain (const std::string& chainText, std::vector<std::unique_ptr<Converter>>& chain)
    {
        auto parts = QORV::splitString (chainText, ';');

        for (size_t i = 0; i < parts.size(); ++i)
        {
            auto text = QORV::trimString (parts[i]);
            // Marks the position in the text, not in the chain: if the last part fails to build,
            // no converter in the chain has been told it is last.
            const bool last = i + 1 == parts.size();

            try
            {
                if (hasPrefix (text, "pt"))         chain.push_back (std::make_unique<Pt> (text, last));
                else if (hasPrefix (text, "enum"))  chain.push_back (std::make_unique<Enum> (text, last));
                else if (hasPrefix (text, "exp"))   chain.push_back (std::make_unique<Exp> (text, last));
                else                                chain.push_back (std::make_unique<Lin> (text, last));
            }
            catch (const std::exception&)
            {
                // A display format that can't be compiled: the converter is left out.
            }
        }
    }
}

void ParameterRowDescriptor::parse (const std::string& text)
{
    identifier.clear();
    label.clear();
    unit.clear();
    minimum = maximum = defaultPosition = 0.0f;
    valueConverters.clear();
    stringConverters.clear();

    auto fields = QORV::splitString (text, '\t');
    identifier = field (fields, 0);

    auto names = QORV::splitString (field (fields, 1), ';');
    label = names[0];
    unit = field (names, 1);

    // Built ahead of the default, out of field order, because a default starting with 'N' is
    // converted through this chain.
    buildChain<QORV::IValueConverter, QORV::PtValueConverter, QORV::EnumValueConverter,
               QORV::ExpValueConverter, QORV::LinValueConverter> (field (fields, 3), valueConverters);

    auto rangeAndDefault = QORV::splitString (field (fields, 2), ';');

    if (! QORV::parseRange (rangeAndDefault[0], minimum, maximum))
        minimum = maximum = 0.0f;

    auto defaultText = QORV::trimString (field (rangeAndDefault, 1));
    double v = 0.0;

    // 'N' marks a default given as a value: "N440" stores the position toNormalised finds for 440,
    // whereas "0.5" is taken as the position itself. An expression that fails counts as value 0 in
    // the first case and position 0 in the second.
    if (! defaultText.empty() && defaultText[0] == 'N')
    {
        if (! QORV::evaluateExpression (defaultText.c_str() + 1, 0.0, v))
            v = 0.0;

        defaultPosition = 0.0f;   // the fallback of toNormalised while it is being worked out
        defaultPosition = toNormalised ((float) v);
    }
    else if (QORV::evaluateExpression (defaultText.c_str(), 0.0, v))
    {
        defaultPosition = (float) v;
    }

    buildChain<QORV::IStringConverter, QORV::PtStringConverter, QORV::EnumStringConverter,
               QORV::ExpStringConverter, QORV::LinStringConverter> (field (fields, 4), stringConverters);
}

// NaN fails both comparisons and ends up as the minimum.
float ParameterRowDescriptor::clampToRange (float position) const
{
    if (position > maximum)
        return maximum;

    return position >= minimum ? position : minimum;
}

// The result isn't clamped to the range, unlike that of fromText and indexToNormalised.
float ParameterRowDescriptor::toNormalised (float value) const
{
    float result;

    for (auto& c : valueConverters)
        if (c->toNormalised (value, result))
            return result;

    return defaultPosition;
}

float ParameterRowDescriptor::toValue (float normalised) const
{
    float result;

    for (auto& c : valueConverters)
        if (c->toValue (normalised, result))
            return result;

    return 0.0f;
}

std::string ParameterRowDescriptor::toText (float normalised) const
{
    std::string result;

    for (auto& c : stringConverters)
        if (c->toText (normalised, result))
            return result;

    return {};
}

float ParameterRowDescriptor::fromText (const std::string& text) const
{
    float result;

    for (auto& c : stringConverters)
        if (c->fromText (text, result))
            return clampToRange (result);

    return defaultPosition;
}

// Each converter counts its items from 0, so those of the converters before it are added. If the
// first has 3 items and the second reports 1, the index is 4.
int ParameterRowDescriptor::getItemIndex (float normalised) const
{
    // Item counts come from descriptor text, so the running total is kept wide.
    std::int64_t sum = 0;

    for (auto& c : stringConverters)
    {
        int index;

        if (c->normalisedToIndex (normalised, index))
            return (int) std::min<std::int64_t> (std::max<std::int64_t> (0, sum + index), std::numeric_limits<int>::max());

        sum += (std::int64_t) c->getNumItems();
    }

    return 0;
}

// The reverse walk: with 3 items in the first converter, index 4 is offered to it as 4 and, once
// refused, to the second as 1.
float ParameterRowDescriptor::indexToNormalised (int index) const
{
    std::int64_t sum = 0;

    for (auto& c : stringConverters)
    {
        float result;
        const auto local = (std::int64_t) index - sum;

        // Beyond this the cast to int would change the number and could turn it into a valid
        // index.
        if (local < std::numeric_limits<int>::min())
            break;

        if (c->indexToNormalised ((int) local, result))
            return clampToRange (result);

        sum += (std::int64_t) c->getNumItems();
    }

    return defaultPosition;
}

// Names follow the chain's order, the same in which getItemIndex counts.
std::vector<std::string> ParameterRowDescriptor::getItemNames() const
{
    std::vector<std::string> names;

    for (auto& c : stringConverters)
        for (auto& n : c->getItemNames())
            names.push_back (n);

    return names;
}
