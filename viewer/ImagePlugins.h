#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The image plug-ins of the run (see ImagePlugin.h): found at start, kept
// loaded to the end. Only image-import plug-ins are accepted.
class TImagePlugins
{
public:
    TImagePlugins() = default;
    ~TImagePlugins();
    TImagePlugins(const TImagePlugins&) = delete;
    TImagePlugins& operator=(const TImagePlugins&) = delete;

    // The plug-ins of the program, loaded by the start.
    static TImagePlugins& instance();

    // Loads "*.spi" from spiFolder when that folder exists, else from the
    // program folder and then the current folder; then from pluginFolder
    // (an installed program's) when given. Returns the number accepted.
    int Search(const QString& spiFolder, const QString& programFolder, const QString& currentFolder,
               const QString& pluginFolder = QString());
    // Loads one file; false (and nothing kept) when it is no image-import
    // plug-in of our interface.
    bool Load(const QString& path);
    // The first accepted plug-in's picture, or a null image.
    QImage Decode(const QByteArray& data, const QString& fileName) const;
    // Extensions the plug-ins declare, upper-cased without dots; JPG and
    // JPEG stay with the built-in decoder.
    QStringList Extensions() const;
    int count() const { return static_cast<int>(FPlugins.size()); }
    QStringList files() const;
    // Unloads every plug-in (tests swap plug-in sets).
    void Clear();

private:
    struct Plugin;
    int searchFolder(const QString& folder);
    QList<Plugin*> FPlugins;
};
