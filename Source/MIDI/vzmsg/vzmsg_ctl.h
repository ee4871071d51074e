#pragma once

/* The date-time value of the clock items: 7 bytes of local wall-clock time,
   year (uint16 little-endian), month 1-12, day 1-31, hour, minute, second.
   Same result conventions and debug lines as vzmsg.h. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fails when fewer than 7 bytes are given; each out-pointer may be null. */
int vzmsg_ctl_get_datetime (const uint8_t* bytes, size_t n, uint16_t* year, uint8_t* month, uint8_t* day,
                            uint8_t* hour, uint8_t* minute, uint8_t* second);

#ifdef __cplusplus
}
#endif
