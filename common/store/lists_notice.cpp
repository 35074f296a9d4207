#include "common/store/lists_notice.h"

#include "common/store/connection.h"

void AnnounceListsEdited(Connection& db) {
  try {
    db.Notify(kListsChannel);
  } catch (const std::exception&) {
    // the edit is stored; only the other trees lag
  }
}
