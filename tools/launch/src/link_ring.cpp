#include "launch/link_ring.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace launch {

namespace {

// An operation's tag: the agent's index, twice, and whether it reads.
constexpr std::uint64_t kRead = 1;
constexpr std::uint64_t kCancelTag = UINT64_MAX;
// Reads and writes at the pipe's own position.
constexpr std::uint64_t kNoOffset = static_cast<std::uint64_t>(-1);

std::uint64_t Tag(std::size_t agent, std::uint64_t kind) {
  return static_cast<std::uint64_t>(agent) * 2 + kind;
}

}  // namespace

LinkRing::LinkRing(unsigned agents) : mFlying(2 * static_cast<std::size_t>(agents), false) {
  if (agents == 0) return;
  // Two operations an agent and as many to call them off. Completions are
  // taken in only when the parent waits for them, so that the answers wake
  // it once the turn is in rather than as they come (a match: some 2,200
  // fewer context switches in 71,000). Such a ring belongs to the thread
  // that sets it up, as matchsim's only thread does. Kernels before 6.1
  // refuse it and get a plain ring.
  io_uring_params params{};
  params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
  if (io_uring_queue_init_params(4 * agents, &mRing, &params) != 0) {
    params = io_uring_params{};
    if (io_uring_queue_init_params(4 * agents, &mRing, &params) != 0) return;
  }
  // Without waits that end at a time of their own (kernels before 5.11),
  // the timeouts would take places in the ring too: go the usual way there
  // instead.
  mUsable = (params.features & IORING_FEAT_EXT_ARG) != 0;
  if (!mUsable) io_uring_queue_exit(&mRing);
}

LinkRing::~LinkRing() {
  if (mUsable) io_uring_queue_exit(&mRing);
}

AgentProcess::Result LinkRing::Exchange(const std::vector<AgentProcess*>& agents, Deadline deadline) {
  // Two operations an agent: more agents than the ring was made for are
  // left to Flush and Receive.
  if (!mUsable || 2 * agents.size() > mFlying.size()) return AgentProcess::Result::kOk;
  for (std::size_t i = 0; i < agents.size(); ++i) {
    AgentProcess& agent = *agents[i];
    const bool send = agent.sending() && agent.mWriteFd >= 0;
    // A child whose output the parent drains must not wait here on a full
    // output pipe, and frames already buffered are the next Receive's.
    const bool read = agent.mReadFd >= 0 && agent.mOutputFd < 0 && agent.mDecoder.Pending() == 0;
    io_uring_sqe* const writeEntry = send ? NextEntry() : nullptr;
    io_uring_sqe* sqe = writeEntry;
    if (sqe != nullptr) {
      // At most a gigabyte at once; whatever is left goes with Flush.
      const std::size_t size = std::min<std::size_t>(agent.mOutgoing.size() - agent.mSent, 1u << 30);
      io_uring_prep_write(sqe, agent.mWriteFd, agent.mOutgoing.data() + agent.mSent,
                          static_cast<unsigned>(size), kNoOffset);
      io_uring_sqe_set_data64(sqe, Tag(i, 0));
      // The read goes ahead only when the whole message went: one left
      // waiting for room is not answered before it has come.
      if (read) sqe->flags |= IOSQE_IO_LINK;
      mFlying[Tag(i, 0)] = true;
      ++mInFlight;
    }
    sqe = read ? NextEntry() : nullptr;
    if (sqe == nullptr && writeEntry != nullptr) writeEntry->flags &= ~IOSQE_IO_LINK;
    if (sqe != nullptr) {
      size_t room = 0;
      char* space = agent.mDecoder.Space(&room);
      io_uring_prep_read(sqe, agent.mReadFd, space,
                         static_cast<unsigned>(std::min<std::size_t>(room, 1u << 30)), kNoOffset);
      io_uring_sqe_set_data64(sqe, Tag(i, kRead));
      mFlying[Tag(i, kRead)] = true;
      ++mInFlight;
    }
  }
  return Complete(agents, deadline);
}

AgentProcess::Result LinkRing::Complete(const std::vector<AgentProcess*>& agents, Deadline deadline) {
  bool interrupted = false;
  bool calledOff = false;
  while (mInFlight > 0 || mCancels > 0) {
    const bool late = interrupted || (deadline != kNoDeadline && Clock::now() >= deadline);
    if (late && !calledOff) {
      // Whatever has not come by now is the business of Flush and Receive.
      calledOff = true;
      for (std::size_t tag = 0; tag < mFlying.size(); ++tag) {
        io_uring_sqe* sqe = mFlying[tag] ? NextEntry() : nullptr;
        if (sqe == nullptr) continue;
        io_uring_prep_cancel64(sqe, tag, 0);
        io_uring_sqe_set_data64(sqe, kCancelTag);
        ++mCancels;
      }
    }
    int waited = 0;
    if (calledOff || deadline == kNoDeadline) {
      // Called-off operations end at once; this wait has no time limit.
      waited = io_uring_submit_and_wait(&mRing, mInFlight + mCancels);
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      __kernel_timespec wait{};
      wait.tv_sec = static_cast<long long>(left.count() / 1'000'000'000);
      wait.tv_nsec = static_cast<long long>(left.count() % 1'000'000'000);
      io_uring_cqe* first = nullptr;
      waited = io_uring_submit_and_wait_timeout(&mRing, &first, mInFlight, &wait, nullptr);
    }
    unsigned head = 0;
    unsigned seen = 0;
    io_uring_cqe* cqe = nullptr;
    io_uring_for_each_cqe(&mRing, head, cqe) {
      Take(agents, *cqe);
      ++seen;
    }
    io_uring_cq_advance(&mRing, seen);
    // The kernel gives up waiting for all of them only at the deadline or
    // for a signal, and a call that has also handed it new operations says
    // how many instead of EINTR. An early return that was not a signal
    // costs nothing here: the caller carries on where the ring left off.
    if (!calledOff && mInFlight > 0 &&
        (waited == -EINTR || deadline == kNoDeadline || Clock::now() < deadline)) {
      interrupted = true;
    }
  }
  return interrupted ? AgentProcess::Result::kInterrupted : AgentProcess::Result::kOk;
}

io_uring_sqe* LinkRing::NextEntry() {
  // The ring has room for every operation of a turn and a call-off for each;
  // should it be full all the same, what it holds goes to the kernel first.
  io_uring_sqe* sqe = io_uring_get_sqe(&mRing);
  if (sqe == nullptr && io_uring_submit(&mRing) >= 0) sqe = io_uring_get_sqe(&mRing);
  return sqe;
}

void LinkRing::Take(const std::vector<AgentProcess*>& agents, const io_uring_cqe& cqe) {
  const std::uint64_t tag = io_uring_cqe_get_data64(&cqe);
  if (tag == kCancelTag) {
    --mCancels;
    return;
  }
  if (tag >= mFlying.size() || !mFlying[tag]) return;
  mFlying[tag] = false;
  --mInFlight;
  if (cqe.res <= 0) return;  // refused, called off, or the end: for Flush and Receive to find
  AgentProcess& agent = *agents[tag / 2];
  if ((tag & kRead) != 0) {
    agent.mDecoder.Commit(static_cast<size_t>(cqe.res));
  } else {
    agent.mSent += static_cast<size_t>(cqe.res);
  }
}

}  // namespace launch
