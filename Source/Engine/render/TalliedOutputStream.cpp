#include "TalliedOutputStream.h"

namespace tracktion_engine
{

bool TalliedOutputStream::Tally::isComplete (const juce::File& file) const
{
    return ! failed && file.getSize() >= end;
}

TalliedOutputStream::TalliedOutputStream (std::unique_ptr<juce::FileOutputStream> s, Tally& t)
    : stream (std::move (s)), tally (t)
{
    jassert (stream != nullptr);
}

TalliedOutputStream::~TalliedOutputStream()
{
    if (stream->getStatus().failed())
        tally.failed = true;
}

void TalliedOutputStream::flush()                           { stream->flush(); }
bool TalliedOutputStream::setPosition (juce::int64 pos)     { return stream->setPosition (pos); }
juce::int64 TalliedOutputStream::getPosition()              { return stream->getPosition(); }

bool TalliedOutputStream::write (const void* data, size_t numBytes)
{
    if (! stream->write (data, numBytes))
    {
        tally.failed = true;
        return false;
    }

    tally.end = juce::jmax (tally.end, stream->getPosition());
    return true;
}

} // namespace tracktion_engine
