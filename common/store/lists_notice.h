#pragma once
// The notification that the lists changed (categories of clstab, keywords of
// keystrings, subscription columns of ordertop, pages of orderpage), for the clients
// that share a server: the client that edits them sends one once the edit is stored,
// and every other client listening reloads its keyword and subscription trees. A file
// sends nothing: there only one client edits its lists.
class Connection;

// The channel of the notification.
inline constexpr char kListsChannel[] = "newsdesk_lists";

// Tells the listening clients that the lists were edited. Never throws: a
// notification that cannot be sent leaves the other trees as they were until their
// next start, and the edit stands.
void AnnounceListsEdited(Connection& db);
