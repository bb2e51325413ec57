// Class object through which the framework creates "WorldModel" nodes by name.
#ifndef STRIKEL_WORLDMODEL_C_H_
#define STRIKEL_WORLDMODEL_C_H_

#include "kelvane/class.h"

class Class_WorldModel : public kelvane::Class {
 public:
  Class_WorldModel() : kelvane::Class("WorldModel") { DefineClass(); }
  ~Class_WorldModel() override;
  kelvane::Object* CreateInstance() const override;
  void DefineClass() override;
};

#endif  // STRIKEL_WORLDMODEL_C_H_
