// Class object through which the framework creates "KickNRun" nodes by name.
#ifndef STRIKEL_KICKNRUN_C_H_
#define STRIKEL_KICKNRUN_C_H_

#include "kelvane/class.h"

class Class_KickNRun : public kelvane::Class {
 public:
  Class_KickNRun() : kelvane::Class("KickNRun") { DefineClass(); }
  ~Class_KickNRun() override;
  kelvane::Object* CreateInstance() const override;
  void DefineClass() override;
};

#endif  // STRIKEL_KICKNRUN_C_H_
