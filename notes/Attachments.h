#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>
#include <cstdint>

class QMenu;
class QMimeData;
class QToolButton;
class QWidget;
class TdbmNotes;

// The small file-type icons of attachment buttons, shared by every note
// window of the run: one icon per extension key, fetched once and kept.
class TFileIcons
{
public:
    static TFileIcons& instance();
    // The name's extension upper-cased with its dot (".PDF"), or "" when the
    // name has none.
    static QString extensionKey(const QString& fileName);
    // The index of the icon for the name's file type, added on first use.
    int GetFileIconIndex(const QString& fileName);
    QIcon icon(int index) const { return FIcons.value(index); }
    int count() const { return static_cast<int>(FIcons.size()); }
    const QStringList& keys() const { return FIconExts; }

private:
    QStringList FIconExts; // parallel to FIcons
    QList<QIcon> FIcons;
};

// The attachments of one note window: a button per attached file on the
// window's bottom strip and an entry per file in its detach submenu. The tag
// (the attachment's key) is the only link between a button and its row.
class TFusenAttachments : public QObject
{
    Q_OBJECT
public:
    // frameType frames the image viewers opened from the note.
    TFusenAttachments(QWidget* note, QWidget* toolBar, QMenu* popDelAttach, TdbmNotes& db,
                      int frameType);

    // The note's attachments from VW_ATTACH, in the order the rows come.
    void LoadAttachments(int32_t fusenId);
    // Stores the files in one unit of work, in the order given, and adds their
    // buttons once all are stored. A file that cannot be read (a folder, a
    // missing file) rolls back the whole drop; returns whether it was stored.
    bool DropFiles(int32_t fusenId, const QStringList& paths);
    void AddAttachButton(int32_t key, const QString& fileName);
    // Opens the attachment: a picture in the viewer, anything else offered
    // for saving. A row that is gone does nothing.
    void ToolButtonClick(int32_t key);
    // Removes the link row only; the stored file stays. Database errors roll
    // back, leave the button and propagate.
    void DeleteAttachment(int32_t fusenId, int32_t key);

    // Places the buttons on the strip after its first left pixels.
    void Arrange(int left);
    // A viewer owned by the note for the picture; false when the bytes are
    // no picture any decoder reads.
    bool ShowPicture(int32_t key, const QByteArray& data, const QString& fileName);
    QList<QToolButton*> buttons() const { return FButtons; }
    int32_t keyOf(const QToolButton* button) const;

    // Takes file drops on w (the window, and controls that would otherwise
    // take a drop themselves) and reports them as filesDropped.
    void WatchDrops(QWidget* w);

    // The local files of a drop from a file manager (file:// URLs).
    static QStringList droppedFiles(const QMimeData* data);

signals:
    // The button set changed (the window lays out its strip again).
    void changed();
    // A button was clicked / a detach entry chosen; the window runs the
    // command with the key.
    void openRequested(int32_t key);
    void detachRequested(int32_t key);
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* FNote;
    QWidget* FToolBar;
    QMenu* FMenu;
    TdbmNotes& FDB;
    int FFrameType;
    QList<QToolButton*> FButtons;
    int FLeft = 0;
};
