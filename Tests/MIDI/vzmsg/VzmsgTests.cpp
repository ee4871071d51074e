/*
 * Exercises the vzmsg codec at two levels: the item layer, which appends tagged, typed values to a
 * small buffer and walks them back, and the MIDI layer, which packs such a payload into seven-bit
 * groups inside a SysEx frame and unpacks it. Small helpers wrap the C calls so that tests compare
 * whole byte vectors, and a second packer written independently serves as the reference for the
 * real one. Most tests also collect the error lines the codec reports and compare them exactly,
 * because several conditions show up there and not in the return value.
 */
#include <gtest/gtest.h>

#include "MIDI/vzmsg/vzmsg.h"
#include "MIDI/vzmsg/vzmsg_ctl.h"
#include "MIDI/vzmsg/vzmsg_midi.h"
#include "Support/CodecErrorLines.h"

#include <random>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace
{
    const uint8_t id = 0x7D;    // the manufacturer ID the program and the simulated mixer share

    // Returns an empty vector on failure. That cannot be mistaken for a result, since even an
    // empty payload gives a six-byte frame: five header bytes and the closing F7.
    Bytes encode (const Bytes& payload, size_t capacity = 512)
    {
        Bytes frame (capacity);
        size_t length = 0;

        if (vzmsg_midi_encode (payload.data(), payload.size(), frame.data(), frame.size(), &length) != 0)
            return {};

        // The buffer starts at full capacity so the encoder sees how much room it has; it is cut
        // to the reported length only afterwards.
        frame.resize (length);
        return frame;
    }

    /** Packs by walking a bit stream, as the mixer's documentation draws it. */
    Bytes packByBitStream (const Bytes& payload)
    {
        std::vector<bool> stream;

        for (auto b : payload)
            for (int j = 0; j < 8; ++j)
                stream.push_back (((b >> j) & 1) != 0);

        Bytes groups;

        // Rounds up to whole groups: 16 bits give groups at 0, 7 and 14, so three groups, the last
        // holding two bits and zero padding.
        for (size_t g = 0; g * 7 < stream.size(); ++g)
        {
            uint8_t group = 0;

            // The first bit of the stream lands in bit 0 of the group. Bit 7 of a group is left
            // clear, which keeps it a valid MIDI data byte.
            for (size_t j = 0; j < 7 && g * 7 + j < stream.size(); ++j)
                if (stream[g * 7 + j])
                    group = (uint8_t) (group | (1 << j));

            groups.push_back (group);
        }

        return groups;
    }

    // Builds the expected frame by hand, without the encoder, so a test can also pass group counts
    // the encoder would not produce.
    Bytes frameOfGroups (const Bytes& groups)
    {
        Bytes frame { 0xF0, id, 0x50, 0x23, 0x00 };
        frame.insert (frame.end(), groups.begin(), groups.end());
        frame.push_back (0xF7);
        return frame;
    }

    // Keeps the payload next to the result, because a decode can succeed and still have dropped
    // bits or bytes.
    struct Decoded
    {
        bool ok;
        Bytes payload;
    };

    Decoded decode (const Bytes& frame)
    {
        // The 0xEE fill and the 999 are there to be replaced. A failing decode has to set the
        // count to 0, or the resize would leave 999 bytes and the comparison with an empty payload
        // would fail.
        Bytes payload (256, 0xEE);
        size_t n = 999;
        const bool ok = vzmsg_midi_decode (frame.data(), frame.size(), payload.data(), payload.size(), &n) == 0;
        payload.resize (n);
        return { ok, payload };
    }

    // Gives 11, 48, 85 and so on, modulo 256. As 37 is odd, no value repeats within 256 bytes, so
    // a shifted or swapped byte shows up.
    Bytes countingPayload (size_t n)
    {
        Bytes payload;

        for (size_t i = 0; i < n; ++i)
            payload.push_back ((uint8_t) (i * 37 + 11));

        return payload;
    }

    // Holds its own copy of a byte string, so it stays valid after the walk and the message are
    // gone.
    struct Item
    {
        uint8_t tag, type, size;
        uint64_t integer;
        Bytes bytes;
    };

    /** Every item of a payload until the walk ends. */
    std::vector<Item> walk (const Bytes& payload)
    {
        vzmsg_t msg;
        // The length is passed as a uint8_t, so payloads given to this helper must stay below 256
        // bytes.
        vzmsg_init_read (&msg, payload.data(), (uint8_t) payload.size());
        std::vector<Item> items;
        Item item {};
        // Left uninitialised, so the reader has to fill in the integer for every item type; the
        // item tests expect 0 for queries and byte strings.
        vzmsg_value_t value;

        // Any nonzero result stops the loop. An end item, a truncated item and an unknown type
        // look alike here, and only the error lines tell the last one apart.
        while (vzmsg_next_item (&msg, &item.tag, &item.type, &value, &item.size) == 0)
        {
            item.integer = value.integer;
            item.bytes = item.type == VZMSG_TYPE_BYTES ? Bytes (value.bytes, value.bytes + value.length) : Bytes();
            items.push_back (item);
        }

        return items;
    }

    // Copies just the bytes in use, not the whole capacity.
    Bytes written (const vzmsg_t& msg)     { return Bytes (msg.data, msg.data + msg.length); }
}

// The payload 01 01 has bits 0 and 8 set. Split into sevens, bit 0 gives 01, bit 8 is the second
// bit of the next group and gives 02, and the last two bits give 00: three groups plus six bytes
// of framing make nine.
TEST (Vzmsg, TheHeartbeatFrameIsNineBytes)
{
    voxlane_test::CodecErrorLines lines;

    uint8_t data[VZMSG_CAPACITY];
    vzmsg_t msg;
    vzmsg_init (&msg, data);
    EXPECT_EQ (msg.capacity, 128);
    EXPECT_EQ (vzmsg_add_query (&msg, VZMSG_TAG_VERSION), 1);

    const Bytes frame { 0xF0, id, 0x50, 0x23, 0x00, 0x01, 0x02, 0x00, 0xF7 };
    EXPECT_EQ (encode (written (msg)), frame);

    auto back = decode (frame);
    EXPECT_TRUE (back.ok);
    EXPECT_EQ (back.payload, (Bytes { 0x01, 0x01 }));
    EXPECT_TRUE (lines.take().isEmpty());
}

TEST (Vzmsg, PackingIsLeastSignificantBitFirstAndRoundTrips)
{
    voxlane_test::CodecErrorLines lines;

    // Two literal cases, then the same bit stream drawn another way for many payloads.
    EXPECT_EQ (encode ({ 0xFF }), frameOfGroups ({ 0x7F, 0x01 }));
    // Bits 7 and 8 are set here, on either side of a byte boundary but in the same group, hence
    // the 03.
    EXPECT_EQ (encode ({ 0x80, 0x01 }), frameOfGroups ({ 0x00, 0x03, 0x00 }));
    EXPECT_EQ (encode ({}), frameOfGroups ({}));

    // The fixed seed makes each run use the same payloads, so a failure can be repeated.
    std::mt19937 random (23);

    for (size_t n = 0; n <= 128; ++n)
    {
        SCOPED_TRACE (n);
        Bytes payload (n);

        for (auto& b : payload)
            b = (uint8_t) random();

        auto frame = encode (payload);
        // Eight bits per byte in groups of seven, rounded up, plus six framing bytes: 128 bytes
        // need 147 groups and a frame of 153. Checked before the contents so that a failed encode
        // stops the test here.
        ASSERT_EQ (frame.size(), (8 * n + 6) / 7 + 6);
        EXPECT_EQ (frame, frameOfGroups (packByBitStream (payload)));

        // Skips the five header bytes and the closing F7. Whatever lies between must stay below
        // 0x80, because in MIDI a byte with the top bit set is a status byte and would break up
        // the SysEx message.
        for (size_t i = 5; i + 1 < frame.size(); ++i)
            EXPECT_LT (frame[i], 0x80);

        auto back = decode (frame);
        EXPECT_TRUE (back.ok);
        EXPECT_EQ (back.payload, payload);
    }

    EXPECT_TRUE (lines.take().isEmpty());
}

// A bad frame fails and yields nothing, while a well-formed frame with too many groups succeeds,
// keeps the bytes it could unpack and reports an error line. Up to six spare bits are ordinary
// padding and pass silently; seven or more are reported.
TEST (Vzmsg, DecodingChecksTheFrameAndKeepsWhatItUnpacked)
{
    voxlane_test::CodecErrorLines lines;

    const auto seven = countingPayload (7);
    // Seven bytes are 56 bits and fill eight groups exactly, so the ninth group added below is
    // seven bits left over.
    auto sevenInNine = packByBitStream (seven);
    sevenInNine.push_back (0x00);

    const auto full = countingPayload (128);
    // 147 groups hold 1029 bits, five more than 128 bytes need. One more group leaves twelve over,
    // enough for a 129th byte, which must not be delivered.
    auto fullPlusGroup = packByBitStream (full);
    fullPlusGroup.push_back (0x00);

    // The decode helper offers 256 bytes of room, so the cut at 128 in this case comes from the
    // decoder and not from the buffer.
    const auto over = countingPayload (140);

    // The last field is the one error line expected, or null for none. It is independent of ok:
    // some cases succeed and still report a line.
    struct Case { const char* name; Bytes frame; bool ok; Bytes payload; const char* line; };
    const Case cases[] = {
        { "heartbeat",              frameOfGroups ({ 0x01, 0x02, 0x00 }),       true,  { 0x01, 0x01 }, nullptr },
        { "no groups",              frameOfGroups ({}),                         true,  {},   nullptr },
        { "one group: 7 bits",      frameOfGroups ({ 0x7F }),                   true,  {},   "vzmsg_midi:138:ERROR" },
        { "7 bytes in 8 groups",    frameOfGroups (packByBitStream (seven)),    true,  seven, nullptr },
        { "7 bytes in 9 groups",    frameOfGroups (sevenInNine),                true,  seven, "vzmsg_midi:138:ERROR" },
        { "128 bytes, 147 groups",  frameOfGroups (packByBitStream (full)),     true,  full, nullptr },
        { "128 bytes, 148 groups",  frameOfGroups (fullPlusGroup),              true,  full, "vzmsg_midi:138:ERROR" },
        { "140 bytes",              frameOfGroups (packByBitStream (over)),     true,  Bytes (over.begin(), over.begin() + 128), "vzmsg_midi:138:ERROR" },
        { "5 bytes",                { 0xF0, id, 0x50, 0x23, 0xF7 },             false, {},   "vzmsg_midi:108:ERROR" },
        { "empty",                  {},                                         false, {},   "vzmsg_midi:108:ERROR" },
        { "other maker",            { 0xF0, 0x41, 0x50, 0x23, 0x00, 0x01, 0xF7 }, false, {}, "vzmsg_midi:114:ERROR" },
        { "other model",            { 0xF0, id, 0x50, 0x24, 0x00, 0x01, 0xF7 }, false, {},  "vzmsg_midi:114:ERROR" },
        { "no F7",                  { 0xF0, id, 0x50, 0x23, 0x00, 0x01, 0x02, 0x00 }, false, {}, "vzmsg_midi:121:ERROR" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto result = decode (c.frame);
        EXPECT_EQ (result.ok, c.ok);
        EXPECT_EQ (result.payload, c.payload);
        // Taking the lines also clears them, so each case is compared with its own lines alone.
        EXPECT_EQ (lines.take(), c.line != nullptr ? juce::StringArray (c.line) : juce::StringArray());
    }
}

// Running out of room in the caller's buffer is treated like surplus groups: the decode succeeds,
// returns the bytes that fit and reports a line.
TEST (Vzmsg, DecodingStopsAtThePayloadCapacity)
{
    voxlane_test::CodecErrorLines lines;
    const auto payload = countingPayload (10);
    auto frame = encode (payload);

    // One byte larger than the capacity passed in, so the fourth byte reveals a write past the
    // limit.
    uint8_t small[4] = { 0, 0, 0, 0 };
    size_t n = 0;
    EXPECT_EQ (vzmsg_midi_decode (frame.data(), frame.size(), small, 3, &n), 0);
    EXPECT_EQ (n, 3u);
    EXPECT_EQ (Bytes (small, small + 4), (Bytes { payload[0], payload[1], payload[2], 0 }));
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg_midi:138:ERROR"));
}

// Two separate limits are checked: the encoder's own maximum of 512 bytes for a frame, and the
// capacity the caller passes. Each has its own error line.
TEST (Vzmsg, EncodingFailsWhenTheFrameDoesNotFit)
{
    voxlane_test::CodecErrorLines lines;

    // 442 bytes need 506 groups: a 512-byte frame; one byte more needs 513.
    const auto largest = countingPayload (442);
    // With 600 bytes of room the buffer is not what limits either call, so the 443-byte payload
    // can only be refused by the encoder's own maximum.
    EXPECT_EQ (encode (largest, 600).size(), 512u);
    EXPECT_TRUE (encode (countingPayload (443), 600).empty());
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg_midi:92:ERROR"));

    // The heartbeat needs 9 bytes.
    EXPECT_TRUE (encode ({ 0x01, 0x01 }, 8).empty());
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg_midi:86:ERROR"));
    EXPECT_EQ (encode ({ 0x01, 0x01 }, 9).size(), 9u);
}

// An item is a tag, a type and then the value: nothing for types 0 and 1; one, two, four or eight
// bytes for types 2 to 5; and a length byte followed by the data for type 6.
TEST (Vzmsg, EveryItemTypeIsWrittenLittleEndianAndReadBack)
{
    voxlane_test::CodecErrorLines lines;
    const uint8_t text[] = { 'a', 'b', 'c' };

    // readBack differs from integer where the type is too narrow: 0x1AB written as one byte comes
    // back as 0xAB. For a byte string, size counts the data without the length byte.
    struct Case { uint8_t tag, type; uint64_t integer; Bytes bytes; Bytes expected; uint8_t size; uint64_t readBack; };
    const Case cases[] = {
        { 0x00, 0, 0,                     {},                 { 0x00, 0x00 },                                                 0, 0 },
        { 0x11, 1, 0,                     {},                 { 0x11, 0x01 },                                                 0, 0 },
        { 0x23, 2, 0x1AB,                 {},                 { 0x23, 0x02, 0xAB },                                           1, 0xAB },
        { 0x01, 3, 0x1234,                {},                 { 0x01, 0x03, 0x34, 0x12 },                                     2, 0x1234 },
        { 0x21, 4, 0x12345678,            {},                 { 0x21, 0x04, 0x78, 0x56, 0x34, 0x12 },                         4, 0x12345678 },
        { 0x20, 5, 0x0102030405060708ull, {},                 { 0x20, 0x05, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01 }, 8, 0x0102030405060708ull },
        { 0x12, 6, 0,                     { 'a', 'b', 'c' },  { 0x12, 0x06, 0x03, 'a', 'b', 'c' },                            3, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        uint8_t data[VZMSG_CAPACITY];
        vzmsg_t msg;
        vzmsg_init (&msg, data);

        vzmsg_value_t value {};
        value.integer = c.integer;
        value.bytes = c.bytes.empty() ? nullptr : text;
        value.length = (uint8_t) c.bytes.size();

        EXPECT_EQ (vzmsg_add_item (&msg, c.tag, c.type, &value), 0);
        EXPECT_EQ (written (msg), c.expected);

        auto items = walk (written (msg));

        // An end item is written as two zero bytes, but the reader treats it as the end of the
        // walk and does not return it.
        if (c.type == VZMSG_TYPE_END)
        {
            EXPECT_TRUE (items.empty());
            continue;
        }

        ASSERT_EQ (items.size(), 1u);
        EXPECT_EQ (items[0].tag, c.tag);
        EXPECT_EQ (items[0].type, c.type);
        EXPECT_EQ (items[0].size, c.size);
        EXPECT_EQ (items[0].integer, c.readBack);
        EXPECT_EQ (items[0].bytes, c.bytes);
    }

    EXPECT_TRUE (lines.take().isEmpty());
}

// A refused item must leave the message as it was, so that a caller can go on with what has
// already been written.
TEST (Vzmsg, TheWriterNeverWritesAPartialItem)
{
    voxlane_test::CodecErrorLines lines;

    // Each type with exactly the room it needs, and with one byte less.
    struct Case { uint8_t type; unsigned need; const char* line; };
    // need counts the tag and type bytes as well: the eight-byte integer takes 10, and the
    // four-byte string takes 2 + 1 + 4 = 7. The query has no line of its own because it has no
    // value to run out of room for.
    const Case cases[] = {
        { 1, 2, nullptr }, { 2, 3, "vzmsg:110:ERROR" }, { 3, 4, "vzmsg:119:ERROR" },
        { 4, 6, "vzmsg:128:ERROR" }, { 5, 10, "vzmsg:137:ERROR" }, { 6, 7, "vzmsg:150:ERROR" },
    };
    const uint8_t four[] = { 1, 2, 3, 4 };

    for (auto& c : cases)
    {
        // The fitting run comes first. It takes no lines itself, so one it reported by mistake
        // would turn up in the failing run's comparison.
        for (unsigned room : { c.need, c.need - 1 })
        {
            SCOPED_TRACE ("type " + juce::String (c.type) + ", room " + juce::String (room));
            uint8_t data[VZMSG_CAPACITY];
            // A filler that none of the values below contain, so a single stray byte past the
            // length is noticed.
            std::fill (std::begin (data), std::end (data), 0xCC);
            vzmsg_t msg;
            vzmsg_init (&msg, data);
            // Sets the length directly, as if earlier items had already filled the buffer up to
            // the wanted room.
            msg.length = (uint8_t) (VZMSG_CAPACITY - room);

            vzmsg_value_t value {};
            value.integer = ~0ull;
            value.bytes = four;
            value.length = 4;

            const bool fits = room == c.need;
            EXPECT_EQ (vzmsg_add_item (&msg, 0x30, c.type, &value), fits ? 0 : 1);
            EXPECT_EQ ((unsigned) msg.length, fits ? 128u : 128u - room);

            if (! fits)
            {
                EXPECT_EQ (Bytes (data + msg.length, data + VZMSG_CAPACITY), Bytes (room, 0xCC));
                juce::StringArray expected;

                if (c.line != nullptr)
                    expected.add (c.line);

                // The general line follows the type's own line, if there is one; the comparison
                // depends on that order.
                expected.add ("vzmsg:174:ERROR");
                EXPECT_EQ (lines.take(), expected);
            }
        }
    }

    EXPECT_TRUE (lines.take().isEmpty());
}

// Covers the special lengths and tags, and the two opposite meanings of a return value, which are
// easily confused when calling these functions.
TEST (Vzmsg, WriterEdgesAndResultConventions)
{
    voxlane_test::CodecErrorLines lines;
    uint8_t data[VZMSG_CAPACITY];
    vzmsg_t msg;

    // A byte string of length 0 takes all the room that is left.
    Bytes source (200, 0x42);
    vzmsg_init (&msg, data);
    msg.length = 100;
    vzmsg_value_t value {};
    value.bytes = source.data();
    EXPECT_EQ (vzmsg_add_item (&msg, 0x40, VZMSG_TYPE_BYTES, &value), 0);
    EXPECT_EQ (msg.length, 128);
    // From 100 on, the tag, type and length byte take three places, leaving 128 - 103 = 25 for
    // data. The source must therefore hold at least as many bytes as there is room.
    EXPECT_EQ (data[102], 25);

    // A full buffer still takes an end item, and writes nothing for it.
    EXPECT_EQ (vzmsg_add_item (&msg, 0, VZMSG_TYPE_END, nullptr), 0);
    EXPECT_EQ (msg.length, 128);
    EXPECT_TRUE (lines.take().isEmpty());

    vzmsg_init (&msg, data);
    // The writer accepts an end item only with tag 0, although the reader ends at type 0 whatever
    // the tag. Both refusals here leave the message empty.
    EXPECT_EQ (vzmsg_add_item (&msg, 0x05, VZMSG_TYPE_END, nullptr), 1);
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg:95:ERROR"));
    EXPECT_EQ (vzmsg_add_item (&msg, 0x05, 7, nullptr), 1);
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg:90:ERROR"));
    EXPECT_EQ (msg.length, 0);

    // The query, card-state and record forms say 1 when appended; the date-time fields form says 0.
    EXPECT_EQ (vzmsg_add_query (&msg, 0x20), 1);
    EXPECT_EQ (vzmsg_add_sd_state (&msg, 4), 1);
    EXPECT_EQ (vzmsg_add_datetime (&msg, 2024, 2, 29, 23, 59, 58), 0);
    const uint8_t record[7] = { 0xE8, 0x07, 1, 2, 3, 4, 5 };
    EXPECT_EQ (vzmsg_add_datetime_record (&msg, record), 1);
    // The year goes low byte first: 2024 is 0x07E8, so E8 07. Both date-time forms produce the
    // same layout, a seven-byte string under the same tag.
    EXPECT_EQ (written (msg), (Bytes { 0x20, 0x01, 0x23, 0x02, 0x04,
                                       0x12, 0x06, 0x07, 0xE8, 0x07, 2, 29, 23, 59, 58,
                                       0x12, 0x06, 0x07, 0xE8, 0x07, 1, 2, 3, 4, 5 }));

    // One free byte is too little even for a tag and a type, so all four calls must fail, each in
    // its own convention: 0 from three of them, 1 from the date-time fields form.
    msg.length = 127;
    EXPECT_EQ (vzmsg_add_query (&msg, 0x20), 0);
    EXPECT_EQ (vzmsg_add_sd_state (&msg, 4), 0);
    EXPECT_EQ (vzmsg_add_datetime (&msg, 2024, 1, 1, 0, 0, 0), 1);
    EXPECT_EQ (vzmsg_add_datetime_record (&msg, record), 0);
    // Each failure reports two lines, first the general one from the item writer and then one from
    // the calling function. The type's own line is absent because the tag and type already did not
    // fit.
    EXPECT_EQ (lines.take(), juce::StringArray ({ "vzmsg:174:ERROR", "vzmsg:312:ERROR",
                                                  "vzmsg:174:ERROR", "vzmsg:337:ERROR",
                                                  "vzmsg:174:ERROR", "vzmsg:440:ERROR",
                                                  "vzmsg:174:ERROR", "vzmsg:440:ERROR" }));
    EXPECT_EQ (msg.length, 127);
}

// The walk keeps the items read before the point where it stops. An item cut short by the end of
// the payload is dropped silently; an unknown type is reported along with its value, since without
// its size the next item cannot be found.
TEST (Vzmsg, TheWalkEndsAtTheEndOfThePayload)
{
    voxlane_test::CodecErrorLines lines;

    struct Case { const char* name; Bytes payload; std::vector<uint8_t> tags; const char* line; };
    // In the last case a stored length of 0 means an empty string and the walk goes on to the next
    // item, whereas the writer takes a length of 0 as a request to fill the remaining room.
    const Case cases[] = {
        { "no end item",                { 0x01, 0x01, 0x11, 0x02, 0x08 },                           { 0x01, 0x11 }, nullptr },
        { "end item",                   { 0x01, 0x01, 0x00, 0x00, 0x11, 0x02, 0x08 },               { 0x01 },       nullptr },
        { "end type with any tag",      { 0x01, 0x01, 0x07, 0x00, 0x11, 0x01 },                     { 0x01 },       nullptr },
        { "byte string past the end",   { 0x01, 0x01, 0x12, 0x06, 0x07, 1, 2, 3 },                  { 0x01 },       nullptr },
        { "uint32 past the end",        { 0x11, 0x01, 0x21, 0x04, 1, 2, 3 },                        { 0x11 },       nullptr },
        { "lone byte",                  { 0x11, 0x01, 0x21 },                                       { 0x11 },       nullptr },
        { "unknown type after two",     { 0x01, 0x01, 0x11, 0x02, 0x08, 0x20, 0x07, 0x11, 0x01 },   { 0x01, 0x11 }, "vzmsg:222:ERROR 0x7" },
        { "type 0xff",                  { 0x20, 0xFF },                                             {},             "vzmsg:222:ERROR 0xff" },
        { "empty byte string",          { 0x12, 0x06, 0x00, 0x11, 0x01 },                           { 0x12, 0x11 }, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<uint8_t> tags;

        for (auto& item : walk (c.payload))
            tags.push_back (item.tag);

        EXPECT_EQ (tags, c.tags);
        EXPECT_EQ (lines.take(), c.line != nullptr ? juce::StringArray (c.line) : juce::StringArray());
    }
}

TEST (Vzmsg, TheWalkNeverReadsBeyondThePayload)
{
    // The array goes on with what looks like a valid item; the payload ends before it.
    const Bytes array { 0x11, 0x02, 0x08, 0x23, 0x02, 0x04 };
    vzmsg_t msg;
    // Length 3 covers exactly the first item, 11 02 08. A reader that ignored it would find tag
    // 0x23 on the second call instead of stopping.
    vzmsg_init_read (&msg, array.data(), 3);
    uint8_t tag = 0;
    // The type, value and size outputs may be null when the caller wants just the tag.
    EXPECT_EQ (vzmsg_next_item (&msg, &tag, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ (tag, 0x11);
    EXPECT_EQ (vzmsg_next_item (&msg, &tag, nullptr, nullptr, nullptr), 1);
}

// More than seven bytes are accepted and the surplus ignored; fewer fail and report a line. Any of
// the outputs may be null.
TEST (Vzmsg, DateTimeNeedsSevenBytes)
{
    voxlane_test::CodecErrorLines lines;
    const uint8_t bytes[8] = { 0xE8, 0x07, 12, 31, 23, 59, 58, 99 };

    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ (vzmsg_ctl_get_datetime (bytes, 8, &year, &month, &day, &hour, &minute, &second), 0);
    EXPECT_EQ (year, 2024);
    EXPECT_EQ ((Bytes { month, day, hour, minute, second }), (Bytes { 12, 31, 23, 59, 58 }));
    EXPECT_EQ (vzmsg_ctl_get_datetime (bytes, 7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE (lines.take().isEmpty());

    // A marker value: after the failed call it must still be 1, which shows that the year is not
    // written before the length has been checked.
    year = 1;
    EXPECT_EQ (vzmsg_ctl_get_datetime (bytes, 6, &year, &month, &day, &hour, &minute, &second), 1);
    EXPECT_EQ (year, 1);
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg_ctl:77:ERROR"));
}
