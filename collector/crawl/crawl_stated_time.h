#pragma once
// The publication time a page states in its own markup for machines (search engines,
// social sites), read before its text is searched for a date.
#include <optional>
#include <string>
#include <string_view>

#include "common/core/datetime.h"

// The first publication time stated by, in this order: <meta> article:published_time
// (or og:published_time); <meta> pubdate / publishdate (any case, as name or
// property); an element with itemprop="datePublished" (its content or datetime);
// "datePublished" or "pubDate" in a JSON-LD script; a <time datetime> inside an
// <article>. A stated time that does not read as a date-time (ParseStatedTime),
// lies before 2010 or more than a day ahead is passed over. `page` is the whole
// page, head included.
std::optional<DateTime> StatedPublicationTime(std::string_view page);

// The date an article is stored with, from the date its text shows (FindDate) and
// the time it states: the text's date when it lies within a day of the stated time
// (pages state modification times and local times marked as UTC, the reader's date
// is the one that was meant), except that a text date without a time on the stated
// day gives way to the stated time, which is more precise; the stated time when the
// two are further apart or the text shows none; the text's date without a stated time.
std::string ArticleDate(const std::string& textDate, std::optional<DateTime> stated);
