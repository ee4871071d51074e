/*
 * Reads a date-time value from fixed byte positions; the length check comes first, so null or
 * short input leaves all the outputs untouched.
 */
#include "vzmsg_ctl.h"
#include "vzmsg.h"

extern "C" int vzmsg_ctl_get_datetime (const uint8_t* bytes, size_t n, uint16_t* year, uint8_t* month, uint8_t* day,
                                       uint8_t* hour, uint8_t* minute, uint8_t* second)
{
    if (bytes == nullptr || n < 7)
    {
        vzmsg_report_error ("vzmsg_ctl", 77, nullptr);
        return 1;
    }

    // Low byte first: E8 07 gives 0x07E8, the year 2024.
    if (year != nullptr)    *year = (uint16_t) (bytes[0] | (bytes[1] << 8));
    if (month != nullptr)   *month = bytes[2];
    if (day != nullptr)     *day = bytes[3];
    if (hour != nullptr)    *hour = bytes[4];
    if (minute != nullptr)  *minute = bytes[5];
    if (second != nullptr)  *second = bytes[6];

    return 0;
}
