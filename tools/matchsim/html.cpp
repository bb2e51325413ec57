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
    : mFile(std::fopen(path.c_str(), "w")), mReplay([this](const std::string& line) { WriteData(line); }) {
  if (mFile != nullptr) std::fwrite(ViewerPage().data(), 1, DataOffset(), mFile);
}

HtmlWriter::~HtmlWriter() {
  if (mFile != nullptr) std::fclose(mFile);
}

void HtmlWriter::WriteData(const std::string& line) {
  if (mFile == nullptr) return;
  // '<' appears only inside JSON strings, where \u003c means the same.
  std::size_t from = 0;
  for (std::size_t at; (at = line.find('<', from)) != std::string::npos; from = at + 1) {
    std::fwrite(line.data() + from, 1, at - from, mFile);
    std::fputs("\\u003c", mFile);
  }
  std::fwrite(line.data() + from, 1, line.size() - from, mFile);
}

bool HtmlWriter::Finish(const MatchResult& result) {
  if (mFile == nullptr) return false;
  mReplay.Finish(result);
  const std::string_view rest = ViewerPage().substr(DataOffset());
  std::fwrite(rest.data(), 1, rest.size(), mFile);
  const bool failed = std::ferror(mFile) != 0;
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  return !failed && closed;
}

}  // namespace matchsim
