/*
 * Names Behavior as the base class of the Soccer class object.
 */
#include "soccer_c.h"

Class_Soccer::~Class_Soccer() = default;

void Class_Soccer::DefineClass() { AddBaseClass("Behavior"); }
