/*
 * Backs each platform seam with Qt widgets and application calls, holding no state of their own.
 * installDesktopServices puts one function-local static of each into a Services record and passes
 * it to install(), so the installed pointers stay valid until the program exits. Calling it again
 * installs the same objects.
 */
#include "QtPlatform.h"

#include "PickDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

namespace platform {

namespace {
// The boxes' caption. Not the application's display name: the window
// system would append that to every window's own caption.
QString appTitle()
{
    return QStringLiteral("Kwil!");
}
} // namespace

void QtMessages::showMessage(const QString& text)
{
    QMessageBox::information(nullptr, appTitle(), text);
}

void QtMessages::showError(const QString& text)
{
    QMessageBox::critical(nullptr, appTitle(), text);
}

bool QtMessages::confirm(const QString& text)
{
    // Cancel is the default button, so only an explicit Ok gives true; every other answer gives
    // false.
    return QMessageBox::question(nullptr, appTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

QRect QtScreens::primaryWorkArea() const
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    // Fallback work area for when Qt reports no primary screen.
    return QRect(0, 0, 1280, 1024);
}

QList<QRect> QtScreens::workAreas() const
{
    QList<QRect> out;
    // The primary screen comes first. The loop skips it by pointer, so it is never listed twice.
    out << primaryWorkArea();
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            out << s->availableGeometry();
    return out;
}

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool QtShell::open(const QString& address)
{
    // fromUserInput accepts a bare host name or local path as well as a full URL. An invalid
    // result returns false without asking the desktop.
    QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

void QtSound::beep()
{
    QApplication::beep();
}

int QtPicker::pick(const QString& caption, const QStringList& lines, int preselected)
{
    TPickDialog dlg;
    dlg.setCaption(caption);
    for (int i = 0; i < lines.size(); ++i)
        dlg.addLine(lines.at(i), i);
    dlg.setPreselected(preselected);
    return dlg.execPick();
}

QString QtFileDialogs::saveFileName(const QString& proposedName, const QStringList& filters,
                                    const QString& selectedFilter)
{
    // Overwrite prompt and an existing folder are the dialog's defaults; no
    // default suffix, so the name is kept as typed whatever type is chosen.
    QString selected = selectedFilter;
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), proposedName,
                                        filters.join(QStringLiteral(";;")),
                                        filters.isEmpty() ? nullptr : &selected);
}

void installDesktopServices()
{
    // Statics, so the pointers handed to install() outlive this call.
    static QtMessages messages;
    static QtScreens screens;
    static QtClipboard clipboard;
    static QtShell shell;
    static QtSound sound;
    static QtPicker picker;
    static QtFileDialogs fileDialogs;
    Services s;
    s.messages = &messages;
    s.screens = &screens;
    s.clipboard = &clipboard;
    s.shell = &shell;
    s.sound = &sound;
    s.picker = &picker;
    s.fileDialogs = &fileDialogs;
    install(s);
}

} // namespace platform
