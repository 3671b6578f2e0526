// Writing palette indices as an indexed PNG, with libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "palette.h"

// indices holds width x height palette indices, rows top row first; the PNG
// gets bitDepth bits a pixel (1, 2, 4 or 8) and palette as its PLTE chunk,
// and with transparent 0 or more a tRNS chunk that makes that index
// transparent.
// False with error set when there is no such picture or the file cannot be
// written.
bool ZamtoolWriteIndexedPng(const std::filesystem::path& file, int width, int height, int bitDepth,
                            std::span<const PaletteEntry> palette,
                            std::span<const std::uint8_t> indices, int transparent, std::string& error);
