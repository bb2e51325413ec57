/*
 * Checks ParseCommand with tables of message and expected text. Parse runs the parser and returns
 * either Describe's one-line form of the command or the reason after "error: ", so accepted and
 * refused messages are compared the same way and a new case is one more row.
 */
#include "command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace matchsim {
namespace {

// A parsed command in one line, numbers as a stream writes them.
std::string Describe(const Command& c) {
  std::ostringstream out;
  // There is no default: a kind without a case here comes out as an empty string. The text of a
  // say is left out, so the tables check only that it was accepted.
  switch (c.kind) {
    case Command::Kind::kCreate:
      out << "create";
      break;
    case Command::Kind::kInit:
      out << "init " << c.unum << " " << c.team;
      break;
    case Command::Kind::kBeam:
      out << "beam " << c.vec.x() << " " << c.vec.y() << " " << c.vec.z();
      break;
    case Command::Kind::kSay:
      out << "say";
      break;
    case Command::Kind::kKick:
      out << "kick " << c.angle << " " << c.power;
      break;
    case Command::Kind::kDrive:
      out << "drive " << c.vec.x() << " " << c.vec.y() << " " << c.vec.z();
      break;
  }
  return out.str();
}

std::string Parse(const std::string& body) {
  Command command;
  std::string error;
  if (!ParseCommand(body, &command, &error)) return "error: " + error;
  return Describe(command);
}

TEST(CommandTest, ReadsEveryCommandAsTheAgentWritesIt) {
  // Streams print six significant digits by default, which is why a million comes out as 1e+06,
  // and -0 keeps its sign. The rows also cover swapped init fields, doubled blanks, a tab and
  // parentheses inside a say.
  const std::pair<const char*, const char*> cases[] = {
      {"A(create)", "create"},
      {"A(init (unum 7) (teamname Vantrel))", "init 7 Vantrel"},
      {"A(init (teamname Vantrel) (unum 7))", "init 7 Vantrel"},
      {"A(beam  -8 0  0)\n", "beam -8 0 0"},
      {"A(say hello (world))", "say"},
      {"A(say)", "say"},
      {"A(kick 30 100)", "kick 30 100"},
      {"A(drive 100 -20.5  0)", "drive 100 -20.5 0"},
      {"A(drive -0 1e+06  0)", "drive -0 1e+06 0"},
      {"  A( drive\t1 2 3 ) \n", "drive 1 2 3"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(Parse(body), expected) << body;
}

TEST(CommandTest, RefusesWhatNoAgentSendsAndSaysWhy) {
  // Some rows fix which complaint wins: x is no known command, yet the deep nesting is what gets
  // reported. nan and inf are refused although C's own number readers accept them.
  const std::pair<const char*, const char*> cases[] = {
      {"", "error: not a command: expected A(...)"},
      {"B(create)", "error: not a command: expected A(...)"},
      {"A(fly)", "error: unknown command fly"},
      {"A()", "error: missing command name"},
      {"A(create", "error: missing )"},
      {"A(say hi", "error: missing )"},
      {"A(create) junk", "error: text after the command"},
      {"A(create now)", "error: create takes nothing"},
      {"A(kick 30)", "error: expected 2 numbers"},
      {"A(kick 30 100 5)", "error: expected 2 numbers"},
      {"A(drive 1 2 x)", "error: expected 3 numbers"},
      {"A(drive nan 0 0)", "error: expected 3 numbers"},
      {"A(beam inf 0 0)", "error: expected 3 numbers"},
      {"A(drive (1) 2 3)", "error: expected 3 numbers"},
      {"A(init (unum 7))", "error: init expects (unum N) (teamname NAME)"},
      {"A(init (unum seven) (teamname X))", "error: init expects (unum N) (teamname NAME)"},
      {"A(init unum 7)", "error: init expects (unum N) (teamname NAME)"},
      {"A(x (((((((((((1)))))))))))", "error: lists nested too deeply"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(Parse(body), expected) << body;
}

}  // namespace
}  // namespace matchsim
