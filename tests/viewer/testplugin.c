/* An image plug-in for tests. Format "KWTS": the magic, width and height as
 * 4-byte little-endian numbers, then the RGBA pixels. It also claims any
 * data starting with "BM" and returns one red pixel for it, so tests see
 * which decoder answered. Built with TEST_REFUSE it says it is of another
 * kind; with TEST_INCOMPLETE it lacks the decode function. */
#include "viewer/ImagePlugin.h"

#include <stdlib.h>
#include <string.h>

int kwil_spi_version(void) { return KWIL_SPI_VERSION; }
#ifdef TEST_REFUSE
const char* kwil_spi_kind(void) { return "XN"; }
#else
const char* kwil_spi_kind(void) { return "IN"; }
#endif
const char* kwil_spi_about(void) { return "test plug-in"; }
const char* kwil_spi_extensions(void) { return "kwts;bmp;jpg"; }

#ifndef TEST_INCOMPLETE
static unsigned le32(const unsigned char* p)
{
    return (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
}
#endif

int kwil_spi_is_supported(const char* file_name, const unsigned char* head, size_t head_len)
{
    (void)file_name;
    if (head_len >= 4 && memcmp(head, "KWTS", 4) == 0)
        return 1;
    return head_len >= 2 && head[0] == 'B' && head[1] == 'M';
}

#ifndef TEST_INCOMPLETE
int kwil_spi_decode(const unsigned char* data, size_t len, unsigned long long max_pixels,
                    unsigned char** rgba, unsigned* width, unsigned* height)
{
    *rgba = NULL;
    if (len >= 2 && data[0] == 'B' && data[1] == 'M') {
        *rgba = malloc(4);
        if (!*rgba)
            return 1;
        memcpy(*rgba, "\xff\x00\x00\xff", 4);
        *width = *height = 1;
        return 0;
    }
    if (len < 12 || memcmp(data, "KWTS", 4) != 0)
        return 1;
    unsigned w = le32(data + 4), h = le32(data + 8);
    if (w == 0 || h == 0 || (unsigned long long)w * h > max_pixels)
        return 1;
    if ((len - 12) / 4 / w < h)
        return 1;
    *rgba = malloc((size_t)w * h * 4);
    if (!*rgba)
        return 1;
    memcpy(*rgba, data + 12, (size_t)w * h * 4);
    *width = w;
    *height = h;
    return 0;
}
#endif

void kwil_spi_free(unsigned char* rgba) { free(rgba); }
