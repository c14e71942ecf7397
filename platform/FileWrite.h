#pragma once

#include <QByteArray>
#include <QString>

// Writes data to file whole or not at all: the bytes go to a temporary file
// beside it that replaces the file only once complete, so a full disk or a
// refused folder leaves any earlier file of that name as it was. False with
// a reason naming the file when the write failed.
bool WriteFileWhole(const QString& file, const QByteArray& data, QString* error);
