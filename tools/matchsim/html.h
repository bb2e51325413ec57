// The match as a web page that plays it. The page is the viewer
// (viewer/viewer.html, built into the program) with the match's replay lines
// in its data block; it needs nothing else, not even a network.
#ifndef MATCHSIM_HTML_H_
#define MATCHSIM_HTML_H_

#include <string>

#include "match.h"
#include "output_file.h"
#include "replay.h"

namespace matchsim {

/// Writes the page of one match as the match goes, so that a long match does
/// not pile up in memory. The page records the match through a ReplayWriter
/// of its own and holds exactly the lines a replay file would, except that
/// every '<' is written as \u003c (the same JSON text), so that nothing an
/// agent said can end the data block or start markup.
class HtmlWriter {
 public:
  /// Opens `path` as an OutputFile (output_file.h) and writes the viewer up
  /// to its data block now, so that a path that cannot be written is known
  /// before the match; check ok(), and error() for the reason.
  explicit HtmlWriter(const std::string& path);
  ~HtmlWriter();
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;

  bool ok() const { return mFile.open(); }
  /// Why the page could not be written; empty while it could.
  const std::string& error() const { return mError; }
  /// The observer to add to the match; owned by this writer.
  ReplayWriter* recorder() { return &mReplay; }
  /// Writes the result line and the rest of the viewer and closes the file,
  /// which then takes its name; false if anything could not be written.
  bool Finish(const MatchResult& result);

 private:
  void WriteData(const std::string& line);

  OutputFile mFile;
  std::string mError;
  ReplayWriter mReplay;  // writes through WriteData
};

}  // namespace matchsim

#endif  // MATCHSIM_HTML_H_
