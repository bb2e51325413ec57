// Class object through which the framework creates "CommServer" nodes by name.
#ifndef STRIKEL_COMMSERVER_C_H_
#define STRIKEL_COMMSERVER_C_H_

#include "kelvane/class.h"

class Class_CommServer : public kelvane::Class {
 public:
  Class_CommServer() : kelvane::Class("CommServer") { DefineClass(); }
  ~Class_CommServer() override;
  kelvane::Object* CreateInstance() const override;
  void DefineClass() override;
};

#endif  // STRIKEL_COMMSERVER_C_H_
