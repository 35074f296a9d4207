#include "common/store/new_items_notice.h"

#include "common/store/connection.h"

void AnnounceNewItem(Connection& db) {
  try {
    db.Notify(kNewItemsChannel);
  } catch (const std::exception&) {
    // the item is stored; the clients' poll finds it
  }
}
