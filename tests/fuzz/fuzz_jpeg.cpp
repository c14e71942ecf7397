// libFuzzer target: the built-in BMP and JPEG decoders on arbitrary bytes.
#include "viewer/PictureDecode.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QImage& img : {DecodeJpeg(bytes), DecodeBmp(bytes)}) {
        if (!img.isNull() && qint64(img.width()) * img.height() > MaxPicturePixels)
            std::abort();
    }
    return 0;
}
