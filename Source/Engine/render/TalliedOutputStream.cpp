/*
 * Lets the user of an audio writer find out whether its bytes reached the file. createWriterFor
 * puts the counting stream between writer and file, writes update the caller's tally, and
 * isComplete compares that tally with the file's size once the writer is gone.
 */
#include "TalliedOutputStream.h"

namespace tracktion_engine
{

bool TalliedOutputStream::Tally::isComplete (const juce::File& file) const
{
    return ! failed && file.getSize() >= end;
}

std::unique_ptr<juce::AudioFormatWriter> TalliedOutputStream::createWriterFor (juce::AudioFormat& format, const juce::File& file,
                                                                             Tally& tally, double sampleRate,
                                                                             unsigned int numChannels,
                                                                             int bitsPerSample, int quality)
{
    auto stream = file.createOutputStream();

    if (stream == nullptr || stream->failedToOpen())
        return {};

    auto out = std::make_unique<TalliedOutputStream> (std::move (stream), tally);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), sampleRate, numChannels,
                                                                             bitsPerSample, {}, quality));
    // When the format refuses, out still owns the stream and closes the file on return.
    if (writer != nullptr)
        out.release();  // the writer owns it now

    return writer;
}

TalliedOutputStream::TalliedOutputStream (std::unique_ptr<juce::FileOutputStream> s, Tally& t)
    : stream (std::move (s)), tally (t)
{
    jassert (stream != nullptr);
}

TalliedOutputStream::~TalliedOutputStream()
{
    // Bytes still buffered are written when the member stream is destroyed, after this check,
    // which is why isComplete also looks at the file's size.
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

    // A writer may seek back to fill in its header; with the maximum, going from 1000 back to 4
    // leaves end at 1000.
    tally.end = juce::jmax (tally.end, stream->getPosition());
    return true;
}

} // namespace tracktion_engine
