#pragma once
// Reading one stream of a compound file (OLE2 structured storage), as an Excel
// 97-2003 workbook is stored. Every sector number, chain and size read from
// the file is checked: a chain that leaves the file, loops, or runs through a
// sector that the file's own structures (allocation tables, directory, small-
// stream container) already use makes the file damaged.
#include <string>
#include <string_view>
#include <vector>

// True when the bytes start with the compound file signature.
bool IsCompoundFile(std::string_view bytes);

// The content of the first stream among `names` (ASCII case ignored) found at
// the root of the compound file; the empty optional-like result is reported by
// `found` = false. Throws WorkbookError (damaged) when the structure is broken.
std::string ReadCompoundStream(std::string_view file, const std::vector<std::string>& names,
                               std::string* foundName);
