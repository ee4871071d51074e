// Feeds the parameter descriptor parser: the bytes are taken as one row
// descriptor (five tab separated fields with converter chains, every number an
// expression), parsed, and run through every operation the editor calls,
// with positions, values, typed texts and item indices taken from the input
// too. The bytes are also evaluated as one expression. Nothing may crash,
// hang, write out of bounds or behave undefinedly.

#include "FuzzSupport.h"
#include "Effects/DescriptorExpression.h"
#include "Effects/ParameterRowDescriptor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
    const float probes[] = { 0.0f, 0.5f, 1.0f, -1.0f, 1.5f, 1.0e30f, -1.0e30f,
                             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);

    double out = 0.0;
    QORV::evaluateExpression (std::string (text.c_str()).c_str(), 0.25, out);

    ParameterRowDescriptor descriptor (text);

    for (auto p : probes)
    {
        descriptor.toValue (p);
        descriptor.toNormalised (p);
        descriptor.toText (p);
        descriptor.getItemIndex (p);
    }

    for (int index : { -1, 0, 1, 2, 1000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
        descriptor.indexToNormalised (index);

    descriptor.getItemNames();

    // Typed texts: the last field of the input, and a few fixed ones.
    auto lastTab = text.rfind ('\t');
    descriptor.fromText (lastTab == std::string::npos ? text : text.substr (lastTab + 1));

    for (auto* typed : { "", "-", "1", "-inf", "2.5k", "abc", "%s%n", "1e400" })
        descriptor.fromText (typed);

    return 0;
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    const char* seeds[] =
    {
        "\tThreshold;dB\t0~1;N10^(-6/20)\texp!0~1!0.01~1\tlin!0~1!-40~0!%.2f,x!%f,x",
        "\tRatio\t0~1;N0.5\tpt!0!0; exp!0~1!0.01~0.95\tpt!0!INF:1; exp!0~1!0.01~0.95!%.2f:1,1/x!%f,1/x",
        "\tWet Level;dB\t0~1;N1/3\tpt!0!0; exp!0~1!0.001/3~1/3\tpt!0!-INF; lin!0~1!-60~0!%.2f,x!%f,x",
        "\tLPF/HPF\t0~1;1\tenum!0~1!0,1\tenum!0~1!LPF,HPF",
        "\tSpeed;Hz\t0~1;N0.4\tpt!0!0; exp!0~1!0.1-%epsf~16\tpt!0!0.0; exp!0~1!0.1-%epsf~16!%.1f,x!%f,x",
        "\tFreq;Hz\t0~1;N1000\texp!0~1!20~20000\texp!0~1!20~20000!%.3KHz,x!%K,x",
        "\tX\t0~1;sqrt(exp(log10(x+2)))*%pi<4&!0|1!=2\tlin!0~1!0~1\tlin!0~1!0~1!%.1f,x!%f,x",
    };

    int n = 0;

    for (auto* s : seeds)
        writeSeed (folder, "descriptor" + juce::String (n++) + ".txt", juce::MemoryBlock (s, std::strlen (s)));
}
