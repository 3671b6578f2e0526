// Writing a bitmap image as an indexed PNG, with libpng.
#pragma once

#include <filesystem>
#include <string>

#include "dib_image.h"

// The image's colour table becomes the PNG palette (the image's colour count
// entries), its bit count the PNG bit depth, its bottom-up rows top-down PNG
// rows. False with error set when the file cannot be written.
bool ZamtoolWriteIndexedPng(const std::filesystem::path& file, const CDibImage& image,
                            std::string& error);
