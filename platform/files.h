#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// DOS files in the current directory as byte streams. A name that does not exist
// is created empty; an existing regular file, or a link to one, is only ever read,
// and any other kind of name is an access error. Reads past the end give zero
// bytes and leave the position at the end.
using FileNumber = int16_t;

FileNumber OpenFile(std::string_view name);
void CloseFile(FileNumber file);
void CloseAllFiles();

// Fills the whole of `buffer`, as long as it already is.
void ReadBytes(FileNumber file, std::string& buffer);
int16_t ReadInt16(FileNumber file);
int32_t ReadInt32(FileNumber file);

// Byte offsets counted from 0.
int32_t FilePosition(FileNumber file);
void SetFilePosition(FileNumber file, int32_t offset);
