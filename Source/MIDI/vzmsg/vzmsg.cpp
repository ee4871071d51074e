/*
 * Writes and reads lists of tagged items in a byte buffer that the caller owns. An item is a tag
 * byte and a type byte, followed by nothing, by a little-endian integer, or by a count byte and
 * that many bytes. The message's length field is the write position after vzmsg_init() and the
 * read position after vzmsg_init_read(), so a written message needs the latter before
 * vzmsg_next_item() can walk it. Failures are reported as text to one sink shared by the whole
 * process.
 */
#include "vzmsg.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
    // Guards the sink and its context as a pair. Messages themselves are not locked, so a message
    // used by several threads needs its caller's own lock.
    std::mutex sinkLock;
    vzmsg_error_sink currentSink = nullptr;
    void* currentContext = nullptr;

    const char* const unit = "vzmsg";

    // The fixed line numbers of the writer's and reader's failures.
    enum
    {
        lineUnknownType = 90,
        lineEndWithTag = 95,
        lineNoRoomUint8 = 110,
        lineNoRoomUint16 = 119,
        lineNoRoomUint32 = 128,
        lineNoRoomUint64 = 137,
        lineNoRoomBytes = 150,
        lineItemNotWritten = 174,
        lineNoRoomUnknownType = 179,
        lineReadUnknownType = 222,
        lineQueryNotWritten = 312,
        lineSdStateNotWritten = 337,
        lineDateTimeNotWritten = 440
    };

    uint8_t integerWidth (uint8_t type)
    {
        switch (type)
        {
            case VZMSG_TYPE_UINT8:  return 1;
            case VZMSG_TYPE_UINT16: return 2;
            case VZMSG_TYPE_UINT32: return 4;
            case VZMSG_TYPE_UINT64: return 8;
            default:                return 0;
        }
    }

    int noRoomLine (uint8_t type)
    {
        switch (type)
        {
            case VZMSG_TYPE_UINT8:  return lineNoRoomUint8;
            case VZMSG_TYPE_UINT16: return lineNoRoomUint16;
            case VZMSG_TYPE_UINT32: return lineNoRoomUint32;
            case VZMSG_TYPE_UINT64: return lineNoRoomUint64;
            default:                return lineNoRoomBytes;
        }
    }

    unsigned roomLeft (const vzmsg_t* msg)
    {
        // Gives 0 instead of wrapping round if length has reached or passed capacity.
        return msg->capacity > msg->length ? (unsigned) (msg->capacity - msg->length) : 0u;
    }

    // Reports twice, first the specific cause and then the general "item not written", and returns
    // the writer's failure code.
    int failItem (int line)
    {
        vzmsg_report_error (unit, line, nullptr);
        vzmsg_report_error (unit, lineItemNotWritten, nullptr);
        return 1;
    }
}

extern "C" void vzmsg_set_error_sink (vzmsg_error_sink sink, void* context)
{
    const std::lock_guard<std::mutex> sl (sinkLock);
    currentSink = sink;
    currentContext = context;
}

extern "C" void vzmsg_report_error (const char* unitName, int line, const char* detail)
{
    char text[96];
    // A text longer than 95 characters is cut off. Without a detail the result looks like
    // "vzmsg:174:ERROR".
    std::snprintf (text, sizeof (text), detail != nullptr ? "%s:%d:ERROR %s" : "%s:%d:ERROR",
                   unitName, line, detail != nullptr ? detail : "");

    // Held during the sink call, so a replaced sink is no longer running once
    // vzmsg_set_error_sink() returns. A sink must not call either function itself, because this
    // mutex cannot be locked twice by one thread.
    const std::lock_guard<std::mutex> sl (sinkLock);

    if (currentSink != nullptr)
        currentSink (currentContext, text);
    else
        std::printf ("%s\n", text);
}

extern "C" void vzmsg_init (vzmsg_t* msg, uint8_t* data)
{
    // Only the pointer is kept: the buffer must hold VZMSG_CAPACITY bytes and outlive the message.
    msg->data = data;
    msg->capacity = VZMSG_CAPACITY;
    msg->length = 0;
}

extern "C" void vzmsg_init_read (vzmsg_t* msg, const uint8_t* data, uint8_t n)
{
    // Reading never writes through the pointer.
    msg->data = const_cast<uint8_t*> (data);
    msg->capacity = n;
    msg->length = 0;
}

// Returns 0 on success and 1 on failure. All checks come before the first write, so a refused item
// leaves the buffer and length as they were.
extern "C" int vzmsg_add_item (vzmsg_t* msg, uint8_t tag, uint8_t type, const vzmsg_value_t* value)
{
    const auto room = roomLeft (msg);

    if (room < 2)
    {
        // An end item needs no room: the end of the payload ends the list anyway.
        if (tag == 0 && type == VZMSG_TYPE_END)
            return 0;

        vzmsg_report_error (unit, type > VZMSG_TYPE_BYTES ? lineNoRoomUnknownType : lineItemNotWritten, nullptr);
        return 1;
    }

    if (type > VZMSG_TYPE_BYTES)
    {
        vzmsg_report_error (unit, lineUnknownType, nullptr);
        return 1;
    }

    if (type == VZMSG_TYPE_END && tag != 0)
    {
        vzmsg_report_error (unit, lineEndWithTag, nullptr);
        return 1;
    }

    auto* out = msg->data + msg->length;

    if (type == VZMSG_TYPE_END || type == VZMSG_TYPE_NONE)
    {
        out[0] = tag;
        out[1] = type;
        msg->length = (uint8_t) (msg->length + 2);
        return 0;
    }

    if (type == VZMSG_TYPE_BYTES)
    {
        unsigned n = value != nullptr ? value->length : 0u;

        // A length of 0 means "fill the rest": with 10 bytes left, n becomes 7. The caller's bytes
        // must then be at least that long. With exactly 3 bytes left, an empty item is written.
        if (n == 0 && room >= 3)
            n = room - 3 > 255 ? 255 : room - 3;

        const uint8_t* bytes = value != nullptr ? value->bytes : nullptr;

        if (room < 3 || room < n + 3 || (n > 0 && bytes == nullptr))
            return failItem (lineNoRoomBytes);

        out[0] = tag;
        out[1] = type;
        out[2] = (uint8_t) n;

        if (n > 0)
            std::memcpy (out + 3, bytes, n);

        msg->length = (uint8_t) (msg->length + n + 3);
        return 0;
    }

    const auto width = integerWidth (type);

    if (room < 2u + width)
        return failItem (noRoomLine (type));

    const uint64_t integer = value != nullptr ? value->integer : 0;
    out[0] = tag;
    out[1] = type;

    // Lowest byte first, whatever the machine's own order: 0x1234 as a 16-bit value is stored as
    // 0x34, 0x12.
    for (unsigned i = 0; i < width; ++i)
        out[2 + i] = (uint8_t) (integer >> (8 * i));

    msg->length = (uint8_t) (msg->length + 2 + width);
    return 0;
}

// Returns 1 on success, the reverse of vzmsg_add_item(), as do the two functions that follow.
extern "C" int vzmsg_add_query (vzmsg_t* msg, uint8_t tag)
{
    if (vzmsg_add_item (msg, tag, VZMSG_TYPE_NONE, nullptr) == 0)
        return 1;

    vzmsg_report_error (unit, lineQueryNotWritten, nullptr);
    return 0;
}

extern "C" int vzmsg_add_sd_state (vzmsg_t* msg, uint8_t state)
{
    vzmsg_value_t value {};
    value.integer = state;

    if (vzmsg_add_item (msg, VZMSG_TAG_SD_STATE, VZMSG_TYPE_UINT8, &value) == 0)
        return 1;

    vzmsg_report_error (unit, lineSdStateNotWritten, nullptr);
    return 0;
}

extern "C" int vzmsg_add_datetime_record (vzmsg_t* msg, const uint8_t record[7])
{
    vzmsg_value_t value {};
    value.bytes = record;
    value.length = 7;

    if (vzmsg_add_item (msg, VZMSG_TAG_DATETIME, VZMSG_TYPE_BYTES, &value) == 0)
        return 1;

    vzmsg_report_error (unit, lineDateTimeNotWritten, nullptr);
    return 0;
}

extern "C" int vzmsg_add_datetime (vzmsg_t* msg, uint16_t year, uint8_t month, uint8_t day,
                                   uint8_t hour, uint8_t minute, uint8_t second)
{
    // The year goes low byte first: 2024 is 0x07E8 and is stored as 0xE8, 0x07.
    const uint8_t record[7] = { (uint8_t) (year & 0xff), (uint8_t) (year >> 8), month, day, hour, minute, second };
    // Turns the result round again, so here 0 means success.
    return vzmsg_add_datetime_record (msg, record) == 1 ? 0 : 1;
}

// Returns 0 with the next item, or 1 when there is none, be it the end, an unknown type or a
// cut-off item. On 1 the position and the outputs stay unchanged, so a further call gives the same
// answer.
extern "C" int vzmsg_next_item (vzmsg_t* msg, uint8_t* tag, uint8_t* type, vzmsg_value_t* value, uint8_t* size)
{
    const auto left = roomLeft (msg);

    if (left < 2)
        return 1;

    const auto* in = msg->data + msg->length;
    const uint8_t itemTag = in[0], itemType = in[1];

    if (itemType == VZMSG_TYPE_END)
        return 1;

    if (itemType > VZMSG_TYPE_BYTES)
    {
        char detail[8];
        std::snprintf (detail, sizeof (detail), "%#x", (unsigned) itemType);
        vzmsg_report_error (unit, lineReadUnknownType, detail);
        return 1;
    }

    vzmsg_value_t read {};
    unsigned valueSize = 0, itemSize = 2;

    if (itemType == VZMSG_TYPE_BYTES)
    {
        // The count byte may be read only when a third byte exists, hence the order of the two
        // tests.
        if (left < 3 || left < in[2] + 3u)
            return 1;

        // Points into the message's buffer without copying, so the value is valid only as long as
        // that buffer is.
        read.bytes = in + 3;
        read.length = in[2];
        valueSize = in[2];
        itemSize = valueSize + 3;
    }
    else if (itemType != VZMSG_TYPE_NONE)
    {
        valueSize = integerWidth (itemType);
        itemSize = valueSize + 2;

        if (left < itemSize)
            return 1;

        for (unsigned i = 0; i < valueSize; ++i)
            read.integer |= (uint64_t) in[2 + i] << (8 * i);
    }

    if (tag != nullptr)    *tag = itemTag;
    if (type != nullptr)   *type = itemType;
    if (value != nullptr)  *value = read;
    if (size != nullptr)   *size = (uint8_t) valueSize;

    // Cannot overflow, since itemSize was checked against the room left.
    msg->length = (uint8_t) (msg->length + itemSize);
    return 0;
}
