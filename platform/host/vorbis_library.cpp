/*
 * Looks up libvorbisfile's calls by name at run time and shares them as a read-only table of
 * function pointers.
 */
#include "vorbis_library.h"

#include "run_time_library.h"

namespace lk {

std::string VorbisLibrary::defaultFile() { return "libvorbisfile.so.3"; }

std::shared_ptr<const VorbisLibrary> VorbisLibrary::open(const std::string& file) {
  RunTimeLibrary calls(file);
  if (!calls.opened()) return nullptr;
  // Plain new, as std::make_shared cannot reach the private constructor.
  std::shared_ptr<VorbisLibrary> lib(new VorbisLibrary);
  calls.find(lib->openFile, "ov_fopen");
  calls.find(lib->clear, "ov_clear");
  calls.find(lib->streams, "ov_streams");
  calls.find(lib->info, "ov_info");
  calls.find(lib->pcmTotal, "ov_pcm_total");
  calls.find(lib->read, "ov_read");
  // One check covers all the lookups above; the members have no initial values, so a partly filled
  // table must not get out.
  if (!calls.complete()) return nullptr;
  return lib;
}

}  // namespace lk
