#include "kelvane/class.h"

#include <algorithm>

#include "kelvane/core.h"

namespace kelvane {

Class::Class(const std::string& name) : Leaf(name) {}

Class::~Class() = default;

Object* Class::CreateInstance() const { return nullptr; }

void Class::DefineClass() {}

bool Class::Supports(const std::string& name) const {
  if (name == GetName()) return true;
  boost::shared_ptr<Core> core = GetCore();

  // Walk the base-class lists through the registry; `seen` keeps a cycle in the
  // lists from looping.
  std::vector<const Class*> pending{this};
  std::vector<std::string> seen{GetName()};
  while (!pending.empty()) {
    const Class* cls = pending.back();
    pending.pop_back();
    for (const std::string& base : cls->mBaseClasses) {
      if (base == name) return true;
      if (!core || std::find(seen.begin(), seen.end(), base) != seen.end()) continue;
      seen.push_back(base);
      if (boost::shared_ptr<Class> baseClass = core->GetClass(base)) {
        // The registry keeps the class object alive while we look at it.
        pending.push_back(baseClass.get());
      }
    }
  }
  return false;
}

}  // namespace kelvane
