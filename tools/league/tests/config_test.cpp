/*
 * Checks how a flat list of option names and values becomes a LeagueConfig, and how that
 * configuration is written as JSON, read back and compared. Options() supplies one complete valid
 * list and With() replaces a single value in it, so a refused case fails for that option alone.
 * The last test sends a configuration through ConfigJson and ReadConfigJson, then lets
 * ConfigDifferences say what changed.
 */
#include "config.h"

#include <gtest/gtest.h>

namespace league {
namespace {

std::vector<std::string> Options() {
  return {"--a",        "build/strikel",
          "--b",        "env STRIKEL_SCRIPT=k.rb build/strikel",
          "--players",  "3",
          "--cycles",   "300",
          "--noise",    "0.2",
          "--timeout",  "5",
          "--matchsim", "build/matchsim",
          "--user-env", "no"};
}

// Names stand at even indexes and values right after them, hence the step of two. An option that
// is not in Options() changes nothing and raises no error, so a misspelt name would test the valid
// list.
std::vector<std::string> With(const std::string& option, const std::string& value) {
  std::vector<std::string> options = Options();
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] == option) options[i + 1] = value;
  }
  return options;
}

TEST(ConfigTest, ReadsEveryOption) {
  LeagueConfig c;
  std::string error;
  ASSERT_TRUE(ParseConfig(Options(), &c, &error)) << error;
  EXPECT_EQ(c.a, "build/strikel");
  EXPECT_EQ(c.b, "env STRIKEL_SCRIPT=k.rb build/strikel");
  EXPECT_EQ(c.players, 3);
  EXPECT_EQ(c.cycles, 300);
  // Exact comparison holds here because the text 0.2 and the literal 0.2 both give the double
  // nearest to 0.2.
  EXPECT_EQ(c.noise, 0.2);
  EXPECT_EQ(c.timeout, 5.0);
  EXPECT_EQ(c.matchsim, "build/matchsim");
  EXPECT_FALSE(c.userEnv);
}

TEST(ConfigTest, RefusesBadValues) {
  const struct {
    const char* option;
    const char* value;
    const char* error;
  } cases[] = {
      {"--players", "12", "--players takes a number from 1 to 11, not \"12\""},
      {"--players", "", "--players takes a number from 1 to 11, not \"\""},
      {"--cycles", "0", "--cycles takes a number from 1 to 10000000, not \"0\""},
      {"--noise", "nan", "--noise takes degrees from 0 to 45, not \"nan\""},
      {"--noise", "-1", "--noise takes degrees from 0 to 45, not \"-1\""},
      {"--timeout", "0", "--timeout takes seconds above 0 and up to 3600, not \"0\""},
      {"--a", "build/strikel > log",
       "--a takes a command as matchsim's --left-agent does, not \"build/strikel > log\": "},
      {"--b", "'unclosed", "--b takes a command as matchsim's --left-agent does, not \"'unclosed\": "},
      {"--a", "build/strikel\t--x", "--a takes a command on one line, without tabs or control characters"},
      {"--b", "a\nb", "--b takes a command on one line, without tabs or control characters"},
      {"--user-env", "maybe", "--user-env takes yes or no"},
  };
  for (const auto& c : cases) {
    LeagueConfig config;
    std::string error;
    EXPECT_FALSE(ParseConfig(With(c.option, c.value), &config, &error)) << c.option << " " << c.value;
    // Only the beginning is compared: the messages for unparsable commands go on after the last
    // colon with a reason that the table leaves open.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
  }
  // These lists are written out because With() can neither drop nor add an option. The last one
  // has five words, so --matchsim stands without a value. Here the whole message has to match.
  for (const auto& [options, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--b", "x", "--matchsim", "m"}, "--a is missing: agent A's command (scripts/league --help)"},
           {{"--a", "x", "--matchsim", "m"}, "--b is missing: agent B's command"},
           {{"--a", "x", "--b", "y"}, "--matchsim names no program"},
           {{"--a", "x", "--b", "y", "--matchsim", "m", "--seeds", "4"},
            "unknown configuration option --seeds"},
           {{"--a", "x", "--b", "y", "--matchsim"}, "--matchsim needs a value"},
       }) {
    LeagueConfig config;
    std::string why;
    EXPECT_FALSE(ParseConfig(options, &config, &why));
    EXPECT_EQ(why, error);
  }
}

TEST(ConfigTest, MatchOptionsAndUserEnvHaveDefaults) {
  LeagueConfig c;
  std::string error;
  // Just the three options without a default are given; the values checked below come from the
  // defaults.
  ASSERT_TRUE(ParseConfig({"--a", "build/strikel", "--b", "build/strikel", "--matchsim", "build/matchsim"},
                          &c, &error))
      << error;
  EXPECT_EQ(c.players, 11);
  EXPECT_EQ(c.cycles, 3000);
  EXPECT_EQ(c.noise, 0.2);
  EXPECT_EQ(c.timeout, 5.0);
  EXPECT_FALSE(c.userEnv);
}

TEST(ConfigTest, JsonReadsBackAndDifferencesAreNamed) {
  LeagueConfig c;
  std::string error;
  ASSERT_TRUE(ParseConfig(With("--a", "sh -c 'echo \"x\"'"), &c, &error)) << error;
  LeagueConfig back;
  // The command holds both kinds of quotes, so this fails if the JSON writer does not escape them
  // or the reader does not undo it.
  ASSERT_TRUE(ReadConfigJson(ConfigJson(c), &back, &error)) << error;
  EXPECT_TRUE(ConfigDifferences(c, back).empty());
  EXPECT_EQ(back.a, "sh -c 'echo \"x\"'");

  // The same numbers written otherwise are the same configuration.
  LeagueConfig same;
  ASSERT_TRUE(ParseConfig(With("--noise", "0.20"), &same, &error));
  // Puts back the A command of Options(), so that the two configurations differ in nothing but the
  // spelling 0.2 against 0.20.
  c.a = "build/strikel";
  EXPECT_TRUE(ConfigDifferences(c, same).empty());

  LeagueConfig other = c;
  other.cycles = 600;
  other.b = "build/other";
  other.userEnv = true;
  // The order of the arguments matters: the first is reported as "in the folder", the second as
  // "given". Fields that agree, such as A's command here, are not listed.
  EXPECT_EQ(ConfigDifferences(c, other),
            (std::vector<std::string>{
                "B: 'env STRIKEL_SCRIPT=k.rb build/strikel' in the folder, 'build/other' given",
                "cycles: 300 in the folder, 600 given", "user-env: no in the folder, yes given"}));
  // Valid JSON that lacks most of the fields is refused just as text that is no JSON at all; no
  // defaults are filled in.
  EXPECT_FALSE(ReadConfigJson("{\"a\":\"x\"}", &back, &error));
  EXPECT_FALSE(ReadConfigJson("not json", &back, &error));
}

}  // namespace
}  // namespace league
