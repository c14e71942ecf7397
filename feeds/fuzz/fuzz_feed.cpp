// libFuzzer target for the feed parser and the text helpers. Not part of the
// normal build: tools/fuzz-feeds.sh builds it with clang and runs it.
#include "feeds/FeedFilters.h"
#include "feeds/FeedParser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TFeedDocument doc = ParseFeed(bytes, TDateTime(40000.5));
    for (const TFeedItem& item : doc.items) {
        (void)StripTags(item.title);
        (void)TrimLines(StripTags(item.description));
        (void)CutToColumn(ItemKey(item), 500);
    }
    const QString text = QString::fromUtf8(bytes);
    const qsizetype half = text.size() / 2;
    (void)MatchWords(text.left(half), text.mid(half));
    (void)MatchCategories(SplitFilterWords(text.mid(half)), SplitCategoryList(text.left(half)));
    (void)StripTags(text);
    (void)TrimLines(text);
    (void)CutToColumn(text, int(size % 600));
    TDateTime d;
    (void)ParseFeedDate(text, d);
    return 0;
}
