/*
 * Each CreateInstance call makes a new Behavior; DefineClass adds nothing.
 */
#include "behavior_c.h"

#include "behavior.h"

Class_Behavior::~Class_Behavior() = default;

kelvane::Object* Class_Behavior::CreateInstance() const { return new Behavior; }

void Class_Behavior::DefineClass() {}
