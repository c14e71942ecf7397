// A small window that drags files as a file manager does (text/uri-list with
// file:// URLs), so a whole-program test can drop them with xdotool.
//
//   kwil_dragsource X Y FILE...
//
// The window, captioned "kwil-dragsource", stands at (X, Y); a press and a
// move on it starts the drag. It prints the drag's outcome and ends a
// little later.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class TDragSource : public QWidget
{
public:
    explicit TDragSource(QList<QUrl> urls) : FUrls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("kwil-dragsource"));
        setFixedSize(120, 80);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(60, 120, 200));
        setPalette(pal);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { FPressed = e->button() == Qt::LeftButton; }
    void mouseMoveEvent(QMouseEvent*) override
    {
        if (!FPressed)
            return;
        FPressed = false;
        auto* data = new QMimeData;
        data->setUrls(FUrls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("dragsource: %s\n", done == Qt::CopyAction ? "copied" : "ignored");
        std::fflush(stdout);
        // The target asks for the files after the drag has ended here: stay
        // to answer, as a file manager would.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> FUrls;
    bool FPressed = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: kwil_dragsource X Y FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < args.size(); ++i)
        urls << QUrl::fromLocalFile(QFileInfo(args.at(i)).absoluteFilePath());
    TDragSource w(urls);
    w.move(args.at(1).toInt(), args.at(2).toInt());
    w.show();
    return app.exec();
}
