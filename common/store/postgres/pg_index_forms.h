#pragma once
// The forms of our own indexes on a server. A database made by an earlier build
// keeps an index under its name in the form that build gave it (without the NULL
// order the statements ask for, without the columns a count reads from the index
// alone), and a check of names alone would keep it for ever. Each index the program
// ships is compared, definition against definition, with what the server holds, and
// one that differs is built again, beside the old one and without holding up the
// collectors' writes (CREATE INDEX CONCURRENTLY), then put in its place in one short
// transaction. An index already in the shipped form costs one catalogue read.
#include <string>
#include <string_view>
#include <vector>

class Connection;

struct ShippedIndex {
  std::string name;       // as the catalogue names it
  std::string statement;  // the Jet "create [unique] index <name> on <table>(...)" (UTF-8)
};

// Whether `definition` (the server's pg_get_indexdef) is the index that
// `translated` (a create index in the server's dialect) makes: the same table,
// uniqueness, columns with their order, included columns and condition.
bool SameIndexForm(std::string_view definition, std::string_view translated);

// Builds again every index of `shipped` that the server holds in another form (or
// left invalid by a build that broke off). One program does it at a time: another
// that finds the work taken starts with the old forms, whose rows are the same.
// Each index is rebuilt on its own; one that fails keeps its old form. Throws
// nothing but a lost server's StoreError.
void RebuildChangedIndexes(Connection& db, const std::vector<ShippedIndex>& shipped);
