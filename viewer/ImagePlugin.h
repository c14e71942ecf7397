/* The image plug-in interface: a shared library named *.spi that reads one
 * or more picture formats into 32-bit RGBA. The program finds plug-ins at
 * start, loads each with dlopen and looks up the functions below by name; a
 * library lacking one of them, or whose kind is not "IN", is dropped.
 * Plain C, so a plug-in can be built with any compiler.
 *
 * Every function must be safe on any bytes: a plug-in reads what users
 * attach, and a crash in it takes the program down. */
#ifndef KWIL_IMAGE_PLUGIN_H
#define KWIL_IMAGE_PLUGIN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KWIL_SPI_VERSION 1

/* The interface version the plug-in was built for: KWIL_SPI_VERSION. */
int kwil_spi_version(void);

/* The plug-in's kind: "IN" for image import; only those are used. */
const char* kwil_spi_kind(void);

/* One line naming the plug-in, for logs and the about box. */
const char* kwil_spi_about(void);

/* The extensions it reads, ";"-separated, without dots ("png;gif"). */
const char* kwil_spi_extensions(void);

/* Whether the file is the plug-in's: 1 yes, 0 no. head holds the first
 * bytes of the file (up to 2048, fewer for a short file). Cheap: no decoding. */
int kwil_spi_is_supported(const char* file_name, const unsigned char* head, size_t head_len);

/* Decodes the whole file into *rgba (R, G, B, A bytes per pixel, rows top to
 * bottom without padding), allocated by the plug-in, and sets *width and
 * *height. A picture of more than max_pixels pixels is refused before any
 * pixel memory is taken. Returns 0 on success; anything else leaves *rgba
 * NULL. */
int kwil_spi_decode(const unsigned char* data, size_t len, unsigned long long max_pixels,
                    unsigned char** rgba, unsigned* width, unsigned* height);

/* Frees a buffer that kwil_spi_decode returned. */
void kwil_spi_free(unsigned char* rgba);

#ifdef __cplusplus
}
#endif

#endif
