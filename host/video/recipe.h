#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "host/cli/command_line.h"
#include "host/cli/show_recipe.h"

namespace host {

// The tags of a video that begins at `start` in show time, the show's files hashed here.
std::map<std::string, std::string> RecipeTags(const Options& options, machine::Nanos start);
// The same as NAME=VALUE lines, for a file with a comment in place of tags.
std::string RecipeText(const Options& options, machine::Nanos start);

// The folder the show reads its files from.
std::filesystem::path ShowFolder(const Options& options);

// The show's files in `folder` as "name:sha256" words; a missing file as "name:missing".
std::string DataHashes(const std::filesystem::path& folder);

}  // namespace host
