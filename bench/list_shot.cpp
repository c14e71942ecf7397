// Renders the list window offscreen to PNG files, over a fresh database of
// generated Japanese and English notes, for a look at columns and labels.
//
//   kwil_list_shot [folder]     # default /tmp/kwil-shots: list.png, list-wide.png

#include "NoteGenerator.h"

#include "db/FbClient.h"
#include "db/FbServices.h"
#include "db/Settings.h"
#include "list/ListGrid.h"
#include "list/ListHost.h"
#include "list/ListModel.h"
#include "list/ListWindow.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
// A host whose callbacks do nothing, enough for the window to be built and shown; its timer is a
// QTimer owned here.
class ShotHost : public TListHost
{
public:
    void OpenNoteByKey(int32_t) override {}
    void DiscardNote(int32_t) override {}
    void SetNoteCompleted(int32_t, bool) override {}
    QTimer& timer() override { return FTimer; }

private:
    QTimer FTimer;
};
} // namespace

int main(int argc, char** argv)
{
    // Runs offscreen unless the caller has chosen a platform, so no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The output folder comes from the first argument and is created together with any missing
    // parents.
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kwil-shots");
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SHOT.FDB"));
    int rc = 0;
    try {
        TServiceParams sp;
        sp.userName = QStringLiteral("SYSDBA");
        FbServices::Restore(sp, QCoreApplication::applicationDirPath() + "/INITIALDB.FBK", file);
        TdbmNotes m;
        m.SetServer(QString());
        m.SetDBFile(file);
        m.SetUserName(QStringLiteral("SYSDBA"));
        m.Connect();
        // 400 notes for a single user.
        TGenOptions o;
        o.notes = 400;
        o.users = 1;
        TNoteGenerator::generate(m, o);

        TSettings settings;
        // The type and group lists are loaded from the same database and handed to the window
        // before it is shown.
        TTypeList types;
        types.Reload(m);
        TFusenGroup groups(m);
        groups.Load();
        ShotHost host;
        {
            TListWindow w(m, settings, host);
            w.setWindowTitle(QStringLiteral("Kwil!"));
            w.ReloadTypeList(types);
            w.ReloadGroupList(groups);
            w.resize(638, 470);
            w.show();
            w.checkCompleted->setChecked(true);
            w.SortByColumn(TListModel::colSTIME); // newest first
            // Selection needs the rows to exist, so this waits for the reader before rows 2 to 11
            // are addressed.
            w.model().WaitForReader();
            // A few selected rows, open and completed, and the current one.
            w.dbGrid->setFocus();
            for (const int r : {2, 3, 9, 10, 11})
                w.dbGrid->selectionModel()->select(
                    w.model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current cell to row 6 without changing the selection made above.
            w.dbGrid->selectionModel()->setCurrentIndex(w.model().index(6, 1),
                                                        QItemSelectionModel::NoUpdate);
            w.dbGrid->scrollToTop();
            QCoreApplication::processEvents();
            // grab renders the widget into a pixmap, which also works on the offscreen platform.
            w.grab().save(out + QStringLiteral("/list.png"));
            w.resize(1000, 600);
            // Lets the resize and the relayout happen before the second capture.
            QCoreApplication::processEvents();
            w.grab().save(out + QStringLiteral("/list-wide.png"));
            std::printf("%d rows read, %s\n", w.model().rowCount(), qPrintable(out));
        }
        m.Disconnect();
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        rc = 1;
    }
    // Called after every attachment is closed, on both the normal path and the error path.
    TFbClient::shutdownAll();
    return rc;
}
