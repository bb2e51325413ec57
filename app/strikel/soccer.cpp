/*
 * Writes a player's decisions as simulator commands and paces them by counting sensations. The
 * opening sensations create and initialise the body, with idle ones between, and later ones run
 * Behave; the done message goes out last each time. Team name and number must be set before the
 * init command, which reads them when it is sent. The last drive sent is remembered so that an
 * unchanged one is not repeated.
 */
#include "soccer.h"

#include <climits>
#include <cmath>

#include "commandtext.h"
#include "kelvane/logserver.h"

using tesk::Vector3f;

namespace {

bool IsFinite(const Vector3f& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

// The remembered drive starts at zero, so a first drive of zero counts as unchanged and is not
// sent.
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
  // Stored only after sending: a refused force leaves the old one here, so the next comparison is
  // still with what was really sent.
  mDriveVec = force;
}

void Soccer::Think() {
  GetLog()->Debug() << "received sensation " << mSensationCount << "\n";
  // Counts 1 to 4 match no branch; those sensations only get the done message.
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
