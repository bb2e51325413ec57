// Class object through which the framework creates "Soccer" nodes by name.
#ifndef STRIKEL_SOCCER_C_H_
#define STRIKEL_SOCCER_C_H_

#include "kelvane/class.h"

// Soccer leaves Behave to its subclasses, so the default (no instance) applies.
class Class_Soccer : public kelvane::Class {
 public:
  Class_Soccer() : kelvane::Class("Soccer") { DefineClass(); }
  ~Class_Soccer() override;
  void DefineClass() override;
};

#endif  // STRIKEL_SOCCER_C_H_
