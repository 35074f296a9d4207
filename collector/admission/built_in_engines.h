#pragma once
// The built-in search engines of the collection lines, by the tag they go by in
// news.ini [hosts], in the monitor's lines and in collectstate, with the name a user
// knows them by and the setting that switches their group on. Each can also be
// switched off alone (news.ini [engines], "<tag>=off"), for a service whose pages
// no longer read.
#include <string>
#include <string_view>
#include <vector>

struct BuiltInEngine {
  const char* tag;
  const char* name;      // UTF-8
  const char* setting;   // UTF-8: the switch of the system settings that runs the group
};

// The engines in the order the lines run them.
const std::vector<BuiltInEngine>& BuiltInEngines();

// The tags of the engines switched off in news.ini of the folder.
std::vector<std::string> EnginesSwitchedOff(const std::string& folder);
// Writes the engine's switch into news.ini of the folder.
void SwitchEngine(const std::string& folder, const std::string& tag, bool on);
