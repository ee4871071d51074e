#pragma once

/* The system-exclusive frame of one item list:
   F0, manufacturer ID, 50, 23, 00, the payload packed into 7-bit groups, F7.

   Packing reads the payload as one bit stream, least significant bit first:
   stream bit k is bit (k mod 8) of payload byte (k div 8), and group g holds
   stream bits 7g to 7g+6 in its bits 0 to 6. n payload bytes take ceil(8n/7)
   groups. Same result conventions and debug lines as vzmsg.h. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    /* The maker's own ID is not known here yet; until then the ID reserved for
       non-commercial use stands in, shared by the program and its tests. */
    VZMSG_MIDI_MANUFACTURER_ID = 0x7D,
    VZMSG_MIDI_HEADER_SIZE = 5,
    VZMSG_MIDI_MAX_FRAME = 512,
    VZMSG_MIDI_MAX_PAYLOAD = 128
};

/* Builds the frame of n payload bytes into frame; fails, writing nothing the
   caller may send, when it does not fit the capacity or 512 bytes. */
int vzmsg_midi_encode (const uint8_t* payload, size_t n, uint8_t* frame, size_t frameCapacity, size_t* frameLength);

/* Checks the frame and unpacks its payload: at most 128 bytes and at most the
   payload capacity. n is the number of whole bytes unpacked. Groups beyond
   those bytes give a debug line, but what was unpacked is still returned. */
int vzmsg_midi_decode (const uint8_t* frame, size_t frameLength, uint8_t* payload, size_t payloadCapacity, size_t* n);

#ifdef __cplusplus
}
#endif
