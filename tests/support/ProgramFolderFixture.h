#pragma once

#include "platform/ProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A program folder of its own for each test: the settings file, the database
// and the backups live there.
class ProgramFolderFixture
{
public:
    ProgramFolderFixture() { TProgramFolder::setOverride(FDir.path()); }
    ~ProgramFolderFixture() { TProgramFolder::setOverride(QString()); }
    ProgramFolderFixture(const ProgramFolderFixture&) = delete;
    ProgramFolderFixture& operator=(const ProgramFolderFixture&) = delete;

    QString file(const QString& name) const { return FDir.filePath(name); }
    QString path() const { return FDir.path(); }
    void copyInitialBackup(const QString& as = QStringLiteral("INITIALDB.FBK"),
                           const QDateTime& stamp = QDateTime()) const
    {
        const QString target = file(as);
        QVERIFY(QFile::copy(TestDatabase::initialBackup(), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        if (stamp.isValid()) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
    }

    // The program's database becomes a copy of db's, taken once db is
    // disconnected (an embedded attachment holds the file exclusively).
    void copyDatabase(TestDatabase& db, const QString& as = QStringLiteral("KWIL.FDB")) const
    {
        db.module().Disconnect();
        QVERIFY(QFile::copy(db.path(), file(as)));
    }

private:
    QTemporaryDir FDir;
};
