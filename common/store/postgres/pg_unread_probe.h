#pragma once
// A reader's unread rows among a page's items, probed through the unread rows' key.
//
// A page asks which of the items it draws are new to its reader: "select itemid from
// newsunread where reader='r' and itemid in (<the page's ids>)". The server plans that
// as a read of the whole table, testing every row's reader and id (a few ms for ten
// thousand rows, and growing with every reader's unread items): its estimate cannot
// tell that comparing readers, texts that ignore case, costs more than looking up the
// key. Written as one look-up of the key (reader, itemid) per id, it reads only the
// rows asked for, whatever the table holds.
#include <string>

namespace pgplan {

// For "select itemid from newsunread where reader='r' and itemid in (1,2,...)" (or
// blogsunread) as the server's text, the same rows read through the key, one look-up
// per distinct id; "" for any other text.
std::string ProbeUnreadRows(const std::string& sql);

}  // namespace pgplan
