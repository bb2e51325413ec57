#include "worldmodel_c.h"

#include "worldmodel.h"

namespace {

using Args = kelvane::Class::TScriptValues;

// The world model a script function was called on; the framework hands over
// only nodes of this class, so a failed cast is a faulty caller.
WorldModel* AsWorldModel(kelvane::Object& node, std::string* why) {
  WorldModel* wm = dynamic_cast<WorldModel*>(&node);
  if (wm == nullptr) {
    *why = "the node is not a WorldModel";
  }
  return wm;
}

// set_formation(formation, unum, x, y, attraction_x, attraction_y, min_x,
//               max_x, behind_ball)
bool ScriptSetFormation(kelvane::Object& node, const Args& a, std::string* why) {
  WorldModel* wm = AsWorldModel(node, why);
  return wm != nullptr &&
         wm->SetFormationEntry(static_cast<int>(a[0].integer), static_cast<int>(a[1].integer), a[2].ToFloat(),
                               a[3].ToFloat(), a[4].ToFloat(), a[5].ToFloat(), a[6].ToFloat(), a[7].ToFloat(),
                               a[8].flag, why);
}

// set_kickoff_position(unum, x, y)
bool ScriptSetKickOffPosition(kelvane::Object& node, const Args& a, std::string* why) {
  WorldModel* wm = AsWorldModel(node, why);
  return wm != nullptr &&
         wm->SetKickOffPosition(static_cast<int>(a[0].integer), a[1].ToFloat(), a[2].ToFloat(), why);
}

}  // namespace

Class_WorldModel::~Class_WorldModel() = default;

kelvane::Object* Class_WorldModel::CreateInstance() const { return new WorldModel; }

void Class_WorldModel::DefineClass() {
  // Numbers are read as the formation tables' float literals are.
  AddScriptFunction("set_formation", "iiffffffb", ScriptSetFormation);
  AddScriptFunction("set_kickoff_position", "iff", ScriptSetKickOffPosition);
}
