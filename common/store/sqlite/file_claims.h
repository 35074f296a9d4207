#pragma once
// Claims on the file of one desk: one collector works on a program folder (the
// client ends any other before it starts one), so every claim is granted, items
// need no lock beyond the file's own, and the purge runs at every start. Nothing
// is written.
#include "common/store/claims.h"

class FileClaims : public StoreClaims {
 public:
  bool Claim(Rotation, int, DateTime) override { return true; }
  void Release(Rotation, int) override {}
  void Renew() override {}
  void LockItem(const std::vector<std::string>&) override {}
  void UnlockItem(const std::vector<std::string>&) override {}
  bool TakeDailyPurge(DateTime) override { return true; }
};
