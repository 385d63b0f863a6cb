/*
 * Keeps every dialog template in one map keyed by id. The map is filled on first use by running
 * each maker in kBuiltIn. FindDialogTemplate, DialogTemplateIds and RegisterDialogTemplate all
 * read or change that same map, so a registered template is seen by later lookups. When two makers
 * return the same id, the later one in kBuiltIn wins.
 */
#include <map>
#include <utility>

#include "resources/builtin_templates.h"
#include "resources/resources.h"

namespace Tamber_Resources {
namespace {

using TemplateMaker = DialogTemplate (*)();

// Every template the program ships.
constexpr TemplateMaker kBuiltIn[] = {
    &AboutDialogTemplate,
    &MainDialogTemplate,
    &CpuPageTemplate,
    &MainboardPageTemplate,
    &MemoryPageTemplate,
    &MonitoringPageTemplate,
    &LedPageTemplate,
    &OverclockingPageTemplate,
    &VoltagesPageTemplate,
    &ProcessesPageTemplate,
    &OptionsPageTemplate,
};

std::map<int, DialogTemplate>& Registry() {
  // The lambda runs once, when Registry is first called, so no maker runs before the first lookup
  // or registration.
  static std::map<int, DialogTemplate> registry = [] {
    std::map<int, DialogTemplate> built;
    for (TemplateMaker make : kBuiltIn) {
      DialogTemplate t = make();
      const int id = t.id;
      // insert_or_assign rather than insert, so a later maker with a duplicate id replaces the
      // earlier one instead of being dropped.
      built.insert_or_assign(id, std::move(t));
    }
    return built;
  }();
  return registry;
}

}  // namespace

// This is a linear scan that returns the first control with the id. Pages repeat IDC_STATIC for
// many controls, so Find(IDC_STATIC) gives only the earliest of them.
const ControlTemplate* DialogTemplate::Find(int control_id) const {
  for (const ControlTemplate& c : controls) {
    if (c.id == control_id) return &c;
  }
  return nullptr;
}

const DialogTemplate* FindDialogTemplate(int id) {
  auto& registry = Registry();
  auto it = registry.find(id);
  // std::map nodes do not move when other ids are added. A returned pointer therefore stays put,
  // but re-registering its id overwrites the object it points to.
  return it == registry.end() ? nullptr : &it->second;
}

// The ids come out in ascending order because std::map iterates by key.
std::vector<int> DialogTemplateIds() {
  std::vector<int> ids;
  for (const auto& [id, dialog] : Registry()) ids.push_back(id);
  return ids;
}

void RegisterDialogTemplate(DialogTemplate dialog) {
  const int id = dialog.id;
  // This replaces any built-in template with the same id, so later lookups of that id see this
  // one.
  Registry().insert_or_assign(id, std::move(dialog));
}

}  // namespace Tamber_Resources
