// The core: class registry, scene tree, log server and script server.
#ifndef KELVANE_CORE_H_
#define KELVANE_CORE_H_

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

#include "kelvane/class.h"
#include "kelvane/leaf.h"

namespace kelvane {

class LogServer;
class ScriptServer;

class Core : public boost::enable_shared_from_this<Core> {
 public:
  Core();
  ~Core();

  /// Builds the tree root, the "/classes" folder and the servers. Must be
  /// called once, right after the core is owned by a shared pointer. The log
  /// server starts with standard error attached for errors, so that a start
  /// that fails before any script routed the log is not silent.
  void Construct();
  /// Unlinks the whole tree (every node gets OnUnlink) so that nodes holding
  /// each other release their references. Safe to call twice.
  void Destruct();

  /// Takes over `classObject` (made with new) and files it under
  /// "/classes/<class name>". False, and the object is deleted, when a class
  /// of that name is registered already or the pointer is null.
  bool RegisterClassObject(Class* classObject, const std::string& bundle);
  boost::shared_ptr<Class> GetClass(const std::string& className) const;

  /// A new instance of a registered class with core and class set and
  /// ConstructInternal run; empty (with an error line on the log) when the
  /// class is unknown, cannot be instantiated or rejects the instance.
  boost::shared_ptr<Object> New(const std::string& className);

  /// The node at `path`: absolute ("/sys/CommServer") or relative to the
  /// root ("sys/Behavior"). Empty segments and "." are skipped, ".." goes up.
  /// Empty when there is no node there.
  boost::shared_ptr<Leaf> Get(const std::string& path) const;
  /// The same with a relative path resolved from `base`.
  boost::shared_ptr<Leaf> Get(const std::string& path, const boost::shared_ptr<Leaf>& base) const;
  /// Links `leaf` at `path` (the last segment becomes its name), creating
  /// missing folders as Nodes; OnLink runs once it is in place. False when the
  /// path is empty or "/", the place is taken, or a segment on the way is not
  /// a Node.
  bool Install(const boost::shared_ptr<Leaf>& leaf, const std::string& path);
  /// New(className) followed by Install at `path`; empty on any failure.
  boost::shared_ptr<Leaf> CreateAt(const std::string& className, const std::string& path);

  const boost::shared_ptr<Node>& GetRoot() const { return mRoot; }
  const boost::shared_ptr<LogServer>& GetLogServer() const { return mLogServer; }
  const boost::shared_ptr<ScriptServer>& GetScriptServer() const { return mScriptServer; }

 private:
  boost::shared_ptr<Node> mRoot;
  boost::shared_ptr<Node> mClasses;
  boost::shared_ptr<LogServer> mLogServer;
  boost::shared_ptr<ScriptServer> mScriptServer;
};

}  // namespace kelvane

#endif  // KELVANE_CORE_H_
