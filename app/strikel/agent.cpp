/*
 * Turns each message from the link into a world-model update followed by at most one behaviour
 * call. Agent::HandleNext waits in the link's GetInput and passes the link's buffer to Handle,
 * which lets the world model parse before the behaviour acts on it. The behaviour's replies go
 * back through the same CommServer, whose hold gathers them into one write. An Agent may be built
 * only from a complete set of nodes, so callers check what BuildAgentScene returns first.
 */
#include "agent.h"

#include <boost/pointer_cast.hpp>
#include <cassert>
#include <ostream>

#include "commserver.h"
#include "commserver_c.h"
#include "kelvane/core.h"
#include "kicknrun.h"
#include "kicknrun_c.h"
#include "striker_c.h"
#include "worldmodel.h"
#include "worldmodel_c.h"

Console::~Console() = default;

void StreamConsole::Write(std::string_view text) {
  if (mStream != nullptr) {
    mStream->write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

void StreamConsole::Log(const char* text) {
  if (mStream != nullptr) {
    *mStream << text;
    mStream->flush();
  }
}

bool AgentNodes::IsComplete() const { return comm && wm && behave; }

void AgentNodes::SetTeam(const std::string& name, int unum) const {
  behave->SetTeamName(name);
  wm->SetTeamName(name);
  behave->SetTeamUnum(unum);
}

void RegisterAgentClasses(kelvane::Core& core) {
  core.RegisterClassObject(new Class_CommServer, "");
  core.RegisterClassObject(new Class_WorldModel, "");
  core.RegisterClassObject(new Class_KickNRun, "");
  core.RegisterClassObject(new Class_Striker, "");
}

AgentNodes BuildAgentScene(const boost::shared_ptr<kelvane::Core>& core, int readFd, int writeFd,
                           const std::string& behaviour) {
  RegisterAgentClasses(*core);
  AgentNodes nodes;
  // The class makes links on descriptors 3 and 4 only, so this one is built
  // by hand and then given what the class would have given it.
  boost::shared_ptr<CommServer> comm(new CommServer(readFd, writeFd));
  comm->Construct(core, core->GetClass("CommServer"));
  if (core->Install(comm, "/sys/CommServer")) {
    nodes.comm = comm;
  }
  nodes.wm = boost::dynamic_pointer_cast<WorldModel>(core->CreateAt("WorldModel", "/sys/WorldModel"));
  // The behaviour comes last because it looks up the other two nodes by path as it enters the
  // tree; made earlier, it would find neither.
  nodes.behave = boost::dynamic_pointer_cast<Soccer>(core->CreateAt(behaviour, "/sys/Behavior"));
  return nodes;
}

Agent::Agent(const AgentNodes& nodes, Console& console) : mNodes(nodes), mConsole(console) {
  assert(mNodes.IsComplete());
}

bool Agent::HandleNext() {
  if (!mNodes.comm->GetInput()) {
    return false;
  }
  Handle(mNodes.comm->GetMsg());
  return true;
}

void Agent::Handle(const char* msg) {
  // The replies to one message leave together once it is handled.
  CommServer& comm = *mNodes.comm;
  comm.HoldOutput(true);

  const std::string_view text(msg);
  mConsole.Write("Msg von Server an Spieler: ");
  mConsole.Write(text);
  mConsole.Write("\n");

  // The parser gets a copy because `msg` may be the link's own buffer, and the dispatch below
  // still needs its first byte.
  mText.assign(text);
  mNodes.wm->Parse(mText);

  // An empty message has its terminator here and counts as unknown.
  switch (msg[0]) {
    case 'D':
      mNodes.behave->ProcessInitMessage();
      break;
    case 'K':
      mNodes.behave->ProcessThinkTimeMessage();
      break;
    case 'S':
      mNodes.behave->Think();
      break;
    default:
      mConsole.Log("received unknown data: ");
      mConsole.Log(msg);
      mConsole.Log("\n");
      break;
  }

  // Ending the hold sends nothing by itself: without this flush the replies would stay buffered
  // until the next GetInput.
  comm.Flush();
  comm.HoldOutput(false);
}
