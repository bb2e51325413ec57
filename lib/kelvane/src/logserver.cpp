#include "kelvane/logserver.h"

#include <algorithm>
#include <streambuf>
#include <utility>

namespace kelvane {

// Collects text in a fixed area and hands it to the attached streams whose
// mask contains the selected priority: when the area is full, at sync (flush,
// endl), before the priority or the set of streams changes, and at the end.
class LogServer::Buffer : public std::streambuf {
 public:
  struct Target {
    std::ostream* stream;
    std::unique_ptr<std::ostream> owned;  // set when the log server owns it
    unsigned mask;
  };

  Buffer() { setp(mArea, mArea + sizeof mArea); }

  ~Buffer() override { Forward(true); }

  /// Writes the pending text to the streams listening to the current
  /// priority; with `flush` those streams are flushed as well.
  void Forward(bool flush) {
    const std::streamsize n = pptr() - pbase();
    if (n == 0 && !flush) return;
    for (Target& t : mTargets) {
      if ((t.mask & mPriority) == 0) continue;
      if (n > 0) t.stream->write(pbase(), n);
      if (flush) t.stream->flush();
    }
    setp(mArea, mArea + sizeof mArea);
  }

  void SetPriority(unsigned priority) { mPriority = priority; }
  unsigned GetPriority() const { return mPriority; }

  std::vector<Target>& Targets() { return mTargets; }
  const std::vector<Target>& Targets() const { return mTargets; }

  Target* Find(const std::ostream* stream) {
    for (Target& t : mTargets) {
      if (t.stream == stream) return &t;
    }
    return nullptr;
  }

  bool IsListening(unsigned priority) const {
    for (const Target& t : mTargets) {
      if ((t.mask & priority) != 0) return true;
    }
    return false;
  }

 protected:
  int_type overflow(int_type c) override {
    Forward(false);
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override {
    Forward(true);
    return 0;
  }

 private:
  char mArea[4096];
  unsigned mPriority = eNormal;
  std::vector<Target> mTargets;
};

LogServer::LogServer() : std::ostream(nullptr), mBuffer(new Buffer) {
  rdbuf(mBuffer.get());
  Priority(eNormal);
}

LogServer::~LogServer() {
  // The buffer forwards what is left when it is destroyed; detach it from the
  // stream first so nothing can write into it during that.
  rdbuf(nullptr);
  mBuffer.reset();
}

void LogServer::AddStream(std::ostream* stream, unsigned mask) {
  if (stream == nullptr || stream == this) return;
  mBuffer->Forward(false);
  if (Buffer::Target* t = mBuffer->Find(stream)) {
    t->mask = mask;
  } else {
    mBuffer->Targets().push_back(Buffer::Target{stream, nullptr, mask});
  }
  Priority(mBuffer->GetPriority());
}

void LogServer::AddStream(std::unique_ptr<std::ostream> stream, unsigned mask) {
  if (!stream || stream.get() == this) return;
  mBuffer->Forward(false);
  std::ostream* raw = stream.get();
  mBuffer->Targets().push_back(Buffer::Target{raw, std::move(stream), mask});
  Priority(mBuffer->GetPriority());
}

bool LogServer::RemoveStream(const std::ostream* stream) {
  std::vector<Buffer::Target>& targets = mBuffer->Targets();
  auto it = std::find_if(targets.begin(), targets.end(),
                         [stream](const Buffer::Target& t) { return t.stream == stream; });
  if (it == targets.end()) return false;
  mBuffer->Forward(false);
  it->stream->flush();
  targets.erase(it);
  Priority(mBuffer->GetPriority());
  return true;
}

void LogServer::RemoveAllStreams() {
  mBuffer->Forward(true);
  mBuffer->Targets().clear();
  Priority(mBuffer->GetPriority());
}

unsigned LogServer::GetPriorityMask(const std::ostream* stream) const {
  for (const Buffer::Target& t : mBuffer->Targets()) {
    if (t.stream == stream) return t.mask;
  }
  return eNone;
}

bool LogServer::IsListening(unsigned priority) const { return mBuffer->IsListening(priority); }

LogServer& LogServer::Priority(unsigned priority) {
  mBuffer->Forward(false);
  mBuffer->SetPriority(priority);
  if (mBuffer->IsListening(priority)) {
    clear();
  } else {
    // A failed stream makes every insertion return before formatting.
    setstate(std::ios_base::badbit);
  }
  return *this;
}

}  // namespace kelvane
