#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// Small real pictures for tests: a BMP of one colour, and a JPEG (red left
// half, blue right half; or two greys) written with the library the decoder
// uses.
inline QByteArray bmpBytes(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return out;
}

inline QByteArray jpegBytes(int w, int h, bool gray)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = gray ? 1 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            // red on the left half, blue on the right
            const bool left = x < w / 2;
            if (gray) {
                row[static_cast<size_t>(x)] = left ? 200 : 50;
            } else {
                row[static_cast<size_t>(x) * 3] = left ? 255 : 0;
                row[static_cast<size_t>(x) * 3 + 1] = 0;
                row[static_cast<size_t>(x) * 3 + 2] = left ? 0 : 255;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(mem), static_cast<qsizetype>(size));
    free(mem);
    return out;
}
