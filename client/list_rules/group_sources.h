#pragma once
// Whether the keywords collect from a group of sources, and adding a group to the
// keywords' collection sources (keystrings.source, a comma-separated list of
// "系统内置" and group names): a source of a group that no keyword names is read
// by the collector, but nothing it finds is ever stored.
#include <string>

class Connection;

// True when an enabled keyword takes part for the group, by the collector's test.
bool AnyKeywordCollectsFrom(Connection& conn, const std::string& group);
// Appends the group to the source list of every keyword (clsid 0) or of the keywords of
// one category, where it is not there yet. Returns how many keywords changed.
int AddGroupToKeywords(Connection& conn, const std::string& group, int clsid = 0);
