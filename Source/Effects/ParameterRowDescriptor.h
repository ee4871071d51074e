#pragma once

#include "ValueConverters.h"
#include <memory>

/** One row of the built-in plugin editor, parsed from a text of five tab
    separated fields: identifier; "label;unit"; "min~max;default" (the default
    a position, or "N" and a parameter value); the value-converter chain and the
    string-converter chain, each a ";" separated list of converter texts.

    Converters are tried in chain order; the first that accepts gives the
    answer. A converter text that cannot be compiled (a display conversion
    without precision digits) is left out of its chain. Nothing here throws. */
class ParameterRowDescriptor
{
public:
    ParameterRowDescriptor() = default;
    explicit ParameterRowDescriptor (const std::string& text)   { parse (text); }

    void parse (const std::string& text);

    /** The first value converter's answer, or the default position. Not clamped. */
    float toNormalised (float value) const;
    /** The first value converter's answer, or 0. */
    float toValue (float normalised) const;
    /** The first string converter's text, or an empty string. */
    std::string toText (float normalised) const;
    /** The first string converter's position clamped to the range, or the default position. */
    float fromText (const std::string& text) const;

    /** Item index over all string converters (counting the items of those before); 0 when none accepts. */
    int getItemIndex (float normalised) const;
    /** The position of an item index, clamped to the range; the default position when none accepts. */
    float indexToNormalised (int index) const;
    std::vector<std::string> getItemNames() const;

    const std::string& getIdentifier() const noexcept   { return identifier; }
    const std::string& getLabel() const noexcept        { return label; }
    const std::string& getUnit() const noexcept         { return unit; }
    float getMinimum() const noexcept                   { return minimum; }
    float getMaximum() const noexcept                   { return maximum; }
    float getDefault() const noexcept                   { return defaultPosition; }

private:
    std::string identifier, label, unit;
    float minimum = 0, maximum = 0, defaultPosition = 0;
    std::vector<std::unique_ptr<QORV::IValueConverter>> valueConverters;
    std::vector<std::unique_ptr<QORV::IStringConverter>> stringConverters;

    float clampToRange (float position) const;
};
