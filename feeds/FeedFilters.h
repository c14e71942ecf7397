#pragma once

#include <QString>
#include <QStringList>

struct TFeedItem;

// The subscription's filters and the clean-up of item texts.

// Words of a filter: separated by blanks and control characters; a
// double-quoted run is one word and may hold blanks. Commas separate nothing.
QStringList SplitFilterWords(const QString& filter);
// An empty filter matches; otherwise some word must occur in the text,
// compared without regard to case. A filter of blanks only matches nothing.
bool MatchWords(const QString& filter, const QString& text);

// CATFILTER as a list: items separated by commas, blanks and control
// characters; a double-quoted item may hold commas and blanks.
QStringList SplitCategoryList(const QString& catFilter);
// An empty list matches; otherwise one of the item's categories must equal an
// entry (case-insensitive, in full).
bool MatchCategories(const QStringList& categories, const QStringList& list);

// Drops "<...>" runs that close before any CR, LF or further "<"; a "<"
// without such a close is dropped alone. Entities stay as they are.
QString StripTags(const QString& text);
// Each line trimmed of blanks and control characters, every line ended by
// CR LF; no lines give the empty string.
QString TrimLines(const QString& text);

// What an imported item is remembered by in FUSEN.GUID: the link, else the
// GUID text, else the title without tags.
QString ItemKey(const TFeedItem& item);

// The text cut to what a UNICODE_FSS column of `chars` characters takes:
// at most that many characters and three bytes per character of UTF-8,
// never splitting a character.
QString CutToColumn(const QString& text, int chars);
