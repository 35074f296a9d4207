#pragma once
// The common links (weblink): names and addresses, each unique. Plain commands
// over the store; each returns the message to show, empty on success. Text is GBK.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Connection;

struct WebLink {
  std::int64_t id = 0;
  std::string name;
  std::string site;
};

// Every link by id.
std::vector<WebLink> LoadLinks(Connection& db);
// The link of that name (the list holds names only).
std::optional<WebLink> LinkByName(Connection& db, const std::string& name);

// Refused when the name or the address is already used.
std::string AddLink(Connection& db, const std::string& name, const std::string& site);
// Refused when another link uses the name or the address; its own are fine.
std::string EditLink(Connection& db, std::int64_t id, const std::string& name, const std::string& site);
std::string DeleteLink(Connection& db, const std::string& name);

// Where a link opens, by the setting pageopenstyle.
enum class LinkOpening { MainPane, ChosenBrowser, DefaultBrowser };
LinkOpening OpeningFor(const std::string& pageopenstyle);
