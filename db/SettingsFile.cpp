/*
 * Ties TSettings and the database module's LocalDB section to one settings file. Load reads the
 * program's sections, then LocalDB. Save writes them in that order and writes the file only after
 * its folder exists.
 */
#include "Settings.h"

#include "db/DBModBase.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>

namespace {
const QString LocalDB = QStringLiteral("LocalDB");
}

void LoadIniSettings(TSettings& settings, TdbmBase& db, const QString& fileName)
{
    TIniFile ini(fileName);
    settings.read(ini);
    db.LoadSettings(ini, LocalDB);
    // An empty folder from the file means the data folder, which pairs with the empty value that
    // the save writes.
    if (db.DBFolder().isEmpty())
        db.SetDBFolder(TProgramFolder::dataFolder());
}

bool SaveIniSettings(const TSettings& settings, TdbmBase& db, const QString& fileName,
                     QString* error)
{
    TIniFile ini(fileName);
    settings.write(ini);
    db.SaveSettings(ini, LocalDB);
    // Overwrites the folder that SaveSettings just wrote, so the file names no absolute path; the
    // load maps the empty value back.
    if (db.DBFolder() == TProgramFolder::dataFolder())
        ini.writeString(LocalDB, QStringLiteral("DBFolder"), QString());
    // The first save of an installed program makes the user's own folder.
    if (!TProgramFolder::makeFolder(QFileInfo(fileName).absolutePath(), error))
        return false;
    // Reached only once the folder exists, so a failure here reports the file itself.
    return ini.save(error);
}
