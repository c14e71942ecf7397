#pragma once

#include <QString>

#include <optional>

// The one place that decides where the program finds and keeps its files.
//
// A portable copy keeps everything beside the program file, as it always
// has: its folder holds the initial backup "INITIALDB.FBK", the settings
// file "Kwil.ini" or the database "KWIL.FDB". Any other program is an
// installed one, whoever may write to its folder: its settings, database and
// backups live in the user's own folders ($XDG_CONFIG_HOME/kwil,
// $XDG_DATA_HOME/kwil), its initial backup and plug-ins in the installation
// (<prefix>/share/kwil, <prefix>/lib/kwil/plugins beside <prefix>/bin), and
// nothing is written next to it. Everything is read anew on every call.
class TProgramFolder
{
public:
    enum class TLayout
    {
        Portable,
        Installed
    };

    // The layout of the running program.
    static TLayout layout();
    // Whether a program in folder is a portable copy.
    static bool holdsPortableLayout(const QString& folder);

    // The program file's folder, without a trailing separator. Resolved from
    // the running process, never from the current directory.
    static QString path();
    // The program file's full path (the running executable).
    static QString programFile();

    // The settings file "Kwil.ini".
    static QString settingsFile();
    // Where the database lives when the settings name no folder, and where
    // backups go when neither a backup folder nor a database folder is set.
    static QString dataFolder();
    // The folder that holds the shipped "INITIALDB.FBK".
    static QString initialBackupFolder();
    // The image plug-ins shipped with an installed program
    // (<prefix>/lib/kwil/plugins), or "" for a portable copy, whose plug-ins
    // sit in the program's folder.
    static QString pluginFolder();

    // The user's own folder for what the program keeps between runs that is
    // no setting and no data (the journal of unsaved typing):
    // $XDG_STATE_HOME/kwil, or ~/.local/state/kwil when XDG_STATE_HOME is
    // unset, empty or relative. Not created here.
    static QString stateFolder();

    // Creates folder and its missing parents, each new one readable by the
    // user alone (0700); folders that exist are left as they are. False, with
    // a reason in error, when that fails or folder is no folder.
    static bool makeFolder(const QString& folder, QString* error = nullptr);

    // Makes path() answer dir (and programFile() dir/kwil) until reset with
    // an empty text. The layout is the one given, or decided by the folder's
    // contents as for a real program when none is.
    static void setOverride(const QString& dir, std::optional<TLayout> layout = TLayout::Portable);
};
