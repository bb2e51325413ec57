/*
 * Nodes made here use the default constructor, hence descriptors 3 and 4.
 */
#include "commserver_c.h"

#include "commserver.h"

Class_CommServer::~Class_CommServer() = default;

kelvane::Object* Class_CommServer::CreateInstance() const { return new CommServer; }

void Class_CommServer::DefineClass() {}
