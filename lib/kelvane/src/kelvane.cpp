/*
 * Owns a Core, constructing it before touching its script server and destructing it at the end.
 */
#include "kelvane/kelvane.h"

namespace kelvane {

Kelvane::Kelvane(const std::string& dotName) : mCore(new Core) {
  mCore->Construct();
  mCore->GetScriptServer()->SetDotName(dotName);
}

Kelvane::~Kelvane() { mCore->Destruct(); }

}  // namespace kelvane
