#pragma once
// The index of the items' words on a server: the server's counterpart of the file's
// full-text index (fulltext_schema.h). Two SQL functions cut text into terms exactly
// as the file's tokenizer does (cjk_tokenizer.h: single characters and overlapping
// pairs of characters outside ASCII, every tail of a lower-cased run of ASCII letters
// and digits, cut to 16 characters):
// - newsdesk_terms(bt,title,nrzy,source) and newsdesk_terms(title,source) give an
//   item's terms as a tsvector; a GIN index over each (newstab_terms, blogstab_terms)
//   is kept in step by the server with every insert, update and delete;
// - newsdesk_word_terms(word) gives the tsquery that every text containing the word
//   matches (the terms joined by &; a Latin run that ends the word as a prefix).
// The index finds every item that holds the word (and some that do not): a search
// keeps its own condition, so its rows are those of reading every item
// (fulltext::PlanServerWords writes such searches).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/store/fulltext_plan.h"

class Connection;
class PgEngine;

// Makes the functions and the indexes when the server lacks them, or holds them
// invalid after a build that broke off; nothing is issued when they are present.
// Building an index reads every item once: it is built beside the writers, by one
// program at a time, telling `progress` how far it has come (pg_index_build.h); a
// program that finds another building goes on without it. Throws StoreError.
void UpgradeServerWordIndex(Connection& db, const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// Whether `name` is one of these indexes (newstab_terms, blogstab_terms).
bool IsServerWordIndexObject(std::string_view name);

// The word plan's questions, asked on one engine's connection.
class PgServerWords : public fulltext::ServerWords {
 public:
  explicit PgServerWords(PgEngine& engine) : engine_(engine) {}
  std::optional<std::vector<std::string>> FirstRow(const std::string& sql) override;
  bool HasIndex(const std::string& table) override;
  // Asks again whether the indexes are there (a new connection, a changed layout).
  void Forget() { indexes_.reset(); }

 private:
  PgEngine& engine_;
  std::optional<std::vector<std::string>> indexes_;  // tables with a valid index of terms
  // When indexes_ was read: a table without its index is asked about again a minute
  // later (another program may have finished building it).
  std::chrono::steady_clock::time_point asked_{};
};
