/*
 * Finds and loads image-import plug-ins and uses them to decode pictures. Load opens one library
 * with dlopen, checks that it exports every interface function with the expected version and kind,
 * and keeps its handle, parsed extensions and function pointers in a Plugin record owned by
 * FPlugins. Search feeds whole folders to Load. Decode asks the plug-ins in load order and returns
 * the first picture one produces, and Extensions merges what they declare. Clear, also run by the
 * destructor, closes every library, so no function pointer from a plug-in may be used after it.
 */
#include "ImagePlugins.h"

#include "viewer/ImagePlugin.h"
#include "viewer/PictureDecode.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstring>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcPlugins, "kwil.plugins")

struct TImagePlugins::Plugin
{
    // The path as given to Load; duplicates are found by comparing canonical forms of these.
    QString path;
    void* handle = nullptr;
    QStringList extensions;
    // Resolved from handle with dlsym; valid only while handle stays open.
    decltype(&kwil_spi_is_supported) isSupported = nullptr;
    decltype(&kwil_spi_decode) decode = nullptr;
    decltype(&kwil_spi_free) free = nullptr;
};

namespace {

// The most header bytes handed to kwil_spi_is_supported, as the interface promises.
const size_t HeadBytes = 2048;

// Null when the library does not export name.
template <typename F> F symbol(void* handle, const char* name)
{
    return reinterpret_cast<F>(dlsym(handle, name));
}

} // namespace

TImagePlugins::~TImagePlugins()
{
    Clear();
}

TImagePlugins& TImagePlugins::instance()
{
    // A function-local static: built on the first call, destroyed at program exit, which unloads
    // every plug-in through Clear.
    static TImagePlugins plugins;
    return plugins;
}

void TImagePlugins::Clear()
{
    // Only opened handles are ever stored, so each dlclose has a live handle.
    for (Plugin* p : std::as_const(FPlugins)) {
        dlclose(p->handle);
        delete p;
    }
    FPlugins.clear();
}

QStringList TImagePlugins::files() const
{
    QStringList out;
    for (const Plugin* p : FPlugins)
        out << p->path;
    return out;
}

bool TImagePlugins::Load(const QString& path)
{
    // Resolving links and relative parts means one library reached through both the program folder
    // and the current folder loads once; the second attempt returns false and is not counted.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const Plugin* p : std::as_const(FPlugins)) {
        if (QFileInfo(p->path).canonicalFilePath() == canonical)
            return false; // the same file found twice
    }
    // RTLD_NOW resolves the library's own dependencies now, so a missing one fails here rather
    // than during a decode; RTLD_LOCAL keeps its exports from serving later libraries, which all
    // export the same names.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcPlugins).noquote() << "cannot load" << path << dlerror();
        return false;
    }
    auto version = symbol<decltype(&kwil_spi_version)>(handle, "kwil_spi_version");
    auto kind = symbol<decltype(&kwil_spi_kind)>(handle, "kwil_spi_kind");
    auto exts = symbol<decltype(&kwil_spi_extensions)>(handle, "kwil_spi_extensions");
    // Built before the check so its pointer fields can take part in it; the reject path frees it.
    auto p = new Plugin;
    p->path = path;
    p->handle = handle;
    p->isSupported = symbol<decltype(&kwil_spi_is_supported)>(handle, "kwil_spi_is_supported");
    p->decode = symbol<decltype(&kwil_spi_decode)>(handle, "kwil_spi_decode");
    p->free = symbol<decltype(&kwil_spi_free)>(handle, "kwil_spi_free");
    // kwil_spi_about must exist but is not called here.
    const bool complete = version && kind && exts && p->isSupported && p->decode && p->free &&
                          symbol<void*>(handle, "kwil_spi_about");
    // The short-circuit calls version(), kind() and exts() only after complete has shown they
    // exist.
    if (!complete || version() != KWIL_SPI_VERSION || !kind() || std::strcmp(kind(), "IN") != 0 ||
        !exts()) {
        qCInfo(lcPlugins).noquote() << "not an image-import plug-in:" << path;
        dlclose(handle);
        delete p;
        return false;
    }
    // For example " *.png ;.gif;;" yields PNG and GIF; empty pieces, before or after stripping,
    // are dropped.
    for (const QString& e : QString::fromUtf8(exts()).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString x = e.trimmed().remove(QLatin1Char('*')).remove(QLatin1Char('.')).toUpper();
        if (!x.isEmpty())
            p->extensions << x;
    }
    // Load order is the order Decode tries plug-ins in.
    FPlugins << p;
    qCDebug(lcPlugins).noquote() << "loaded" << path;
    return true;
}

int TImagePlugins::searchFolder(const QString& folder)
{
    int n = 0;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.spi")}, QDir::Files | QDir::Readable, QDir::Name)) {
        if (Load(dir.filePath(name)))
            ++n;
    }
    return n;
}

int TImagePlugins::Search(const QString& spiFolder, const QString& programFolder,
                          const QString& currentFolder, const QString& pluginFolder)
{
    int n = 0;
    // An empty or missing spiFolder falls back to the other two folders.
    if (!spiFolder.isEmpty() && QFileInfo(spiFolder).isDir()) {
        n += searchFolder(spiFolder);
    } else {
        n += searchFolder(programFolder);
        n += searchFolder(currentFolder);
    }
    if (!pluginFolder.isEmpty())
        n += searchFolder(pluginFolder);
    return n;
}

QImage TImagePlugins::Decode(const QByteArray& data, const QString& fileName) const
{
    const QByteArray name = QFile::encodeName(fileName);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const size_t len = static_cast<size_t>(data.size());
    for (const Plugin* p : FPlugins) {
        // A 100-byte file gives a 100-byte head; a larger one gives 2048 bytes.
        if (!p->isSupported(name.constData(), bytes, std::min(len, HeadBytes)))
            continue;
        unsigned char* rgba = nullptr;
        unsigned w = 0;
        unsigned h = 0;
        if (p->decode(bytes, len, static_cast<unsigned long long>(MaxPicturePixels), &rgba, &w,
                      &h) != 0 ||
            !rgba) {
            // A plug-in that fails or refuses lets the next plug-in try.
            continue;
        }
        QImage image;
        // The plug-in's sizes are checked again; multiplying in 64 bits keeps, say, 70000 × 70000
        // from wrapping and slipping under the cap.
        if (w > 0 && h > 0 && qint64(w) * qint64(h) <= MaxPicturePixels) {
            // Our own copy: the plug-in's buffer goes back to the plug-in.
            image = QImage(rgba, static_cast<int>(w), static_cast<int>(h),
                           static_cast<qsizetype>(w) * 4, QImage::Format_RGBA8888)
                        .copy();
        }
        // Reached on success and on size rejection alike, so the buffer always goes back.
        p->free(rgba);
        // A picture rejected for its size falls through to the next plug-in.
        if (!image.isNull())
            return image;
    }
    return QImage();
}

QStringList TImagePlugins::Extensions() const
{
    QStringList out;
    for (const Plugin* p : FPlugins) {
        for (const QString& e : p->extensions) {
            // An extension declared by several plug-ins is listed once, in first-seen order.
            if (e != QLatin1String("JPG") && e != QLatin1String("JPEG") && !out.contains(e))
                out << e;
        }
    }
    return out;
}
