#include "command.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace matchsim {
namespace {

// One element of an S-expression: a word or a bracketed list of elements.
struct Node {
  bool isList = false;
  std::string_view atom;
  std::vector<Node> items;
};

constexpr int kMaxDepth = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the elements of a list whose opening bracket has been consumed, up to
// and including its closing bracket.
class ListReader {
 public:
  explicit ListReader(std::string_view text) : mText(text) {}

  bool ReadList(Node* list, int depth, std::string* error) {
    if (depth > kMaxDepth) return Fail("lists nested too deeply", error);
    list->isList = true;
    for (;;) {
      SkipBlanks();
      if (mPos == mText.size()) return Fail("missing )", error);
      const char c = mText[mPos];
      if (c == ')') {
        ++mPos;
        return true;
      }
      Node item;
      if (c == '(') {
        ++mPos;
        if (!ReadList(&item, depth + 1, error)) return false;
      } else {
        const std::size_t start = mPos;
        while (mPos < mText.size() && !IsBlank(mText[mPos]) && mText[mPos] != '(' && mText[mPos] != ')')
          ++mPos;
        item.atom = mText.substr(start, mPos - start);
      }
      list->items.push_back(std::move(item));
    }
  }

  void SkipBlanks() {
    while (mPos < mText.size() && IsBlank(mText[mPos])) ++mPos;
  }
  bool AtEnd() const { return mPos == mText.size(); }
  std::string_view Rest() const { return mText.substr(mPos); }
  bool Consume(char c) {
    if (mPos < mText.size() && mText[mPos] == c) {
      ++mPos;
      return true;
    }
    return false;
  }

 private:
  static bool Fail(const char* what, std::string* error) {
    *error = what;
    return false;
  }

  std::string_view mText;
  std::size_t mPos = 0;
};

bool ReadFloat(const Node& node, float* value) {
  if (node.isList || node.atom.empty()) return false;
  const char* end = node.atom.data() + node.atom.size();
  const auto [ptr, ec] = std::from_chars(node.atom.data(), end, *value);
  return ec == std::errc() && ptr == end && std::isfinite(*value);
}

bool ReadInt(const Node& node, int* value) {
  if (node.isList || node.atom.empty()) return false;
  const char* end = node.atom.data() + node.atom.size();
  const auto [ptr, ec] = std::from_chars(node.atom.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// Reads the `count` numbers after the command name into out[0..count).
bool ReadNumbers(const Node& list, int count, float* out, std::string* error) {
  if (static_cast<int>(list.items.size()) != count + 1) {
    *error = "expected " + std::to_string(count) + " numbers";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!ReadFloat(list.items[i + 1], &out[i])) {
      *error = "expected " + std::to_string(count) + " numbers";
      return false;
    }
  }
  return true;
}

// "(unum 7) (teamname Vantrel)", in either order.
bool ReadInit(const Node& list, Command* command, std::string* error) {
  bool haveUnum = false;
  bool haveTeam = false;
  for (std::size_t i = 1; i < list.items.size(); ++i) {
    const Node& item = list.items[i];
    if (!item.isList || item.items.size() != 2 || item.items[0].isList || item.items[1].isList) {
      *error = "init expects (unum N) (teamname NAME)";
      return false;
    }
    const std::string_view key = item.items[0].atom;
    if (key == "unum" && ReadInt(item.items[1], &command->unum)) {
      haveUnum = true;
    } else if (key == "teamname") {
      command->team = std::string(item.items[1].atom);
      haveTeam = true;
    } else {
      *error = "init expects (unum N) (teamname NAME)";
      return false;
    }
  }
  if (!haveUnum || !haveTeam) {
    *error = "init expects (unum N) (teamname NAME)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseCommand(std::string_view body, Command* command, std::string* error) {
  ListReader reader(body);
  reader.SkipBlanks();
  if (!reader.Consume('A') || !reader.Consume('(')) {
    *error = "not a command: expected A(...)";
    return false;
  }
  // A spoken text may hold anything, brackets included; the simulator passes
  // nothing on, so it only has to be recognised.
  const std::string_view rest = reader.Rest();
  if (rest.size() > 3 && rest.substr(0, 3) == "say" && (IsBlank(rest[3]) || rest[3] == ')')) {
    std::size_t end = rest.size();
    while (end > 0 && IsBlank(rest[end - 1])) --end;
    if (end == 0 || rest[end - 1] != ')') {
      *error = "missing )";
      return false;
    }
    command->kind = Command::Kind::kSay;
    return true;
  }
  Node list;
  if (!reader.ReadList(&list, 1, error)) return false;
  reader.SkipBlanks();
  if (!reader.AtEnd()) {
    *error = "text after the command";
    return false;
  }
  if (list.items.empty() || list.items[0].isList) {
    *error = "missing command name";
    return false;
  }
  const std::string_view name = list.items[0].atom;
  float v[3];
  if (name == "create") {
    command->kind = Command::Kind::kCreate;
    if (list.items.size() != 1) {
      *error = "create takes nothing";
      return false;
    }
    return true;
  }
  if (name == "init") {
    command->kind = Command::Kind::kInit;
    return ReadInit(list, command, error);
  }
  if (name == "beam" || name == "drive") {
    command->kind = name == "beam" ? Command::Kind::kBeam : Command::Kind::kDrive;
    if (!ReadNumbers(list, 3, v, error)) return false;
    command->vec = tesk::Vector3f(v[0], v[1], v[2]);
    return true;
  }
  if (name == "kick") {
    command->kind = Command::Kind::kKick;
    if (!ReadNumbers(list, 2, v, error)) return false;
    command->angle = v[0];
    command->power = v[1];
    return true;
  }
  *error = "unknown command " + std::string(name);
  return false;
}

}  // namespace matchsim
