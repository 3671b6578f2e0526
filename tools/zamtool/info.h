// zamtool info: the properties of an opened file, as text or JSON. After a
// failed open that read the header, the properties and the failure.
#pragma once

#include <string>

#include "animation_core.h"

std::string ZamtoolInfoText(const std::string& file, const AnimationCore& animation);
std::string ZamtoolInfoJson(const std::string& file, const AnimationCore& animation);
