#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

// The group icons: a group's ICONNUM is an index into this list. It starts
// with a built-in set of 16 and can be replaced by a bitmap strip the user
// puts beside the program.
class TGroupIcons
{
public:
    static constexpr int IconSize = 16;
    static constexpr int BuiltInCount = 16;

    TGroupIcons();

    // Replaces the icons with "GroupIcons.bmp" from dir cut into 16-pixel-wide
    // images, masked by "GroupIconsMask.bmp" (white transparent, black opaque)
    // when that exists too, else transparent where a pixel has the colour of
    // the bitmap's bottom-left pixel. Keeps the current icons and returns
    // false when the bitmap is missing, unreadable or narrower than one icon.
    bool loadGroupIcons(const QString& dir);

    int count() const { return static_cast<int>(FImages.size()); }
    bool contains(int index) const { return index >= 0 && index < count(); }
    // Null for an index outside the list; -1 is how a group says "no icon".
    QImage image(int index) const;
    // At the screen's scale: the built-in icons are drawn for doubled screens
    // too.
    QPixmap pixmap(int index) const;
    // Every size there is of the icon.
    QIcon icon(int index) const;

    // scale 2 gives the 32-pixel renditions (device pixel ratio 2).
    static QList<QImage> builtInImages(int scale = 1);

private:
    static const QList<QPixmap>& pixmaps(const QList<QImage>& images, QList<QPixmap>& cache);

    QList<QImage> FImages;
    QList<QImage> FDoubled; // the built-in set for doubled screens; empty for a strip
    // Made on first use: pixmaps need the GUI.
    mutable QList<QPixmap> FPixmaps;
    mutable QList<QPixmap> FDoubledPixmaps;
};
