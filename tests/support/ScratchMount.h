#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs of its own for a test that needs a folder the system refuses
// to write: full (a few KiB) or read-only. Mounting needs root; when the
// mount is not permitted, isMounted() is false and the test skips.
//
//   ScratchMount m(16);             // 16 KiB
//   if (!m.isMounted()) QSKIP(...);
//   write what must be there, then m.makeReadOnly() if needed
class ScratchMount
{
public:
    explicit ScratchMount(int sizeKiB);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool isMounted() const { return FMounted; }
    QString path() const { return FDir.path(); }
    QString file(const QString& name) const { return FDir.filePath(name); }
    // Remounts read-only; false when that failed.
    bool makeReadOnly();

private:
    QTemporaryDir FDir;
    bool FMounted = false;
};

// A copy of a file cut after its first bytes: a backup that ends early.
bool WriteTruncatedCopy(const QString& from, const QString& to, qint64 bytes);
