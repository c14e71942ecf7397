// kwil_mkicons FOLDER ID: the program's icon for the desktop's icon theme,
// FOLDER/ID.svg and FOLDER/SIZE/ID.png for the usual sizes. The same yellow
// note with its header strip, lines and folded corner as the tray icon,
// drawn here at any size from one set of proportions.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

const QColor Paper(0xFF, 0xE4, 0x4D);
const QColor Edge(0xB0, 0x8A, 0x10);
const QColor Header(0xF0, 0x9A, 0x1A);
const QColor Ink(0x8A, 0x70, 0x20);
const QColor Flap(0xE0, 0xBA, 0x2A);

// The note's shapes at size s.
struct TNoteShape
{
    explicit TNoteShape(qreal s)
        : size(s), margin(s >= 32 ? s / 16.0 : 1.0), fold(qRound(s * 0.3)),
          note(margin, margin, s - 2 * margin, s - 2 * margin),
          header(qMax<qreal>(2, qRound(s * 0.16))),
          edgeWidth(s >= 48 ? 1.5 * qMax<qreal>(1, s / 64) : 1.0)
    {
        sheet.moveTo(note.topLeft());
        sheet.lineTo(note.right(), note.top());
        sheet.lineTo(note.right(), note.bottom() - fold);
        sheet.lineTo(note.right() - fold, note.bottom());
        sheet.lineTo(note.left(), note.bottom());
        sheet.closeSubpath();
        flap.moveTo(note.right(), note.bottom() - fold);
        flap.lineTo(note.right() - fold, note.bottom() - fold);
        flap.lineTo(note.right() - fold, note.bottom());
        flap.closeSubpath();
        headerRect = QRectF(note.left() + 1, note.top() + 1, note.width() - 2, header);
        if (s >= 22) {
            const qreal left = note.left() + s * 0.14;
            const qreal step = s * 0.15;
            for (qreal y = note.top() + header + step; y < note.bottom() - fold * 0.9; y += step)
                lines << QLineF(QPointF(left, y), QPointF(note.right() - s * 0.14, y));
        }
    }

    qreal size, margin, fold;
    QRectF note;
    qreal header, edgeWidth;
    QPainterPath sheet, flap;
    QRectF headerRect;
    QList<QLineF> lines;
    qreal lineWidth() const { return qMax<qreal>(1, size / 32); }
    bool shadow() const { return size >= 32; }
};

QImage paint(int size)
{
    const TNoteShape n(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size >= 22);
    if (n.shadow()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawPath(n.sheet.translated(n.margin / 2, n.margin / 2));
    }
    p.setPen(QPen(Edge, n.edgeWidth));
    p.setBrush(Paper);
    p.drawPath(n.sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(Header);
    p.drawRect(n.headerRect);
    p.setPen(QPen(Ink, n.lineWidth()));
    for (const QLineF& l : n.lines)
        p.drawLine(l);
    p.setPen(QPen(Edge, n.edgeWidth));
    p.setBrush(Flap);
    p.drawPath(n.flap);
    return image;
}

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
    const TNoteShape n(64);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
           "viewBox=\"0 0 64 64\">\n";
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
    out.flush();
    return f.error() == QFile::NoError;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwil_mkicons FOLDER ID\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    const QString id = QFile::decodeName(argv[2]);
    if (!QDir().mkpath(folder) || !writeSvg(folder + u'/' + id + QStringLiteral(".svg"))) {
        std::fprintf(stderr, "kwil_mkicons: cannot write %s\n", argv[1]);
        return 1;
    }
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = folder + QStringLiteral("/%1").arg(size);
        if (!QDir().mkpath(dir) ||
            !paint(size).save(dir + u'/' + id + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "kwil_mkicons: cannot write the %dpx icon\n", size);
            return 1;
        }
    }
    return 0;
}
