#include "kelvane/object.h"

#include "kelvane/class.h"
#include "kelvane/core.h"
#include "kelvane/logserver.h"

namespace kelvane {

namespace {

// The log of objects that belong to no core. Made on first use and never
// freed, so objects destroyed during static destruction can still log.
const boost::shared_ptr<LogServer>& SilentLog() {
  static const boost::shared_ptr<LogServer>* const silent = new boost::shared_ptr<LogServer>(new LogServer);
  return *silent;
}

}  // namespace

Object::Object() = default;

Object::~Object() = default;

void Object::Dump() const {
  boost::shared_ptr<Class> cls = GetClass();
  GetLog()->Debug() << "(Object) instance of " << (cls ? cls->GetName() : std::string("<no class>")) << "\n";
}

bool Object::ConstructInternal() { return true; }

const boost::shared_ptr<LogServer>& Object::GetLog() const { return mLog ? mLog : SilentLog(); }

void Object::Construct(const boost::shared_ptr<Core>& core, const boost::shared_ptr<Class>& cls) {
  mCore = core;
  mClass = cls;
  if (core && core->GetLogServer()) {
    mLog = core->GetLogServer();
  }
}

}  // namespace kelvane
