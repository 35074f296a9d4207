// The place of the store is chosen once from its location, and answers for it: the
// file of one desk and a team's server say where they are, whether they are there,
// and what keeping them takes here.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"
#include "tests/support/temp_program_folder.h"

namespace {

struct PlaceCase {
  const char* what;
  bool onServer;
  bool fileThere;
  // What the place answers.
  bool present, mendedHere, ourBackups, notices, mayGoAway, savepointsOwn;
};

TEST(StorePlace, EachLocationGetsItsPeer) {
  const PlaceCase cases[] = {
      {"the file of one desk", false, true, true, true, true, false, false, false},
      {"a missing file", false, false, false, true, true, false, false, false},
      {"a team's server", true, false, true, false, false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempProgramFolder folder;
    const std::string file = folder.DbPath();
    if (!c.fileThere) std::filesystem::remove(file);
    const StoreLocation location(file, c.onServer ? "postgresql://desk@db.example/newsdesk" : "");
    const auto place = PlaceOf(location);
    EXPECT_EQ(place->Present(), c.present);
    EXPECT_EQ(place->MendedHere(), c.mendedHere);
    EXPECT_EQ(place->KeepsOurBackups(), c.ourBackups);
    EXPECT_EQ(place->ReplacedByFiles(), !c.onServer);
    EXPECT_EQ(place->SharesNotices(), c.notices);
    EXPECT_EQ(place->MayGoAway(), c.mayGoAway);
    EXPECT_EQ(place->SavepointNeedsTransaction(), c.savepointsOwn);
    EXPECT_EQ(place->FailedStatementSpoilsTransaction(), c.savepointsOwn);
    EXPECT_EQ(place->Shown(), c.onServer ? "postgresql://desk@db.example/newsdesk" : file);
    EXPECT_FALSE(place->DamagedAtStart());
  }
}

TEST(StorePlace, ServerAddressIsShownInUtf8) {
  // news.ini is read as the programs' GBK text; the address is shown as UTF-8.
  const StoreLocation location("", Utf8ToGbk("service=新闻库"));
  EXPECT_EQ(PlaceOf(location)->Shown(), "service=新闻库");
}

TEST(StorePlace, ConnectionKeepsThePlaceOfItsLocation) {
  TempProgramFolder folder;
  Connection byPath(folder.DbPath());
  Connection byLocation(StoreLocation(folder.DbPath()));
  for (Connection* db : {&byPath, &byLocation}) {
    EXPECT_TRUE(db->Place().KeepsOurBackups());
    EXPECT_EQ(db->Place().Shown(), folder.DbPath());
    EXPECT_FALSE(db->Place().AwaitsLayout(*db));
  }
}

}  // namespace
