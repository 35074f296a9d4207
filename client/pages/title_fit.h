#pragma once
// Widths and cuts of item titles on the generated pages, on GBK bytes.
#include <string>
#include <string_view>

#include "common/text/display_width.h"

// The shortest prefix of the title that no longer fits 25 units together with the
// reserved width (never cutting a tag or a character, an open "<em>" closed) and
// "…", or the whole title when it fits.
std::string FitTitle(std::string_view title, int reservedWidth);
