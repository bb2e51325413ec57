#include "striker_c.h"

#include "playparameters.h"
#include "striker.h"

Class_Striker::~Class_Striker() = default;

kelvane::Object* Class_Striker::CreateInstance() const { return new Striker; }

void Class_Striker::DefineClass() {
  AddBaseClass("Soccer");
  // set_play(name, value): one of the play's numbers (striker.cpp's table).
  AddScriptFunction("set_play", PlayParameters::kSignature, ScriptSetPlay<Striker>);
}
