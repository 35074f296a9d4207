/*
 * Picks the place's kind once: a location on a server gets a ServerPlace, every other location a
 * FilePlace.
 */
#include "common/store/store_place.h"

#include "common/store/file_place.h"
#include "common/store/server_place.h"

std::unique_ptr<StorePlace> PlaceOf(const StoreLocation& location) {
  if (location.OnServer()) return std::make_unique<ServerPlace>(location);
  return std::make_unique<FilePlace>(location);
}
