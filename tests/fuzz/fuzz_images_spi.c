/* libFuzzer target: the shipped image plug-in on arbitrary bytes. Every
 * decode must return cleanly, and a success must hand back a buffer of the
 * size it claims within the pixel bound. */
#include "viewer/ImagePlugin.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned long long max_pixels = 4000000ULL;
    (void)kwil_spi_is_supported("f", data, size < 2048 ? size : 2048);
    unsigned char* rgba = NULL;
    unsigned w = 0, h = 0;
    if (kwil_spi_decode(data, size, max_pixels, &rgba, &w, &h) == 0) {
        if (!rgba || w == 0 || h == 0 || (unsigned long long)w * h > max_pixels)
            abort();
        /* touch the last byte: a short buffer shows under the sanitizer */
        volatile unsigned char last = rgba[(size_t)w * h * 4 - 1];
        (void)last;
        kwil_spi_free(rgba);
    } else if (rgba) {
        abort();
    }
    return 0;
}
