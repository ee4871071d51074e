#pragma once

#include <memory>
#include <string>
#include <vector>

namespace QORV
{

//==============================================================================
/** Between a slider's normalised position and a parameter value. A false return
    means the input is not this converter's; the output is then not written. */
class IValueConverter
{
public:
    virtual ~IValueConverter() = default;
    virtual bool toValue (float normalised, float& value) = 0;
    virtual bool toNormalised (float value, float& normalised) = 0;
};

/** Between a slider's normalised position and the text shown for it, plus the
    named items of a selector. */
class IStringConverter
{
public:
    virtual ~IStringConverter() = default;
    virtual bool isEnumerable() = 0;
    virtual unsigned getNumItems() = 0;
    virtual std::vector<std::string> getItemNames() = 0;
    virtual bool normalisedToIndex (float normalised, int& index) = 0;
    virtual bool indexToNormalised (int index, float& normalised) = 0;
    virtual bool toText (float normalised, std::string& text) = 0;
    virtual bool fromText (const std::string& text, float& normalised) = 0;
};

//==============================================================================
/** The display part of a linear or exponential string converter: a printf-style
    text such as "%.2f:1" with one expression per conversion ("%.2f:1,1/x").
    The letters K and k print in engineering notation with a unit prefix
    ("%.3KHz" shows 12345 as "12.3kHz").

    Compiling throws std::invalid_argument when a conversion has no precision
    digits ("%f") and std::out_of_range when the precision is too large for an
    int; the descriptor parser catches both. */
class DisplayFormat
{
public:
    explicit DisplayFormat (const std::string& field);

    /** The text for a parameter value; an expression that fails shows 0. A
        conversion without an expression (more conversions than expressions)
        is shown as it is written. */
    std::string format (float value) const;

    struct Piece
    {
        std::string printfText, expression;
        unsigned char digits = 0;
        bool engineering = false;
    };

    std::vector<Piece> pieces;
};

/** The input part: a scanf-style text with one conversion and an expression
    ("%f,1/x"); K and k read an engineering prefix after the number. */
class ScanFormat
{
public:
    explicit ScanFormat (const std::string& field);

    /** The parameter value for a typed text, or false. */
    bool scan (const std::string& text, float& value) const;

    std::string scanfText, expression;
    bool engineering = false;
    bool hasConversion = false;
};

//==============================================================================
class PtValueConverter  : public IValueConverter
{
public:
    PtValueConverter (const std::string& text, bool last);
    bool toValue (float normalised, float& value) override;
    bool toNormalised (float value, float& normalised) override;

    float p = 0, v = 0;
    bool last;
};

class EnumValueConverter  : public IValueConverter
{
public:
    EnumValueConverter (const std::string& text, bool last);
    bool toValue (float normalised, float& value) override;
    bool toNormalised (float value, float& normalised) override;

    float a = 0, b = 0;
    std::vector<int> values;
    bool last;
};

class LinValueConverter  : public IValueConverter
{
public:
    LinValueConverter (const std::string& text, bool last);
    bool toValue (float normalised, float& value) override;
    bool toNormalised (float value, float& normalised) override;

    float a = 0, b = 0, c = 0, d = 0;
    bool last;
};

class ExpValueConverter  : public IValueConverter
{
public:
    ExpValueConverter (const std::string& text, bool last);
    bool toValue (float normalised, float& value) override;
    bool toNormalised (float value, float& normalised) override;

    float a = 0, b = 0, c = 1, d = 1;
    bool last;
};

//==============================================================================
class PtStringConverter  : public IStringConverter
{
public:
    PtStringConverter (const std::string& text, bool last);
    bool isEnumerable() override                        { return true; }
    unsigned getNumItems() override                     { return 1; }
    std::vector<std::string> getItemNames() override    { return { text }; }
    bool normalisedToIndex (float normalised, int& index) override;
    bool indexToNormalised (int index, float& normalised) override;
    bool toText (float normalised, std::string& text) override;
    bool fromText (const std::string& text, float& normalised) override;

    float p = 0;
    std::string text;
    bool last;
};

class EnumStringConverter  : public IStringConverter
{
public:
    EnumStringConverter (const std::string& text, bool last);
    bool isEnumerable() override                        { return true; }
    unsigned getNumItems() override                     { return (unsigned) names.size(); }
    std::vector<std::string> getItemNames() override    { return names; }
    bool normalisedToIndex (float normalised, int& index) override;
    bool indexToNormalised (int index, float& normalised) override;
    bool toText (float normalised, std::string& text) override;
    bool fromText (const std::string& text, float& normalised) override;

    float a = 0, b = 0;
    std::vector<std::string> names;
    bool last;
};

/** The linear and exponential string converters differ only in their map. */
class MappedStringConverter  : public IStringConverter
{
public:
    MappedStringConverter (const std::string& text, bool last, bool exponential);
    bool isEnumerable() override                        { return false; }
    unsigned getNumItems() override                     { return 0; }
    std::vector<std::string> getItemNames() override    { return {}; }
    bool normalisedToIndex (float, int&) override       { return false; }
    bool indexToNormalised (int, float&) override       { return false; }
    bool toText (float normalised, std::string& text) override;
    bool fromText (const std::string& text, float& normalised) override;

private:
    std::unique_ptr<IValueConverter> map;
    DisplayFormat display;
    ScanFormat input;
};

class LinStringConverter  : public MappedStringConverter
{
public:
    LinStringConverter (const std::string& text, bool last) : MappedStringConverter (text, last, false) {}
};

class ExpStringConverter  : public MappedStringConverter
{
public:
    ExpStringConverter (const std::string& text, bool last) : MappedStringConverter (text, last, true) {}
};

//==============================================================================
/** Splits "first~second" and evaluates both (x = 0). False when there are
    fewer than two fields or a field fails; a first field already read stays
    written. */
bool parseRange (const std::string& text, float& first, float& second);

/** Cuts at every separator, keeping empty fields; never returns an empty list. */
std::vector<std::string> splitString (const std::string& text, char separator);

/** Removes the characters of the set from both ends. */
std::string trimString (const std::string& text, const std::string& characters = "\t\r\n ");

/** The index of the name that best matches a typed text: equal (4), equal
    ignoring case (3), the shorter's length of both equal (2) or equal ignoring
    case (1); the first of the best wins, 0 when nothing matches. */
int findBestMatch (const std::vector<std::string>& names, const std::string& typed);

} // namespace QORV
