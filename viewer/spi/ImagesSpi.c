/* The image plug-in shipped with the program: PNG (libpng), GIF (giflib,
 * first frame) and WebP (libwebp) into RGBA. Every size is checked before
 * pixel memory is taken; any error leaves nothing allocated. */
#include "viewer/ImagePlugin.h"

#include <gif_lib.h>
#include <png.h>
#include <stdlib.h>
#include <string.h>
#include <webp/decode.h>

/* Exported entry points that describe the plug-in: the interface version, its kind, a description
   and a semicolon-separated extension list. */
int kwil_spi_version(void) { return KWIL_SPI_VERSION; }
const char* kwil_spi_kind(void) { return "IN"; }
const char* kwil_spi_about(void) { return "PNG, GIF and WebP pictures"; }
const char* kwil_spi_extensions(void) { return "png;gif;webp"; }

/* Compares the format's eight-byte signature. Input shorter than eight bytes never matches. */
static int is_png(const unsigned char* d, size_t n)
{
    return n >= 8 && memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0;
}

static int is_gif(const unsigned char* d, size_t n)
{
    return n >= 6 && (memcmp(d, "GIF87a", 6) == 0 || memcmp(d, "GIF89a", 6) == 0);
}

static int is_webp(const unsigned char* d, size_t n)
{
    /* WebP is a RIFF container whose form type sits at offset 8, so twelve bytes are needed. */
    return n >= 12 && memcmp(d, "RIFF", 4) == 0 && memcmp(d + 8, "WEBP", 4) == 0;
}

/* Decides from the leading bytes alone and ignores the file name, so a file with the wrong
   extension is still recognised. */
int kwil_spi_is_supported(const char* file_name, const unsigned char* head, size_t head_len)
{
    (void)file_name;
    return is_png(head, head_len) || is_gif(head, head_len) || is_webp(head, head_len);
}

/* Uses libpng's simplified API. The header is read first so the size can be checked before the
   RGBA buffer is allocated. Every failing path frees what it took and returns 1. */
static int decode_png(const unsigned char* data, size_t len, unsigned long long max_pixels,
                      unsigned char** rgba, unsigned* width, unsigned* height)
{
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, len))
        return 1;
    if (img.width == 0 || img.height == 0 ||
        (unsigned long long)img.width * img.height > max_pixels) {
        png_image_free(&img);
        return 1;
    }
    img.format = PNG_FORMAT_RGBA;
    /* PNG_IMAGE_SIZE depends on the format, so it is computed only after the format is set to
       RGBA, giving width * height * 4 bytes. */
    unsigned char* buf = malloc(PNG_IMAGE_SIZE(img));
    if (!buf) {
        png_image_free(&img);
        return 1;
    }
    /* A row stride of zero lets libpng use the natural stride for RGBA, which leaves the rows
       packed top to bottom. */
    if (!png_image_finish_read(&img, NULL, buf, 0, NULL)) {
        free(buf);
        png_image_free(&img);
        return 1;
    }
    *rgba = buf;
    *width = img.width;
    *height = img.height;
    return 0;
}

struct gif_source
{
    const unsigned char* data;
    size_t len;
    size_t pos;
};

/* giflib's input callback. It copies up to n bytes from the memory buffer and returns how many it
   copied, which is fewer at the end of the data. pos never passes len, so left cannot wrap. */
static int gif_read(GifFileType* gif, GifByteType* out, int n)
{
    struct gif_source* s = gif->UserData;
    if (n < 0)
        return 0;
    size_t left = s->len - s->pos;
    size_t take = (size_t)n < left ? (size_t)n : left;
    memcpy(out, s->data + s->pos, take);
    s->pos += take;
    return (int)take;
}

/* The first frame, drawn on the logical screen (transparent background). */
static int decode_gif(const unsigned char* data, size_t len, unsigned long long max_pixels,
                      unsigned char** rgba, unsigned* width, unsigned* height)
{
    /* Every path leaves through done. That cleanup frees the row buffer, frees the pixel buffer
       unless it was handed to *rgba, and closes the giflib handle. */
    struct gif_source src = {data, len, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&src, gif_read, &err);
    if (!gif)
        return 1;
    int result = 1;
    unsigned char* buf = NULL;
    GifPixelType* line = NULL;
    int transparent = -1;
    const int sw = gif->SWidth, sh = gif->SHeight;
    /* The limit is checked against the logical screen size because the output covers the whole
       screen, not just the frame. */
    if (sw <= 0 || sh <= 0 || (unsigned long long)sw * (unsigned long long)sh > max_pixels)
        goto done;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            goto done;
        if (type == TERMINATE_RECORD_TYPE)
            goto done; /* no frame at all */
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = NULL;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                goto done;
            while (ext) {
                /* A graphics control block of at least four bytes with its transparency flag set
                   names the transparent colour index in its fourth data byte. That index applies
                   to the first image that follows. */
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4 && (ext[1] & 1))
                    transparent = ext[4];
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    goto done;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            goto done;
        const GifImageDesc* d = &gif->Image;
        /* A local colour table takes precedence over the global one. With neither, there is
           nothing to map indices to, so the frame fails. */
        const ColorMapObject* map = d->ColorMap ? d->ColorMap : gif->SColorMap;
        if (!map || d->Width <= 0 || d->Height <= 0 || d->Left < 0 || d->Top < 0 ||
            d->Width > 65535 || d->Height > 65535)
            goto done;
        /* calloc sets every pixel to zero, which is fully transparent black, wherever the frame
           does not cover the screen or marks a pixel transparent. */
        buf = calloc((size_t)sw * (size_t)sh, 4);
        line = malloc((size_t)d->Width);
        if (!buf || !line)
            goto done;
        /* GIF interlacing stores rows in four passes: every 8th row from 0, every 8th from 4,
           every 4th from 2, then every 2nd from 1. For a 10-row frame the order is rows 0 and 8,
           then 4, then 2 and 6, then 1, 3, 5, 7 and 9. */
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        const int passes = d->Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int y0 = d->Interlace ? start[pass] : 0;
            const int dy = d->Interlace ? step[pass] : 1;
            for (int y = y0; y < d->Height; y += dy) {
                /* Each line is read even when it falls below the screen, which keeps giflib's
                   position in step with the rows. */
                if (DGifGetLine(gif, line, d->Width) == GIF_ERROR)
                    goto done;
                const int row = d->Top + y;
                if (row >= sh)
                    continue;
                for (int x = 0; x < d->Width; ++x) {
                    const int col = d->Left + x;
                    if (col >= sw)
                        break;
                    const int index = line[x];
                    /* Skipped pixels keep their zeroed, transparent value. An index past the end
                       of the colour table is treated the same way. */
                    if (index == transparent || index >= map->ColorCount)
                        continue;
                    unsigned char* p = buf + ((size_t)row * (size_t)sw + (size_t)col) * 4;
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                    p[3] = 255;
                }
            }
        }
        *rgba = buf;
        /* Clearing buf hands ownership to the caller, so the shared cleanup does not free it. */
        buf = NULL;
        *width = (unsigned)sw;
        *height = (unsigned)sh;
        result = 0;
        goto done;
    }
done:
    free(line);
    free(buf);
    DGifCloseFile(gif, &err);
    return result;
}

/* WebPGetInfo reads only the header, so the size limit is applied before the buffer is allocated.
   The decoder then writes into that buffer with a stride of w * 4. */
static int decode_webp(const unsigned char* data, size_t len, unsigned long long max_pixels,
                       unsigned char** rgba, unsigned* width, unsigned* height)
{
    int w = 0, h = 0;
    if (!WebPGetInfo(data, len, &w, &h) || w <= 0 || h <= 0 ||
        (unsigned long long)w * (unsigned long long)h > max_pixels)
        return 1;
    const size_t size = (size_t)w * (size_t)h * 4;
    unsigned char* buf = malloc(size);
    if (!buf)
        return 1;
    if (!WebPDecodeRGBAInto(data, len, buf, size, w * 4)) {
        free(buf);
        return 1;
    }
    *rgba = buf;
    *width = (unsigned)w;
    *height = (unsigned)h;
    return 0;
}

/* Sets *rgba to NULL first, so the caller sees no buffer after any failure. Returns 0 on success
   and 1 otherwise, and chooses the decoder from the signature rather than the name. */
int kwil_spi_decode(const unsigned char* data, size_t len, unsigned long long max_pixels,
                    unsigned char** rgba, unsigned* width, unsigned* height)
{
    *rgba = NULL;
    if (!data)
        return 1;
    if (is_png(data, len))
        return decode_png(data, len, max_pixels, rgba, width, height);
    if (is_gif(data, len))
        return decode_gif(data, len, max_pixels, rgba, width, height);
    if (is_webp(data, len))
        return decode_webp(data, len, max_pixels, rgba, width, height);
    return 1;
}

/* The buffers from kwil_spi_decode come from this file's malloc or calloc, so releasing them here
   keeps allocation and release with the same allocator. */
void kwil_spi_free(unsigned char* rgba) { free(rgba); }
