// The length of an Ogg Vorbis file, from its first and last pages only: the sample rate stands in the
// identification header, the number of samples in the last page's granule position.
#pragma once

#include <cstdint>
#include <string>

namespace lk {

// Microseconds; -1 when the file is not Ogg Vorbis or cannot be read.
int64_t oggVorbisLengthUs(const std::string& path);

}  // namespace lk
