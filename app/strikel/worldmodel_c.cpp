#include "worldmodel_c.h"

#include "worldmodel.h"

Class_WorldModel::~Class_WorldModel() = default;

kelvane::Object* Class_WorldModel::CreateInstance() const { return new WorldModel; }

void Class_WorldModel::DefineClass() {}
