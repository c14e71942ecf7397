#pragma once

#include <QString>
#include <QStringList>

// The file types the picture window's save dialog offers: the picture
// formats the program knows (its own, and each extension an image plug-in
// reads), first all of them together. Saving writes the stored bytes
// whatever type is chosen; the list only helps to name the file.
// pluginExtensions: as TImagePlugins::Extensions gives them.
QStringList PictureSaveFilters(const QStringList& pluginExtensions);

// The entry of filters that names the file's own type, so the dialog opens
// on it; the first entry (all pictures) for a name no single entry covers.
QString PictureSaveFilterFor(const QStringList& filters, const QString& fileName);
