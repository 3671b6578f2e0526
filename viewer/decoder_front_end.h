// The document's door to the decoding library: by default a decoder object of
// the document's own; tests put a scripted front end in its place to drive
// the document through answers no real file gives.
#pragma once

#include "front_end.h"

class CDecoderFrontEnd : public AnimationFrontEnd {};
