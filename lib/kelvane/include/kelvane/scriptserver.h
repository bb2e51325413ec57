// Runs Ruby init scripts (embedded mruby) that build the scene.
//
// A script sees these functions on its top level:
//   new(class_name, path)     create a node by class name and link it at path
//                             (missing folders are made); true on success,
//                             false with an error line on the log
//   exists?(path)             true if a node is at path
//   log(target, *priorities)  attach 'stdout', 'stderr' or a file path (opened
//                             for appending) to the log for the priorities
//                             given as :debug, :normal, :warning, :error, :all
//                             (none given: all); 'stdout' or 'stderr' given
//                             again gets the new priorities
//   log_off                   detach every log stream
//   call(path, function, *args)
//                             call a script function that the class object
//                             of the node at path declares (Class::
//                             AddScriptFunction); true on success
//   node(path)                an object on which every method call is such a
//                             call: node('/sys/WorldModel').set_formation(...)
//                             is call('/sys/WorldModel', 'set_formation', ...);
//                             the path is looked up at each call
// A script error (syntax or runtime) is written to the log at error priority
// as "ERROR: (ScriptServer) file:line: message"; nodes created before it
// stay. A bad call of a node function (no node at the path, a function its
// class does not declare, arguments that do not fit the signature, values
// the node refuses) is not a Ruby exception: it is logged the same way with
// the line of the call, changes nothing, answers false, and the script goes
// on. Each run gets a fresh interpreter, closed when the script ends, and
// the log is flushed then, so the script's lines are out even if the
// program ends without closing it.
#ifndef KELVANE_SCRIPTSERVER_H_
#define KELVANE_SCRIPTSERVER_H_

#include <boost/weak_ptr.hpp>
#include <string>

namespace kelvane {

class Core;

enum EInitScriptType {
  /// relPath under the working directory, then relPath beside the program,
  /// then the installed directory (SetInstalledDirectory).
  IS_COMMON = 0,
  /// First the per-user directory ($HOME/<dot name>/), then as IS_COMMON.
  IS_USERLOCAL = 1,
};

class ScriptServer {
 public:
  explicit ScriptServer(const boost::weak_ptr<Core>& core);
  ~ScriptServer();

  /// The per-user directory name under $HOME, for example ".vornhal".
  void SetDotName(const std::string& dotName) { mDotName = dotName; }
  const std::string& GetDotName() const { return mDotName; }
  /// Where an installed program keeps its init scripts, looked in last: a
  /// path relative to the program's directory (such as "../share/strikel",
  /// so that the installation may be moved) or an absolute one; empty, the
  /// default: nowhere.
  void SetInstalledDirectory(const std::string& dir) { mInstalledDir = dir; }

  /// Finds `fileName` in the places `type` names and runs the first found.
  /// False when none exists (an error line names every place tried) or the
  /// script raised an error.
  bool RunInitScript(const std::string& fileName, const std::string& relPath, EInitScriptType type);
  /// The path RunInitScript would run, empty if none exists.
  std::string LocateInitScript(const std::string& fileName, const std::string& relPath,
                               EInitScriptType type) const;
  /// Runs the script file at `path`; false if it cannot be read or raised.
  bool Run(const std::string& path);
  /// Runs Ruby source; `name` stands for the file name in error lines.
  bool Eval(const std::string& code, const std::string& name = "(eval)");

 private:
  boost::weak_ptr<Core> mCore;
  std::string mDotName;
  std::string mInstalledDir;
};

}  // namespace kelvane

#endif  // KELVANE_SCRIPTSERVER_H_
