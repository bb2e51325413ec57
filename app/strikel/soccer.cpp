#include "soccer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "kelvane/logserver.h"

using tesk::Vector3f;

namespace {

bool IsFinite(const Vector3f& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The body of one command, written in place. Numbers appear as a default
// std::ostream writes a float: the shorter of fixed and exponent form with 6
// significant digits, as printf's %g ("-0", "0.5", "1e+06", "1e-05").
// std::to_chars with the general format and a precision is defined as that
// very conversion, without printf's format parsing and arbitrary-precision
// arithmetic. Only finite numbers are written.
class CommandText {
 public:
  CommandText& operator<<(std::string_view text) {
    const size_t size = std::min(text.size(), static_cast<size_t>(mLast - mEnd));
    std::memcpy(mEnd, text.data(), size);
    mEnd += size;
    return *this;
  }
  CommandText& operator<<(float value) {
    // A number that does not fit is left out; none comes near (see mText).
    const std::to_chars_result r =
        std::to_chars(mEnd, mLast, static_cast<double>(value), std::chars_format::general, 6);
    if (r.ec == std::errc()) mEnd = r.ptr;
    return *this;
  }
  /// The body, NUL-terminated.
  const char* c_str() {
    *mEnd = '\0';
    return mText;
  }

 private:
  // The longest body is 48 bytes: "A(beam  ", three numbers of at most 12
  // characters ("-3.40282e+38"), their blanks and ")\n".
  char mText[96];
  char* const mLast = mText + sizeof mText - 1;  // room for the terminator
  char* mEnd = mText;
};

}  // namespace

Soccer::Soccer() : mTeamName("unnamed"), mTeamUnum(0), mSensationCount(0), mDriveVec(0, 0, 0) {}

Soccer::~Soccer() = default;

void Soccer::CreateAgent() {
  GetLog()->Debug() << "creating agent\n";
  Send("A(create)");
}

void Soccer::InitAgent() {
  GetLog()->Debug() << "sending init command\n";
  Send("A(init (unum " + std::to_string(mTeamUnum) + ") (teamname " + mTeamName + "))");
}

void Soccer::Beam(const Vector3f& pos) {
  GetLog()->Debug() << "beaming [" << pos.x() << " " << pos.y() << " " << pos.z() << "]\n";
  if (!IsFinite(pos)) {
    GetLog()->Error() << "ERROR: (Soccer) beam position is not finite, not sent\n";
    return;
  }
  CommandText body;
  body << "A(beam  " << pos.x() << " " << pos.y() << "  " << pos.z() << ")\n";
  Send(body.c_str());
}

void Soccer::Say(const std::string& text) { Send("A(say " + text + ")"); }

void Soccer::Kick(float angle, float power) {
  GetLog()->Debug() << "kicking Ball"
                    << " angle=" << angle << " power=" << power << "\n";
  if (!std::isfinite(angle) || !std::isfinite(power)) {
    GetLog()->Error() << "ERROR: (Soccer) kick is not finite, not sent\n";
    return;
  }
  CommandText body;
  body << "A(kick " << angle << " " << power << ")";
  Send(body.c_str());
}

void Soccer::Drive(const Vector3f& force) {
  GetLog()->Debug() << "driving [" << force.x() << " " << force.y() << " " << force.z() << "]\n";
  if (force == mDriveVec) {
    GetLog()->Debug() << "not changing drive vector\n";
    return;
  }
  if (!IsFinite(force)) {
    GetLog()->Error() << "ERROR: (Soccer) drive force is not finite, not sent\n";
    return;
  }
  CommandText body;
  body << "A(drive " << force.x() << " " << force.y() << "  " << force.z() << ")";
  Send(body.c_str());
  mDriveVec = force;
}

void Soccer::Think() {
  GetLog()->Debug() << "received sensation " << mSensationCount << "\n";
  if (mSensationCount == 0) {
    CreateAgent();
  } else if (mSensationCount == 5) {
    InitAgent();
  } else if (mSensationCount > 5) {
    Behave();
  }
  // The count saturates instead of overflowing; from the seventh sensation
  // on its exact value no longer matters.
  if (mSensationCount < INT_MAX) {
    ++mSensationCount;
  }
  Send(DoneThinkingMessage());
}
