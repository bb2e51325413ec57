/*
 * Turns one command body into a Command, or into a reason for refusing it. ParseCommand checks the
 * leading A( and settles say on the raw text; other commands are read into a ParameterStore as one
 * list, whose first atom decides how the remaining elements are read. The helpers put the reason
 * into *error before returning false, so callers just pass the failure up. Fields are filled as
 * reading proceeds, so a refused body can leave a half-filled Command.
 */
#include "command.h"

#include <charconv>
#include <cmath>

#include "moraq/sexpreader.h"

namespace matchsim {
namespace {

using kelvane::ParameterList;

// Deeper lists are refused; no command has more than two levels.
constexpr uint32_t kMaxDepth = 8;

bool Fail(std::string what, std::string* error) {
  *error = std::move(what);
  return false;
}

// The whole atom must be the number: for 12x from_chars stops at the x, so ptr != end refuses it.
// It also accepts inf and nan, hence the isfinite test.
bool ReadFloat(const ParameterList& list, ParameterList::const_iterator it, float* value) {
  const std::string_view atom = list.GetAtom(it);
  if (atom.empty()) return false;
  const char* end = atom.data() + atom.size();
  const auto [ptr, ec] = std::from_chars(atom.data(), end, *value);
  return ec == std::errc() && ptr == end && std::isfinite(*value);
}

// 7.5 is refused, since parsing stops at the point, and a value too large for int is reported
// through ec.
bool ReadInt(const ParameterList& list, ParameterList::const_iterator it, int* value) {
  const std::string_view atom = list.GetAtom(it);
  if (atom.empty()) return false;
  const char* end = atom.data() + atom.size();
  const auto [ptr, ec] = std::from_chars(atom.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// Reads the `count` numbers after the command name into out[0..count).
bool ReadNumbers(const ParameterList& list, int count, float* out, std::string* error) {
  const std::string expected = "expected " + std::to_string(count) + " numbers";
  // The name counts as an element: A(kick 30 100) has size 3 for a count of 2. Checking first
  // keeps the loop inside the list.
  if (static_cast<int>(list.GetSize()) != count + 1) return Fail(expected, error);
  ParameterList::const_iterator it = ++list.begin();
  for (int i = 0; i < count; ++i, ++it) {
    if (!ReadFloat(list, it, &out[i])) return Fail(expected, error);
  }
  return true;
}

// "(unum 7) (teamname Vantrel)", in either order.
bool ReadInit(const ParameterList& list, Command* command, std::string* error) {
  constexpr const char* kExpected = "init expects (unum N) (teamname NAME)";
  bool haveUnum = false;
  bool haveTeam = false;
  for (ParameterList::const_iterator it = ++list.begin(); it != list.end(); ++it) {
    const ParameterList item = list.GetNested(it);
    if (!it->IsList() || item.GetSize() != 2 || item.begin()->IsList() || (++item.begin())->IsList()) {
      return Fail(kExpected, error);
    }
    const std::string_view key = item.GetAtom(item.begin());
    // A unum that is not a whole number, such as 7x, fails this test and the next, so it ends in
    // the same refusal as an unknown key.
    if (key == "unum" && ReadInt(item, ++item.begin(), &command->unum)) {
      haveUnum = true;
    } else if (key == "teamname") {
      command->team = std::string(item.GetAtom(++item.begin()));
      haveTeam = true;
    } else {
      return Fail(kExpected, error);
    }
  }
  // The number of items is not checked, so init with (unum 7) alone gets this far and fails here.
  // A repeated key passes, and its last value stands.
  if (!haveUnum || !haveTeam) return Fail(kExpected, error);
  return true;
}

// The command's list, from the text that follows "A": it must be one list,
// closed, followed by nothing but blanks.
bool ReadCommandList(std::string_view text, kelvane::ParameterStore* store, std::string* error) {
  const moraq::SexpList read = moraq::ReadSexpList(text, store);
  if (read.depth > kMaxDepth) return Fail("lists nested too deeply", error);
  if (!read.closed) return Fail("missing )", error);
  for (std::size_t i = read.end; i < text.size(); ++i) {
    if (!moraq::IsSexpBlank(text[i])) return Fail("text after the command", error);
  }
  return true;
}

}  // namespace

bool ParseCommand(std::string_view body, Command* command, std::string* error) {
  std::size_t start = 0;
  while (start < body.size() && moraq::IsSexpBlank(body[start])) ++start;
  if (body.size() - start < 2 || body[start] != 'A' || body[start + 1] != '(') {
    return Fail("not a command: expected A(...)", error);
  }
  const std::string_view text = body.substr(start + 1);  // from the '('
  // A spoken text may hold anything, brackets included; the simulator passes
  // nothing on, so it only has to be recognised.
  const std::string_view rest = text.substr(1);
  // Matched before any list is read, since the text need not balance its brackets: A(say :))
  // passes, as only the last non-blank must be a bracket. Testing the character after say leaves
  // sayhello to the unknown command refusal.
  if (rest.size() > 3 && rest.substr(0, 3) == "say" && (moraq::IsSexpBlank(rest[3]) || rest[3] == ')')) {
    std::size_t end = rest.size();
    while (end > 0 && moraq::IsSexpBlank(rest[end - 1])) --end;
    if (end == 0 || rest[end - 1] != ')') return Fail("missing )", error);
    command->kind = Command::Kind::kSay;
    return true;
  }
  kelvane::ParameterStore store;
  if (!ReadCommandList(text, &store, error)) return false;
  const ParameterList list = store.GetNested(0);
  if (list.IsEmpty() || list.begin()->IsList()) return Fail("missing command name", error);
  const std::string_view name = list.GetAtom(list.begin());
  // Room for the largest count passed to ReadNumbers: three for beam and drive, while kick fills
  // two.
  float v[3];
  if (name == "create") {
    command->kind = Command::Kind::kCreate;
    if (list.GetSize() != 1) return Fail("create takes nothing", error);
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
  return Fail("unknown command " + std::string(name), error);
}

}  // namespace matchsim
