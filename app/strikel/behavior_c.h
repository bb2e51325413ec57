// Class object through which the framework creates "Behavior" nodes by name.
#ifndef STRIKEL_BEHAVIOR_C_H_
#define STRIKEL_BEHAVIOR_C_H_

#include "kelvane/class.h"

class Class_Behavior : public kelvane::Class {
 public:
  Class_Behavior() : kelvane::Class("Behavior") { DefineClass(); }
  ~Class_Behavior() override;
  kelvane::Object* CreateInstance() const override;
  void DefineClass() override;
};

#endif  // STRIKEL_BEHAVIOR_C_H_
