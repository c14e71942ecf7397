/*
 * Gives a note its attachment buttons and the database work behind them. Buttons and their detach
 * menu entries are built from VW_ATTACH rows, or from files dropped on a watched widget once they
 * are stored. A click loads the data and opens it in an image viewer, or offers to save it when it
 * does not decode as a picture. FButtons and the actions in FMenu carry the attachment key and are
 * kept in step, and Arrange lays the buttons out left to right from FLeft. TFileIcons keeps one
 * icon per upper-cased extension, shared by every note in the process.
 */
#include "Attachments.h"

#include "db/DBModFusen.h"
#include "platform/FileWrite.h"
#include "platform/Platform.h"
#include "viewer/ImageView.h"
#include "viewer/PictureDecode.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <optional>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcAttach, "kwil.attach")

namespace {

const int AttachButtonSize = 17;
const int AttachIconSize = 16;

// The wait cursor for the length of a database action, taken off whatever
// way the action ends.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A file's whole content, or nothing when it cannot be read whole.
std::optional<QByteArray> readWholeFile(const QString& path)
{
    // Only regular files are read; directories and missing paths give nothing.
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = f.readAll();
    // A short read counts as failure. Example: 10 bytes read of a 12-byte file gives nothing.
    if (f.error() != QFileDevice::NoError || data.size() != f.size())
        return std::nullopt;
    return data;
}

// A desktop without an icon theme of its own (a bare window manager leaves
// Qt on "hicolor", which has no file-type icons) still has the XDG default
// theme. Its picture is taken at once: a themed icon follows whatever theme
// is in force when it is drawn, and the one in force is put back.
QIcon iconFromDefaultTheme(const QStringList& names)
{
    const QString current = QIcon::themeName();
    // A desktop with its own theme gets a null icon here, and the caller falls back to the style's
    // file icon.
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return QIcon();
    QIcon::setThemeName(QStringLiteral("default"));
    QIcon found;
    for (const QString& name : names) {
        // The pixmap is taken while the default theme is in force, so it does not change when the
        // theme is put back.
        const QPixmap pixmap = QIcon::fromTheme(name).pixmap(AttachIconSize, AttachIconSize);
        if (!pixmap.isNull()) {
            found = QIcon(pixmap);
            break;
        }
    }
    QIcon::setThemeName(current);
    return found;
}

} // namespace

// --- icons -----------------------------------------------------------------

TFileIcons& TFileIcons::instance()
{
    // One instance is created on first use and is shared by every caller.
    static TFileIcons icons;
    return icons;
}

QString TFileIcons::extensionKey(const QString& fileName)
{
    // The dot is kept. Example: "a.tar.gz" gives ".GZ", and "readme" gives an empty key, which is
    // cached like any other.
    const int dot = static_cast<int>(fileName.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return QString();
    return fileName.mid(dot).toUpper();
}

int TFileIcons::GetFileIconIndex(const QString& fileName)
{
    const QString key = extensionKey(fileName);
    // A cached extension returns its index without any lookup.
    const int found = static_cast<int>(FIconExts.indexOf(key));
    if (found >= 0)
        return found;
    // By name alone: the file itself is never looked at.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Fallback order: the MIME type's own icon, its generic icon, the default theme, then the
    // style's plain file icon, so the icon is never null.
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = iconFromDefaultTheme({mime.iconName(), mime.genericIconName()});
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // Both lists grow together, so an index names the same entry in each.
    FIcons << icon;
    FIconExts << key;
    return static_cast<int>(FIcons.size()) - 1;
}

// --- one note's attachments ------------------------------------------------

TFusenAttachments::TFusenAttachments(QWidget* note, QWidget* toolBar, QMenu* popDelAttach,
                                     TdbmNotes& db, int frameType)
    : QObject(note), FNote(note), FToolBar(toolBar), FMenu(popDelAttach), FDB(db),
      FFrameType(frameType)
{}

bool TFusenAttachments::ShowPicture(int32_t key, const QByteArray& data, const QString& fileName)
{
    TWaitCursor wait;
    // The viewer is parented to the note and shown without blocking; Qt deletes it with the note.
    auto* viewer =
        new TImageViewDialog(FNote, FDB, FFrameType, platform::screens().primaryWorkArea());
    viewer->FAttachID = key;
    try {
        viewer->LoadPicture(data, fileName);
    } catch (const EInvalidGraphic&) {
        // An undecodable picture leaves no viewer behind, and false tells the caller to offer a
        // save instead.
        delete viewer;
        return false;
    }
    viewer->show();
    return true;
}

void TFusenAttachments::WatchDrops(QWidget* w)
{
    w->setAcceptDrops(true);
    w->installEventFilter(this);
}

bool TFusenAttachments::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(e);
        // Returning false lets the widget handle drags that carry no local file.
        if (droppedFiles(de->mimeData()).isEmpty())
            return false;
        de->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        const QStringList files = droppedFiles(de->mimeData());
        if (files.isEmpty())
            return false;
        de->acceptProposedAction();
        // Nothing is stored here; the receiver of filesDropped decides what to do with the files.
        emit filesDropped(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, e);
    }
}

QStringList TFusenAttachments::droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Remote URLs are skipped; only local paths are returned.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

void TFusenAttachments::LoadAttachments(int32_t fusenId)
{
    TDbQuery sqlAttach(FDB.ReadTransaction(), {QStringLiteral("select IDKEY,FUSENID,FILENAME"),
                                               QStringLiteral("from VW_ATTACH"),
                                               QStringLiteral("where FUSENID=:FUSENID")});
    sqlAttach.setParam(QStringLiteral("FUSENID"), fusenId);
    sqlAttach.open();
    // Each row becomes one button and one menu entry, in the view's order.
    while (sqlAttach.next())
        AddAttachButton(sqlAttach.field(QStringLiteral("IDKEY")).asInt(),
                        sqlAttach.field(QStringLiteral("FILENAME")).asString());
}

bool TFusenAttachments::DropFiles(int32_t fusenId, const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
    // Both statements are built once, and their parameters are reset for each file.
    TDbQuery insAttach(FDB.UpdateTransaction(),
                       {QStringLiteral("insert into Attachments(IDKEY,FILENAME,DATA)"),
                        QStringLiteral("values(:IDKEY,:FILENAME,:DATA)")});
    TDbQuery insLink(FDB.UpdateTransaction(),
                     {QStringLiteral("insert into AttachLink(FUSENID,ATTACHID)"),
                      QStringLiteral("values(:FUSENID,:ATTACHID)")});
    TWaitCursor wait;
    struct Stored
    {
        int32_t key;
        QString name;
    };
    // Buttons wait for the commit, so a failed drop shows none.
    QList<Stored> stored;
    FDB.BeginWork();
    try {
        for (const QString& path : paths) {
            const std::optional<QByteArray> data = readWholeFile(path);
            // An unreadable file aborts the whole drop. Example: with three files and the second
            // unreadable, the first file's rows are rolled back and false is returned.
            if (!data)
                throw std::runtime_error("unreadable file");
            const int32_t key = FDB.NextAttachmentID();
            const QString name = QFileInfo(path).fileName();
            insAttach.setParam(QStringLiteral("IDKEY"), key);
            insAttach.setParam(QStringLiteral("FILENAME"), name);
            insAttach.setParam(QStringLiteral("DATA"), *data);
            insAttach.execute();
            insLink.setParam(QStringLiteral("FUSENID"), fusenId);
            insLink.setParam(QStringLiteral("ATTACHID"), key);
            insLink.execute();
            stored << Stored{key, name};
        }
        FDB.CommitWork();
    } catch (const std::exception& e) {
        // Nothing of the drop is kept, and no button for what is not stored.
        qCInfo(lcAttach) << "drop rolled back:" << e.what();
        // A rollback that fails is only logged; the drop still reports false.
        try {
            FDB.RollbackWork();
        } catch (const std::exception& r) {
            qCWarning(lcAttach) << "rollback of a drop failed:" << r.what();
        }
        return false;
    }
    for (const Stored& s : stored)
        AddAttachButton(s.key, s.name);
    return true;
}

void TFusenAttachments::AddAttachButton(int32_t key, const QString& fileName)
{
    TFileIcons& icons = TFileIcons::instance();
    auto* b = new QToolButton(FToolBar);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(icons.icon(icons.GetFileIconIndex(fileName)));
    b->setIconSize(QSize(AttachIconSize, AttachIconSize));
    b->setFixedSize(AttachButtonSize, AttachButtonSize);
    b->setToolTip(fileName);
    // The key is stored as a property, and keyOf reads it back.
    b->setProperty("tag", key);
    // The key is read at click time from the button itself.
    connect(b, &QToolButton::clicked, this, [this, b] { emit openRequested(keyOf(b)); });
    FButtons << b;
    b->show();

    QAction* a = FMenu->addAction(fileName);
    a->setData(key);
    connect(a, &QAction::triggered, this, [this, a] { emit detachRequested(a->data().toInt()); });
    // New buttons take the last layout origin and are placed after the others.
    Arrange(FLeft);
    emit changed();
}

int32_t TFusenAttachments::keyOf(const QToolButton* button) const
{
    // A null button gives 0, which ToolButtonClick ignores.
    return button ? button->property("tag").toInt() : 0;
}

void TFusenAttachments::Arrange(int left)
{
    FLeft = left;
    int x = left;
    // Example: left 40 with 17-px buttons places them at 40, 57 and 74.
    for (QToolButton* b : std::as_const(FButtons)) {
        b->move(x, 0);
        x += b->width();
    }
}

void TFusenAttachments::ToolButtonClick(int32_t key)
{
    // Keys of 0 or less are ignored, covering a button with no key.
    if (key <= 0)
        return;
    TDbQuery q(FDB.UpdateTransaction(),
               {QStringLiteral("select * from Attachments where IDKEY=:IDKEY")});
    q.setParam(QStringLiteral("IDKEY"), key);
    FDB.BeginWork();
    try {
        q.open();
        if (q.next()) {
            const QByteArray data = q.field(QStringLiteral("DATA")).asBytes();
            const QString name = q.field(QStringLiteral("FILENAME")).asString();
            // The cursor is closed before the viewer or save dialog appears.
            q.close();
            if (!ShowPicture(key, data, name)) {
                // An empty path means the dialog was cancelled, and nothing is written.
                const QString path = platform::fileDialogs().saveFileName(name, {}, {});
                if (!path.isEmpty()) {
                    QString reason;
                    if (!WriteFileWhole(path, data, &reason)) {
                        qCWarning(lcAttach) << "save failed:" << reason;
                        throw std::runtime_error(
                            QStringLiteral("ファイルを保存できませんでした。").toStdString());
                    }
                }
            }
        }
    } catch (...) {
        // On any error, the unit of work is ended with CommitWork and the exception goes on to the
        // caller.
        FDB.CommitWork();
        throw;
    }
    FDB.CommitWork();
}

void TFusenAttachments::DeleteAttachment(int32_t fusenId, int32_t key)
{
    FDB.BeginWork();
    try {
        // Only the note's link is deleted; the Attachments row is left in place.
        TDbQuery q(FDB.UpdateTransaction(),
                   {QStringLiteral("delete from AttachLink where FUSENID=:FUSENID and "
                                   "ATTACHID=:ATTACHID")});
        q.setParam(QStringLiteral("FUSENID"), fusenId);
        q.setParam(QStringLiteral("ATTACHID"), key);
        q.execute();
        FDB.CommitWork();
    } catch (...) {
        // On failure, the buttons and menu stay as they were.
        FDB.RollbackWork();
        throw;
    }
    for (int i = 0; i < FButtons.size(); ++i) {
        // Only the first button with the key is removed.
        if (keyOf(FButtons.at(i)) == key) {
            delete FButtons.takeAt(i);
            break;
        }
    }
    for (QAction* a : FMenu->actions()) {
        if (a->data().toInt() == key) {
            FMenu->removeAction(a);
            // deleteLater defers deletion to the event loop, so an action whose triggered signal
            // led here is not destroyed during its own emission.
            a->deleteLater();
            break;
        }
    }
    // The remaining buttons close up from the same left edge.
    Arrange(FLeft);
    emit changed();
}
