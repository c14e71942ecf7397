/*
 * Writes a whole file through QSaveFile, reporting the file and Qt's reason on failure.
 */
#include "FileWrite.h"

#include <QSaveFile>

bool WriteFileWhole(const QString& file, const QByteArray& data, QString* error)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        *error = QStringLiteral("ファイルに書き込めません: %1 (%2)").arg(file, f.errorString());
        // Drops the temporary file, so nothing half-written stays behind.
        f.cancelWriting();
        return false;
    }
    return true;
}
