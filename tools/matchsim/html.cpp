#include "html.h"

#include <cassert>
#include <string_view>

#include "viewer_html.h"

namespace matchsim {
namespace {

// The viewer's empty data block; the replay lines go between this and its
// end tag.
constexpr std::string_view kDataBlock = "<script type=\"application/x-ndjson\" id=\"match-data\">";

std::string_view ViewerPage() {
  return std::string_view(reinterpret_cast<const char*>(kViewerHtml), sizeof kViewerHtml);
}

// Where the replay lines go in the viewer.
std::size_t DataOffset() {
  const std::size_t block = ViewerPage().find(kDataBlock);
  assert(block != std::string_view::npos && "the viewer has lost its data block");
  return block == std::string_view::npos ? ViewerPage().size() : block + kDataBlock.size();
}

}  // namespace

HtmlWriter::HtmlWriter(const std::string& path)
    : mReplay([this](const std::string& line) { WriteData(line); }) {
  if (!mFile.Open(path, &mError)) return;
  mFile.Write(ViewerPage().substr(0, DataOffset()));
  if (!mFile.Flush(&mError)) mFile.Abandon();
}

HtmlWriter::~HtmlWriter() = default;

void HtmlWriter::WriteData(const std::string& line) {
  // '<' appears only inside JSON strings, where \u003c means the same.
  const std::string_view text(line);
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('<', from)) != std::string::npos; from = at + 1) {
    mFile.Write(text.substr(from, at - from));
    mFile.Write("\\u003c");
  }
  mFile.Write(text.substr(from));
}

bool HtmlWriter::Finish(const MatchResult& result) {
  if (!mFile.open()) return false;
  mReplay.Finish(result);
  mFile.Write(ViewerPage().substr(DataOffset()));
  return mFile.Commit(&mError);
}

}  // namespace matchsim
