#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "host/cli/command_line.h"
#include "host/cli/show_recipe.h"
#include "host/session/show_session.h"

namespace host {

// The tags of a video of `session` that begins at `start` in show time, the
// show's files hashed here. A window's recipe says the time of day it took
// from the local clock.
std::map<std::string, std::string> RecipeTags(const Options& options, const ShowSession& session,
                                              machine::Nanos start);

// The folder the show reads its files from.
std::filesystem::path ShowFolder(const Options& options);

// The show's files in `folder` as "name:sha256" words; a missing file as "name:missing".
std::string DataHashes(const std::filesystem::path& folder);

}  // namespace host
