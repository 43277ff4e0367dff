// The artwork as data: clip timelines (assets/clips/*.clip), pictures (assets/pictures/*.svg) and
// sounds (assets/sounds/sounds.txt naming the files). Timelines are read and checked at start-up; a
// picture is parsed on first use, a sound on first play.
//
// Timeline format, one statement a line, `#` at the start of a word starts a comment:
//   clip NAME                          starts a definition
//   class CLASSNAME                    the C++ class that runs it (optional)
//   frames N                           number of frames (default 1)
//   label FRAME NAME                   a frame label
//   child KIND NAME [key=value...]     a child; KIND is picture, clip, text, input, rect, ellipse or empty;
//                                      NAME is its instance name or _ for none
//     key FRAME [key=value...] [tween] a later keyframe of the child above
//   insert PART.part [frames=A-B]      the child and key lines of clips/PART.part, as if they stood here;
//                                      their children stand on frames A-B unless they say otherwise
// Child keys: src (picture or clip name), frames=A-B or frames=A, x, y, scaleX, scaleY, scale,
// rotation, alpha, visible, tween (interpolate to the next keyframe), hand, takesInput; for text and input:
// text, font, size, bold, color, align (left, centre, right), width, multiline, allow, maxChars,
// tabOrder; for rect and ellipse: w, h, fill (#RRGGBB), fillAlpha, line, lineColor, radius.
// Values may be quoted: text="Play again". Numbers are finite and within sane ranges (positions and
// shape sizes within 100000, scales within 100, text sizes up to 1000, alphas 0-1): anything else is
// a fault, never a picture too big to allocate.
// A class may name labels and checks its timelines must meet (see class_registry.h); they are tried here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "class_registry.h"
#include "clip_definition.h"
#include "picture.h"
#include "text_records.h"

namespace lk {

struct SoundAssetInfo {
  std::string name;
  std::string path;
};

class AssetLibrary {
 public:
  // What a file may hold. Timelines, parts and the sound table are small; a bigger file is a mistake,
  // not a house.
  static constexpr std::size_t kMaxTextBytes = 8u << 20;
  static constexpr std::uintmax_t kMaxPictureBytes = 16u << 20;
  static constexpr std::uintmax_t kMaxSoundBytes = 512u << 20;  // well over an hour of CD-quality WAV
  static constexpr int kMaxFrames = 100000;
  // How deep clips may stand inside clips (the house needs fewer than 20).
  static constexpr size_t kMaxNesting = 64;

  // Reads every timeline under dir/clips and the sound table, checks them against the classes, and
  // checks that every picture and sound they need exists. Throws AssetError on the first fault.
  AssetLibrary(std::string dir, const ClassRegistry& classes);
  // Timelines from text (named `file` in messages); pictures and sounds from `dir` when given.
  AssetLibrary(const ClassRegistry& classes, const std::string& clipText, const std::string& file,
               std::string dir = {});

  const std::string& dir() const { return dir_; }
  const ClipDefinition* definition(std::string_view name) const;
  std::vector<std::string> definitionNames() const;
  // Every definition in name order; for walks over all of them, without a lookup for each.
  std::vector<const ClipDefinition*> definitions() const;
  // A picture by name (dir/pictures/NAME.svg); nullptr when there is no such file. The first request
  // reads it; when that fails, `fault` (if given) gets "PATH: why", once per picture.
  std::shared_ptr<PictureAsset> picture(const std::string& name, std::string* fault = nullptr);
  // How picture files are read; the host installs the drawing library's reader. Until then (and
  // with nullptr) every picture fails to load with a fault that says so. Pictures opened before
  // keep their old reader.
  void setPictureReader(std::shared_ptr<PictureReader> reader);
  PictureReader& pictureReader() const { return *reader_; }
  bool readsPictures() const { return !dynamic_cast<const NoPictureReader*>(reader_.get()); }
  const SoundAssetInfo* sound(std::string_view name) const;
  std::vector<std::string> soundNames() const;

  // Parses every picture now; returns the faults found (for the asset check and the tests).
  std::vector<std::string> checkAllPictures();

  // Parsing one timeline file's text (used by the loader and the tests).
  // `clipsDir` is where `insert` finds its parts.
  static std::vector<ClipDefinition> parseClipText(const std::string& text, const std::string& file,
                                                   const std::string& clipsDir = {});

 private:
  void loadClipFiles();
  void loadSoundTable();
  void resolve(const ClassRegistry& classes);
  std::string dir_;
  std::map<std::string, std::unique_ptr<ClipDefinition>, std::less<>> defs_;
  std::shared_ptr<PictureReader> reader_ = std::make_shared<NoPictureReader>();
  std::map<std::string, std::shared_ptr<PictureAsset>, std::less<>> pictures_;
  std::set<std::string, std::less<>> faultsUntold_;  // pictures that failed where no one could report it
  std::map<std::string, SoundAssetInfo, std::less<>> sounds_;
};

}  // namespace lk
