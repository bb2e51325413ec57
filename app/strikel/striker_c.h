// Class object through which the framework creates "Striker" nodes by name.
#ifndef STRIKEL_STRIKER_C_H_
#define STRIKEL_STRIKER_C_H_

#include "kelvane/class.h"

class Class_Striker : public kelvane::Class {
 public:
  Class_Striker() : kelvane::Class("Striker") { DefineClass(); }
  ~Class_Striker() override;
  kelvane::Object* CreateInstance() const override;
  void DefineClass() override;
};

#endif  // STRIKEL_STRIKER_C_H_
