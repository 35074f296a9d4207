#pragma once
// The notification that items were stored, for the clients that share a server: the
// collector sends one with each stored item, inside the transaction that stores it,
// so that it arrives when the item can be read; each client listens and recounts its
// new items at once. A file sends nothing, and its clients count every third second.
class Connection;

// The channel of the notification.
inline constexpr char kNewItemsChannel[] = "newsdesk_items";

// Tells the listening clients that an item of newstab or blogstab was stored. Never
// throws: a notification that cannot be sent leaves the clients to their poll (a
// failure inside a transaction then fails its commit, as the server rules).
void AnnounceNewItem(Connection& db);
