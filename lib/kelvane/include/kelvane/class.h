// Class objects: one per creatable class, registered with the core, through
// which the framework makes instances by class name.
#ifndef KELVANE_CLASS_H_
#define KELVANE_CLASS_H_

#include <string>
#include <vector>

#include "kelvane/leaf.h"

namespace kelvane {

class Class : public Leaf {
 public:
  using TStringList = std::vector<std::string>;

  /// `name` is the class name; it is also the class object's node name.
  explicit Class(const std::string& name);
  ~Class() override;

  /// A new instance, owned by the caller from then on; nullptr for a class
  /// that cannot be instantiated (the default).
  virtual Object* CreateInstance() const;
  /// Adds the base-class names with AddBaseClass. Each class object's
  /// constructor calls its own override once.
  virtual void DefineClass();

  void AddBaseClass(const std::string& name) { mBaseClasses.push_back(name); }
  const TStringList& GetBaseClasses() const { return mBaseClasses; }
  /// The bundle the class was registered from ("" for the program itself).
  const std::string& GetBundle() const { return mBundle; }
  void SetBundle(const std::string& bundle) { mBundle = bundle; }
  /// True for the own name and, through the core's registry, for every base
  /// class reachable from the list. Unregistered bases end the search there.
  bool Supports(const std::string& name) const;

 private:
  TStringList mBaseClasses;
  std::string mBundle;
};

}  // namespace kelvane

#endif  // KELVANE_CLASS_H_
