// zamtool info: the properties of an opened document, as text or JSON.
#pragma once

#include <string>

#include "zam_doc.h"

std::string ZamtoolInfoText(const std::string& file, const CZAMMultiViewDoc& document);
std::string ZamtoolInfoJson(const std::string& file, const CZAMMultiViewDoc& document);

// text as a JSON string literal, quotes included.
std::string ZamtoolJsonString(const std::string& text);
