#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <stdexcept>

class TImagePlugins;

// Data that no decoder accepts as a picture.
class EInvalidGraphic : public std::runtime_error
{
public:
    explicit EInvalidGraphic(const char* what) : std::runtime_error(what) {}
};

// Pictures larger than this are refused before their pixels are allocated.
constexpr qint64 MaxPicturePixels = 100'000'000;

// The built-in decoders; a null image when the bytes are not theirs, broken
// or too large.
QImage DecodeBmp(const QByteArray& data);
QImage DecodeJpeg(const QByteArray& data);

// The upper-cased extension with its dot (".PNG"), "" without one.
QString PictureExtension(const QString& fileName);

// The viewer's decoder order: for a .BMP name the BMP decoder, then the
// plug-ins; for other names the plug-ins, then the BMP decoder; failing
// both, a .JPG or .JPEG name goes to the JPEG decoder. Throws
// EInvalidGraphic when nothing decodes the bytes. plugins may be null.
QImage DecodePicture(const QByteArray& data, const QString& fileName, const TImagePlugins* plugins);
