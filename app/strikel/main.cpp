#include "main.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "commserver.h"
#include "commserver_c.h"
#include "kelvane/kelvane.h"
#include "kicknrun_c.h"
#include "moraq/moraq.h"
#include "soccer.h"
#include "worldmodel.h"
#include "worldmodel_c.h"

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
  core->RegisterClassObject(new Class_CommServer, "");
  core->RegisterClassObject(new Class_WorldModel, "");
  core->RegisterClassObject(new Class_KickNRun, "");

  // STRIKEL_SCRIPT names an init script to run instead of the one searched
  // for, so that the two teams of a match can play different scripts. A file
  // it names that cannot be read is an error line; no other script is tried.
  const char* script = std::getenv("STRIKEL_SCRIPT");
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

  behave->SetTeamName(teamName);
  wm->SetTeamName(teamName);
  behave->SetTeamUnum(teamUnum);
  return 0;
}

int Run() {
  Log("Strikel started\n");
  // One string for the parser's copy of every message, so that its
  // capacity is reused.
  std::string text;
  // The replies to a message leave together once it is handled.
  comm->HoldOutput(true);
  while (comm->GetInput()) {
    const char* msg = comm->GetMsg();
    std::cout << "Msg von Server an Spieler: " << msg << "\n";

    // The link assembles outgoing frames in the buffer that holds the
    // message, so everything needed from it is taken before a handler runs.
    text.assign(msg);
    wm->Parse(text);
    switch (msg[0]) {
      case 'D':
        behave->ProcessInitMessage();
        break;
      case 'K':
        behave->ProcessThinkTimeMessage();
        break;
      case 'S':
        behave->Think();
        break;
      default:
        Log("received unknown data: ");
        Log(msg);
        Log("\n");
        break;
    }
    comm->Flush();
  }
  return 0;
}

int main(int argc, char** argv) {
  // A simulator that goes away while the agent writes must end the agent
  // through its input, not kill it: a failed write is logged instead.
  std::signal(SIGPIPE, SIG_IGN);

  kelvane::Kelvane root(".vornhal");
  moraq::Moraq moraqRoot(root);

  const int result = Init(argc, argv, root);
  if (result > 0) {
    return result;
  }
  Run();
  return 0;
}
