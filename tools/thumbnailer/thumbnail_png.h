// Writes a thumbnail as an RGBA PNG: under a temporary name beside the output,
// renamed over it once complete, so that a failure leaves nothing behind.
#pragma once

#include <string>

#include "thumbnail_scale.h"

bool ThumbnailWritePng(const std::string& path, const ThumbnailImage& image, std::string& error);
