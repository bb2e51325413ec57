// Base of everything the framework creates by class name.
#ifndef KELVANE_OBJECT_H_
#define KELVANE_OBJECT_H_

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace kelvane {

class Class;
class Core;
class LogServer;

class Object : public boost::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object();

  /// Writes a one-line description of the object to the log at debug priority.
  virtual void Dump() const;
  /// Called by the core right after it created an instance through its class
  /// object, with core and class already set. Returning false rejects the
  /// instance: the core logs an error and hands out an empty pointer.
  virtual bool ConstructInternal();

  /// The core that created this object; empty for objects made with plain new
  /// and never attached.
  boost::shared_ptr<Core> GetCore() const { return mCore.lock(); }
  /// The class object this instance was created through; empty as above.
  boost::shared_ptr<Class> GetClass() const { return mClass.lock(); }
  /// The core's log server. Never null: an object without a core writes to a
  /// process-wide log server with no streams attached, which discards all.
  const boost::shared_ptr<LogServer>& GetLog() const;

  /// Attaches the object to a core (done by Core::New before ConstructInternal).
  void Construct(const boost::shared_ptr<Core>& core, const boost::shared_ptr<Class>& cls);

 private:
  boost::weak_ptr<Core> mCore;
  boost::weak_ptr<Class> mClass;
  boost::shared_ptr<LogServer> mLog;
};

}  // namespace kelvane

#endif  // KELVANE_OBJECT_H_
