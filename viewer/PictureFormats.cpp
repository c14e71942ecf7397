/*
 * Builds the save dialog's filter strings, each in the form "description (*.a *.b)". The list
 * holds a fixed set of known formats, then one entry for each usable plug-in extension, all after
 * a first entry that covers every extension. PictureSaveFilterFor parses those same strings back
 * into extensions to find the entry matching a file name, so both functions depend on that pattern
 * form.
 */
#include "PictureFormats.h"

#include "viewer/PictureDecode.h"

#include <QRegularExpression>

namespace {

struct TFormat
{
    QString description;
    QStringList extensions; // lower-case, without dots
};

// {"jpg","jpeg"} gives "*.jpg *.jpeg", and an empty list gives an empty string.
QString patterns(const QStringList& extensions)
{
    QStringList out;
    for (const QString& e : extensions)
        out << QStringLiteral("*.") + e;
    return out.join(QLatin1Char(' '));
}

// The extensions a filter entry names, from its "(*.a *.b)" part.
QStringList entryExtensions(const QString& entry)
{
    QStringList out;
    // Captures the text after each "*." up to a space or closing parenthesis, so "jpeg (*.jpg
    // *.jpeg)" yields jpg and jpeg. The expression is static so it is compiled only once.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^ )]+)"));
    auto it = pattern.globalMatch(entry);
    while (it.hasNext())
        out << it.next().captured(1).toLower();
    return out;
}

} // namespace

QStringList PictureSaveFilters(const QStringList& pluginExtensions)
{
    QList<TFormat> formats = {
        {QStringLiteral("compuserve graphic"), {QStringLiteral("gif")}},
        {QStringLiteral("jpeg"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
        {QStringLiteral("ビットマップ"), {QStringLiteral("bmp")}},
        {QStringLiteral("アイコン"), {QStringLiteral("ico")}},
        {QStringLiteral("拡張メタファイル"), {QStringLiteral("emf")}},
        {QStringLiteral("メタファイル"), {QStringLiteral("wmf")}},
    };
    QStringList known;
    for (const TFormat& f : std::as_const(formats))
        known << f.extensions;
    // An extension that is already listed, such as gif or a repeat within the plug-in list, adds
    // nothing. "PNG" becomes png with its own entry, described from the upper-cased name. "tar.gz"
    // is skipped because the dot is not an allowed character.
    for (const QString& e : pluginExtensions) {
        const QString ext = e.toLower();
        // Only names a file pattern can carry.
        if (ext.isEmpty() || known.contains(ext) ||
            ext.contains(QRegularExpression(QStringLiteral("[^a-z0-9_+-]"))))
            continue;
        known << ext;
        formats.append({e.toUpper() + QStringLiteral(" 画像"), {ext}});
    }
    QStringList filters;
    filters << QStringLiteral("すべての画像 (%1)").arg(patterns(known));
    for (const TFormat& f : std::as_const(formats))
        filters << QStringLiteral("%1 (%2)").arg(f.description, patterns(f.extensions));
    return filters;
}

QString PictureSaveFilterFor(const QStringList& filters, const QString& fileName)
{
    if (filters.isEmpty())
        return QString();
    const QString ext = PictureExtension(fileName).mid(1).toLower();
    if (!ext.isEmpty()) {
        // The loop starts at 1 because entry 0 lists every extension and would match any name.
        // "Photo.JPG" gives jpg, which picks the jpeg entry.
        for (qsizetype i = 1; i < filters.size(); ++i) {
            if (entryExtensions(filters.at(i)).contains(ext))
                return filters.at(i);
        }
    }
    return filters.first();
}
