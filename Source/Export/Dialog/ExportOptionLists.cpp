/*
 * Keeps the fixed choices of the export combos, each list built on the first call and then shared
 * by reference, so entry pointers stay valid between calls.
 */
#include "ExportOptionLists.h"

namespace Brevane
{

const ExportOptionList<double>& getSampleRateOptions()
{
    static const ExportOptionList<double> list { { { 44100.0, "44100" }, { 48000.0, "48000" } } };
    return list;
}

const ExportOptionList<int>& getBitDepthOptions()
{
    static const ExportOptionList<int> list { { { 16, "16bit" }, { 24, "24bit" } } };
    return list;
}

const ExportOptionList<int>& getMp3BitRateOptions()
{
    static const ExportOptionList<int> list { { { 128, "128kbps" }, { 192, "192kbps" }, { 256, "256kbps" } } };
    return list;
}

const ExportOptionList<int>& getMp4AudioBitRateOptions()
{
    static const ExportOptionList<int> list { { { 128, "128kbps" }, { 192, "192kbps" } } };
    return list;
}

const ExportOptionList<int>& getVideoSizeOptions()
{
    static const ExportOptionList<int> list { { { 0, "360p" }, { 1, "480p" }, { 2, "720p" } } };
    return list;
}

const ExportOptionList<int>& getPolyFileFormatOptions()
{
    // A record with format 0 matches no entry here, so idForValue() gives 0, the id of no
    // selection.
    static const ExportOptionList<int> list { { { 1, "KettoraPrime" } } };
    return list;
}

} // namespace Brevane
