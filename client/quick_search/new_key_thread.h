#pragma once
// TNewKeyThread: right after the user adds keywords that use the built-in search
// services, searches the 360 news search and the Sina blog search (first two result
// pages each) for the newest such keywords and stores what passes admission in
// newstab, so the keyword's page fills within seconds. One-shot, on its own thread
// and connection; nothing waits for it and nothing is reported.
#include <string>

#include "client/app/client_settings.h"
#include "common/store/store_location.h"

class TNewKeyThread {
 public:
  // Starts a search of the newest `n` keywords with the client's current settings
  // on a detached thread; a failure to start is ignored.
  static void Start(int n);
  // The thread body on the calling thread: the store at `database`, the settings given.
  static void Run(const StoreLocation& database, int n, const ClientSettings& settings);
};
