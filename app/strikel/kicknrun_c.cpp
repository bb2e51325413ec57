#include "kicknrun_c.h"

#include "kicknrun.h"
#include "playparameters.h"

Class_KickNRun::~Class_KickNRun() = default;

kelvane::Object* Class_KickNRun::CreateInstance() const { return new KickNRun; }

void Class_KickNRun::DefineClass() {
  AddBaseClass("Soccer");
  // set_play(name, value): one of the play's numbers (kicknrun.cpp's table).
  AddScriptFunction("set_play", PlayParameters::kSignature, ScriptSetPlay<KickNRun>);
}
