/*
 * Lets a test play the simulator against the agent inside one process. Handle gives a message to
 * the agent core directly, the replies go into the out pipe, and ReadFrames decodes them at its
 * other end, while log and console text gather in string streams that the Take methods empty. The
 * remaining functions turn chosen world positions into percept text: PerceptOf does the geometry,
 * Pol the formatting, and the Seen and Vision helpers wrap the result.
 */
#include "scene.h"

#include <unistd.h>

#include <boost/pointer_cast.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelvane/logserver.h"
#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"

namespace strikel_test {

using tesk::Vector3f;

// If pipe() fails, both ends keep their -1 and the close methods skip them.
Pipe::Pipe() {
  int fds[2];
  if (pipe(fds) == 0) {
    read = fds[0];
    write = fds[1];
  }
}

Pipe::~Pipe() {
  CloseRead();
  CloseWrite();
}

void Pipe::CloseRead() {
  if (read >= 0) close(read);
  // Marks the end as closed, so a test may close it early and the destructor will not close a
  // descriptor number that has been reused since.
  read = -1;
}

void Pipe::CloseWrite() {
  if (write >= 0) close(write);
  write = -1;
}

void WriteMessage(int fd, const std::string& body) { quorvin::WriteAll(fd, quorvin::EncodeFrame(body)); }

std::vector<std::string> ReadFrames(int fd) {
  // The agent's frames are at most as long as its buffer.
  std::vector<std::string> frames;
  if (!quorvin::ReadAvailableFrames(fd, quorvin::ReadBuffFD::kMaxMessageLength + 1, &frames)) {
    // The marker is an extra entry, so a test comparing the frames it got notices a truncated one.
    frames.push_back("<incomplete frame>");
  }
  return frames;
}

// Members are initialised in the order the header declares them, which the nodes need: the roots
// and both pipes must exist before BuildAgentScene uses them. The cast leaves mBehavior null when
// `behaviour` names a class that is not a KickNRun; soccer() still works then.
Scene::Scene(const std::string& teamName, int unum, const std::string& behaviour)
    : mTeamName(teamName),
      mUnum(unum),
      mRoot(".vornhal-test"),
      mMoraq(mRoot),
      mConsole(&mConsoleText),
      mNodes(BuildAgentScene(mRoot.GetCore(), mIn.read, mOut.write, behaviour)),
      mBehavior(boost::dynamic_pointer_cast<KickNRun>(mNodes.behave)),
      mAgent(mNodes, mConsole) {
  mRoot.GetCore()->GetLogServer()->AddStream(&mLog, kelvane::LogServer::eDebug | kelvane::LogServer::eError);
  mNodes.SetTeam(teamName, unum);
  // Discards log text from the set-up, so a test's first TakeLog returns only what the test
  // caused.
  TakeLog();
}

// mLog is destroyed before mRoot, so the log server must drop its pointer to it here.
Scene::~Scene() { mRoot.GetCore()->GetLogServer()->RemoveStream(&mLog); }

std::vector<std::string> Scene::Handle(const std::string& message) {
  mAgent.Handle(message.c_str());
  mRoot.GetCore()->GetLogServer()->flush();
  return ReadFrames(mOut.read);
}

// Calls Think directly, so no message is parsed on the way. The frames and log text this produces
// are thrown away, which keeps them out of the next Handle and TakeLog results.
void Scene::SkipStartUp() {
  for (int i = 0; i < 6; ++i) {
    mNodes.behave->Think();
  }
  ReadFrames(mOut.read);
  TakeLog();
}

std::string Scene::TakeLog() {
  mRoot.GetCore()->GetLogServer()->flush();
  std::string text = mLog.str();
  mLog.str("");
  return text;
}

std::string Scene::TakeConsole() {
  std::string text = mConsoleText.str();
  mConsoleText.str("");
  return text;
}

bool Scene::AddBehavior(const boost::shared_ptr<Soccer>& behavior, const std::string& path) {
  behavior->Construct(core(), boost::shared_ptr<kelvane::Class>());
  // On failure the behaviour stays constructed but gets neither team name nor number.
  if (!core()->Install(behavior, path)) return false;
  behavior->SetTeamName(mTeamName);
  behavior->SetTeamUnum(mUnum);
  return true;
}

// For an observer at the origin and a target at (3, 4, 0), the left side gets distance 5 and theta
// about 53.13; the right side works with (-3, -4, 0) and gets about -126.87. Differences are taken
// in double and rounded to float only at the end.
WorldModel::VisionSense PerceptOf(const Vector3f& observer, const Vector3f& target, TeamIndex side) {
  const double s = (side == TI_RIGHT) ? -1.0 : 1.0;
  const double dx = s * (static_cast<double>(target.x()) - observer.x());
  const double dy = s * (static_cast<double>(target.y()) - observer.y());
  const double dz = s * (static_cast<double>(target.z()) - observer.z());
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double deg = 180.0 / M_PI;
  const double theta = std::atan2(dy, dx) * deg;
  // A target at the observer's own position has distance 0, and 0 / 0 would make phi NaN.
  const double phi = distance > 0 ? std::asin(dz / distance) * deg : 0.0;
  return WorldModel::VisionSense(static_cast<float>(distance), static_cast<float>(theta),
                                 static_cast<float>(phi));
}

std::string Pol(const WorldModel::VisionSense& sense) {
  char text[128];
  // Nine significant digits identify any float, and each number takes at most 15 characters, so
  // the buffer cannot truncate the text.
  std::snprintf(text, sizeof text, "(pol %.9g %.9g %.9g)", sense.distance, sense.theta, sense.phi);
  return text;
}

// The origin is the field's centre, so the default size puts flag1l at (-52.5, -34, 0) and flag2r
// at (52.5, 34, 0).
FieldFlags::FieldFlags(float length, float width)
    : flag1l(-length / 2, -width / 2, 0),
      flag2l(-length / 2, width / 2, 0),
      flag1r(length / 2, -width / 2, 0),
      flag2r(length / 2, width / 2, 0) {}

std::string VisionOfFlags(const Vector3f& observer, TeamIndex side, const std::string& extra,
                          const FieldFlags& flags) {
  return "(Vision (Flag1_l " + Pol(PerceptOf(observer, flags.flag1l, side)) + ") (Flag2_l " +
         Pol(PerceptOf(observer, flags.flag2l, side)) + ") (Flag1_r " +
         Pol(PerceptOf(observer, flags.flag1r, side)) + ") (Flag2_r " +
         Pol(PerceptOf(observer, flags.flag2r, side)) + ")" + extra + ")";
}

std::string BallSeen(const Vector3f& observer, const Vector3f& ball, TeamIndex side) {
  // The leading space lets results be joined directly and passed as `extra`.
  return " (Ball " + Pol(PerceptOf(observer, ball, side)) + ")";
}

std::string PlayerSeen(const Vector3f& observer, const Vector3f& player, TeamIndex side,
                       const std::string& team, int id) {
  return " (Player (team " + team + ") (id " + std::to_string(id) + ") " +
         Pol(PerceptOf(observer, player, side)) + ")";
}

::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float tol) {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated <= so that a NaN component, for which every comparison is false, counts
    // as a failure.
    if (!(std::fabs(a[i] - b[i]) <= tol)) {
      return ::testing::AssertionFailure()
             << "(" << a.x() << ", " << a.y() << ", " << a.z() << ") vs (" << b.x() << ", " << b.y() << ", "
             << b.z() << "), tolerance " << tol;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace strikel_test
