// The match as a web page that plays it. The page is the viewer
// (viewer/viewer.html, built into the program) with the match's replay lines
// embedded in its data block; it needs nothing else, not even a network.
#ifndef MATCHSIM_HTML_H_
#define MATCHSIM_HTML_H_

#include <cstdio>
#include <string>

#include "match.h"
#include "replay.h"

namespace matchsim {

/// The viewer page with `replay` (lines as a replay file holds them) in its
/// data block. Every '<' in the data is written as \u003c, which JSON reads
/// back as the same character, so no text from the match can end the block
/// or start markup.
std::string RenderHtml(const std::string& replay);

/// Writes the page of one match. The page records the match through a
/// ReplayWriter of its own, so that it holds exactly what a replay file would.
class HtmlWriter {
 public:
  /// Creates `path` now, so that a path that cannot be written is known
  /// before the match; check ok().
  explicit HtmlWriter(const std::string& path);
  ~HtmlWriter();
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;

  bool ok() const { return mFile != nullptr; }
  /// The observer to add to the match; owned by this writer.
  ReplayWriter* recorder() { return &mReplay; }
  /// Writes the page and closes the file; false if it could not be written.
  bool Finish(const MatchResult& result);

 private:
  std::FILE* mFile;
  ReplayWriter mReplay;  // in memory
};

}  // namespace matchsim

#endif  // MATCHSIM_HTML_H_
