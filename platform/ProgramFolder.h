#pragma once

#include <QString>

// The folder of the program file, where the settings file, the database, its
// backups and the initial backup live by default. Resolved from the running
// process, never from the current directory. Tests point it elsewhere.
class TProgramFolder
{
public:
    // The folder, without a trailing separator.
    static QString path();
    // The program file's full path (the running executable).
    static QString programFile();
    // A file in the folder.
    static QString file(const QString& name);
    // The image plug-in folder of an installed program (lib/kwil/spi beside
    // its bin folder), or "" when the program is not installed.
    static QString pluginFolder();
    // The settings file, "Kwil.ini" in the folder.
    static QString settingsFile();

    // The user's own folder for what the program keeps between runs that is
    // no setting and no data (the journal of unsaved typing):
    // $XDG_STATE_HOME/kwil, or ~/.local/state/kwil when XDG_STATE_HOME is
    // unset, empty or relative. Read anew on every call; not created here.
    static QString stateFolder();

    // Makes path() answer dir (and programFile() dir/kwil) until reset with
    // an empty text.
    static void setOverride(const QString& dir);
};
