#pragma once

/* The mixer's item lists: each message carries items of [tag][type][value],
   packed back to back with no header and no count. Integers are little-endian.

   Result conventions differ by function and are kept as the mixer's own tools
   use them: vzmsg_add_query, vzmsg_add_sd_state and vzmsg_add_datetime_record
   return 1 when the item was appended and 0 when not; every other function
   returns 0 for success and 1 for failure.

   Failures print one debug line, "<unit>:<line>:ERROR", through the error sink
   (standard output unless one is set). Each failure has a fixed line number, so
   that logs from different builds stay comparable. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VZMSG_CAPACITY = 128 };

typedef enum vzmsg_item_type
{
    VZMSG_TYPE_END    = 0,  /* end of list, only with tag 0; no value */
    VZMSG_TYPE_NONE   = 1,  /* a query or a bare command; no value */
    VZMSG_TYPE_UINT8  = 2,
    VZMSG_TYPE_UINT16 = 3,
    VZMSG_TYPE_UINT32 = 4,
    VZMSG_TYPE_UINT64 = 5,
    VZMSG_TYPE_BYTES  = 6   /* one length byte n, then n bytes */
} vzmsg_item_type;

enum
{
    VZMSG_TAG_VERSION         = 0x01,
    VZMSG_TAG_TRANSPORT       = 0x11,
    VZMSG_TAG_DATETIME        = 0x12,
    VZMSG_TAG_SD_CAPACITY     = 0x20,
    VZMSG_TAG_SD_USED         = 0x21,
    VZMSG_TAG_SD_WRITEPROTECT = 0x22,
    VZMSG_TAG_SD_STATE        = 0x23,
    VZMSG_TAG_CONFIG_SAVE     = 0x32,
    VZMSG_TAG_CONFIG_LOAD     = 0x33
};

/* The item buffer over the caller's array. While writing, length is the number
   of bytes written; while reading, the read position, and capacity the number
   of payload bytes that may be read. */
typedef struct vzmsg
{
    uint8_t* data;
    uint8_t capacity;
    uint8_t length;
} vzmsg_t;

/* An item's value: integer for types 2-5 (widened), bytes and length for type 6. */
typedef struct vzmsg_value
{
    uint64_t integer;
    const uint8_t* bytes;
    uint8_t length;
} vzmsg_value_t;

/* Points the buffer at the caller's array of VZMSG_CAPACITY bytes for writing. */
void vzmsg_init (vzmsg_t* msg, uint8_t* data);

/* Points the buffer at n decoded payload bytes for reading; nothing beyond them is read. */
void vzmsg_init_read (vzmsg_t* msg, const uint8_t* data, uint8_t n);

/* Appends one item. For types 2-5 the value's integer is written in the type's
   width; for type 6 the value's bytes and length, where a length of 0 takes all
   the room that is left (the bytes must hold that many). Type 0 is accepted only
   with tag 0, and without room then writes nothing. A failed write leaves the
   buffer exactly as it was. */
int vzmsg_add_item (vzmsg_t* msg, uint8_t tag, uint8_t type, const vzmsg_value_t* value);

/* [tag][1]; 1 when appended. */
int vzmsg_add_query (vzmsg_t* msg, uint8_t tag);

/* [0x23][2][state]; 1 when appended. */
int vzmsg_add_sd_state (vzmsg_t* msg, uint8_t state);

/* [0x12][6][7] and the date-time bytes (year little-endian, month 1-12, day,
   hour, minute, second); 0 when appended. */
int vzmsg_add_datetime (vzmsg_t* msg, uint16_t year, uint8_t month, uint8_t day,
                        uint8_t hour, uint8_t minute, uint8_t second);

/* The same from a 7-byte date-time record; 1 when appended. */
int vzmsg_add_datetime_record (vzmsg_t* msg, const uint8_t record[7]);

/* Reads the item at the read position and moves past it. Every out-pointer may
   be null; size is the value's size (0, 1, 2, 4, 8 or n). Fails when the walk is
   over: at the end of the payload, at an end item, at an unknown type (with a
   debug line) or at a value that runs past the payload (silently). */
int vzmsg_next_item (vzmsg_t* msg, uint8_t* tag, uint8_t* type, vzmsg_value_t* value, uint8_t* size);

/* Where the debug lines go. A null function restores standard output. */
typedef void (*vzmsg_error_sink) (void* context, const char* line);
void vzmsg_set_error_sink (vzmsg_error_sink sink, void* context);

/* Prints "<unit>:<line>:ERROR", followed by a space and the detail when there is one. */
void vzmsg_report_error (const char* unit, int line, const char* detail);

#ifdef __cplusplus
}
#endif
