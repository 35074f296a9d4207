// Character references in GBK text, decoded as browsers read them in attribute
// values and link texts: one table of cases.
#include <gtest/gtest.h>

#include <string>

#include "common/core/gbk.h"
#include "common/text/html_entities.h"

namespace {

// what names the case in failure output. Both strings hold GBK bytes, so _gbk literals are used
// wherever the text is not ASCII.
struct EntityCase {
  const char* what;
  std::string written;  // GBK
  std::string expected; // GBK
};

// Each EntityCase runs as its own parameterised test, so a failing case is reported on its own.
class DecodeHtmlEntitiesTable : public ::testing::TestWithParam<EntityCase> {};

TEST_P(DecodeHtmlEntitiesTable, Decodes) {
  const EntityCase& c = GetParam();
  EXPECT_EQ(DecodeHtmlEntities(c.written), c.expected) << c.what;
}

// A numeric reference without ';' still decodes. NUL, a surrogate and values beyond Unicode each
// become one '?'. Characters GBK lacks become their four-byte form. "&amp;amp;" is decoded once,
// giving "&amp;". A bare "&amp" decodes only before a blank or at the end, and is kept before '='
// or a letter, so "?x=1&amp=2" keeps its parameter name.
INSTANTIATE_TEST_SUITE_P(
    References, DecodeHtmlEntitiesTable,
    ::testing::Values(
        EntityCase{"query separator", "/f?kw=1&amp;pn=2", "/f?kw=1&pn=2"},
        EntityCase{"link text", "H&amp;M集团预计关店170家"_gbk, "H&M集团预计关店170家"_gbk},
        EntityCase{"hexadecimal", "/wiki/&#x4E2D;&#x6587;.html", "/wiki/中文.html"_gbk},
        EntityCase{"hexadecimal, capital X and digits", "&#X4e2d;", "中"_gbk},
        EntityCase{"decimal", "&#20013;&#25991;", "中文"_gbk},
        EntityCase{"numeric without ';'", "it&#39s", "it's"},
        EntityCase{"named quotes", "&ldquo;两会&rdquo;时间"_gbk, "“两会”时间"_gbk},
        EntityCase{"markup characters", "&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        EntityCase{"no GBK form: four bytes", "a&#128512;&#x20000;&#228;b", "a\x94\x39\xFC\x36\x95\x32\x82\x36\x81\x30\x8A\x31" "b"},
        EntityCase{"NUL and beyond Unicode", "&#0;&#x110000;&#99999999999;", "???"},
        EntityCase{"surrogate", "&#xD800;", "?"},
        EntityCase{"windows-1252 range names its character", "&#151;", "—"_gbk},
        EntityCase{"no-break and wide blanks are plain blanks", "a&nbsp;b&ensp;c&#x3000;d", "a b c　d"_gbk},
        EntityCase{"zero-width characters vanish", "a&#x200B;b&shy;c&#xFEFF;", "abc"},
        EntityCase{"unknown name kept", "&foo; &copy x", "&foo; &copy x"},
        EntityCase{"bare &amp before a blank and at the end", "a &amp b &amp", "a & b &"},
        EntityCase{"bare &amp before '=' or a letter kept", "?x=1&amp=2&ampy=3", "?x=1&amp=2&ampy=3"},
        EntityCase{"lone ampersands", "a & b && &# &#x; &;", "a & b && &# &#x; &;"},
        EntityCase{"decoded text is not decoded again", "&amp;amp;", "&amp;"},
        EntityCase{"GBK text around references", "中&amp;文&#x4E2D;国"_gbk, "中&文中国"_gbk},
        EntityCase{"nothing to decode", "纯文本"_gbk, "纯文本"_gbk}));

}  // namespace
