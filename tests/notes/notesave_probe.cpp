// A note over the size limit on a real X desktop, for
// notesave_session_test.sh: the note is in edit mode and has the keyboard;
// the script presses Esc and answers the box. Printed:
//
//   focus note KEY | focus box | focus none   where the keyboard went
//   box N TEXT                                 an error box was shown
//   closed N                                   and answered
//   ready                                      the note has the keyboard
//   ended                                      "done" was seen
#include "NoteFixture.h"
#include "notes/NoteText.h"
#include "platform/QtPlatform.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>

namespace {

QTextStream out(stdout);

// The desktop's own boxes, each reported before it shows and once answered.
class ReportedBoxes : public platform::QtMessages
{
public:
    void showError(const QString& text) override
    {
        const int n = ++FShown;
        out << "box " << n << ' ' << QString(text).replace(u'\n', u' ') << Qt::endl;
        platform::QtMessages::showError(text);
        out << "closed " << n << Qt::endl;
    }

private:
    int FShown = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Notes are tool windows: the box would be the last "real" one to close.
    app.setQuitOnLastWindowClosed(false);
    NoteFixture f;
    platform::QtScreens screens;
    platform::QtClipboard clipboard;
    ReportedBoxes boxes;
    platform::Services desktop;
    desktop.screens = &screens;
    desktop.clipboard = &clipboard;
    desktop.messages = &boxes;
    platform::install(desktop);

    NoteFixture::Note n;
    n.title = QStringLiteral("大きい");
    n.memo = QStringLiteral("stored");
    n.type = f.constType(70);
    n.bounds = QRect(200, 200, 400, 200);
    const int32_t key = f.addNote(n);
    f.desktop().LoadDesktopNotes(false, false);
    TFusenForm* w = f.desktop().FindNote(key);
    if (!w || !QTest::qWaitForWindowExposed(w))
        return 2;

    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &app, [&](QWindow* now) {
        if (!now)
            out << "focus none" << Qt::endl;
        else if (now == w->windowHandle())
            out << "focus note " << key << Qt::endl;
        else if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            out << "focus box" << Qt::endl;
        else
            out << "focus other" << Qt::endl;
    });
    w->EnterEditMode();
    w->Body()->setPlainText(QStringLiteral("x").repeated(MaxBodyLength + 1));
    w->BringToFront();
    if (!QTest::qWaitForWindowActive(w))
        return 3;
    out << "ready" << Qt::endl;

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (QFile::exists(QStringLiteral("done"))) {
            poll.stop();
            out << "edit " << (w->IsEditMode() ? 1 : 0) << Qt::endl;
            out << "ended" << Qt::endl;
            w->FModified = false; // the oversized text is not the point here
            app.quit();
        }
    });
    poll.start(100);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
