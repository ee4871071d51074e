/*
 * Turns payload bytes into a system-exclusive frame and back, so that the bytes between the start
 * and end marks keep their top bit clear. Both directions share the header table and the rounding
 * in groupsFor, and so agree on how many groups a payload takes. Encoding checks the sizes before
 * it writes, and decoding checks the frame before it touches the payload.
 */
#include "vzmsg_midi.h"
#include "vzmsg.h"

namespace
{
    const char* const unit = "vzmsg_midi";

    enum
    {
        lineFrameBufferTooSmall = 86,
        lineFrameTooLong = 92,
        lineFrameTooShort = 108,
        lineWrongHeader = 114,
        lineNoEnd = 121,
        lineSurplusGroups = 138
    };

    const uint8_t header[VZMSG_MIDI_HEADER_SIZE] = { 0xF0, VZMSG_MIDI_MANUFACTURER_ID, 0x50, 0x23, 0x00 };

    // Rounds up: 1 byte is 8 bits and takes 14 / 7 = 2 groups, 7 bytes are 56 bits and take
    // exactly 8.
    size_t groupsFor (size_t bits)    { return (bits + 6) / 7; }
}

extern "C" int vzmsg_midi_encode (const uint8_t* payload, size_t n, uint8_t* frame, size_t frameCapacity, size_t* frameLength)
{
    const auto groups = groupsFor (8 * n);
    const auto total = groups + VZMSG_MIDI_HEADER_SIZE + 1;

    if (total > frameCapacity)
    {
        vzmsg_report_error (unit, lineFrameBufferTooSmall, nullptr);
        return 1;
    }

    if (total > VZMSG_MIDI_MAX_FRAME)
    {
        vzmsg_report_error (unit, lineFrameTooLong, nullptr);
        return 1;
    }

    for (size_t i = 0; i < VZMSG_MIDI_HEADER_SIZE; ++i)
        frame[i] = header[i];

    auto* out = frame + VZMSG_MIDI_HEADER_SIZE;

    for (size_t g = 0; g < groups; ++g)
    {
        uint8_t group = 0;

        for (size_t j = 0; j < 7; ++j)
        {
            const auto bit = 7 * g + j;

            // Past the payload's end the bits stay zero: the single byte 81 becomes the groups 01
            // 01, the second with six padding bits.
            if (bit < 8 * n && ((payload[bit / 8] >> (bit % 8)) & 1) != 0)
                group = (uint8_t) (group | (1u << j));
        }

        out[g] = group;
    }

    frame[total - 1] = 0xF7;

    if (frameLength != nullptr)
        *frameLength = total;

    return 0;
}

extern "C" int vzmsg_midi_decode (const uint8_t* frame, size_t frameLength, uint8_t* payload, size_t payloadCapacity, size_t* n)
{
    if (n != nullptr)
        *n = 0;

    if (frameLength < VZMSG_MIDI_HEADER_SIZE + 1)
    {
        vzmsg_report_error (unit, lineFrameTooShort, nullptr);
        return 1;
    }

    for (size_t i = 0; i < VZMSG_MIDI_HEADER_SIZE; ++i)
    {
        if (frame[i] != header[i])
        {
            vzmsg_report_error (unit, lineWrongHeader, nullptr);
            return 1;
        }
    }

    if (frame[frameLength - 1] != 0xF7)
    {
        vzmsg_report_error (unit, lineNoEnd, nullptr);
        return 1;
    }

    const auto groups = frameLength - (VZMSG_MIDI_HEADER_SIZE + 1);
    const auto* in = frame + VZMSG_MIDI_HEADER_SIZE;

    auto maxBytes = payloadCapacity < (size_t) VZMSG_MIDI_MAX_PAYLOAD ? payloadCapacity : (size_t) VZMSG_MIDI_MAX_PAYLOAD;
    // Bits that fill no whole byte are padding: 2 groups carry 14 bits, of which 8 are kept.
    auto bits = 7 * groups;

    if (bits > 8 * maxBytes)
        bits = 8 * maxBytes;
    else
        bits -= bits % 8;

    const auto bytes = bits / 8;

    for (size_t i = 0; i < bytes; ++i)
    {
        uint8_t value = 0;

        for (size_t j = 0; j < 8; ++j)
        {
            const auto bit = 8 * i + j;

            if (((in[bit / 7] >> (bit % 7)) & 1) != 0)
                value = (uint8_t) (value | (1u << j));
        }

        payload[i] = value;
    }

    // 9 groups carry 63 bits, cut to 56, which need only 8 groups, so one is surplus.
    if (groupsFor (bits) < groups)
        vzmsg_report_error (unit, lineSurplusGroups, nullptr);

    if (n != nullptr)
        *n = bytes;

    return 0;
}
