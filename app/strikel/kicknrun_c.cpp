#include "kicknrun_c.h"

#include "kicknrun.h"

Class_KickNRun::~Class_KickNRun() = default;

kelvane::Object* Class_KickNRun::CreateInstance() const { return new KickNRun; }

void Class_KickNRun::DefineClass() { AddBaseClass("Soccer"); }
