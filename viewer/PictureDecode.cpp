/*
 * Turns a picture attachment's bytes into a QImage by trying decoders in an order chosen from the
 * file name's extension. The decoders are a Qt image reader limited to BMP, the image plug-ins,
 * and a libjpeg decoder that is used last and only for .JPG and .JPEG names. The BMP and JPEG
 * decoders here check width times height against MaxPicturePixels before any pixel memory is
 * taken, and they report failure as a null image. Only DecodePicture turns a null result into an
 * EInvalidGraphic exception. The JPEG path relies on setjmp/longjmp because libjpeg's fatal-error
 * hook must not return, so that part of the code keeps to plain data.
 */
#include "PictureDecode.h"

#include "viewer/ImagePlugins.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

Q_LOGGING_CATEGORY(lcPicture, "kwil.picture")

namespace {

// The product is taken in 64 bits so that large sides cannot overflow. 10000 x 10000 is exactly
// the limit and passes, 10001 x 10000 is refused, and so is any zero side.
bool sizeAllowed(qint64 w, qint64 h)
{
    return w > 0 && h > 0 && w * h <= MaxPicturePixels;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the decode below.
struct TJpegError
{
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Installed as error_exit. The cast is valid because mgr is TJpegError's first member, so
// cinfo->err points at the whole struct. It logs libjpeg's message and then jumps to the setjmp in
// decodeJpegInto instead of returning.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    qCDebug(lcPicture) << "JPEG:" << text;
    std::longjmp(err->jump, 1);
}

// Installed as emit_message, so libjpeg's warnings and trace messages produce no output and data
// with minor damage still decodes quietly.
void jpegSilent(j_common_ptr, int)
{}

// What the jumping part of the decode hands back; plain data only, so the
// jump skips no destructor.
struct TJpegOut
{
    QImage* image;
    bool tooLarge;
};

// Returns true with *out->image filled in. Returns false on any libjpeg fatal error, and also sets
// tooLarge when the header's size is over the limit. The jump target is armed before the first
// libjpeg call that can fail, so an error during header reading or scanline decoding lands there
// and the decompressor is freed.
bool decodeJpegInto(const unsigned char* data, unsigned long len, TJpegOut* out)
{
    jpeg_decompress_struct cinfo;
    TJpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, len);
    jpeg_read_header(&cinfo, TRUE);
    // The size is checked after the header is read and before start_decompress, so an oversized
    // picture never gets an output buffer.
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) {
        out->tooLarge = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // CMYK has no direct conversion to 32-bit RGB in the library.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        cinfo.out_color_space = JCS_EXT_BGRX; // QImage::Format_RGB32 in memory
    }
    jpeg_start_decompress(&cinfo);
    *out->image = QImage(static_cast<int>(cinfo.output_width),
                         static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
    // A null QImage here means its pixel memory could not be allocated.
    if (out->image->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    // Each scanline is decoded straight into the QImage's row, four bytes per pixel in either
    // colour space, so no separate buffer is needed.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->image->scanLine(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe's inverted CMYK, as nearly every such file is written.
            uchar* p = row;
            for (unsigned x = 0; x < cinfo.output_width; ++x, p += 4) {
                // In inverted values 255 means no ink, so each channel times k over 255 gives the
                // RGB value: c=200 with k=128 gives r=200*128/255=100. The bytes are written back
                // in B, G, R, X order to match RGB32.
                const int c = p[0], m = p[1], y = p[2], k = p[3];
                const uchar r = static_cast<uchar>(c * k / 255);
                const uchar g = static_cast<uchar>(m * k / 255);
                const uchar b = static_cast<uchar>(y * k / 255);
                p[0] = b;
                p[1] = g;
                p[2] = r;
                p[3] = 0xff;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

// Returns everything from the last dot on, upper-cased: "photo.jpeg" gives ".JPEG" and "a.tar.gz"
// gives ".GZ".
QString PictureExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot).toUpper();
}

// Format autodetection is off, so the reader accepts only BMP data. The header's size is read and
// checked before read() allocates any pixels.
QImage DecodeBmp(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return QImage();
    const QSize size = reader.size();
    if (!sizeAllowed(size.width(), size.height())) {
        qCDebug(lcPicture) << "BMP refused, size" << size;
        return QImage();
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

// Empty data is refused before libjpeg sees it. Any failure returns a fresh null image, which
// discards a partly filled one.
QImage DecodeJpeg(const QByteArray& data)
{
    if (data.isEmpty())
        return QImage();
    QImage image;
    TJpegOut out{&image, false};
    if (!decodeJpegInto(reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<unsigned long>(data.size()), &out))
        return QImage();
    return image;
}

QImage DecodePicture(const QByteArray& data, const QString& fileName, const TImagePlugins* plugins)
{
    const QString ext = PictureExtension(fileName);
    QImage image;
    if (ext == QLatin1String(".BMP")) {
        image = DecodeBmp(data);
        if (image.isNull() && plugins)
            image = plugins->Decode(data, fileName);
    } else {
        if (plugins)
            image = plugins->Decode(data, fileName);
        if (image.isNull())
            image = DecodeBmp(data);
    }
    // This point is reached with a null image only after both the plug-ins and the BMP reader have
    // failed, whichever order they ran in.
    if (image.isNull() && (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG")))
        image = DecodeJpeg(data);
    // This is the only place where failure becomes an exception. The message is the same whichever
    // decoder ran last.
    if (image.isNull())
        throw EInvalidGraphic("Plugins could not decode");
    return image;
}
