// A loader of real files for the batch tests, over the decoder's C interface
// with the viewer's default palettes, until the tests can open them as
// zam_animation objects.
#pragma once

#include <zamexport/batch.h>

namespace exporttest {

zamexport::AnimationLoader DecoderLoader();

}  // namespace exporttest
