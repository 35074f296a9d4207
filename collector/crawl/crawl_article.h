#pragma once
// Deciding whether a linked page is an article, and taking its text and date.
#include <optional>
#include <string>
#include <string_view>

#include "common/core/datetime.h"

struct ArticleRules {
  // A narrow title needs a stretch between two links with more Chinese characters than this.
  int minHanStretch = 120;
  // Pause before each date window.
  int datePauseMs = 1;
  // An article without a date is dated today ("yyyy-mm-dd"); otherwise its date stays "".
  bool todayWhenUndated = true;
};
// The subscribed page line's rules: 80 characters, a second per date window, no date no item.
ArticleRules SubscriptionArticleRules();

struct Article {
  bool isArticle = false;
  std::string content;  // the text stretch found, or the whole body
  std::string date;
};

// The bytes above 126, halved: the number of double-byte characters.
int HanCount(std::string_view text);

// A title wider than 10 makes the page an article; a narrower one needs a long text stretch.
// Its date is ArticleDate of the date its text shows (FindDate) and the publication
// time the page states (`stated`, from its metadata), before the rules' fallback.
Article FindArticle(std::string_view title, std::string_view body, const ArticleRules& rules = {},
                    std::optional<DateTime> stated = std::nullopt);
