// Base of the agent's behaviour node: finds the world model and the link
// when it enters the tree and answers the simulator's turn messages.
#ifndef STRIKEL_BEHAVIOR_H_
#define STRIKEL_BEHAVIOR_H_

#include <boost/shared_ptr.hpp>
#include <string>

#include "kelvane/leaf.h"

class CommServer;
class WorldModel;

class Behavior : public kelvane::Leaf {
 public:
  Behavior();
  ~Behavior() override;

  /// Looks up "/sys/WorldModel" and "/sys/CommServer"; a missing one is
  /// reported on the error log and stays empty.
  void OnLink() override;
  void OnUnlink() override;

  /// Replies "I" to an initialisation message.
  void ProcessInitMessage();
  /// Replies "D" to a think-time message.
  void ProcessThinkTimeMessage();
  /// Handles one sensation; the base only replies "D".
  virtual void Think();

  static std::string DoneInitMessage() { return "I"; }
  static std::string DoneThinkingMessage() { return "D"; }

 protected:
  /// Sends `text` through the link, or reports on the error log that there
  /// is no link to send it on.
  void Send(const char* text);
  void Send(const std::string& text) { Send(text.c_str()); }

  boost::shared_ptr<WorldModel> mWM;
  boost::shared_ptr<CommServer> mComm;
};

#endif  // STRIKEL_BEHAVIOR_H_
