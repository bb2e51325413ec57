#include "html.h"

#include <cassert>

#include "viewer_html.h"

namespace matchsim {
namespace {

// The viewer's empty data block; the replay goes between this and its end tag.
constexpr char kDataBlock[] = "<script type=\"application/x-ndjson\" id=\"match-data\">";

}  // namespace

std::string RenderHtml(const std::string& replay) {
  const std::string viewer(reinterpret_cast<const char*>(kViewerHtml), sizeof kViewerHtml);
  const std::size_t block = viewer.find(kDataBlock);
  assert(block != std::string::npos && "the viewer has lost its data block");
  const std::size_t at = block == std::string::npos ? viewer.size() : block + sizeof kDataBlock - 1;

  std::string page;
  page.reserve(viewer.size() + replay.size() + replay.size() / 64);
  page.append(viewer, 0, at);
  for (char c : replay) {
    if (c == '<') {
      page += "\\u003c";
    } else {
      page += c;
    }
  }
  page.append(viewer, at, std::string::npos);
  return page;
}

HtmlWriter::HtmlWriter(const std::string& path) : mFile(std::fopen(path.c_str(), "w")) {}

HtmlWriter::~HtmlWriter() {
  if (mFile != nullptr) std::fclose(mFile);
}

bool HtmlWriter::Finish(const MatchResult& result) {
  if (mFile == nullptr) return false;
  mReplay.Finish(result);
  const std::string page = RenderHtml(mReplay.text());
  const bool written = std::fwrite(page.data(), 1, page.size(), mFile) == page.size();
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  return written && closed;
}

}  // namespace matchsim
