// Many agents' turns in one system call.
//
// A simulator that plays 22 agents in lockstep writes a message to each and
// then reads each one's answer: 44 system calls and more a cycle, each of
// them dear on a virtual machine. A LinkRing hands all of that to the kernel
// at once through io_uring: every agent's waiting frames are written and its
// answer's first bytes read as they come, while the parent waits once for
// the lot. What it leaves undone (a pipe that took only part of a message,
// an answer still arriving at the deadline, a child that has gone) is left
// exactly as it stands for AgentProcess's own Flush and Receive, which then
// carry on as if they had done the part done here themselves.
#ifndef LAUNCH_LINK_RING_H_
#define LAUNCH_LINK_RING_H_

#include <liburing.h>

#include <vector>

#include "launch/agent_process.h"

namespace launch {

class LinkRing {
 public:
  /// Sets up a ring for up to `agents` agents; a kernel that has no io_uring
  /// or refuses it (a sandbox that filters it, say) leaves the ring unusable,
  /// and the parent then goes the usual way. Only the thread that made the
  /// ring may use it.
  explicit LinkRing(unsigned agents);
  ~LinkRing();
  LinkRing(const LinkRing&) = delete;
  LinkRing& operator=(const LinkRing&) = delete;

  bool usable() const { return mUsable; }

  /// For each of `agents` (none null, each at most once, at most the number
  /// the ring was made for): sends what waits to be sent, as far as its
  /// pipe takes it, and then, when all of it went, reads once into its frame
  /// decoder whatever the agent answers, waiting until every one of them has
  /// answered something or `deadline` has come. An agent with frames still
  /// unread from before, or whose output goes to a pipe the parent drains,
  /// is only sent to. kInterrupted when a signal ended the wait; kOk
  /// otherwise, at the deadline too: nothing is decided here, Flush and
  /// Receive find what is left. Every read and write given to the kernel is
  /// done or called off before this returns.
  AgentProcess::Result Exchange(const std::vector<AgentProcess*>& agents, Deadline deadline);

 private:
  /// Waits for the completion of every operation in flight, calling off
  /// those not done by `deadline` (or at once after an interruption).
  AgentProcess::Result Complete(const std::vector<AgentProcess*>& agents, Deadline deadline);
  /// A free entry of the submission queue.
  io_uring_sqe* NextEntry();
  /// Takes in one completion.
  void Take(const std::vector<AgentProcess*>& agents, const io_uring_cqe& cqe);

  io_uring mRing{};
  bool mUsable = false;
  std::vector<bool> mFlying;  // by tag, two an agent: the operation is with the kernel
  unsigned mInFlight = 0;     // reads and writes with the kernel
  unsigned mCancels = 0;      // calls to call them off, not yet answered
};

}  // namespace launch

#endif  // LAUNCH_LINK_RING_H_
