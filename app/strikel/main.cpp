#include "main.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "agent.h"
#include "commserver.h"
#include "kelvane/kelvane.h"
#include "moraq/moraq.h"
#include "soccer.h"
#include "worldmodel.h"

std::string teamName = "Vantrel";
int teamUnum = 0;

namespace {

boost::shared_ptr<CommServer> comm;
boost::shared_ptr<WorldModel> wm;
boost::shared_ptr<Soccer> behave;

// Reads a leading decimal integer as atoi does (blanks, optional sign,
// digits; 0 when there are none), clamped to the range of int instead of
// overflowing.
int ReadInt(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

// True when standard output is /dev/null, as in a league with its logs
// off: there the echo is thrown away by the kernel anyway, so it need not
// be copied, buffered and written first.
bool StdoutIsNull() {
  struct stat out {};
  struct stat null {};
  return fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 &&
         S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev;
}

// The echo is some 1.5 KB a message. On a file, stdio's buffer of one block
// writes it out every two or three turns; a buffer of 16 KiB every ten,
// which spares most turns a system call. Only on a regular file: a terminal
// keeps its lines and a pipe, which someone may read as it comes, its blocks.
void BufferTheEchoOnAFile() {
  static char buffer[16 * 1024];
  struct stat out {};
  if (fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

// The console of the program: standard output, the unknown-data lines
// through Log.
class StdoutConsole : public Console {
 public:
  StdoutConsole() : mEcho(!StdoutIsNull()) {}
  void Write(std::string_view text) override {
    if (mEcho) std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void Log(const char* text) override { ::Log(text); }

 private:
  bool mEcho;
};

}  // namespace

void Log(const char* text) {
  std::fputs(text, stdout);
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
}

void printHelp() {
  std::cout << "\nusage: strikel [options]" << std::endl;
  std::cout << "\noptions:" << std::endl;
  std::cout << " --help      prints this message." << std::endl;
  std::cout << " --teamname  sets the team name. " << std::endl;
  std::cout << " --unum      sets the uniform number." << std::endl;
  std::cout << "\n";
}

void ReadOptions(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--teamname") {
      if (i + 1 < argc) {
        teamName = argv[++i];
        Log("setting teamname to ");
        Log(teamName.c_str());
        Log("\n");
      }
    } else if (arg == "--unum") {
      if (i + 1 < argc) {
        teamUnum = ReadInt(argv[++i]);
        const std::string line = "setting uniform number to " + std::to_string(teamUnum) + "\n";
        Log(line.c_str());
      }
    } else if (arg == "--help") {
      printHelp();
      std::exit(0);
    }
  }
}

int Init(int argc, char** argv, kelvane::Kelvane& root) {
  const boost::shared_ptr<kelvane::Core>& core = root.GetCore();
  RegisterAgentClasses(*core);

  // STRIKEL_SCRIPT names an init script to run instead of the one searched
  // for, so that the two teams of a match can play different scripts. A file
  // it names that cannot be read is an error line; no other script is tried.
  const char* script = std::getenv("STRIKEL_SCRIPT");
#ifdef STRIKEL_INSTALLED_SCRIPTS
  // An installed agent finds the script installed with it, where nothing
  // else is found.
  core->GetScriptServer()->SetInstalledDirectory(STRIKEL_INSTALLED_SCRIPTS);
#endif
  if (script != nullptr && script[0] != '\0') {
    core->GetScriptServer()->Run(script);
  } else {
    core->GetScriptServer()->RunInitScript("strikel.rb", "app/strikel", kelvane::IS_USERLOCAL);
  }

  ReadOptions(argc, argv);

  comm = boost::dynamic_pointer_cast<CommServer>(core->Get("/sys/CommServer"));
  if (!comm) {
    Log("cannot find CommServer\n");
    return 1;
  }
  wm = boost::dynamic_pointer_cast<WorldModel>(core->Get("/sys/WorldModel"));
  if (!wm) {
    Log("cannot find WorldModel\n");
    return 1;
  }
  behave = boost::dynamic_pointer_cast<Soccer>(core->Get("sys/Behavior"));
  if (!behave) {
    Log("cannot find Behavior\n");
    return 1;
  }

  AgentNodes{comm, wm, behave}.SetTeam(teamName, teamUnum);
  return 0;
}

int Run() {
  Log("Strikel started\n");
  StdoutConsole console;
  Agent agent(AgentNodes{comm, wm, behave}, console);
  while (agent.HandleNext()) {
  }
  return 0;
}

int main(int argc, char** argv) {
  // A simulator that goes away while the agent writes must end the agent
  // through its input, not kill it: a failed write is logged instead.
  std::signal(SIGPIPE, SIG_IGN);
  BufferTheEchoOnAFile();

  kelvane::Kelvane root(".vornhal");
  moraq::Moraq moraqRoot(root);

  const int result = Init(argc, argv, root);
  if (result > 0) {
    return result;
  }
  // The init script's interpreter is gone; what it took from the heap goes
  // back to the system rather than staying resident for the whole match.
  malloc_trim(0);
  Run();
  return 0;
}
