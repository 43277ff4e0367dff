// librsvg's first picture in a process costs 2-5 ms of start of its own (GIO's files, libxml2, its
// types), whichever picture it is. A thread takes that on a tiny picture of its own while the clip
// files are read, so that the first screen's pictures are read at their own cost.
#pragma once

namespace lk {

// The start lasts as long as what startLoadingSvg returns: its thread ends with it, before the
// process exits.
class SvgLoading {
 public:
  SvgLoading() = default;
  SvgLoading(const SvgLoading&) = delete;
  SvgLoading& operator=(const SvgLoading&) = delete;
  ~SvgLoading();
};
[[nodiscard]] SvgLoading startLoadingSvg();

// Before any picture is parsed: waits for a start under way to end, since two threads must not start
// librsvg at once (libxml2 starts its parser unguarded). Cheap once it has ended or when none was made.
void awaitSvgStart();

}  // namespace lk
