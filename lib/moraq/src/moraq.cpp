#include "moraq/moraq.h"

namespace moraq {

Moraq::Moraq(kelvane::Kelvane& root) {
  // A second root finds the class registered already; the core then refuses
  // and frees the new class object, which is harmless.
  if (root.GetCore()->GetClass("SexpParser")) return;
  root.GetCore()->RegisterClassObject(new Class_SexpParser, "");
}

Moraq::~Moraq() = default;

}  // namespace moraq
