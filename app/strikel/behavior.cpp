/*
 * Finds the world model and the link by path when the node enters the tree, and answers turn
 * messages over that link until the node leaves it. The handlers all reply through Send, which
 * reports an error instead when there is no link. Think is virtual, so a derived class can act on
 * a sensation.
 */
#include "behavior.h"

#include <boost/pointer_cast.hpp>

#include "commserver.h"
#include "kelvane/core.h"
#include "kelvane/logserver.h"
#include "worldmodel.h"

Behavior::Behavior() : kelvane::Leaf("<unnamed>") {}

Behavior::~Behavior() = default;

void Behavior::OnLink() {
  boost::shared_ptr<kelvane::Core> core = GetCore();
  if (core) {
    mWM = boost::dynamic_pointer_cast<WorldModel>(core->Get("/sys/WorldModel"));
  }
  if (!mWM) {
    GetLog()->Error() << "ERROR: (Behavior) cannot find WorldModel\n";
  }
  if (core) {
    mComm = boost::dynamic_pointer_cast<CommServer>(core->Get("/sys/CommServer"));
  }
  if (!mComm) {
    GetLog()->Error() << "ERROR: (Behavior) cannot find CommServer\n";
  }
}

void Behavior::OnUnlink() {
  // Dropping both pointers here keeps a node outside the tree from holding the others alive.
  mWM.reset();
  mComm.reset();
}

void Behavior::ProcessInitMessage() {
  GetLog()->Debug() << "(Behavior) received init message.\n";
  Send(DoneInitMessage());
}

void Behavior::ProcessThinkTimeMessage() {
  GetLog()->Debug() << "(Behavior) think Time Message.\n";
  Send(DoneThinkingMessage());
}

void Behavior::Think() { Send(DoneThinkingMessage()); }

void Behavior::Send(const char* text) {
  if (!mComm) {
    GetLog()->Error() << "ERROR: (Behavior) no link to the server, cannot send " << text << "\n";
    return;
  }
  mComm->PutOutput(text);
}
