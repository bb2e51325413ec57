// The framework's root object: owns the core for the life of the program.
#ifndef KELVANE_KELVANE_H_
#define KELVANE_KELVANE_H_

#include <boost/shared_ptr.hpp>
#include <string>

#include "kelvane/class.h"
#include "kelvane/core.h"
#include "kelvane/leaf.h"
#include "kelvane/logserver.h"
#include "kelvane/object.h"
#include "kelvane/scriptserver.h"

namespace kelvane {

class Kelvane {
 public:
  /// `dotName` is the per-user directory under $HOME (".vornhal" for the
  /// agent) where the script server looks for a user's own init scripts.
  explicit Kelvane(const std::string& dotName);
  /// Tears the tree down (Core::Destruct) before the core goes away.
  ~Kelvane();
  Kelvane(const Kelvane&) = delete;
  Kelvane& operator=(const Kelvane&) = delete;

  const boost::shared_ptr<Core>& GetCore() const { return mCore; }

 private:
  boost::shared_ptr<Core> mCore;
};

}  // namespace kelvane

#endif  // KELVANE_KELVANE_H_
