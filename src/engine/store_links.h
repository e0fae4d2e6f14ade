#pragma once
// The two store pages the main menu opens (this game's page, for rating, and the maker's page of
// games), read from content/config/store.json at start-up:
//
//   { "rate": "https://...", "moreGames": "https://..." }
//
// Only these two addresses ever reach the desktop's handler: the file names them on the
// Application, which puts them on its allow list and refuses every other address.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace dh {

// The problems of a parsed store file, one line each (empty = good): both names present, nothing
// else, each an https address of printable characters without blanks.
std::vector<std::string> CheckStoreLinks(const Json& file);

// Reads `path`, checks it and names both addresses on `app`. Throws std::runtime_error
// ("<path>: <reason>") for a missing, unreadable or bad file; `app` is then unchanged.
void LoadStoreLinks(Application& app, const std::string& path);

// What every run does with the application services before its first scene (registered as a
// run-setup hook of the app): names the store pages from <content>/config/store.json. Without the
// file the pages stay closed; a bad file closes them too and writes one log line. (What the game
// writes to the preference store is committed by the engine at the end of every frame.)
void SetUpApplication(Engine& engine);

}  // namespace dh
