#pragma once
// What the news and microblog builders share: entering a page, the top of the
// portal frame, and finishing (saving) it.
#include <string>
#include <string_view>

#include "client/pages/page_frame.h"
#include "client/pages/page_state.h"

// Sets the page kind and name and starts a result that shows the search switch.
PageResult EnterPage(PageState& state, int kind, const std::string& name);

// Head, banner, title strip, count line and the closing of the strip.
void WritePortalTop(PageText& page, const PageSettings& settings, HeadStyle style, std::string_view caption,
                    int count, int width);

// A paged page knows its page count: store it and ask for the label.
void SetPageCount(PageState& state, PageResult& result, int pageCount);

// The select list of item queries.
extern const char* const kItemColumns;

// Builds under a guard: a StoreError abandons the build (nothing written, the error kept).
template <typename Build>
PageResult Guarded(PageResult result, Build build) {
  try {
    build(result);
  } catch (const std::exception& e) {
    result.written = false;
    result.error = e.what();
  }
  return result;
}
