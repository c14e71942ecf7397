#include "SearchIndex.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {
// Bits per pair and probes per pair: about 3 % of the notes pass a one-pair
// test by chance, fewer for every further pair of the search.
constexpr int BitsPerGram = 10;
constexpr int MinBytes = 8;
// Longer notes fill their set and are simply always tested.
constexpr int MaxBytes = 4096;
// A subset of the pairs narrows as soundly as all of them.
constexpr int MaxSearchGrams = 16;

// Pairs are of code points folded as UPPER in the search folds them, or
// coarser: a coarser fold only lets more notes through, a finer one would
// lose notes. A test holds the fold against the engine's UPPER.
char32_t fold(char32_t c)
{
    // The engine's UPPER on these columns keeps only the low 16 bits of a
    // character beyond them, so such a character matches that 16-bit one.
    if (c > 0xFFFF)
        c &= 0xFFFF;
    // Lower first: a few title-case letters have no upper case of their own.
    return QChar::toUpper(QChar::toLower(c));
}

uint64_t gramOf(char32_t a, char32_t b)
{
    return uint64_t(fold(a)) << 32 | fold(b);
}

uint64_t mix(uint64_t x)
{
    // splitmix64: any fixed, well-spread function will do, but stored sets
    // depend on it, so it never changes.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Two bit positions per pair, before the modulo of the set's size; kept
// below 2^31 so that the engine computes them in plain integers.
void probes(uint64_t gram, int64_t out[2])
{
    const uint64_t h = mix(gram);
    out[0] = static_cast<int64_t>(h & 0x7FFFFFFF);
    out[1] = static_cast<int64_t>((h >> 33) & 0x7FFFFFFF);
}

void addGrams(const QString& text, QSet<uint64_t>& grams)
{
    const QList<uint> points = text.toUcs4();
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        grams.insert(gramOf(points[i], points[i + 1]));
}
} // namespace

QByteArray SearchSignature(const QString& title, const QString& memo)
{
    QSet<uint64_t> grams;
    addGrams(title, grams);
    addGrams(memo, grams);
    const qsizetype wanted = (grams.size() * BitsPerGram + 7) / 8;
    const int bytes = std::clamp(static_cast<int>((wanted + MinBytes - 1) / MinBytes * MinBytes),
                                 MinBytes, MaxBytes);
    QByteArray sig(bytes, '\0');
    const int64_t bits = int64_t(bytes) * 8;
    for (uint64_t g : grams) {
        int64_t p[2];
        probes(g, p);
        for (int64_t v : p) {
            const int64_t bit = v % bits;
            sig[static_cast<qsizetype>(bit / 8)] |= static_cast<char>(1 << (bit % 8));
        }
    }
    return sig;
}

bool SearchUsesIndex(const QString& text)
{
    return text.toUcs4().size() >= 2 && !text.contains(u'%') && !text.contains(u'_');
}

QString SearchFold(const QString& text)
{
    QList<uint> points = text.toUcs4();
    for (uint& c : points)
        c = fold(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

QString SearchIndexCondition(const QString& text, const QString& sigColumn)
{
    if (!SearchUsesIndex(text))
        return QString();
    const QList<uint> points = text.toUcs4();
    std::vector<uint64_t> grams;
    for (qsizetype i = 0; i + 1 < points.size() && int(grams.size()) < MaxSearchGrams; ++i) {
        const uint64_t g = gramOf(points[i], points[i + 1]);
        if (std::find(grams.begin(), grams.end(), g) == grams.end())
            grams.push_back(g);
    }
    QStringList tests;
    for (uint64_t g : grams) {
        int64_t p[2];
        probes(g, p);
        for (int64_t v : p) {
            const QString pos =
                QStringLiteral("MOD(%1, OCTET_LENGTH(%2) * 8)").arg(v).arg(sigColumn);
            tests << QStringLiteral("BIN_AND(ASCII_VAL(SUBSTRING(%2 FROM %1 / 8 + 1 FOR 1)), "
                                    "BIN_SHL(1, MOD(%1, 8))) = 0")
                         .arg(pos, sigColumn);
        }
    }
    return QStringLiteral("(%1 is null or not (%2))")
        .arg(sigColumn, tests.join(QStringLiteral(" or ")));
}

TSearchIndexWriter::TSearchIndexWriter(TDbTransaction& tr)
    : FQuery(tr, QStringList{QStringLiteral("update FUSENSIG set SIG = :SIG"),
                             QStringLiteral("where FUSENID = :FUSENID")})
{}

void TSearchIndexWriter::Write(int32_t idKey, const QString& title, const QString& memo)
{
    FQuery.setParam(QStringLiteral("FUSENID"), static_cast<int>(idKey));
    FQuery.setParam(QStringLiteral("SIG"), SearchSignature(title, memo));
    FQuery.execute();
}

void WriteSearchIndex(TDbTransaction& tr, int32_t idKey, const QString& title, const QString& memo)
{
    TSearchIndexWriter(tr).Write(idKey, title, memo);
}

int FillSearchIndex(TDbTransaction& tr)
{
    TDbQuery notes(tr,
                   QStringList{QStringLiteral("select F.IDKEY, F.USERID, F.STIME, F.TITLE, F.MEMO"),
                               QStringLiteral("from FUSEN F left join FUSENSIG S"),
                               QStringLiteral("on S.FUSENID = F.IDKEY where S.SIG is null")});
    TDbQuery put(tr, QStringList{QStringLiteral("update or insert into FUSENSIG"),
                                 QStringLiteral("(FUSENID, USERID, STIME, SIG)"),
                                 QStringLiteral("values (:FUSENID, :USERID, :STIME, :SIG)")});
    notes.open();
    int written = 0;
    while (notes.next()) {
        put.setParam(QStringLiteral("FUSENID"), notes.field(QStringLiteral("IDKEY")).asInt());
        if (notes.isNull(QStringLiteral("USERID")))
            put.setNull(QStringLiteral("USERID"));
        else
            put.setParam(QStringLiteral("USERID"),
                         notes.field(QStringLiteral("USERID")).asString());
        if (notes.isNull(QStringLiteral("STIME")))
            put.setNull(QStringLiteral("STIME"));
        else
            put.setParam(QStringLiteral("STIME"),
                         notes.field(QStringLiteral("STIME")).asDateTime());
        put.setParam(QStringLiteral("SIG"),
                     SearchSignature(notes.field(QStringLiteral("TITLE")).asString(),
                                     notes.field(QStringLiteral("MEMO")).asString()));
        put.execute();
        ++written;
    }
    notes.close();
    return written;
}
