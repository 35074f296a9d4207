#pragma once
// The bytes of an XML or JSON document as UTF-8, whatever charset they came in.
#include <string>
#include <string_view>

// The encoding named in the XML declaration ("" when none), lower case.
std::string XmlDeclaredEncoding(std::string_view body);
// The body as UTF-8. The charset is taken from a byte-order mark, else the XML
// declaration, else the Content-Type header, else UTF-8. A body that claims a GB
// charset but is plainly UTF-8 is read as UTF-8; a UTF-8 body with a few stray bytes
// keeps its text and loses the strays; one that is mostly not UTF-8 is read as GBK.
std::string DocumentToUtf8(std::string_view body, std::string_view contentType);
