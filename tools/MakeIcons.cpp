// kwil_mkicons FOLDER ID: the program's icon for the desktop's icon theme,
// FOLDER/ID.svg and FOLDER/SIZE/ID.png for the usual sizes, from the same
// shapes the tray icon is drawn with.
#include "platform/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

using namespace programicon;

// Lists every element of the path as an "x,y" pair separated by spaces, the form of an SVG points
// attribute. Element types are not told apart, so the control points of any curve become corners
// too.
QString points(const QPainterPath& path)
{
    QStringList out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        out << QStringLiteral("%1,%2").arg(e.x).arg(e.y);
    }
    return out.join(u' ');
}

bool writeSvg(const QString& file)
{
    // TNoteShape(64) matches the 64 x 64 viewBox, so no scaling is written. The five layers that
    // follow are drawn in order, later ones on top: the shadow, the sheet, the header bar, the
    // ruled lines and the flap.
    const TNoteShape n(64);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
           "viewBox=\"0 0 64 64\">\n";
    // The shadow is the sheet outline at 20% black, shifted right and down by half the margin.
    out << QStringLiteral("  <polygon points=\"%1\" fill=\"#000000\" fill-opacity=\"0.2\" "
                          "transform=\"translate(%2 %2)\"/>\n")
               .arg(points(n.sheet))
               .arg(n.margin / 2);
    out << QStringLiteral("  <polygon points=\"%1\" fill=\"%2\" stroke=\"%3\" "
                          "stroke-width=\"%4\"/>\n")
               .arg(points(n.sheet), Paper.name(), Edge.name())
               .arg(n.edgeWidth);
    out << QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
               .arg(n.headerRect.x())
               .arg(n.headerRect.y())
               .arg(n.headerRect.width())
               .arg(n.headerRect.height())
               .arg(Header.name());
    for (const QLineF& l : n.lines)
        out << QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                              "stroke-width=\"%6\"/>\n")
                   .arg(l.x1())
                   .arg(l.y1())
                   .arg(l.x2())
                   .arg(l.y2())
                   .arg(Ink.name())
                   .arg(n.lineWidth());
    out << QStringLiteral("  <polygon points=\"%1\" fill=\"%2\" stroke=\"%3\" "
                          "stroke-width=\"%4\"/>\n")
               .arg(points(n.flap), Flap.name(), Edge.name())
               .arg(n.edgeWidth);
    out << "</svg>\n";
    // The stream buffers its output, so it is flushed before the file's error is read; a failed
    // write then shows as a false return.
    out.flush();
    return f.error() == QFile::NoError;
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit code 2 means wrong usage; 1 means a file or folder could not be written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwil_mkicons FOLDER ID\n");
        return 2;
    }
    // decodeName turns the arguments from the local file-name encoding into QStrings.
    const QString folder = QFile::decodeName(argv[1]);
    const QString id = QFile::decodeName(argv[2]);
    if (!QDir().mkpath(folder) || !writeSvg(folder + u'/' + id + QStringLiteral(".svg"))) {
        std::fprintf(stderr, "kwil_mkicons: cannot write %s\n", argv[1]);
        return 1;
    }
    // The first size folder or PNG that cannot be written ends the run with code 1, and the sizes
    // written before it stay in place.
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = folder + QStringLiteral("/%1").arg(size);
        if (!QDir().mkpath(dir) ||
            !Paint(size).save(dir + u'/' + id + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "kwil_mkicons: cannot write the %dpx icon\n", size);
            return 1;
        }
    }
    return 0;
}
